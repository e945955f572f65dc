#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class TfrmNameImport;
}

// Bulk import: every line of the memo becomes a participant, except empty lines and duplicates.
class TfrmNameImport : public QDialog {
    Q_OBJECT

public:
    explicit TfrmNameImport(QWidget* parent = nullptr);
    ~TfrmNameImport() override;

    // The memo's lines as it shows them: a line it wraps at its width counts as two or more;
    // an empty line after a final line break does not count.
    QStringList MemoLines() const;
    void btnImportClick();
    void btnCleanClick();
    void mmNameChange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmNameImport> ui;
    bool m_running = false;
};
