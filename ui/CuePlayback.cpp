/*
 * Plays one cue at a time, tagged with a token. play stops any earlier output and wraps the sound
 * as either an in-memory sample source or a streaming decoder source. It then hands that source to
 * a fresh QAudioSink on the current default output. With no device, or once the sink fails, a 20
 * ms clock reads and discards samples at real-time pace, so the cue still ends on time. The end
 * comes either from the sink going idle after every sample was read, followed by a drain wait, or
 * from the clock using up the source. finish then emits ended or failed, but only for the current
 * token, so late callbacks for an older sound do nothing.
 */
#include "CuePlayback.h"

#include "CueDecoder.h"

#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>

// The samples of one play, read by the device or the clock.
class TCueSource : public QIODevice {
public:
    bool isSequential() const override { return true; }
    // The length of a stream is unknown, so while not finished the source claims one more chunk is
    // ready and lets the reader keep pulling.
    qint64 bytesAvailable() const override { return finished() ? 0 : kChunk + QIODevice::bytesAvailable(); }
    // Every sample has been read.
    virtual bool finished() const = 0;
    virtual QString error() const { return {}; }
    virtual QAudioFormat format() const = 0;
    // Samples read so far.
    qint64 taken() const { return m_taken; }

protected:
    static constexpr qint64 kChunk = 16 * 1024;
    // Writing is refused, since sources are read-only.
    qint64 writeData(const char*, qint64) override { return -1; }
    qint64 m_taken = 0;
};

namespace {
class TSamplesSource final : public TCueSource {
public:
    // Unbuffered keeps QIODevice from reading ahead, so m_taken counts exactly the bytes handed
    // out; drainTick and finish rely on that.
    explicit TSamplesSource(const TCueSound& sound) : m_sound(sound) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool finished() const override { return m_taken >= m_sound.samples.size(); }
    QAudioFormat format() const override { return m_sound.format; }
    qint64 bytesAvailable() const override {
        return m_sound.samples.size() - m_taken + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 max) override {
        // Clamped to what is left, so a read at the end returns 0.
        const qint64 n = std::min(max, m_sound.samples.size() - m_taken);
        if (n > 0)
            std::memcpy(data, m_sound.samples.constData() + m_taken, static_cast<size_t>(n));
        m_taken += n;
        return n;
    }

private:
    // Held by value, so the source does not depend on the lifetime of the caller's object.
    const TCueSound m_sound;
};

class TStreamSource final : public TCueSource {
public:
    TStreamSource(const QString& file, const QAudioDevice& device) {
        // If open fails, m_opened stays false and finished() is true at once; play checks that
        // right after construction.
        m_opened = m_decoder.open(file, device);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool finished() const override { return !m_opened || m_decoder.atEnd(); }
    QString error() const override { return m_decoder.error(); }
    QAudioFormat format() const override { return m_decoder.format(); }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (!m_opened)
            return 0;
        const qint64 n = m_decoder.read(data, max);
        m_taken += n;
        return n;
    }

private:
    TCueDecoder m_decoder;
    bool m_opened = false;
};

constexpr int kClockTickMs = 20;
} // namespace

// Both timers tick every 20 ms; the clock is precise because it paces the samples by elapsed time.
TCuePlayback::TCuePlayback(QObject* parent) : QObject(parent), m_clock(this), m_drain(this) {
    m_clock.setInterval(kClockTickMs);
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, &TCuePlayback::clockTick);
    m_drain.setInterval(kClockTickMs);
    connect(&m_drain, &QTimer::timeout, this, &TCuePlayback::drainTick);
}

TCuePlayback::~TCuePlayback() {
    stopOutput();
}

void TCuePlayback::findDevice() {
    m_device = QMediaDevices::defaultAudioOutput();
    Q_EMIT deviceFound(m_device);
}

void TCuePlayback::stopOutput() {
    m_clock.stop();
    m_drain.stop();
    if (m_sink)
        m_sink->stop();
    m_source.reset();
}

void TCuePlayback::stop() {
    stopOutput();
    // Bumping the token makes finish and fallBackToClock ignore callbacks queued for the old
    // sound.
    ++m_token; // whatever was under way for the old sound is out of date
}

