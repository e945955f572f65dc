/*
 * Turns a draw command's outcome into the matching message box and acts on the operator's answer,
 * treats a clicker's keys as space, and before the program ends checks for work that would be
 * lost. That work is an unsaved press held by the model and lines still waiting in the name-import
 * window. The window is reached through the window registry and may not exist yet.
 */
#include "DrawOutcome.h"

#include "IniHelper.h"
#include "MessageBoxes.h"
#include "WindowRegistry.h"
#include "ufrmNameImport.h"

// Space always counts; PageDown and the right arrow count only while ClickerKeysOn returns true.
bool IsSpaceKey(int key) {
    if (key == Qt::Key_Space)
        return true;
    return (key == Qt::Key_PageDown || key == Qt::Key_Right) && ClickerKeysOn();
}

void AnswerDrawOutcome(TDrawModel& draw, TDrawOutcome outcome) {
    switch (outcome) {
    // These need no box: the model has already done everything, or deliberately did nothing.
    case TDrawOutcome::Done:
    case TDrawOutcome::Refused:
    case TDrawOutcome::Ignored:
        return;
    case TDrawOutcome::NothingSetUp:
        ShowWarning(QStringLiteral(
            "还没有设置奖项。\n请在右键菜单中选择“第一步：设置奖项”，添加奖项后再按空格键开始抽奖。"));
        return;
    case TDrawOutcome::NoCandidates:
        ShowWarning(QStringLiteral("没有可以抽取“%1”的参选人：名单是空的，或者参选人都已经中奖"
                                   "（已设置“限制每人只能中奖一次”）。\n\n"
                                   "请在右键菜单“第二步：设置名单”中添加参选人，"
                                   "或在“第一步：设置奖项”中取消“限制每人只能中奖一次”。")
                        .arg(draw.currentPrize().Title));
        return;
    case TDrawOutcome::AskBoardFinished:
        // Only a yes enters the board; a no leaves the draw as it stands.
        if (ShowQuestion(QStringLiteral("已经抽奖完毕，是否显示所有抽奖结果？")))
            draw.EnterResults();
        return;
    case TDrawOutcome::AskBoardAgain:
        if (ShowQuestion(QStringLiteral("已经抽奖完毕，是否显示抽奖结果？")))
            draw.ShowResultsAgain();
        return;
    case TDrawOutcome::UnsavedWinners:
        ShowError(QStringLiteral("舞台上的中奖名单还没有保存，请先按空格键保存。"));
        return;
    }
}

namespace {
// Before the import window exists its pointer is null, and it counts as zero lines.
int unimportedLines() {
    const TfrmNameImport* import = AppWindows().frmNameImport;
    return import ? import->UnimportedLineCount() : 0;
}
} // namespace

bool EndingLosesWork(const TDrawModel& draw) {
    return !draw.unsavedNames().isEmpty() || unimportedLines() > 0;
}

bool MayEndProgram(const TDrawModel& draw) {
    const QStringList& names = draw.unsavedNames();
    // A press may hold hundreds of names: enough of them to know which press it was.
    constexpr qsizetype kListed = 20;
    // The questions come in turn: a No about the unsaved press returns false before the import
    // window is asked about.
    if (!names.isEmpty()) {
        QString listed = names.mid(0, kListed).join(QStringLiteral("、"));
        // For example, with 25 names the first 20 are joined with 、 and "等（另有 5 个未列出）" follows.
        if (names.size() > kListed)
            listed += QStringLiteral(" 等（另有 %1 个未列出）").arg(names.size() - kListed);
        if (!ShowQuestion(
                QStringLiteral("舞台上的 %1 个中奖名单还没有保存：\n%2\n\n"
                               "现在退出，这些中奖名单将会丢失：既不在中奖名单里，也不在抽奖记录里。\n"
                               "要保存它们，请选“否”，排除故障后按空格键。\n\n"
                               "仍然要退出抽奖程序吗？")
                    .arg(QString::number(names.size()), listed),
                TQuestionDefault::No))
            return false;
    }
    const int lines = unimportedLines();
    // With no unimported lines and no refused first question, the program may end without a second
    // box.
    if (lines == 0)
        return true;
    return ShowQuestion(QStringLiteral("“导入名单”窗口中还有 %1 行名单没有导入。\n"
                                       "现在退出，这些名单将会丢失。\n"
                                       "要保留它们，请选“否”，然后按“导入左侧名单”。\n\n"
                                       "仍然要退出抽奖程序吗？")
                            .arg(lines),
                        TQuestionDefault::No);
}
