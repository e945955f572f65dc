#include "DrawResults.h"

#include "AppPaths.h"
#include "DrawRecord.h"
#include "EventPump.h"
#include "SqliteHelper.h"
#include "TextConvert.h"

QString ResultsBoardText(const QString& mainTitle) {
    const QString db = QString::fromUtf16(kDatabaseFile);
    // One connection and one file lock for every prize's winners: an open, and a lock, cost
    // more than a query; the board is also read as one state of the file.
    TSQLiteDatabase database(DataFilePath(db), DatabaseKey());
    database.HoldLocksUntilClose();
    const auto prizes = database.FetchTable(
        JoinSqlLines({QStringLiteral(" select id, Title, AllNum, HadNum, PrizeTitle "),
                      QStringLiteral(" from vb_Prize_HadNum "), QStringLiteral(" order by Sort asc ")}));
    QString prizeText;
    for (; !prizes->AtEnd(); prizes->Advance()) {
        KeepResponsive();
        const QString id = prizes->FieldValByNameAsString(QStringLiteral("id"));
        const auto winners = database.FetchTable(
            JoinSqlLines({QStringLiteral(" select Title "), QStringLiteral(" from tb_Name "),
                          QStringLiteral(" where PrizeID =") + id}));
        bool first = true;
        for (; !winners->AtEnd(); winners->Advance()) {
            KeepResponsive();
            if (first) {
                first = false;
                // A prize whose places are not all drawn says how many of them are: its heading
                // never promises more names than stand under it.
                const QString all = prizes->FieldValByNameAsString(QStringLiteral("AllNum"));
                const QString had = prizes->FieldValByNameAsString(QStringLiteral("HadNum"));
                prizeText += u'\r' + prizes->FieldValByNameAsString(QStringLiteral("Title")) +
                             QStringLiteral("（") + (had == all ? all : had + u'/' + all) +
                             QStringLiteral("名）") + u'\r';
                const QString item = prizes->FieldValByNameAsString(QStringLiteral("PrizeTitle"));
                if (!TrimText(item).isEmpty())
                    prizeText += QStringLiteral("（奖品：") + item + QStringLiteral("）") + u'\r';
            }
            prizeText += winners->FieldValByNameAsString(QStringLiteral("Title")) + u'\r';
        }
    }
    QString board =
        mainTitle + u'\r' + QStringLiteral("抽奖结果") + u'\r' + QString(26, QChar(0x00A8)) + prizeText;
    const QString head = RecordHeadText(LatestRecordHead(db));
    if (!head.isEmpty())
        board += u'\r' + head + u'\r';
    return board;
}
