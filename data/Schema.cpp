#include "Schema.h"

#include "AppPaths.h"
#include "DrawRecord.h"
#include "FileWriting.h"
#include "SqliteHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {
// For the check that a name is new, which folds A-Z as NOCASE does. An index on a column, not on
// lower(Title): SQLite rewrites an index on an expression at every update of the row, and a stop
// press would then write two random pages per winner.
const QString kNameNoCaseIndex =
    QStringLiteral("create index if not exists ix_Name_TitleNoCase on tb_Name(Title collate nocase)");
} // namespace

QStringList SchemaStatements() {
    return {
        QStringLiteral("create table tb_Prize ("
                       " id integer primary key autoincrement,"
                       " Title text not null default '',"
                       " AllNum integer not null default 0,"
                       " PerNum integer not null default 1,"
                       " PrizeTitle text default '',"
                       " PicName text default '',"
                       " Sort integer not null default 0)"),
        QStringLiteral("create index ix_Prize_Sort on tb_Prize(Sort)"),
        QStringLiteral("create table tb_Name ("
                       " id integer primary key autoincrement,"
                       " Title text not null,"
                       " PicName text,"
                       " PrizeID integer)"),
        QStringLiteral("create unique index ix_Name_Title on tb_Name(Title)"),
        kNameNoCaseIndex,
        // Only winners are indexed: a prize's winners are found through it, while the query for
        // everybody who has not won reads the table straight through, which is faster than
        // visiting nearly every row through an index.
        QStringLiteral("create index ix_Name_PrizeID on tb_Name(PrizeID) where PrizeID is not null"),
        // HadNum counts the winners of each prize and is 0, never NULL, for a prize without any.
        QStringLiteral("create view vb_Prize_HadNum as"
                       " select p.id, p.Title, p.AllNum, p.PerNum, p.PrizeTitle, p.PicName, p.Sort,"
                       " (select count(*) from tb_Name n where n.PrizeID = p.id) as HadNum"
                       " from tb_Prize p"),
    };
}

namespace {
void upgradeNameIndex(TStatementBatch& batch) {
    const auto old = batch.database().FetchTable(
        QStringLiteral("select 1 from sqlite_master where type = 'index' and name = 'ix_Name_TitleLower'"));
    if (old->RowCount() == 0)
        return;
    batch.Run(QStringLiteral("drop index ix_Name_TitleLower"));
    batch.Run(kNameNoCaseIndex);
}
} // namespace

void UpgradeNameIndex(const QString& databasePath) {
    TStatementBatch batch(databasePath);
    upgradeNameIndex(batch);
    batch.Commit();
}

void UpgradeDataStore(const QString& databasePath) {
    TStatementBatch batch(databasePath);
    EnsureDrawRecord(batch.database());
    upgradeNameIndex(batch);
    batch.Commit();
}

bool EnsureDatabase(const QString& fileName) {
    const QFileInfo info(fileName);
    if (info.exists() && info.size() > 0)
        return false;
    // With the record's tables: a new file is whole or not there.
    CreateKeyedDatabase(fileName, DatabaseKey(), SchemaStatements() + DrawRecordTables());
    // It holds names: for its owner only (SQLite gives its journal the same permissions).
    SetOwnPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QString DatabaseProblem(const QString& fileName) {
    if (const QString refused = RefusedDatabaseReason(fileName); !refused.isEmpty())
        return refused;
    if (IsLink(fileName)) {
        // The engine would follow it and write (and make its journal) wherever it points: the
        // file it leads to is read, never written, in this run.
        const QString problem = QStringLiteral("数据文件 %1 无法使用，抽奖结果和各项修改将无法保存。"
                                               "文件未作任何改动。\n\n%2")
                                    .arg(QDir::toNativeSeparators(fileName), LinkRefusedText(fileName));
        RefuseDatabaseFile(fileName, problem);
        return problem;
    }
    // What the program reads: a prepared statement names a missing table, view or column.
    static const QStringList reads = {
        QStringLiteral("select id, Title, AllNum, PerNum, PrizeTitle, PicName, Sort from tb_Prize limit 0"),
        QStringLiteral("select id, Title, PicName, PrizeID from tb_Name limit 0"),
        QStringLiteral("select id, Title, AllNum, PerNum, PrizeTitle, PicName, Sort, HadNum"
                       " from vb_Prize_HadNum limit 0"),
    };
    const auto unusable = [&fileName](const QString& why) {
        return QStringLiteral("数据文件 %1 无法使用（文件已损坏、不是本程序的数据库或密钥不符）。"
                              "文件未作任何改动。\n\n%2")
            .arg(QDir::toNativeSeparators(fileName), why);
    };
    const bool creating = QFileInfo(fileName).size() == 0;
    try {
        EnsureDatabase(fileName);
        TSQLiteDatabase db(fileName, DatabaseKey());
        for (const QString& sql : reads)
            db.FetchTable(sql);
        return {};
    } catch (const EDatabaseBusy& e) {
        return unusable(e.message());
    } catch (const EAppError& e) {
        if (creating && QFileInfo(fileName).size() == 0)
            return QStringLiteral(
                       "无法创建数据文件 %1，奖项和名单无法保存。请腾出磁盘空间或检查磁盘，然后重新启动程序。"
                       "\n\n%2")
                .arg(QDir::toNativeSeparators(fileName), e.message());
        const QString problem = unusable(e.message());
        if (QFileInfo(fileName).size() > 0)
            RefuseDatabaseFile(fileName, problem);
        return problem;
    }
}

QString CheckDataStore() {
    const QString databasePath = QString::fromUtf16(kDatabaseFile);
    const QString fileName = DataFilePath(databasePath);
    const QString folder = DataFilePath(QString::fromUtf16(kDataFolder));
    QStringList problems;
    if (!QFileInfo(folder).isDir()) {
        problems << QStringLiteral("找不到数据文件夹 %1，奖项和名单无法保存。")
                        .arg(QDir::toNativeSeparators(folder));
        return problems.join(QLatin1Char('\n'));
    }
    if (const QString problem = DatabaseProblem(fileName); !problem.isEmpty())
        problems << problem;
    QTemporaryFile probe(folder + QStringLiteral("/.write-test-XXXXXX"));
    if (!probe.open() || (QFileInfo::exists(fileName) && !QFileInfo(fileName).isWritable()))
        problems << QStringLiteral("数据文件夹 %1 是只读的：抽奖结果和各项修改将无法保存。")
                        .arg(QDir::toNativeSeparators(folder));
    return problems.join(QStringLiteral("\n\n"));
}
