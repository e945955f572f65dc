/*
 * Cursor is set when constructed and restored when destroyed.
 */
#include "HandlerGuard.h"

#include <QApplication>

TWaitCursor::TWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor() {
    QApplication::restoreOverrideCursor();
}
