#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Every modal box and dialog of the program goes through one wrapper here. In a test the hook is
// switched on: a box then shows nothing and takes the next prepared answer instead; a box that
// finds no prepared answer is recorded as unexpected, so the test can fail on it.
namespace ModalHook {

enum class Kind { Info, Warning, Error, Question, Plain, Exception, SaveFile, Input, OpenFile, Dialog, Progress };

struct Shown {
    Kind kind;
    QString caption;
    QString text;
    bool yesIsDefault = true; // for questions: what Enter or Space would answer
};

struct Answer {
    Kind kind;
    bool accept = true; // Yes / OK / Save / accept
    QString text;       // the file name or the typed text
};

void setEnabled(bool on);
bool enabled();
// Queue the answer for the next box of that kind.
void push(Answer answer);
// Boxes shown since the last clear, in order.
const QList<Shown>& shown();
// Boxes that appeared without a prepared answer, as "kind: text".
const QStringList& unexpected();
// Answers left unused.
int pending();
// The next answer prepared for a kind, left in place; empty when there is none.
std::optional<Answer> peek(Kind kind);
void clear();

// Boxes for which this is true are left out altogether: neither shown nor counted (answered with
// OK). For a test run on a system that makes a box appear which the test is not about.
void setIgnored(std::function<bool(Kind, const QString& text)> ignored);

// A prepared answer of a dialog written as "key=value;key=value": its values by key.
QHash<QString, QString> answerFields(const QString& text);

// Used by the wrappers: records the box and gives its prepared answer, if any.
std::optional<Answer> take(Kind kind, const QString& caption, const QString& text, bool yesIsDefault = true);

} // namespace ModalHook

// The program's title: caption of plain boxes and of the general error box.
QString AppTitle();

void ShowInfo(const QString& text);  // caption "完成", information icon, OK
void ShowError(const QString& text); // caption "错误", error icon, OK
// Something the operator should know or do before going on, where nothing failed: caption "提示",
// warning icon, OK.
void ShowWarning(const QString& text);
// Which button Enter and Space answer. A question that deletes data defaults to No: the space bar
// is pressed all evening.
enum class TQuestionDefault { Yes, No };
// Caption "确认", Yes and No; true only for Yes.
bool ShowQuestion(const QString& text, TQuestionDefault defaultButton = TQuestionDefault::Yes);
void ShowPlainMessage(const QString& text); // the program's title as caption, no icon, OK
// The general error box for an error that left a handler: critical icon, the program's title.
void ShowExceptionBox(const QString& text);

// The save-file dialog: filters in Qt's form ("txt文件(*.txt)", ";;" between several), the suffix
// added to a name typed without one (that of the chosen filter, when there are several), the
// proposed file name. Empty when cancelled. Asks no overwrite question itself.
std::optional<QString> AskSaveFileName(const QString& filter, const QString& defaultSuffix,
                                       const QString& proposedName);
// The open-file dialog: filters in Qt's form, ";;" between them. Empty when cancelled.
std::optional<QString> AskOpenFileName(const QString& filter);
// The text-input dialog. Empty when cancelled.
std::optional<QString> AskText(const QString& caption, const QString& prompt, const QString& initial);
