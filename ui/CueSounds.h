#pragma once

#include "CuePlayback.h"

#include <QAudioDevice>
#include <QObject>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <map>
#include <optional>

// What the operator would hear of one cue.
struct TCueState {
    QString file;         // where its sound comes from: the Data folder's file, or the built-in cue
    bool playing = false; // asked for and neither ended, stopped nor replaced
    int started = 0;      // plays that reached the device (or the clock)
    int ended = 0;        // plays that went on to the end
    bool failed = false;  // it cannot be played
};

// The draw's sound cues, one at a time. Each is decoded once, off the window thread, and kept (a
// long one, as the board's music usually is, is decoded again as it plays); an audio thread of
// its own plays it, so that no press waits for decoding or for the sound system. A cue asked for
// before it is decoded starts as soon as it is, unless another sound or a stop was asked for in
// between. A missing or empty cue file is replaced by the built-in cue; a file that cannot be
// played is told once, through problem(); no audio device, once, through noSound().
class TCueSounds : public QObject {
    Q_OBJECT

public:
    // The cue files, below the music folder.
    static const QString kStartCue;
    static const QString kRollingCue;
    static const QString kEndCue;
    static const QString kBackgroundCue;

    explicit TCueSounds(QObject* parent = nullptr);
    ~TCueSounds() override;

    // Whether a cue that has just ended starts again (the rolling music while a roll is on).
    void setRepeatWhile(std::function<bool(const QString& cue)> repeat) { m_repeat = std::move(repeat); }

    // One sound at a time; a sound never fails, nor waits, the handler that asked for it.
    void PlayCue(const QString& cue);
    void StopAll();

    TCueState cueState(const QString& cue) const;
    // Whether an audio device was found (known shortly after the start); without one the cues
    // are timed as they would sound, in silence.
    std::optional<bool> hasDevice() const;

    // Tests run where there is no audio device: there the notice would stand on every stage.
    static void setTellsMissingDevice(bool tells);

Q_SIGNALS:
    // A cue file cannot be played (told once per file); the draw goes on without it. The text says
    // which file and why; the line says it short enough for a status line.
    void problem(const QString& text, const QString& line);
    // The cues cannot be heard: no audio device, or it will not open (told once).
    void noSound(const QString& text, const QString& line);

private:
    enum class TStage { Unread, Decoding, Ready, Failed };
    struct TCue {
        TCueState state;
        TStage stage = TStage::Unread;
        TCueSound sound;
        QString problem; // why it cannot be played as it is, told when it is first asked for
        bool asked = false;
        bool told = false;
    };
    void deviceFound(const QAudioDevice& device);
    void decode(const QString& cue, int priority);
    void decoded(const QString& cue, const TCueSound& sound, const QString& problem, bool failed);
    void startPlaying(const QString& cue);
    void playEnded(quint64 token);
    void playFailed(quint64 token, const QString& error);
    void tellProblem(const QString& cue);
    void tellNoSound(const QString& why);
    void MediaPlayer1Notify(const QString& cue);

    std::map<QString, TCue> m_cues;
    QString m_current; // the cue asked for last, until it ends or is stopped
    quint64 m_token = 0;
    std::optional<QAudioDevice> m_device;
    bool m_toldNoSound = false;
    std::function<bool(const QString&)> m_repeat;
    std::atomic_bool m_cancel{false};
    QThreadPool m_decoders;
    QThread m_audioThread;
    TCuePlayback* m_playback = nullptr; // lives on m_audioThread, deleted as it ends
};
