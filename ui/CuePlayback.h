#pragma once

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QAudioSink;
class TCueSource;

// A sound as the audio thread gets it: samples decoded before, or a file decoded as it plays.
struct TCueSound {
    QString file;
    QAudioFormat format;
    QByteArray samples; // empty: decoded from the file while it plays
};

// Plays one sound at a time on the thread it lives on (never the window thread): through the
// audio device with QAudioSink, or, without a device or when it will not open, timed by a clock
// that takes the samples at the rate they would be heard, so that a sound ends when it would have.
class TCuePlayback : public QObject {
    Q_OBJECT

public:
    explicit TCuePlayback(QObject* parent = nullptr);
    ~TCuePlayback() override;

    // Finds the default output device and tells deviceFound().
    void findDevice();
    // Replaces the sound playing, if any; token names it in ended() and failed().
    void play(quint64 token, const TCueSound& sound);
    void stop();

Q_SIGNALS:
    void deviceFound(const QAudioDevice& device);
    // The sound played to its end.
    void ended(quint64 token);
    // The sound's file gave no samples at all; it does not end.
    void failed(quint64 token, const QString& error);
    // The device did not take the sound; the clock plays it.
    void outputFailed(const QString& error);

private:
    void startClock();
    void clockTick();
    void sinkStateChanged(QAudio::State state);
    void drainTick();
    void fallBackToClock(quint64 token);
    void finish(quint64 token);
    void stopOutput();

    QAudioDevice m_device;
    std::unique_ptr<TCueSource> m_source;
    std::unique_ptr<QAudioSink> m_sink;
    quint64 m_token = 0;
    // The silent clock.
    QTimer m_clock;
    QElapsedTimer m_clockRunning;
    qint64 m_clockTaken = 0;
    // After the last samples went to the device: waiting until it has played them.
    QTimer m_drain;
    QElapsedTimer m_draining;
    qint64 m_drainLimitMs = 0;
};
