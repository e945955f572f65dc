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
