#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// Replaces the entries of the list by the names of the files in the folder (no folders), hidden
// files included, sorted by name. A missing or unreadable folder leaves the list empty.
void ListFilesToCombo(const QString& folder, QComboBox* combo);
// Lists the folder again as ListFilesToCombo does, followed by the extra entries. The entry chosen
// before stays chosen while it is still listed; otherwise none is.
void RelistFilesToCombo(const QString& folder, QComboBox* combo, const QStringList& extra = {});
