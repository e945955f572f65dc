#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <memory>
#include <optional>
#include <utility>

class QComboBox;
class QLineEdit;

namespace Ui {
class TfrmSetting;
}

// The settings window: the stage's background, titles, fonts, colours and paddings. Every
// change (and 应用) saves the values the operator changed, and only those, and makes the stage
// apply them.
class TfrmSetting : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSetting(QWidget* parent = nullptr);
    ~TfrmSetting() override;

    bool SettingsLoaded() const { return m_settingsLoaded; }

    void FormShow();
    void LoadBackgroundPicList();
    void LoadDisplaySettings();
    void SaveDisplaySettings();
    void ContentChange();
    void cbbBackgroundPicListSelect();
    void btnSaveClick();
    void btnRefreshBackgroundPicListClick();
    void btnOpenBackgroundFolderClick();
    void btnOpenDataFolderClick();
    // Size in KB of a file in the background folder, rounded up; 0 when it cannot be opened.
    static qint64 GetPicSizeKB(const QString& name);

Q_SIGNALS:
    // Saved: the stage applies the display settings anew.
    void settingsSaved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectFont(QComboBox* box, const QString& name);
    QString fontNameToWrite(const QComboBox* box) const;
    void refuseBackground();
    // Shows the picture's size in KB beside the list, and gives it.
    qint64 showPicSize(const QString& name);
    // The controls of one title's group, with the window's values for missing keys.
    struct TTitleGroup {
        QString prefix, defaultText, defaultSize, defaultColor;
        QLineEdit* text;
        QComboBox* font;
        QComboBox* size;
        QComboBox* color;
        QLineEdit *top, *bottom, *left, *right;
    };
    QList<TTitleGroup> titleGroups() const;
    // Every key the window writes with the value its control holds, in the order they are written.
    QList<std::pair<QString, QString>> valuesToSave() const;

    std::unique_ptr<Ui::TfrmSetting> ui;
    bool m_settingsLoaded = false;
    QHash<const QComboBox*, QString> m_fontNames; // as read from the file
    // valuesToSave() as the window was filled or last saved; none after a load that failed.
    std::optional<QList<std::pair<QString, QString>>> m_loadedValues;
};
