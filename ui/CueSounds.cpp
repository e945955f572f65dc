/*
 * Plays the draw's sound cues: each cue is decoded at most once on a one-thread pool, and the
 * result is handed by queued calls to a TCuePlayback living on its own audio thread. Decoding
 * waits until that object has reported the output device, which the decoder is given;
 * deviceFound() then decodes the cue already asked for first. Every PlayCue and StopAll raises
 * m_token, and ended or failed reports carrying an older token are ignored. Problems reach the
 * window only through problem() and noSound(), each emitted from a zero-delay timer.
 */
#include "CueSounds.h"

#include "AppPaths.h"
#include "CueDecoder.h"
#include "HandlerGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

// Each name starts with a slash because decode() and tellProblem() append it straight to the music
// folder's path, and to ":/cues" for the built-in fallback.
const QString TCueSounds::kStartCue = QStringLiteral("/Start/ExeRun.mp3");
const QString TCueSounds::kRollingCue = QStringLiteral("/Start/worldcup.mp3");
const QString TCueSounds::kEndCue = QStringLiteral("/end/end.mp3");
const QString TCueSounds::kBackgroundCue = QStringLiteral("/背景音乐1.mp3");

namespace {
// Shared by every TCueSounds; only tellNoSound() reads it, so notices about single files still
// appear.
bool s_tellsMissingDevice = true;

// Samples kept of one cue: about three minutes in CD quality. A longer cue is decoded as it plays.
constexpr qint64 kKeptSamplesLimit = 32 * 1024 * 1024;
} // namespace

void TCueSounds::setTellsMissingDevice(bool tells) {
    s_tellsMissingDevice = tells;
}

TCueSounds::TCueSounds(QObject* parent) : QObject(parent) {
    // Creating all four slots up front lets deviceFound() find each cue still Unread and decode it
    // before its first use.
    for (const QString& cue : {kStartCue, kRollingCue, kEndCue, kBackgroundCue})
        m_cues[cue];
    // One decoding thread: cues decode one after another, and the priority given to start() picks
    // which queued cue goes next.
    m_decoders.setMaxThreadCount(1);
    m_audioThread.setObjectName(QStringLiteral("cue sounds"));
    m_playback = new TCuePlayback;
    m_playback->moveToThread(&m_audioThread);
    connect(&m_audioThread, &QThread::finished, m_playback, &QObject::deleteLater);
    connect(m_playback, &TCuePlayback::deviceFound, this, &TCueSounds::deviceFound);
    connect(m_playback, &TCuePlayback::ended, this, &TCueSounds::playEnded);
    connect(m_playback, &TCuePlayback::failed, this, &TCueSounds::playFailed);
    connect(m_playback, &TCuePlayback::outputFailed, this, &TCueSounds::tellNoSound);
    m_audioThread.start();
    // Queued so findDevice() runs on the audio thread; until deviceFound() arrives, m_device is
    // empty and decode() does nothing.
    QMetaObject::invokeMethod(m_playback, &TCuePlayback::findDevice, Qt::QueuedConnection);
}

TCueSounds::~TCueSounds() {
    // The order matters: the flag first, so a running decode posts nothing back; then queued
    // decodes are dropped and the running one awaited, as it captures this; only then is the audio
    // thread stopped.
    m_cancel = true;
    m_decoders.clear();
    m_decoders.waitForDone();
    m_audioThread.quit();
    m_audioThread.wait();
}

TCueState TCueSounds::cueState(const QString& cue) const {
    const auto found = m_cues.find(cue);
    return found == m_cues.end() ? TCueState() : found->second.state;
}

std::optional<bool> TCueSounds::hasDevice() const {
    // Empty until the audio thread has reported; after that, whether the reported device is a real
    // one.
    if (!m_device)
        return std::nullopt;
    return !m_device->isNull();
}

void TCueSounds::deviceFound(const QAudioDevice& device) {
    m_device = device;
    // A null device is still stored, so decode() proceeds and the cues are decoded for the silent
    // clock.
    if (device.isNull())
        tellNoSound(QStringLiteral("没有找到声音设备"));
    // The cue asked for already first, then the others, so that none waits when it is asked for.
    if (!m_current.isEmpty())
        decode(m_current, 1);
    for (const auto& [cue, slot] : m_cues)
        if (slot.stage == TStage::Unread)
            decode(cue, 0);
}

void TCueSounds::decode(const QString& cue, int priority) {
    TCue& slot = m_cues[cue];
    // A second request while Decoding, Ready or Failed is ignored, as is any before the device is
    // known; deviceFound() retries those.
    if (slot.stage != TStage::Unread || !m_device)
        return;
    slot.stage = TStage::Decoding;
    const QString file = DataFilePath(QString::fromUtf16(kMusicFolder)) + cue;
    // Only the background cue is streamed: it is opened just to learn its format, and its samples
    // stay empty.
    const bool streamed = cue == kBackgroundCue;
    m_decoders.start(
        [this, cue, file, streamed, device = *m_device] {
            TCueSound sound;
            sound.file = file;
            QString problem;
            const QFileInfo info(file);
            // A missing, unreadable or zero-length file falls back to the built-in cue of the same
            // name, and the problem is set even if that decodes fine.
            if (!info.isFile() || !info.isReadable() || info.size() == 0) {
                problem = QStringLiteral("文件不存在、为空或无法读取，已改用程序自带的声音。");
                sound.file = QStringLiteral(":/cues") + cue;
            }
            QString error;
            if (streamed) {
                TCueDecoder probe;
                if (probe.open(sound.file, device))
                    sound.format = probe.format();
                else
                    error = probe.error();
            } else {
                TDecodedCue decoded = DecodeWholeCue(sound.file, device, m_cancel, kKeptSamplesLimit);
                error = decoded.error;
                sound.format = decoded.format;
                sound.samples = std::move(decoded.samples);
            }
            if (m_cancel)
                return;
            const bool failed = !error.isEmpty();
            // The fallback notice wins over a decode error, so each cue keeps one problem text.
            if (failed && problem.isEmpty())
                problem = error;
            QMetaObject::invokeMethod(
                this, [this, cue, sound, problem, failed] { decoded(cue, sound, problem, failed); },
                Qt::QueuedConnection);
        },
        priority);
}

