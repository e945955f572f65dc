#include "TestSupport.h"

#include "AppPaths.h"
#include "LuckyApplication.h"
#include "Schema.h"
#include "SqliteHelper.h"

#include <QDir>

TestDataFolder::TestDataFolder(bool withDatabase) {
    QDir dir(m_dir.path());
    for (const char16_t* sub : {kDataFolder, kPrizePictureFolder, kBackgroundFolder, kMusicFolder})
        dir.mkpath(QString::fromUtf16(sub));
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
