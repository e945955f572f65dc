#include "WindowsAboveStage.h"

#include "WindowOwner.h"
#include "WindowRegistry.h"
#include "ufrmConsole.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The windows and boxes of the program other than the stage; menus and tips pass.
bool isOtherWindow(const QObject* object, const QWidget* stage) {
    if (!object->isWidgetType())
        return false;
    const auto* w = static_cast<const QWidget*>(object);
    if (!w->isWindow() || w == stage)
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

void setOnTop(QWidget* w, bool onTop) {
    QWindow* handle = w->windowHandle();
    if (!handle || handle->flags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // The native window's flag only: the widget keeps its own, so showing it again decides anew.
    handle->setFlags(onTop ? handle->flags() | Qt::WindowStaysOnTopHint
                           : (handle->flags() & ~Qt::WindowStaysOnTopHint) |
                                 (w->windowFlags() & Qt::WindowStaysOnTopHint));
}

} // namespace

TWindowsAboveStage::TWindowsAboveStage(TFrmMain* stage) : QObject(stage), m_stage(stage) {
    qApp->installEventFilter(this);
}

TWindowsAboveStage::~TWindowsAboveStage() {
    qApp->removeEventFilter(this);
}

bool TWindowsAboveStage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (watched == m_stage) {
            stageShown();
        } else if (isOtherWindow(watched, m_stage)) {
            auto* window = static_cast<QWidget*>(watched);
            keepAboveOpener(window);
            // Once it is on screen: Qt names the owner itself only for a dialog, as it shows one.
            QTimer::singleShot(0, window, [this, window] {
                if (window->isVisible())
                    nameOwner(window);
            });
            if (m_stage->IsFullWindow())
                lift(window);
        }
    } else if (event->type() == QEvent::Expose && m_stageReshown && watched == m_stage->windowHandle() &&
               m_stage->windowHandle()->isExposed()) {
        m_stageReshown = false;
        bringBackAboveStage();
    } else if (event->type() == QEvent::Hide && isOtherWindow(watched, m_stage)) {
        auto* window = static_cast<QWidget*>(watched);
        const QPointer<QWidget> opener = openerOf(window);
        m_openers.remove(window);
        // A box closed over another window gives the focus back to that one, not to the stage.
        if (m_stage->IsFullWindow())
            QTimer::singleShot(0, m_stage, [this, opener] { giveFocusBack(opener); });
    }
    return false;
}

// Every window is the stage's child, so the window manager would raise the stage with each one,
// over the window it was opened from. It belongs to its opener instead: the one that had the
// focus when it was shown, when that is not the stage. One shown from the stage belongs to the
// stage, so that a click on the stage leaves it above, as an owned window is on Windows.
void TWindowsAboveStage::keepAboveOpener(QWidget* window) {
    QWidget* active = QApplication::activeWindow();
    QWidget* opener = active && active != window && isOtherWindow(active, m_stage) ? active : nullptr;
    m_openers.insert(window, opener);
    QWidget* owner = openerOf(window);
    QWindow* handle = window->windowHandle();
    if (handle && owner && owner->windowHandle())
        handle->setTransientParent(owner->windowHandle());
}

void TWindowsAboveStage::nameOwner(QWidget* window) {
    // The operator's console is the stage's equal, owned by no window: a window manager minimises
    // a window's owners with it (openbox the whole chain), and the audience's stage must stay up.
    if (window == static_cast<QWidget*>(AppWindows().frmConsole))
        return;
    QWidget* owner = openerOf(window);
    if (owner && window->windowHandle() && owner->windowHandle())
        NameWindowOwner(window->windowHandle(), owner->windowHandle());
}

QWidget* TWindowsAboveStage::openerOf(QWidget* window) const {
    if (QWidget* opener = m_openers.value(window))
        return opener;
    QWidget* parent = window->parentWidget();
    return parent ? parent->window() : nullptr;
}

void TWindowsAboveStage::lift(QWidget* window) {
    // The native window exists but is not on screen yet: it appears with the flag already set.
    setOnTop(window, true);
    const QPointer<QWidget> shown(window);
    QTimer::singleShot(0, window, [shown] {
        if (!shown || !shown->isVisible())
            return;
        shown->raise();
        shown->activateWindow();
    });
}

// The stage is shown anew each time it changes between a window and the full screen, and the
// windows open from it stay on top while it does.
void TWindowsAboveStage::stageShown() {
    const bool fullWindow = m_stage->IsFullWindow();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isOtherWindow(w, m_stage) && (!fullWindow || w->isVisible()))
            setOnTop(w, fullWindow);
    m_stageReshown = true;
}

// Once the stage is on screen again, perhaps in a native window made anew (as when it starts or
// stops staying on top), and the manager has put it on top: the windows open from it are named
// to that window and come back above it.
void TWindowsAboveStage::bringBackAboveStage() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (isOtherWindow(w, m_stage) && w->isVisible() && openerOf(w) == m_stage) {
            nameOwner(w);
            w->raise();
        }
    }
}

void TWindowsAboveStage::giveFocusBack(QWidget* opener) {
    if (!m_stage->IsFullWindow() || !m_stage->isVisible())
        return;
    QWidget* next = m_stage;
    if (opener && opener != m_stage && opener->isVisible()) {
        next = opener;
    } else {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (isOtherWindow(w, m_stage) && w->isVisible())
                return; // another one is still open: it keeps the focus
    }
    next->raise();
    next->activateWindow();
}
