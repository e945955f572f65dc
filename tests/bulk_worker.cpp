// A second program for the tests, on the program folder given:
//   bulk_worker FOLDER            stores numbered participants through the bulk writer until it is
//                                 killed, reporting on stdout how many it has shown as saved
//   bulk_worker FOLDER hold-lock  claims the Data folder, says "locked" and waits to be killed
//   bulk_worker FOLDER draw       presses space on the stage again and again (start, stop),
//                                 reporting each stored press, until it is killed
//   bulk_worker FOLDER save-settings | export-txt FILE | export-xlsx FILE
//                                 writes settings or an export of 5,000 names once; exit 0 when
//                                 it was written, 1 when the program said it was not
#include "AppPaths.h"
#include "AppWindows.h"
#include "DrawModel.h"
#include "LuckyHelper.h"
#include "MessageBoxes.h"
#include "SqliteTable3.h"

#include "IniHelper.h"
#include "Spreadsheet.h"
#include "uVirtualTreeHelper.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLockFile>
#include <QTableView>
#include <cstdio>

namespace {
// One write of each kind the program makes, big enough to pass a small file size limit.
int writeOnce(const QString& kind, const QString& file) {
    QStringList names;
    for (int i = 0; i < 5000; ++i)
        names << QStringLiteral("参选人") +
                     QString::fromLatin1(
                         QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Md5).toHex());
    if (kind == u"save-settings")
        return IniWriteStrings(QStringLiteral("Main"), {{QStringLiteral("MainTitle"), names.join(u' ')}},
                               QStringLiteral("Data\\Config.ini"))
                   ? 0
                   : 1;
    if (kind == u"export-txt") {
        QTableView view;
        TVirtualTreeAdapter grid(&view, false);
        grid.AddColumn(QStringLiteral("姓名"), 100, true);
        grid.AddRows(static_cast<int>(names.size()));
        for (int i = 0; i < names.size(); ++i)
            grid.SetCell(0, i, names[i]);
        WriteGridText(grid, file);
        return ModalHook::unexpected().isEmpty() ? 0 : 1;
    }
    if (kind == u"export-xlsx") {
        TSheetData sheet{QStringLiteral("名单"), {QStringLiteral("姓名")}, {false}, {}};
        for (const QString& name : names)
            sheet.rows.push_back({name});
        try {
            WriteXlsx(file, {sheet});
            return 0;
        } catch (const ESpreadsheetError&) {
            return 1;
        }
    }
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2 || argc > 4)
        return 2;
    SetProgramFolder(QString::fromLocal8Bit(argv[1]));
    LoadSqliteLibrary(QStringLiteral("Data/tovra.dll"));
    ModalHook::setEnabled(true);
    if ((argc == 4 && QByteArray(argv[2]).startsWith("export")) ||
        (argc == 3 && qstrcmp(argv[2], "save-settings") == 0))
        return writeOnce(QString::fromLocal8Bit(argv[2]),
                         argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    if (argc == 3 && qstrcmp(argv[2], "draw") == 0) {
        TDrawModel::setClock([] { // presses as far apart as an operator's
            static qint64 now = 0;
            return now += 10000;
        });
        CreateAppWindows();
        TFrmMain* stage = AppWindows().FrmMain;
        stage->FormKeyDown(Qt::Key_Space); // the prize
        for (int presses = 1;; ++presses) {
            stage->FormKeyDown(Qt::Key_Space); // start
            stage->FormKeyDown(Qt::Key_Space); // stop: the press is stored
            std::printf("%d\n", presses);
            std::fflush(stdout);
        }
    }
    if (argc == 3) {
        std::unique_ptr<TDataFolderLock> lock;
        if (!ClaimDataFolder(lock) || !lock)
            return 1;
        std::printf("locked\n");
        std::fflush(stdout);
        return app.exec();
    }
    TNameBulkWriter writer;
    int shown = 0;
    for (int added = 0;; ++added) {
        const QString name = QStringLiteral("中断测试%1").arg(added);
        if (!writer.NameExists(name))
            writer.InsertName(name);
        if (writer.Stored() != shown) {
            shown = writer.Stored();
            std::printf("%d\n", shown);
            std::fflush(stdout);
        }
    }
}
