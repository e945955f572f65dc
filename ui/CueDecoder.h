#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <memory>

struct mpg123_handle_struct;

// One MP3 file (or built-in resource) decoded by libmpg123, chunk by chunk, into samples the
// audio device takes: the file's own rate and channels when it takes them, else its preferred
// ones (libmpg123 resamples). Without a device, the file's own format in 16 bits.
class TCueDecoder {
public:
    TCueDecoder();
    ~TCueDecoder();
    TCueDecoder(const TCueDecoder&) = delete;
    TCueDecoder& operator=(const TCueDecoder&) = delete;

    // False with error() when the file cannot be read or holds no MPEG audio frame.
    bool open(const QString& file, const QAudioDevice& device);
    const QAudioFormat& format() const { return m_format; }
    // Up to max bytes of samples; 0 at the end of the file or after a failure (then error() says so).
    qint64 read(char* data, qint64 max);
    bool atEnd() const { return m_atEnd; }
    const QString& error() const { return m_error; }

private:
    bool start(int rate, int channels, int encoding);
    bool feedMore();
    void fail(const QString& error);

    struct HandleDeleter {
        void operator()(mpg123_handle_struct* handle) const;
    };
    std::unique_ptr<mpg123_handle_struct, HandleDeleter> m_handle;
    QFile m_file;
    QAudioFormat m_format;
    QString m_error;
    bool m_atEnd = false;
};

// A cue decoded whole, kept in memory to be played any number of times.
struct TDecodedCue {
    QAudioFormat format;
    QByteArray samples;
    QString error;        // empty when it decoded
    bool tooLong = false; // more samples than the limit: none kept, it is played from the file
};

// Decodes a whole file, up to limit bytes of samples; stops early (with an error) once cancel is set.
TDecodedCue DecodeWholeCue(const QString& file, const QAudioDevice& device, const std::atomic_bool& cancel,
                           qint64 limit);
