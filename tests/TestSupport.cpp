#include "TestSupport.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "IniHelper.h"
#include "ufrmMain.h"
#include "LuckyApplication.h"
#include "Schema.h"
#include "SqliteHelper.h"

#include <QDir>
#include <QPropertyAnimation>
#include <QFile>
#include <QFileInfo>

TestDataFolder::TestDataFolder(bool withDatabase) {
    QDir dir(m_dir.path());
    for (const char16_t* sub : {kDataFolder, kPrizePictureFolder, kBackgroundFolder, kMusicFolder})
        dir.mkpath(QString::fromUtf16(sub));
    // Short cue files, so the stage can play its sounds.
    const QString sounds = QStringLiteral(LUCKY_TEST_SOUNDS);
    for (const QString& cue : {QStringLiteral("/Start/ExeRun.mp3"), QStringLiteral("/Start/worldcup.mp3"),
                               QStringLiteral("/end/end.mp3"), QStringLiteral("/背景音乐1.mp3")}) {
        const QString target = path(QString::fromUtf16(kMusicFolder) + cue);
        dir.mkpath(QFileInfo(target).path());
        QFile::copy(sounds + cue, target);
    }
    SetProgramFolder(m_dir.path());
    if (withDatabase)
        EnsureDatabase(DataFilePath(QString::fromUtf16(kDatabaseFile)));
}

TestDataFolder::~TestDataFolder() {
    SetProgramFolder(QString());
}

void TestDataFolder::exec(const QStringList& statements) const {
    TSQLiteDatabase db(path(QStringLiteral("Data/Data.dll")), DatabaseKey());
    for (const QString& s : statements)
        db.RunSql(s);
}

QStringList QueryColumn(const QString& sql) {
    QStringList out;
    const auto rows = RunQuery(sql, QStringLiteral("Data/Data.dll"));
    for (; !rows->AtEnd(); rows->Advance())
        out << rows->FieldValByNameAsString(rows->ColumnNames().constFirst());
    return out;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void WriteConfig(const QStringList& entries) {
    for (const QString& entry : entries)
        IniWriteString(QStringLiteral("Main"), entry.section(u'=', 0, 0), entry.section(u'=', 1),
                       QString::fromUtf16(kConfigFile));
}

void ShowStageForTest() {
    CreateAppWindows();
    TFrmMain* stage = AppWindows().FrmMain;
    stage->show();
    // The show handler runs once the window is up and starts the slide-in, whose end applies the
    // settings; it is run to its end at once. A box raised on the way ends the wait too.
    QTRY_VERIFY(stage->findChild<QPropertyAnimation*>() || !ModalHook::shown().isEmpty());
    if (auto* slide = stage->findChild<QPropertyAnimation*>())
        slide->setCurrentTime(slide->duration());
    QTRY_VERIFY(Child<QWidget>(stage, "lblMainTitle")->isVisible() || !ModalHook::shown().isEmpty());
}

void TWindowTest::init() {
    m_folder = std::make_unique<TestDataFolder>();
}

void TWindowTest::cleanup() {
    DestroyAppWindows();
    m_folder.reset();
    VERIFY_BOXES_ANSWERED();
}

int RunLuckyTest(QObject* test, int argc, char** argv) {
    TLuckyApplication app(argc, argv);
    LoadSqliteLibrary(QStringLiteral("Data/tovra.dll"));
    ModalHook::setEnabled(true);
    return QTest::qExec(test, argc, argv);
}
