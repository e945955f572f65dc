#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class TNameBulkWriter;

// What a bulk add of participants ended with.
struct TBulkOutcome {
    int stored = 0;      // committed, and so shown as saved
    bool stopped = false; // the operator pressed Esc or closed the window
    QString failure;      // the first failed statement or commit; empty when none failed
};

// Adds participants in one run on one connection: step(writer, i) handles item i of count.
// The window repaints meanwhile; Esc or closing the window stops the run after the item in hand,
// and everything counted so far is stored. Other input during the run is dropped, so no command
// can start in the middle of it. storedChanged gets the committed count whenever it grows.
TBulkOutcome RunBulkAdd(QWidget* window, qint64 count, const std::function<void(TNameBulkWriter&, qint64)>& step,
                        const std::function<void(int)>& storedChanged);

// One box for a run that was stopped or failed; nothing for a run that went through.
void ReportBulkOutcome(const TBulkOutcome& outcome);
