#include "TestSupport.h"

#include "AppPaths.h"
#include "LuckyApplication.h"
#include "Schema.h"
#include "SqliteHelper.h"

#include <QDir>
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

int RunLuckyTest(QObject* test, int argc, char** argv) {
    TLuckyApplication app(argc, argv);
    LoadSqliteLibrary(QStringLiteral("Data/tovra.dll"));
    ModalHook::setEnabled(true);
    return QTest::qExec(test, argc, argv);
}
