/*
 * Decodes MP3 with libmpg123 in feed mode: the file is read in 64 KiB chunks and pushed into the
 * handle whenever it needs more. open makes two passes. A probe handle decodes until the stream's
 * first format is known; OutputFormat then picks something the device can play; the file is
 * rewound and a second handle is made, forced to that rate, channel layout and encoding. read
 * fills caller buffers until they are full or the stream ends, and fail keeps the first error and
 * marks the end. DecodeWholeCue drives one decoder to gather a whole file into memory within a
 * byte limit.
 */
#include "CueDecoder.h"

#include <mpg123.h>

#include <mutex>

namespace {
constexpr qint64 kFeedChunk = 64 * 1024;

// Int16, Unknown and any other sample format all map to signed 16-bit.
int Mpg123Encoding(QAudioFormat::SampleFormat format) {
    switch (format) {
    case QAudioFormat::UInt8:
        return MPG123_ENC_UNSIGNED_8;
    case QAudioFormat::Int32:
        return MPG123_ENC_SIGNED_32;
    case QAudioFormat::Float:
        return MPG123_ENC_FLOAT_32;
    default:
        return MPG123_ENC_SIGNED_16;
    }
}

// The format the device plays: the file's own if it takes it, else as close as it comes.
QAudioFormat OutputFormat(int rate, int channels, const QAudioDevice& device) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    // Without a device, the file's own rate and channels in 16 bits are used. Otherwise it tries,
    // in order: own rate and channels; own rate in stereo; the preferred rate in stereo; and
    // finally the preferred format, with channels clamped to 2 when outside 1..2 and an unknown
    // sample format made Int16.
    if (device.isNull() || device.isFormatSupported(format))
        return format;
    format.setChannelCount(2);
    if (device.isFormatSupported(format))
        return format;
    const QAudioFormat preferred = device.preferredFormat();
    format.setSampleRate(preferred.sampleRate());
    if (device.isFormatSupported(format))
        return format;
    format = preferred;
    if (format.channelCount() > 2 || format.channelCount() < 1)
        format.setChannelCount(2);
    if (format.sampleFormat() == QAudioFormat::Unknown)
        format.setSampleFormat(QAudioFormat::Int16);
    return format;
}
} // namespace

void TCueDecoder::HandleDeleter::operator()(mpg123_handle_struct* handle) const {
    mpg123_delete(handle);
}

TCueDecoder::TCueDecoder() {
    // Needed by libmpg123 before 1.27 only; harmless after.
    static std::once_flag initialised;
    // call_once runs the init a single time across all decoders, even when several threads
    // construct them.
    std::call_once(initialised, [] { mpg123_init(); });
}

TCueDecoder::~TCueDecoder() = default;

void TCueDecoder::fail(const QString& error) {
    // Only the first error is kept; later ones still mark the end.
    if (m_error.isEmpty())
        m_error = error;
    m_atEnd = true;
}

bool TCueDecoder::feedMore() {
    // False means nothing more was fed; read then treats the stream as ended.
    if (m_file.atEnd())
        return false;
    const QByteArray chunk = m_file.read(kFeedChunk);
    if (chunk.isEmpty())
        return false;
    if (mpg123_feed(m_handle.get(), reinterpret_cast<const unsigned char*>(chunk.constData()),
                    static_cast<size_t>(chunk.size())) != MPG123_OK) {
        fail(QString::fromUtf8(mpg123_strerror(m_handle.get())));
        return false;
    }
    return true;
}

bool TCueDecoder::start(int rate, int channels, int encoding) {
    int error = MPG123_OK;
    // reset deletes any earlier handle, so open's second start replaces the probe handle.
    m_handle.reset(mpg123_new(nullptr, &error));
    if (!m_handle) {
        fail(QString::fromUtf8(mpg123_plain_strerror(error)));
        return false;
    }
    mpg123_handle* handle = m_handle.get();
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // A rate of 0 marks the probe pass: no format is forced, so the decoder reports the stream's
    // own.
    if (rate > 0) {
        mpg123_param(handle, MPG123_FORCE_RATE, rate, 0);
        mpg123_param(handle, MPG123_ADD_FLAGS, channels == 1 ? MPG123_MONO_MIX : MPG123_FORCE_STEREO, 0);
        // All allowed formats are cleared first, so the one set on the next line is the only
        // output accepted.
        mpg123_format_none(handle);
        mpg123_format(handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, encoding);
    }
    if (mpg123_open_feed(handle) != MPG123_OK) {
        fail(QString::fromUtf8(mpg123_strerror(handle)));
        return false;
    }
    return true;
}

