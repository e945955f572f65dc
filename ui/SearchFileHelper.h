#pragma once

#include <QString>

class QComboBox;

// Replaces the entries of the list by the names of the files in the folder (no folders), hidden
// files included, sorted by name. A missing or unreadable folder leaves the list empty.
void ListFilesToCombo(const QString& folder, QComboBox* combo);
