// Every write, sync, rename and truncate of an operation made to fail in turn, as a full disk and
// as a failing disk, the calls after it succeeding again. After each failure: the database is
// whole, the record agrees with the winners, the operation either completed or left no trace, the
// operator was told what failed, a stop press's names are stored by the retry exactly, and the
// program starts again on the folder without a question.
#include "TestSupport.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "DrawModel.h"
#include "DrawRecord.h"
#include "IniHelper.h"
#include "IoFaults.h"
#include "Schema.h"
#include "SqliteHelper.h"
#include "SqliteTable3.h"
#include "TStageLabel.h"
#include "ufrmCreateNum.h"
#include "ufrmMain.h"
#include "ufrmName.h"
#include "ufrmNameImport.h"
#include "ufrmPrizeEdit.h"
#include "ufrmSetting.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <functional>

namespace {

using IoFaults::Failure;

const QString kDb = QStringLiteral("Data/Data.dll");

QString dataFile(const QString& relative) {
    return DataFilePath(relative);
}

QString scalar(const QString& sql) {
    const QStringList column = QueryColumn(sql);
    return column.isEmpty() ? QString() : column.constFirst();
}

QString hashOf(const QString& file) {
    if (!QFileInfo::exists(file))
        return QStringLiteral("<none>");
    return QString::fromLatin1(QCryptographicHash::hash(ReadFile(file), QCryptographicHash::Sha1).toHex());
}

// The boxes of the run that say something went wrong.
QStringList failureBoxes() {
    QStringList texts;
    for (const ModalHook::Shown& box : ModalHook::shown())
        if (box.kind == ModalHook::Kind::Error || box.kind == ModalHook::Kind::Exception ||
            box.kind == ModalHook::Kind::Warning || box.kind == ModalHook::Kind::Plain)
            texts << box.text;
    return texts;
}

// The message lines of the program's windows, as the operator reads them.
QString linesShown() {
    QStringList lines;
    for (QWidget* window : QApplication::topLevelWidgets())
        for (const QLabel* label : window->findChildren<QLabel*>(QStringLiteral("lblMsg")))
            if (label->isVisible())
                lines << label->text();
    return lines.join(u'|');
}

void press() {
    QTest::keyClick(AppWindows().FrmMain, Qt::Key_Space);
}

QStringList names(int count, const QString& prefix) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("%1%2").arg(prefix).arg(i, 4, 10, QLatin1Char('0'));
    return lines;
}

QStringList nameInserts(const QStringList& titles) {
    QStringList sql{QStringLiteral("begin")};
    for (const QString& t : titles)
        sql << QStringLiteral("insert into tb_Name(Title) values('%1')").arg(t);
    sql << QStringLiteral("commit");
    return sql;
}

// One operation of the program as the operator starts it: how the folder is before it, the
// operation itself, and what of the stored state it changes.
struct TOperation {
    std::function<void(TestDataFolder&)> prepare; // the folder before, with the program's windows
    std::function<void()> run;
    std::function<QString()> effect;
    bool withWindows = true;
};

} // namespace

class TestIoFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDataFolderLock> m_lock; // the Data folder's, as a start takes it

    QString saved(const QString& name) const { return m_folder->path(QStringLiteral("saved/") + name); }

    // The Data folder as the operation starts: the database copied from its template, so that the
    // key of the same file at the same place is derived once.
    void restore(const QString& templateName) {
        DestroyAppWindows();
        m_lock.reset();
        for (const QString& f : {QStringLiteral("Data.dll"), QStringLiteral("Data.dll-journal"),
                                 QStringLiteral("Data.dll.new"), QStringLiteral("Data.dll-wal")})
            QFile::remove(dataFile(QStringLiteral("Data/") + f));
        if (!templateName.isEmpty())
            QVERIFY(QFile::copy(saved(templateName), dataFile(kDb)));
    }

    void keepAsTemplate(const QString& name) {
        QDir().mkpath(m_folder->path(QStringLiteral("saved")));
        QFile::remove(saved(name));
        QVERIFY(QFile::copy(dataFile(kDb), saved(name)));
    }

    // The database and the record as they must be after any failure: the record intact, or, for
    // a folder left as it was, as it was (a folder from before the record has none to check).
    void checkWhole(const QString& where, bool recordBefore = true) {
        if (QFileInfo(dataFile(kDb)).size() == 0)
            return;
        const QString integrity = scalar(QStringLiteral("PRAGMA integrity_check"));
        QVERIFY2(integrity == u"ok", qPrintable(where + u' ' + integrity));
        const TRecordCheck record = VerifyDrawRecord(dataFile(kDb));
        QVERIFY2(record.intact || !recordBefore,
                 qPrintable(where + QStringLiteral(" record: ") + record.problem));
    }

    // The program's start on the Data folder, as main() makes it.
    void start() {
        if (ClaimDataFolder(m_lock))
            PrepareDataStore();
        CreateAppWindows();
        ReportStartupProblems();
    }

    TOperation operation(const QString& name) {
        if (name == u"stop press of 10")
            return {[this](TestDataFolder&) {
                        restore(QStringLiteral("draw"));
                        ShowStageForTest();
                        press(); // the prize
                        press(); // the roll
                    },
                    [] { press(); },
                    [] {
                        return scalar(
                                   QStringLiteral("select count(*) from tb_Name where PrizeID is not null")) +
                               u'/' + scalar(QStringLiteral("select count(*) from tb_DrawRecord"));
                    }};
        if (name == u"import of 1,000 pasted lines")
            return {[this](TestDataFolder&) {
                        restore(QStringLiteral("empty"));
                        CreateAppWindows();
                        AppWindows().frmNameImport->show();
                        Child<QPlainTextEdit>(AppWindows().frmNameImport, "mmName")
                            ->setPlainText(names(1000, QStringLiteral("员工")).join(u'\n'));
                    },
                    [] { AppWindows().frmNameImport->btnImportClick(); },
                    [] { return scalar(QStringLiteral("select count(*) from tb_Name")); }};
        if (name == u"import of a 1,000-row workbook")
            return {[this](TestDataFolder&) {
                        restore(QStringLiteral("empty"));
                        CreateAppWindows();
                        AppWindows().frmNameImport->show();
                        QByteArray rows;
                        for (int r = 1; r <= 1000; ++r)
                            rows +=
                                QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>工号%1</t>"
                                               "</is></c></row>")
                                    .arg(r)
                                    .toUtf8();
                        const QString book = m_folder->path(QStringLiteral("staff.xlsx"));
                        WriteFile(book, MakeWorkbook(rows));
                        answerNext(ModalHook::Kind::OpenFile, true, book);
                        QTest::mouseClick(Child<QPushButton>(AppWindows().frmNameImport, "btnFromFile"),
                                          Qt::LeftButton);
                        ModalHook::clear();
                    },
                    [] { AppWindows().frmNameImport->btnImportClick(); },
                    [] { return scalar(QStringLiteral("select count(*) from tb_Name")); }};
        if (name == u"1,000 generated numbers")
            return {
                [this](TestDataFolder&) {
                    restore(QStringLiteral("empty"));
                    CreateAppWindows();
                    Child<QLineEdit>(AppWindows().frmCreateNum, "edtStartNum")->setText(QStringLiteral("1"));
                    Child<QLineEdit>(AppWindows().frmCreateNum, "edtEndNum")->setText(QStringLiteral("1000"));
                    Child<QCheckBox>(AppWindows().frmCreateNum, "chkRemoveStr")->setChecked(false);
                },
                [] { AppWindows().frmCreateNum->btnOKClick(); },
                [] { return scalar(QStringLiteral("select count(*) from tb_Name")); }};
        if (name == u"settings save")
            return {[this](TestDataFolder&) {
                        restore(QStringLiteral("draw"));
                        QFile::remove(dataFile(QStringLiteral("Data/Config.ini")));
                        WriteConfig({QStringLiteral("MainTitle=年会"), QStringLiteral("MinRollSeconds=2")});
                        CreateAppWindows();
                        AppWindows().frmSetting->show();
                        QCoreApplication::processEvents(); // the settings are loaded once it is shown
                    },
                    [] { // an edit is saved at once
                        Child<QLineEdit>(AppWindows().frmSetting, "edtMainTitle")
                            ->setText(QStringLiteral("二〇二六年会"));
                    },
                    [] { return hashOf(dataFile(QStringLiteral("Data/Config.ini"))); }};
        if (name == u"prize edit")
            return {[this](TestDataFolder&) {
                        restore(QStringLiteral("draw"));
                        CreateAppWindows();
                        TfrmPrizeEdit* editor = AppWindows().frmPrizeEdit;
                        editor->setSaveCaption(QStringLiteral("增加"));
                        editor->show();
                        Child<QLineEdit>(editor, "edtTitle")->setText(QStringLiteral("特等奖"));
                        Child<QLineEdit>(editor, "edtAllNum")->setText(QStringLiteral("2"));
                        Child<QLineEdit>(editor, "edtPerNum")->setText(QStringLiteral("1"));
                    },
                    [] { AppWindows().frmPrizeEdit->btnSaveClick(); },
                    [] {
                        return QueryColumn(QStringLiteral("select Title || '|' || AllNum || '|' || PerNum "
                                                          "from tb_Prize order by id"))
                            .join(u',');
                    }};
        if (name == u"补抽缺席者 of 2 winners")
            return {[this](TestDataFolder&) {
                        restore(QStringLiteral("drawn"));
                        ShowStageForTest();
                    },
                    [] {
                        const QStringList won = QueryColumn(QStringLiteral(
                            "select Title from tb_Name where PrizeID is not null order by id limit 2"));
                        answerNext(ModalHook::Kind::Dialog, true,
                                   QStringLiteral("names=%1;reason=不在现场").arg(won.join(u',')));
                        AppWindows().FrmMain->findChild<QAction*>(QStringLiteral("NAbsent"))->trigger();
                    },
                    [] {
                        return scalar(QStringLiteral("select count(*) from tb_Absent")) + u'/' +
                               scalar(
                                   QStringLiteral("select count(*) from tb_Name where PrizeID is not null")) +
                               u'/' + scalar(QStringLiteral("select count(*) from tb_DrawRecord"));
                    }};
        for (const QString& suffix : {QStringLiteral("txt"), QStringLiteral("xlsx")})
            if (name == QStringLiteral("export of the winners to .") + suffix)
                return {
                    [this, suffix](TestDataFolder&) {
                        restore(QStringLiteral("drawn"));
                        const QString file = m_folder->path(QStringLiteral("winners.") + suffix);
                        WriteFile(file, QByteArray(300000, 'x')); // an older export, larger
                        CreateAppWindows();
                    },
                    [this, suffix] {
                        answerNext(ModalHook::Kind::SaveFile, true,
                                   m_folder->path(QStringLiteral("winners.") + suffix));
                        answerNext(ModalHook::Kind::Question, true); // over the older one
                        AppWindows().FrmMain->findChild<QAction*>(QStringLiteral("NExportLucky"))->trigger();
                    },
                    [this, suffix] { return hashOf(m_folder->path(QStringLiteral("winners.") + suffix)); }};
        if (name == u"start-up on a new Data folder")
            return {[this](TestDataFolder&) { restore(QString()); }, [this] { start(); },
                    [] {
                        // An empty file is no database: the next start makes it as for a new folder.
                        if (QFileInfo(dataFile(kDb)).size() == 0)
                            return QStringLiteral("<no database>");
                        return QueryColumn(QStringLiteral("select name from sqlite_master order by name"))
                            .join(u',');
                    },
                    false};
        if (name == u"start-up on an old Data folder")
            return {[this](TestDataFolder&) { restore(QStringLiteral("old")); }, [this] { start(); },
                    [] {
                        return QueryColumn(QStringLiteral("select name from sqlite_master order by name"))
                                   .join(u',') +
                               u'/' +
                               scalar(
                                   QStringLiteral("select count(*) from tb_Name where PrizeID is not null"));
                    },
                    false};
        qFatal("no operation %s", qPrintable(name));
    }

