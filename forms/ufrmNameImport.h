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

    // The memo's lines of text, each ended by CR, LF or CR LF, however the memo wraps them; an
    // empty line after a final line break does not count. MemoLineCount is their number.
    QStringList MemoLines() const;
    int MemoLineCount() const;
    // The lines with a name typed, pasted or read from a file into the memo and not imported
    // since: 0 when the memo holds nothing new.
    int UnimportedLineCount() const;
    void btnImportClick();
    void btnCleanClick();
    void btnFromFileClick();
    void mmNameChange();

private:
    // The counters of the last import, back to 0 when the memo gets new content.
    void ResetCounters();
    std::unique_ptr<Ui::TfrmNameImport> ui;
    bool m_running = false;
    bool m_unimported = false; // the memo changed since the last import that went through
};