bool TCueDecoder::open(const QString& file, const QAudioDevice& device) {
    m_file.setFileName(file);
    if (!m_file.open(QIODevice::ReadOnly)) {
        fail(m_file.errorString());
        return false;
    }
    // The first frame tells the file's own rate and channels.
    if (!start(0, 0, 0))
        return false;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    for (;;) {
        // What the probe decodes is thrown away; only the format it reports is kept.
        unsigned char sample[4096];
        size_t done = 0;
        const int result = mpg123_read(m_handle.get(), sample, sizeof sample, &done);
        if (result == MPG123_NEW_FORMAT) {
            mpg123_getformat(m_handle.get(), &rate, &channels, &encoding);
            break;
        }
        if (result == MPG123_NEED_MORE && feedMore())
            continue;
        // If the file runs out before any frame (NEED_MORE with nothing left to feed, or DONE) and
        // no error was recorded, it is treated as not being an MP3. If feeding itself failed, fail
        // keeps that earlier message.
        fail(m_error.isEmpty() && (result == MPG123_NEED_MORE || result == MPG123_DONE)
                 ? QStringLiteral("不是 MP3 文件，或没有声音")
                 : QString::fromUtf8(mpg123_strerror(m_handle.get())));
        return false;
    }
    if (rate <= 0 || channels < 1) {
        fail(QStringLiteral("不是 MP3 文件，或没有声音"));
        return false;
    }
    // Streams with more than two channels are asked for as stereo. For example, a 44100 Hz mono
    // file first tries 44100 Hz, 1 channel, Int16.
    m_format = OutputFormat(static_cast<int>(rate), channels > 2 ? 2 : channels, device);
    // Again from the start, decoding to that format.
    if (!m_file.seek(0)) {
        fail(m_file.errorString());
        return false;
    }
    return start(m_format.sampleRate(), m_format.channelCount(), Mpg123Encoding(m_format.sampleFormat()));
}

qint64 TCueDecoder::read(char* data, qint64 max) {
    qint64 total = 0;
    // Keeps reading until max bytes are filled or the stream ends; NEW_FORMAT is just read
    // through.
    while (total < max && !m_atEnd) {
        size_t done = 0;
        const int result = mpg123_read(m_handle.get(), reinterpret_cast<unsigned char*>(data + total),
                                       static_cast<size_t>(max - total), &done);
        // Bytes produced are counted even when the call also reports an error or the end.
        total += static_cast<qint64>(done);
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT)
            continue;
        if (result == MPG123_NEED_MORE) {
            if (!feedMore())
                m_atEnd = true;
        } else if (result == MPG123_DONE) {
            m_atEnd = true;
        } else {
            fail(QString::fromUtf8(mpg123_strerror(m_handle.get())));
        }
    }
    return total;
}

TDecodedCue DecodeWholeCue(const QString& file, const QAudioDevice& device, const std::atomic_bool& cancel,
                           qint64 limit) {
    TDecodedCue cue;
    TCueDecoder decoder;
    if (!decoder.open(file, device)) {
        cue.error = decoder.error();
        return cue;
    }
    cue.format = decoder.format();
    // Each pass grows the buffer by 256 KiB, then shrinks it back to what was actually decoded.
    const qint64 chunk = 256 * 1024;
    while (!decoder.atEnd() && !cancel) {
        const qint64 had = cue.samples.size();
        cue.samples.resize(had + chunk);
        cue.samples.resize(had + decoder.read(cue.samples.data() + had, chunk));
        // Past the limit, the samples are dropped and tooLong is set with no error, so the caller
        // plays from the file instead.
        if (cue.samples.size() > limit) {
            cue.tooLong = true;
            cue.samples = QByteArray();
            return cue;
        }
    }
    // Cancel takes precedence. A decoder error is reported only when nothing was decoded, so a
    // partial decode keeps its samples and has no error.
    if (cancel)
        cue.error = QStringLiteral("cancelled");
    else if (!decoder.error().isEmpty() && cue.samples.isEmpty())
        cue.error = decoder.error();
    else if (cue.samples.isEmpty())
        cue.error = QStringLiteral("不是 MP3 文件，或没有声音");
    // Releases the spare capacity left over from growing in 256 KiB steps.
    cue.samples.squeeze();
    return cue;
}