private Q_SLOTS:
    void initTestCase() {
        IoFaults::InstallSqliteLayer();
        UseUnhurriedPresses();
        m_folder = std::make_unique<TestDataFolder>();
        PrepareDataStore(); // as the program leaves a new folder: the record's tables are there
        keepAsTemplate(QStringLiteral("empty"));
        m_folder->exec(nameInserts(names(40, QStringLiteral("参选人"))));
        m_folder->exec(
            {QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                            "values('一等奖', 30, 10, '电脑', '', 1)")});
        keepAsTemplate(QStringLiteral("draw"));
        // A press stored, with its record row: for absences and exports.
        ShowStageForTest();
        press();
        press();
        press();
        DestroyAppWindows();
        QCOMPARE(scalar(QStringLiteral("select count(*) from tb_Name where PrizeID is not null")),
                 QStringLiteral("10"));
        keepAsTemplate(QStringLiteral("drawn"));
        // As the first versions left it: no record, no absences, the old index of names (and no
        // winners, for which a record made after them could not vouch).
        restore(QStringLiteral("draw"));
        m_folder->exec({QStringLiteral("drop table if exists tb_DrawRecord"),
                        QStringLiteral("drop table if exists tb_Absent"),
                        QStringLiteral("drop index ix_Name_TitleNoCase"),
                        QStringLiteral("create index ix_Name_TitleLower on tb_Name(lower(Title))")});
        keepAsTemplate(QStringLiteral("old"));
        ModalHook::clear();
    }

    void cleanup() {
        IoFaults::Off();
        DestroyAppWindows();
        m_lock.reset();
        ModalHook::clear();
    }

    void everyFailurePointHolds_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("failure");
        for (const char* op :
             {"stop press of 10", "import of 1,000 pasted lines", "import of a 1,000-row workbook",
              "1,000 generated numbers", "settings save", "prize edit", "补抽缺席者 of 2 winners",
              "export of the winners to .txt", "export of the winners to .xlsx",
              "start-up on a new Data folder", "start-up on an old Data folder"})
            for (const auto& [failure, label] :
                 {std::pair{Failure::DiskFull, "disk full"}, std::pair{Failure::IoError, "I/O error"}})
                QTest::addRow("%s, %s", op, label) << QString::fromUtf8(op) << static_cast<int>(failure);
    }
    void everyFailurePointHolds() {
        QFETCH(QString, operation);
        QFETCH(int, failure);
        const TOperation op = this->operation(operation);

        // Once with no failure: what the operation leaves when it completes.
        op.prepare(*m_folder);
        const QString before = op.effect();
        const bool recordBefore =
            QFileInfo(dataFile(kDb)).size() == 0 || VerifyDrawRecord(dataFile(kDb)).intact;
        ModalHook::clear();
        IoFaults::CountOnly();
        op.run();
        IoFaults::Off();
        const QString completed = op.effect();
        QVERIFY2(completed != before,
                 qPrintable(operation + QStringLiteral(" changed nothing: ") + failureBoxes().join(u'|') +
                            ModalHook::unexpected().join(u'|')));
        QVERIFY2(failureBoxes().isEmpty(), qPrintable(failureBoxes().join(u'|')));
        const int calls = IoFaults::Calls();
        QVERIFY(calls > 0);
        // Our own files are replaced as a whole: written, synced, then renamed over the old one.
        const auto log = IoFaults::Log();
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].file.contains(QStringLiteral("Data.dll")))
                continue; // SQLite's own files keep SQLite's order
            if (log[i].file.endsWith(QStringLiteral("/luckydraw.lock")))
                continue; // the lock is made anew, never over another file
            const QString file = log[i].file;
            const auto next = [&](IoFaults::Call call) {
                for (size_t j = i + 1; j < log.size(); ++j)
                    if (log[j].file == file && log[j].call == call)
                        return j;
                return log.size();
            };
            if (log[i].call == IoFaults::Call::Write)
                QVERIFY2(next(IoFaults::Call::Sync) < next(IoFaults::Call::Rename) &&
                             next(IoFaults::Call::Rename) < log.size(),
                         qPrintable(file + QStringLiteral(": written but not synced, then renamed")));
        }

        int points = 0;
        for (int n = 1; n <= calls + 50; ++n) {
            const QString where = QStringLiteral("%1, call %2").arg(operation).arg(n);
            op.prepare(*m_folder);
            QVERIFY2(op.effect() == before,
                     qPrintable(where + QStringLiteral(": the folder before differs: ") +
                                ReadFile(dataFile(QStringLiteral("Data/Config.ini")))));
            ModalHook::clear();
            IoFaults::FailNth(n, static_cast<Failure>(failure));
            op.run();
            IoFaults::Off();
            if (!IoFaults::Failed())
                break; // no call left to fail
            ++points;
            const auto log = IoFaults::Log();
            const QString failedCall =
                IoFaults::CallName(log.back().call) + u' ' + QFileInfo(log.back().file).fileName();
            const QString context = where + QStringLiteral(" (") + failedCall + u')';
            const QString after = op.effect();
            // Names added in bulk are committed as they go, on a timer: a slow run may have stored
            // a part before the failure, and then the box says exactly how many.
            const bool toldPart = failureBoxes().join(u'|').contains(
                QStringLiteral("已保存 %1 个参选人，其余的没有保存").arg(after));
            QVERIFY2(after == before || after == completed || toldPart,
                     qPrintable(context + QStringLiteral(": half done: ") + after));
            if (after == before || toldPart) { // told what failed (the disk) and what to do
                const QString told = failureBoxes().join(u'|') + u'|' + linesShown();
                QVERIFY2(told.contains(QStringLiteral("磁盘")),
                         qPrintable(context + QStringLiteral(": told ") + told));
            }
            checkWhole(context, after == completed || recordBefore);
            if (QTest::currentTestFailed())
                return;
            if (operation == u"stop press of 10" && after == before) {
                // The names on the stage are stored by the next press, exactly.
                QStringList unsaved = AppWindows().Draw->unsavedNames();
                QCOMPARE(unsaved.size(), 10);
                press();
                QStringList stored =
                    QueryColumn(QStringLiteral("select Title from tb_Name where PrizeID is not null"));
                unsaved.sort();
                stored.sort();
                QVERIFY2(stored == unsaved, qPrintable(context));
                checkWhole(context + QStringLiteral(", after the retry"));
            }
            // The program started again on the folder asks nothing.
            DestroyAppWindows();
            m_lock.reset();
            ModalHook::clear();
            start();
            for (const ModalHook::Shown& box : ModalHook::shown())
                QVERIFY2(box.kind != ModalHook::Kind::Question, qPrintable(context + u' ' + box.text));
            checkWhole(context + QStringLiteral(", started again"));
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(points > 0);
        std::printf("%s, %s: %d failure points tried, all held\n", qPrintable(operation),
                    failure == static_cast<int>(Failure::DiskFull) ? "disk full" : "I/O error", points);
        std::fflush(stdout);
    }
};

LUCKY_TEST_MAIN(TestIoFaults)
#include "tst_iofaults.moc"
