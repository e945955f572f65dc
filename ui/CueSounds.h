#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QMediaPlayer;
class QTemporaryDir;

// The draw's sound cues, each with a player of its own whose source is set once: afterwards it is
// only played and stopped, so no press ever waits for the sound system to open a file. A missing
// cue file is replaced by the built-in cue; a file that cannot be played is reported once, through problem().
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

    // One sound at a time; a sound never fails the handler that asked for it.
    void PlayCue(const QString& cue);
    void StopAll();
    // The player of a cue, once the cue has been played.
    QMediaPlayer* cuePlayer(const QString& cue) const;

Q_SIGNALS:
    // A cue file cannot be played (told once per file); the draw goes on without it. The text says
    // which file and why; the line says it short enough for a status line.
    void problem(const QString& text, const QString& line);

private:
    struct TCue {
        QString file;
        QMediaPlayer* player = nullptr; // a child of this object, like its audio output
    };
    TCue& cueFor(const QString& cue);
    void reportCueProblem(const QString& file, const QString& problem);
    QString builtInCueCopy(const QString& cue);
    void MediaPlayer1Notify(const QString& cue);

    std::map<QString, TCue> m_cues;
    QSet<QString> m_reportedCueFiles;
    std::unique_ptr<QTemporaryDir> m_builtInCues;
    std::function<bool(const QString&)> m_repeat;
};
