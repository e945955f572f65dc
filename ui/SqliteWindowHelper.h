#pragma once

#include "SqliteHelper.h"

class QComboBox;

// The database helpers the windows use: statements whose failure is shown in a box, and moves of a
// row that a window asks for.

// Runs a statement; a failure of the statement is shown in a plain box and gives false.
// A failure to open the database reaches the caller.
bool RunStatement(const QString& sql, const QString& databasePath);

// Runs statements as one transaction: all are stored or none. A failure is shown in a plain box
// and gives false.
bool RunStatementsAtomically(const QStringList& statements, const QString& databasePath);

// Swap a row's position value with the neighbour one above / below. Gaps are not closed.
void MoveRowUp(const QString& table, const QString& column, const QString& id, const QString& position);
void MoveRowDown(const QString& table, const QString& column, const QString& id, const QString& position);

// Selects the first item whose text equals the text exactly; no match leaves the selection.
void SelectComboItem(QComboBox* combo, const QString& text);
