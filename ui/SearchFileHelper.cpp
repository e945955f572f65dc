/*
 * Fills a combo box with the file names in a folder. Relisting keeps the earlier choice only if
 * its exact, case-sensitive text is still there.
 */
#include "SearchFileHelper.h"

#include <QComboBox>
#include <QDir>

void ListFilesToCombo(const QString& folder, QComboBox* combo) {
    combo->clear();
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    combo->addItems(names);
}

void RelistFilesToCombo(const QString& folder, QComboBox* combo, const QStringList& extra) {
    // A combo with no current item gives an empty text, so nothing is selected afterwards.
    const QString chosen = combo->currentIndex() >= 0 ? combo->currentText() : QString();
    ListFilesToCombo(folder, combo);
    combo->addItems(extra);
    combo->setCurrentIndex(
        chosen.isEmpty() ? -1 : combo->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
}
