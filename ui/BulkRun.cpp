/*
 * Runs a bulk add of participants on the GUI thread. RunBulkAdd makes one writer and calls step
 * for each index. Every 25 ms it pumps the event loop so the window repaints, while an
 * application-wide event filter swallows input. Esc, or closing the run's window, sets flags that
 * the loop checks right after each pump. When the loop ends, the writer commits and the stored
 * count is reported; if a close was asked, the window is closed only once the watcher and writer
 * are gone. ReportBulkOutcome turns the outcome into at most one message box.
 */
#include "BulkRun.h"

#include "LuckyHelper.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Watches the whole application while a run lasts: Esc and closing the run's window ask it to
// stop, other input is dropped.
class TStopWatcher : public QObject {
public:
    // Installed on qApp, the filter sees events for every object in the program; the destructor
    // removes it, so filtering lasts exactly as long as the watcher's scope.
    explicit TStopWatcher(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~TStopWatcher() override { qApp->removeEventFilter(this); }
    bool stopRequested() const { return m_stop; }
    bool closeRequested() const { return m_close; }

protected:
    // Returning true swallows the event. Every key press is dropped, Esc included; Esc also sets
    // the stop flag.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_stop = true;
            return true;
        case QEvent::Close:
            if (watched == m_window) {
                m_stop = true;
                m_close = true;
                // The window stays open for now; RunBulkAdd closes it itself once the run is over.
                event->ignore();
                return true;
            }
            // Close events for any other window pass through untouched.
            return false;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
    bool m_stop = false;
    bool m_close = false;
};

} // namespace

TBulkOutcome RunBulkAdd(QWidget* window, qint64 count, const std::function<void(TNameBulkWriter&, qint64)>& step,
                        const std::function<void(int)>& storedChanged) {
    TBulkOutcome outcome;
    bool closeAfter = false;
    {
        TStopWatcher watcher(window);
        std::unique_ptr<TNameBulkWriter> writer;
        QElapsedTimer sincePump;
        sincePump.start();
        int shown = 0;
        try {
            writer = std::make_unique<TNameBulkWriter>();
            for (qint64 i = 0; i < count; ++i) {
                // The stop flag is looked at only right after a pump. A stop therefore takes
                // effect within about 25 ms plus the step in hand, and no pump happens before the
                // first 25 ms.
                if (sincePump.elapsed() >= 25) {
                    QCoreApplication::processEvents();
                    sincePump.restart();
                    if (watcher.stopRequested()) {
                        outcome.stopped = true;
                        break;
                    }
                }
                step(*writer, i);
                // storedChanged fires only when the count moves. For example, when Stored() goes
                // from 0 to 1, shown becomes 1 and the callback gets 1.
                if (writer->Stored() != shown)
                    storedChanged(shown = writer->Stored());
            }
            // Reached after a normal end or a stop; an EAppError from step or Commit skips it.
            writer->Commit();
        } catch (const EAppError& e) {
            outcome.failure = e.message();
        }
        // writer is still null if its constructor threw, so 0 is stored.
        outcome.stored = writer ? writer->Stored() : 0;
        storedChanged(outcome.stored);
        // Read while the watcher still exists, since the flag goes with it.
        closeAfter = watcher.closeRequested();
    } // what was not committed is rolled back here
    // Done after the filter is removed, so this close event reaches the window instead of being
    // swallowed again.
    if (closeAfter && window)
        window->close();
    return outcome;
}

void ReportBulkOutcome(const TBulkOutcome& outcome) {
    if (!outcome.failure.isEmpty())
        ShowError(QStringLiteral("保存中断：已保存 %1 个参选人，其余的没有保存。\n\n%2").arg(outcome.stored).arg(outcome.failure));
    else if (outcome.stopped)
        ShowInfo(QStringLiteral("已停止：已保存 %1 个参选人。").arg(outcome.stored));
}
