/*
 * Routes every message box, file dialog and text prompt through one place. When the test hook is
 * on, ModalHook::take records the box and hands back a queued answer instead of showing anything;
 * otherwise the real Qt dialog runs with the active window as parent. The queue, the log of shown
 * boxes and the list of unexpected ones live in the single State behind state(), so push, take,
 * peek and clear all act on the same data. The file dialogs remember the last folder between calls
 * in function-local statics.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

namespace ModalHook {
namespace {
// take consumes answers in order for each kind, shown logs every box that is not ignored, and
// unexpected lists boxes that found no answer; clear() resets neither enabled nor ignored.
struct State {
    bool enabled = false;
    QList<Answer> answers;
    QList<Shown> shown;
    QStringList unexpected;
    std::function<bool(Kind, const QString&)> ignored;
};
// A function-local static is built on first use, so every hook function shares the same State.
State& state() {
    static State s;
    return s;
}
QString kindName(Kind kind) {
    switch (kind) {
    case Kind::Info:
        return QStringLiteral("info");
    case Kind::Warning:
        return QStringLiteral("warning");
    case Kind::Error:
        return QStringLiteral("error");
    case Kind::Question:
        return QStringLiteral("question");
    case Kind::Plain:
        return QStringLiteral("plain");
    case Kind::Exception:
        return QStringLiteral("exception");
    case Kind::SaveFile:
        return QStringLiteral("save dialog");
    case Kind::Input:
        return QStringLiteral("input dialog");
    case Kind::OpenFile:
        return QStringLiteral("open dialog");
    case Kind::Dialog:
        return QStringLiteral("dialog");
    case Kind::Progress:
        return QStringLiteral("progress");
    }
    return {};
}
} // namespace

void setEnabled(bool on) {
    state().enabled = on;
}
void setIgnored(std::function<bool(Kind, const QString&)> ignored) {
    state().ignored = std::move(ignored);
}
bool enabled() {
    return state().enabled;
}
void push(Answer answer) {
    state().answers.append(std::move(answer));
}
const QList<Shown>& shown() {
    return state().shown;
}
const QStringList& unexpected() {
    return state().unexpected;
}
int pending() {
    return static_cast<int>(state().answers.size());
}
// Finds the same answer take would use, but leaves it in the queue.
std::optional<Answer> peek(Kind kind) {
    for (const Answer& answer : state().answers)
        if (answer.kind == kind)
            return answer;
    return std::nullopt;
}
void clear() {
    state().answers.clear();
    state().shown.clear();
    state().unexpected.clear();
}

// Empty parts are dropped, and each key is the text before the first '=' with the value being all
// after it. So "name=a=b;;x" gives name→"a=b" and x→"". A repeated key keeps its last value.
QHash<QString, QString> answerFields(const QString& text) {
    QHash<QString, QString> fields;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts))
        fields.insert(part.section(u'=', 0, 0), part.section(u'=', 1));
    return fields;
}

// An ignored box returns an accepted answer and leaves no trace. Otherwise the box is logged
// first, then the earliest queued answer of the same kind is removed and returned, while answers
// of other kinds keep their places. With none, the box is listed as unexpected and refused, so a
// question reads as No and a file or text dialog as cancelled.
std::optional<Answer> take(Kind kind, const QString& caption, const QString& text, bool yesIsDefault) {
    State& s = state();
    if (s.ignored && s.ignored(kind, text))
        return Answer{kind, true, {}};
    s.shown.append(Shown{kind, caption, text, yesIsDefault});
    for (qsizetype i = 0; i < s.answers.size(); ++i) {
        if (s.answers[i].kind == kind)
            return s.answers.takeAt(i);
    }
    s.unexpected.append(kindName(kind) + QStringLiteral(": ") + text);
    return Answer{kind, false, {}};
}

} // namespace ModalHook

QString AppTitle() {
    return QStringLiteral("瑞澜抽奖软件");
}

namespace {
// Under the hook, a Yes/No box answers Yes only for an accepted answer, and a box without Yes
// gives Ok whatever the answer. yesIsDefault is true unless No is the default button.
QMessageBox::StandardButton showBox(ModalHook::Kind kind, QMessageBox::Icon icon, const QString& caption,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) {
    if (ModalHook::enabled()) {
        const auto answer = ModalHook::take(kind, caption, text, defaultButton != QMessageBox::No);
        if (buttons & QMessageBox::Yes)
            return answer && answer->accept ? QMessageBox::Yes : QMessageBox::No;
        return QMessageBox::Ok;
    }
    QMessageBox box(icon, caption, text, buttons, QApplication::activeWindow());
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
} // namespace

void ShowInfo(const QString& text) {
    showBox(ModalHook::Kind::Info, QMessageBox::Information, QStringLiteral("完成"), text, QMessageBox::Ok,
            QMessageBox::Ok);
}

void ShowWarning(const QString& text) {
    showBox(ModalHook::Kind::Warning, QMessageBox::Warning, QStringLiteral("提示"), text, QMessageBox::Ok,
            QMessageBox::Ok);
}

void ShowError(const QString& text) {
    showBox(ModalHook::Kind::Error, QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok,
            QMessageBox::Ok);
}

bool ShowQuestion(const QString& text, TQuestionDefault defaultButton) {
    return showBox(ModalHook::Kind::Question, QMessageBox::Question, QStringLiteral("确认"), text,
                   QMessageBox::Yes | QMessageBox::No,
                   defaultButton == TQuestionDefault::No ? QMessageBox::No : QMessageBox::Yes) ==
           QMessageBox::Yes;
}

void ShowPlainMessage(const QString& text) {
    showBox(ModalHook::Kind::Plain, QMessageBox::NoIcon, AppTitle(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowExceptionBox(const QString& text) {
    showBox(ModalHook::Kind::Exception, QMessageBox::Critical, AppTitle(), text, QMessageBox::Ok,
            QMessageBox::Ok);
}

namespace {
// The suffix a filter such as "Excel 工作簿(*.xlsx)" stands for.
QString filterSuffix(const QString& filter) {
    // For "Excel 工作簿(*.xlsx)", the text after "*." is "xlsx)", which is cut at ')' to give "xlsx".
    // With "(*.txt *.csv)" only "txt" is taken, and a filter without "*." gives empty.
    const qsizetype star = filter.indexOf(QLatin1String("*."));
    if (star < 0)
        return {};
    QString suffix = filter.mid(star + 2);
    const qsizetype end = suffix.indexOf(QRegularExpression(QStringLiteral("[ );]")));
    return end < 0 ? suffix : suffix.left(end);
}

// Where a file dialog opens: the folder last used, else the user's documents. Never the working
// folder, which on Windows is the program's own.
QString dialogFolder(const QString& last) {
    if (!last.isEmpty())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}
} // namespace

std::optional<QString> AskSaveFileName(const QString& filter, const QString& defaultSuffix,
                                       const QString& proposedName) {
    QString name;
    QString suffix = defaultSuffix;
    // Under the hook the filter travels as the caption and the proposed name as the text, and only
    // defaultSuffix is applied below.
    if (ModalHook::enabled()) {
        const auto answer = ModalHook::take(ModalHook::Kind::SaveFile, filter, proposedName);
        if (!answer || !answer->accept)
            return std::nullopt;
        name = answer->text;
    } else {
        // The folder and the type of the last save of the same kind, for the next export.
        static QHash<QString, std::pair<QString, QString>> lastSaves; // filter -> folder, type
        const auto last = lastSaves.value(filter);
        QFileDialog dialog(QApplication::activeWindow(), QString(), dialogFolder(last.first), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        QString proposed = proposedName;
        if (!last.second.isEmpty()) {
            dialog.selectNameFilter(last.second);
            const QString lastSuffix = filterSuffix(last.second);
            if (!lastSuffix.isEmpty())
                proposed = QFileInfo(proposedName).completeBaseName() + u'.' + lastSuffix;
        }
        dialog.selectFile(proposed);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        name = dialog.selectedFiles().constFirst();
        const QString chosen = filterSuffix(dialog.selectedNameFilter());
        if (!chosen.isEmpty())
            suffix = chosen;
        lastSaves.insert(filter, {QFileInfo(name).absolutePath(), dialog.selectedNameFilter()});
    }
    if (name.isEmpty())
        return std::nullopt;
    // A suffix is added only to a name that has none: "名单" becomes "名单.xlsx", while "名单.txt" stays
    // as typed.
    if (QFileInfo(name).suffix().isEmpty() && !suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

std::optional<QString> AskOpenFileName(const QString& filter) {
    if (ModalHook::enabled()) {
        const auto answer = ModalHook::take(ModalHook::Kind::OpenFile, filter, QString());
        // An accepted answer with empty text counts as cancelled, like an empty name from the real
        // dialog.
        if (!answer || !answer->accept || answer->text.isEmpty())
            return std::nullopt;
        return answer->text;
    }
    // One folder is shared by every filter, unlike the save dialog's memory per filter, and it is
    // set only once a file was chosen.
    static QString lastFolder;
    const QString name =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), dialogFolder(lastFolder), filter);
    if (name.isEmpty())
        return std::nullopt;
    lastFolder = QFileInfo(name).absolutePath();
    return name;
}

std::optional<QString> AskText(const QString& caption, const QString& prompt, const QString& initial) {
    if (ModalHook::enabled()) {
        const auto answer = ModalHook::take(ModalHook::Kind::Input, caption, prompt);
        if (!answer || !answer->accept)
            return std::nullopt;
        // Accepted empty text comes back as an empty string, not as cancelled, just as the real
        // dialog returns it when OK is pressed on an empty field.
        return answer->text;
    }
    bool ok = false;
    const QString text =
        QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}
