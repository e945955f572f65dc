#include "CueSounds.h"

#include "AppPaths.h"
#include "HandlerGuard.h"

#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

const QString TCueSounds::kStartCue = QStringLiteral("/Start/ExeRun.mp3");
const QString TCueSounds::kRollingCue = QStringLiteral("/Start/worldcup.mp3");
const QString TCueSounds::kEndCue = QStringLiteral("/end/end.mp3");
const QString TCueSounds::kBackgroundCue = QStringLiteral("/背景音乐1.mp3");

TCueSounds::TCueSounds(QObject* parent) : QObject(parent) {}

TCueSounds::~TCueSounds() = default;

QMediaPlayer* TCueSounds::cuePlayer(const QString& cue) const {
    const auto found = m_cues.find(cue);
    return found == m_cues.end() ? nullptr : found->second.player;
}

void TCueSounds::reportCueProblem(const QString& file, const QString& problem) {
    if (m_reportedCueFiles.contains(file))
        return;
    m_reportedCueFiles.insert(file);
    // After the handler that asked for the sound has done its work: a sound never holds up a press,
    // and whoever shows the notice decides when the operator can read it.
    const QString text = QStringLiteral("声音文件 %1 无法播放：%2\n抽奖照常进行。")
                             .arg(QDir::toNativeSeparators(file), problem);
    const QString line =
        QStringLiteral("声音文件 %1 无法播放，抽奖照常进行。详情见操作台。").arg(QFileInfo(file).fileName());
    QTimer::singleShot(0, this, [this, text, line] { Q_EMIT this->problem(text, line); });
}

QString TCueSounds::builtInCueCopy(const QString& cue) {
    if (!m_builtInCues) {
        m_builtInCues = std::make_unique<QTemporaryDir>();
        if (!m_builtInCues->isValid())
            return {};
    }
    const QString target = m_builtInCues->path() + QStringLiteral("/") + QFileInfo(cue).fileName();
    if (!QFileInfo::exists(target))
        QFile::copy(QStringLiteral(":/cues") + cue, target);
    return QFileInfo::exists(target) ? target : QString();
}

TCueSounds::TCue& TCueSounds::cueFor(const QString& cue) {
    TCue& slot = m_cues[cue];
    if (slot.player)
        return slot;
    QString file = DataFilePath(QString::fromUtf16(kMusicFolder)) + cue;
    const QFileInfo info(file);
    if (!info.isFile() || !info.isReadable() || info.size() == 0) {
        reportCueProblem(file, QStringLiteral("文件不存在、为空或无法读取，已改用程序自带的声音。"));
        file = builtInCueCopy(cue);
    }
    slot.file = file;
    auto* player = new QMediaPlayer(this);
    player->setObjectName(QStringLiteral("MediaPlayer1"));
    player->setAudioOutput(new QAudioOutput(player));
    slot.player = player;
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this, cue](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            Guarded([&] { MediaPlayer1Notify(cue); });
    });
    // A file that turns out unplayable is reported once, when the player finds out.
    connect(player, &QMediaPlayer::errorOccurred, this,
            [this, file](QMediaPlayer::Error, const QString& message) { reportCueProblem(file, message); });
    if (!file.isEmpty())
        player->setSource(QUrl::fromLocalFile(file));
    return slot;
}

void TCueSounds::PlayCue(const QString& cue) {
    TCue& wanted = cueFor(cue);
    for (auto& [name, other] : m_cues)
        if (&other != &wanted && other.player->playbackState() != QMediaPlayer::StoppedState)
            other.player->stop();
    if (wanted.file.isEmpty())
        return;
    wanted.player->stop();
    wanted.player->play();
}

void TCueSounds::StopAll() {
    for (auto& [name, cue] : m_cues)
        cue.player->stop();
}

void TCueSounds::MediaPlayer1Notify(const QString& cue) {
    if (m_repeat && m_repeat(cue))
        PlayCue(cue);
}
