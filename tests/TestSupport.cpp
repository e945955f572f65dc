#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>

#include "DrawModel.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

#include "AppPaths.h"
#include "AppWindows.h"
#include "CueSounds.h"
#include "IniHelper.h"
#include "LuckyApplication.h"
#include "Schema.h"
#include "SqliteHelper.h"
#include "ufrmMain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
#include <QPropertyAnimation>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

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

bool EndCellEdit(QLineEdit* editor) {
    const QPointer<QLineEdit> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the text and closes the editor in a queued call, and the grid hands the
    // text on in one of its own, queued in turn.
    if (!QTest::qWaitFor([&] { return !open || !open->isVisible(); }))
        return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return true;
}

void TWindowTest::init() {
    m_folder = std::make_unique<TestDataFolder>();
}

void TWindowTest::cleanup() {
    DestroyAppWindows();
    m_folder.reset();
    VERIFY_BOXES_ANSWERED();
}

namespace {
// The tests that cannot pass under Wine for a reason of Wine's, not ours. Only there are they left
// out; on Windows and Linux they run.
struct WineSkip {
    const char* test; // "Class::function"
    const char* reason;
};
// None at present: the cues play under Wine as anywhere (timed in silence, as Wine has no sound card).
constexpr std::array<WineSkip, 0> kWineSkips{};

bool runningUnderWine() {
#if defined(Q_OS_WIN)
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// The test functions to run: all, or under Wine all but the ones Wine cannot run.
QStringList selectedFunctions(const QObject* test) {
    QStringList run;
    const QMetaObject* meta = test->metaObject();
    bool skipped = false;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0)
            continue;
        const QString name = QString::fromLatin1(method.name());
        if (name.endsWith(u"_data") || name == u"init" || name == u"cleanup" || name == u"initTestCase" ||
            name == u"cleanupTestCase")
            continue;
        const QString full = QString::fromLatin1(meta->className()) + QStringLiteral("::") + name;
        const auto skip = std::find_if(std::begin(kWineSkips), std::end(kWineSkips),
                                       [&](const WineSkip& s) { return full == QLatin1String(s.test); });
        if (skip != std::end(kWineSkips)) {
            std::fprintf(stdout, "SKIP   : %s under Wine: %s\n", qPrintable(full), skip->reason);
            skipped = true;
            continue;
        }
        run << name;
    }
    return skipped ? run : QStringList();
}
} // namespace

void UseUnhurriedPresses() {
    TDrawModel::setClock([] {
        static qint64 now = 0;
        return now += 10000;
    });
}

int RunLuckyTest(QObject* test, int argc, char** argv) {
    TLuckyApplication app(argc, argv);
    LoadSqliteLibrary(QStringLiteral("Data/tovra.dll"));
    ModalHook::setEnabled(true);
    UseUnhurriedPresses();
    // Where tests run there is seldom an audio device: its notice would stand on every stage.
    TCueSounds::setTellsMissingDevice(false);
    int result;
    const QStringList functions = argc == 1 && runningUnderWine() ? selectedFunctions(test) : QStringList();
    if (!functions.isEmpty())
        result = QTest::qExec(test, QStringList{QString::fromLocal8Bit(argv[0])} + functions);
    else
        result = QTest::qExec(test, argc, argv);
    if (runningUnderWine()) {
        // Wine's Media Foundation leaves threads that never end, and the program would wait for
        // them at exit: leave at once, the results written.
        std::fflush(nullptr);
#if defined(Q_OS_WIN)
        // Not even the libraries' detach routines: under load Wine sometimes never finished them,
        // and a test program whose results were all written waited out its time limit.
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
#endif
        std::_Exit(result);
    }
    return result;
}

QByteArray ZipOf(const QList<std::pair<QByteArray, QByteArray>>& files) {
    QBuffer buffer;
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const auto& [name, data] : files) {
        QuaZipFile part(&zip);
        part.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromUtf8(name)));
        part.write(data);
        part.close();
    }
    zip.close();
    return buffer.data();
}

QByteArray MakeWorkbook(const QByteArray& sheetRows, const QByteArray& sharedStrings) {
    QList<std::pair<QByteArray, QByteArray>> parts = {
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"名单\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + sheetRows + "</sheetData></worksheet>"}};
    if (!sharedStrings.isEmpty())
        parts.append({"xl/sharedStrings.xml", "<sst>" + sharedStrings + "</sst>"});
    return ZipOf(parts);
}

void GiveGridTheFocus(QWidget* window, QAbstractItemView* view) {
    QApplication::setActiveWindow(window);
    view->clearFocus();
    view->setFocus(Qt::ActiveWindowFocusReason);
    QVERIFY(view->hasFocus());
}
