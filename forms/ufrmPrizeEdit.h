#pragma once

#include <QDialog>
#include <memory>

class TGridData;

namespace Ui {
class TfrmPrizeEdit;
}

// The prize editor: adds or changes one prize; the save button's caption carries the mode.
class TfrmPrizeEdit : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPrizeEdit(QWidget* parent = nullptr);
    ~TfrmPrizeEdit() override;

    void setSaveCaption(const QString& caption);
    void LoadPrize(const TGridData& row);
    void LoadPictureList();
    void UpdatePressDescription();
    bool ValidateFields();
    void AddPrize();
    void ModifyPrize();
    void ResetFields();
    void btnSaveClick();
    void cbbPicNameChange();
    void btnOpenPicFolderClick();
    void btnRefreshPicListClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString pictureFolder() const;
    bool pictureExists(const QString& name) const;
    void showPreview(const QString& name);
    // The prize list filled again, with the prize of the id as its focused row.
    void reloadPrizeList(const QString& focusId);
    // A total above the participants is stored as typed; the box says how many there are.
    void warnOfTooFewParticipants();

    struct TPrizeFields {
        QString id, title, allNum, perNum, prizeTitle, picName, sort;
    };

    std::unique_ptr<Ui::TfrmPrizeEdit> ui;
    TPrizeFields m_fields;
    bool m_shownOnce = false;
};
