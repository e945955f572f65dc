#pragma once

#include "MessageBoxes.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>

// A program folder of the test's own: Data/ with a fresh keyed database (unless asked not to),
// the picture and music folders, and the program folder pointed at it.
class TestDataFolder {
public:
    explicit TestDataFolder(bool withDatabase = true);
    ~TestDataFolder();
    QString root() const { return m_dir.path() + QLatin1Char('/'); }
    QString path(const QString& relative) const { return root() + relative; }
    // Runs statements on the test database directly, outside the code under test.
    void exec(const QStringList& statements) const;

private:
    QTemporaryDir m_dir;
};

// Prepare the answer of the next box of a kind.
inline void answerNext(ModalHook::Kind kind, bool accept = true, const QString& text = {}) {
    ModalHook::push(ModalHook::Answer{kind, accept, text});
}

// Every test's cleanup: no box appeared without a prepared answer, no prepared answer is left.
#define VERIFY_BOXES_ANSWERED()                                                                              \
    do {                                                                                                     \
        const QStringList unexpected_ = ModalHook::unexpected();                                             \
        const int pending_ = ModalHook::pending();                                                           \
        ModalHook::clear();                                                                                  \
        QVERIFY2(unexpected_.isEmpty(),                                                                      \
                 qPrintable(QStringLiteral("unexpected box: ") + unexpected_.join(QStringLiteral(" | "))));  \
        QCOMPARE(pending_, 0);                                                                               \
    } while (false)

// A named control of a window; the test program stops when there is none.
template <typename T> T* Child(const QObject* window, const char* name) {
    T* found = window->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

class QAbstractItemView;
// The grid takes the keyboard focus in its window, as it does when a box or dialog over it closes.
void GiveGridTheFocus(QWidget* window, QAbstractItemView* view);

QByteArray ReadFile(const QString& path); // "<missing>" when it cannot be read
// A minimal .xlsx workbook around the given rows of its one sheet, and its shared strings.
// A zip file of the given files (name, bytes), in that order.
QByteArray ZipOf(const QList<std::pair<QByteArray, QByteArray>>& files);
QByteArray MakeWorkbook(const QByteArray& sheetRows, const QByteArray& sharedStrings = {});
// The first column of a query on the test database, every row.
QStringList QueryColumn(const QString& sql);
void WriteFile(const QString& path, const QByteArray& bytes);
// Writes "Key=value" entries into section Main of the configuration file.
void WriteConfig(const QStringList& entries);
// Creates the program's windows and shows the stage, its show handler run and its slide-in ended.
void ShowStageForTest();

class QLineEdit;
// Ends a cell edit of a grid with Enter, as the operator does, and waits until the grid has handed
// the text on, or has not: false when the editor did not close.
[[nodiscard]] bool EndCellEdit(QLineEdit* editor);

// Tests that drive the program's windows: each test function gets a fresh program folder, and
// afterwards the windows are destroyed and every box must have had its prepared answer.
class TWindowTest : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TestDataFolder> m_folder;

private Q_SLOTS:
    void init();
    void cleanup();
};

// Every press is timed ten seconds after the one before, so no press is ever taken for a double
// press: set for every test program, and again by a test that set a clock of its own.
void UseUnhurriedPresses();

int RunLuckyTest(QObject* test, int argc, char** argv);

#define LUCKY_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char** argv) {                                                                        \
        TestClass test;                                                                                      \
        return RunLuckyTest(&test, argc, argv);                                                              \
    }