void TCuePlayback::play(quint64 token, const TCueSound& sound) {
    stopOutput();
    // The token is adopted first, so anything for the previous one is already out of date.
    m_token = token;
    if (sound.samples.isEmpty()) {
        m_source = std::make_unique<TStreamSource>(sound.file, m_device);
        // A stream that could not be opened fails right away with the decoder's error.
        if (m_source->finished()) {
            const QString error = m_source->error();
            m_source.reset();
            Q_EMIT failed(token, error);
            return;
        }
    } else {
        m_source = std::make_unique<TSamplesSource>(sound);
    }
    // The default device of the moment: a speaker plugged in since, or no device any more.
    m_device = QMediaDevices::defaultAudioOutput();
    const QAudioFormat format = m_source->format();
    // With no output device, the clock consumes the samples instead.
    if (m_device.isNull()) {
        startClock();
        return;
    }
    // A sink of its own for each play: Qt 6.4's PulseAudio sink, stopped while it played and
    // started again, never asked for more samples.
    m_sink = std::make_unique<QAudioSink>(m_device, format);
    connect(m_sink.get(), &QAudioSink::stateChanged, this, &TCuePlayback::sinkStateChanged);
    // The sink pulls samples from the source by itself from here on.
    m_sink->start(m_source.get());
    // If the sink could not start, it is dropped, the failure is reported, and the clock takes
    // over.
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        const QAudio::Error error = m_sink->error();
        m_sink.reset();
        Q_EMIT outputFailed(QStringLiteral("声音设备无法打开（错误 %1）").arg(int(error)));
        startClock();
    }
}

void TCuePlayback::startClock() {
    m_clockTaken = 0;
    m_clockRunning.start();
    m_clock.start();
}

void TCuePlayback::clockTick() {
    if (!m_source)
        return;
    const QAudioFormat format = m_source->format();
    // Bytes due are those for the time elapsed, minus what was already read. For example, at 44100
    // Hz, stereo, 16-bit (176400 bytes/s), after 20 ms 3528 bytes are due.
    const qint64 due = format.bytesForDuration(m_clockRunning.nsecsElapsed() / 1000) - m_clockTaken;
    char scratch[16 * 1024];
    // Consumed in pieces of up to 16 KiB until the due amount is read or the source yields
    // nothing.
    for (qint64 left = due; left > 0;) {
        const qint64 n = m_source->read(scratch, std::min<qint64>(left, sizeof scratch));
        if (n <= 0)
            break;
        left -= n;
        m_clockTaken += n;
    }
    if (m_source->finished())
        finish(m_token);
}

void TCuePlayback::sinkStateChanged(QAudio::State state) {
    if (!m_source || !m_sink)
        return;
    // The drain is started only once, even if the sink goes idle again.
    if (state == QAudio::IdleState && m_source->finished() && !m_drain.isActive()) {
        // The device still holds what it was given last: the sound ends when that has been heard,
        // or at the latest when the device's buffer has run out.
        m_drainLimitMs = m_sink->format().durationForBytes(m_sink->bufferSize()) / 1000 + 100;
        // For example, a 17640-byte buffer at 44100 Hz stereo 16-bit lasts 100 ms, giving a 200 ms
        // limit.
        m_draining.start();
        m_drain.start();
    } else if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
        // The device went away while playing: the clock takes the rest. Not from inside the sink's signal.
        QMetaObject::invokeMethod(
            this, [this, token = m_token] { fallBackToClock(token); }, Qt::QueuedConnection);
    }
}

void TCuePlayback::drainTick() {
    if (!m_source || !m_sink)
        return;
    // The sound ends once the device has processed as much time as all the bytes handed to it, or
    // once the drain limit passes.
    const qint64 played = m_sink->processedUSecs();
    const qint64 given = m_source->format().durationForBytes(m_source->taken());
    if (played >= given || m_draining.elapsed() >= m_drainLimitMs)
        finish(m_token);
}

void TCuePlayback::fallBackToClock(quint64 token) {
    // The queued call may arrive after a new play or after the sink has stopped being stopped;
    // either case makes it do nothing.
    if (token != m_token || !m_source || !m_sink || m_sink->state() != QAudio::StoppedState)
        return;
    const QAudio::Error error = m_sink->error();
    m_sink.reset();
    Q_EMIT outputFailed(QStringLiteral("声音设备出错（错误 %1）").arg(int(error)));
    startClock();
}

void TCuePlayback::finish(quint64 token) {
    if (token != m_token || !m_source)
        return;
    // Taken before stopOutput drops the source. Reading nothing at all counts as a failure.
    const bool nothing = m_source->taken() == 0;
    const QString error = m_source->error();
    stopOutput();
    if (nothing)
        Q_EMIT failed(token, error.isEmpty() ? QStringLiteral("没有声音") : error);
    else
        Q_EMIT ended(token);
}