void TCueSounds::decoded(const QString& cue, const TCueSound& sound, const QString& problem, bool failed) {
    TCue& slot = m_cues[cue];
    slot.sound = sound;
    slot.problem = problem;
    slot.stage = failed ? TStage::Failed : TStage::Ready;
    slot.state.file = sound.file;
    slot.state.failed = failed;
    // Told now only if the cue was already asked for; otherwise PlayCue() tells it on first use.
    if (slot.asked)
        tellProblem(cue);
    // If another cue or a stop was asked for meanwhile, the sound is only kept for later.
    if (m_current != cue)
        return;
    if (failed) {
        slot.state.playing = false;
        m_current.clear();
    } else {
        startPlaying(cue);
    }
}

void TCueSounds::PlayCue(const QString& cue) {
    if (!m_current.isEmpty() && m_current != cue)
        m_cues[m_current].state.playing = false;
    TCue& slot = m_cues[cue];
    m_current = cue;
    // The new token makes any ended or failed report still on its way from the previous play
    // stale.
    ++m_token;
    slot.asked = true;
    slot.state.playing = true;
    switch (slot.stage) {
    case TStage::Ready:
        tellProblem(cue);
        startPlaying(cue);
        return;
    case TStage::Failed:
        // What played is cut off, as by any other cue.
        tellProblem(cue);
        slot.state.playing = false;
        m_current.clear();
        break;
    case TStage::Unread:
        decode(cue, 1); // once the device is known
        break;
    case TStage::Decoding:
        break; // it starts when decoded
    }
    // Each case that does not start a sound at once stops the old one here.
    QMetaObject::invokeMethod(m_playback, &TCuePlayback::stop, Qt::QueuedConnection);
}

void TCueSounds::startPlaying(const QString& cue) {
    TCue& slot = m_cues[cue];
    ++slot.state.started;
    // The token is captured now, so the audio thread tags this play with it even after later
    // requests raise m_token.
    QMetaObject::invokeMethod(
        m_playback,
        [playback = m_playback, token = m_token, sound = slot.sound] { playback->play(token, sound); },
        Qt::QueuedConnection);
}

void TCueSounds::StopAll() {
    if (!m_current.isEmpty())
        m_cues[m_current].state.playing = false;
    m_current.clear();
    ++m_token;
    QMetaObject::invokeMethod(m_playback, &TCuePlayback::stop, Qt::QueuedConnection);
}

void TCueSounds::playEnded(quint64 token) {
    if (token != m_token || m_current.isEmpty())
        return;
    const QString cue = m_current;
    TCue& slot = m_cues[cue];
    slot.state.playing = false;
    ++slot.state.ended;
    m_current.clear();
    // Guarded, so an error from the repeat callback or the restart shows in the error box; a
    // restart gets a fresh token.
    Guarded([&] { MediaPlayer1Notify(cue); });
}

void TCueSounds::playFailed(quint64 token, const QString& error) {
    if (token != m_token || m_current.isEmpty())
        return;
    TCue& slot = m_cues[m_current];
    slot.stage = TStage::Failed;
    slot.state.failed = true;
    // An earlier problem, such as the fallback notice, is kept over the playback error.
    if (slot.problem.isEmpty())
        slot.problem = error;
    tellProblem(m_current);
    slot.state.playing = false;
    m_current.clear();
}

void TCueSounds::tellProblem(const QString& cue) {
    TCue& slot = m_cues[cue];
    // Each cue's problem is told at most once, by whichever path comes first.
    if (slot.told || slot.problem.isEmpty())
        return;
    slot.told = true;
    const QString file = DataFilePath(QString::fromUtf16(kMusicFolder)) + cue;
    // After the handler that asked for the sound has done its work: a sound never holds up a press,
    // and whoever shows the notice decides when the operator can read it.
    const QString text = QStringLiteral("声音文件 %1 无法播放：%2\n抽奖照常进行。")
                             .arg(QDir::toNativeSeparators(file), slot.problem);
    const QString line =
        QStringLiteral("声音文件 %1 无法播放，抽奖照常进行。详情见操作台。").arg(QFileInfo(file).fileName());
    QTimer::singleShot(0, this, [this, text, line] { Q_EMIT this->problem(text, line); });
}

void TCueSounds::tellNoSound(const QString& why) {
    // Reached both for a missing device and for outputFailed(), so at most one no-sound notice is
    // given.
    if (m_toldNoSound || !s_tellsMissingDevice)
        return;
    m_toldNoSound = true;
    const QString text = QStringLiteral("声音无法播放：%1。\n抽奖照常进行，没有声音。").arg(why);
    const QString line = QStringLiteral("声音无法播放（%1），抽奖照常进行。").arg(why);
    QTimer::singleShot(0, this, [this, text, line] { Q_EMIT noSound(text, line); });
}

void TCueSounds::MediaPlayer1Notify(const QString& cue) {
    if (m_repeat && m_repeat(cue))
        PlayCue(cue);
}
