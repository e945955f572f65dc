/*
 * Shows and stores the stage's look under the Main section of the configuration file: background
 * picture, main and sub titles with font, size, colour and padding, the winners' font, the
 * shortest roll time, stage effect, announcement and clicker keys. At each showing,
 * LoadDisplaySettings fills the widgets with m_settingsLoaded off and then snapshots valuesToSave
 * into m_loadedValues. From then on every change saves at once: SaveDisplaySettings writes only
 * the pairs that differ from the snapshot, takes the new values as the snapshot and emits
 * settingsSaved. Both title groups come from titleGroups, so loading and saving walk them the same
 * way.
 */
#include "ufrmSetting.h"

#include "AppPaths.h"
#include "HandlerGuard.h"
#include "ImageLists.h"
#include "IniHelper.h"
#include "MessageBoxes.h"
#include "NumberFields.h"
#include "Screens.h"
#include "SearchFileHelper.h"
#include "ShellHelper.h"
#include "SqliteHelper.h"
#include "WindowRegistry.h"
#include "ufrmConsole.h"

#include "ui_ufrmSetting.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QSignalBlocker>
#include <QTime>

namespace {
// The section every key of this window is read from and written to.
const QString kMain = QStringLiteral("Main");

QString iniFile() {
    return QString::fromUtf16(kConfigFile);
}

QString backgroundFolder() {
    return DataFilePath(QString::fromUtf16(kBackgroundFolder)) + u'/';
}

QIcon swatch(const QColor& color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    // With a one-pixel pen, a rectangle of 15 spans pixels 0 to 15, so the border lies on the
    // pixmap's outer edge.
    p.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

// A colour box: the 50 colours that may be chosen, each with a swatch and its name.
void fillColorBox(QComboBox* box) {
    int count = 0;
    const ColorEntry* table = ColorTable(&count);
    // Each item's data holds its TColor value, which findData in LoadDisplaySettings and
    // selectedColor work with.
    for (int i = 0; i < kChoosableColorCount; ++i)
        box->addItem(swatch(ColorToQColor(table[i].value)), QLatin1String(table[i].name), table[i].value);
}

// The colour of the box's entry; no entry stands for the system colour with index 0.
TColor selectedColor(const QComboBox* box) {
    return box->currentIndex() < 0 ? StringToColor(QStringLiteral("clScrollBar"))
                                   : box->currentData().toInt();
}

// The font the stage shows a title or the names in while the file names none: a missing key
// shows it here too, so that saving another setting never changes the stage's look.
constexpr char kStageFont[] = "Tahoma";

// The family a font name gives on this system: the name itself when installed, else its look-alike.
QString familyInEffect(const QString& name) {
    return QFontInfo(QFont(name)).family();
}

void selectExact(QComboBox* box, const QString& text) {
    // A text the list lacks leaves the current entry as it was; for sizes that is "15", which
    // LoadDisplaySettings selects beforehand.
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        box->setCurrentIndex(index);
}
} // namespace

TfrmSetting::TfrmSetting(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TfrmSetting>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Non-modal, and Cancel only hides it: the same window is refilled at every showing.
    setModal(false);
    const QStringList families = QFontDatabase::families();
    for (QComboBox* fonts : {ui->cbbMainTitleFont, ui->cbbSubTitleFont, ui->cbbLuckyFont}) {
        fonts->addItems(families);
        // No font is chosen until selectFont picks one from the file.
        fonts->setCurrentIndex(-1);
    }
    for (QComboBox* colors :
         {ui->clrbxMainTitleFontColor, ui->clrbxSubTitleFontColor, ui->clrbxLuckyFontColor}) {
        fillColorBox(colors);
        colors->setCurrentIndex(-1);
    }
    const std::pair<TUpDown*, QLineEdit*> paddings[] = {
        {ui->ud1, ui->edtMainTitleTop},   {ui->ud2, ui->edtMainTitleBottom}, {ui->ud3, ui->edtMainTitleLeft},
        {ui->ud4, ui->edtMainTitleRight}, {ui->ud5, ui->edtSubTitleTop},     {ui->ud6, ui->edtSubTitleBottom},
        {ui->ud7, ui->edtSubTitleLeft},   {ui->ud8, ui->edtSubTitleRight}};
    for (const auto& [arrows, field] : paddings) {
        arrows->setBuddy(field);
        // Padding runs from 0 to 70 on the arrows, and each field saves as it is edited.
        arrows->setRange(0, 70);
        InstallDigitFilter(field);
        ConnectHandler(field, &QLineEdit::textChanged, this, &TfrmSetting::ContentChange);
    }
    for (QLineEdit* title : {ui->edtMainTitle, ui->edtSubTitle})
        ConnectHandler(title, &QLineEdit::textChanged, this, &TfrmSetting::ContentChange);
    // The item data is what the StageEffect key stores and what LoadDisplaySettings looks up with
    // findData.
    ui->cbbStageEffect->addItem(QStringLiteral("经典滚动"), StageEffectValue(TStageEffect::Classic));
    ui->cbbStageEffect->addItem(QStringLiteral("3D 球体"), StageEffectValue(TStageEffect::Sphere));
    for (QComboBox* box :
         {ui->cbbMainTitleFont, ui->cbbMainTitleFontSize, ui->clrbxMainTitleFontColor, ui->cbbSubTitleFont,
          ui->cbbSubTitleFontSize, ui->clrbxSubTitleFontColor, ui->cbbLuckyFont, ui->cbbLuckyFontSize,
          ui->clrbxLuckyFontColor, ui->cbbMinRollSeconds, ui->cbbStageEffect})
        ConnectHandler(box, &QComboBox::currentIndexChanged, this, &TfrmSetting::ContentChange);
    for (QCheckBox* box : {ui->chkPrizeAnnouncement, ui->chkClickerKeys})
        ConnectHandler(box, &QCheckBox::toggled, this, &TfrmSetting::ContentChange);
    // activated fires only on the operator's pick, not when loading or refuseBackground sets the
    // index, so the size check runs just for a choice made by hand.
    ConnectHandler(ui->cbbBackgroundPicList, &QComboBox::activated, this,
                   &TfrmSetting::cbbBackgroundPicListSelect);
    ConnectHandler(ui->btnSave, &QPushButton::clicked, this, &TfrmSetting::btnSaveClick);
    ConnectHandler(ui->btnRefreshBackgroundPicList, &QPushButton::clicked, this,
                   &TfrmSetting::btnRefreshBackgroundPicListClick);
    ConnectHandler(ui->btnOpenBackgroundFolder, &QPushButton::clicked, this,
                   &TfrmSetting::btnOpenBackgroundFolderClick);
    ConnectHandler(ui->btnOpenDataFolder, &QPushButton::clicked, this, &TfrmSetting::btnOpenDataFolderClick);
    // Cancel only hides, because every change was already saved as it was made.
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::hide);
    ui->btnSave->setIcon(ButtonIcon(QStringLiteral("ok")));
    ui->btnCancel->setIcon(ButtonIcon(QStringLiteral("cancel")));
    ui->btnRefreshBackgroundPicList->setIcon(ButtonIcon(QStringLiteral("refresh")));
    ui->btnOpenBackgroundFolder->setIcon(ButtonIcon(QStringLiteral("folder")));
    adjustSize();
    setFixedSize(size());
}

TfrmSetting::~TfrmSetting() = default;

void TfrmSetting::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Over the stage; over the console while the stage is on the audience's screen.
    const QWidget* over = TwoScreensInUse() ? static_cast<QWidget*>(AppWindows().frmConsole) : parentWidget();
    // Without that window the dialog stays where it is.
    if (over)
        move(over->geometry().center() - rect().center());
    // Settings are read again at every showing, so changes made elsewhere in the file show up
    // here.
    Guarded([this] { FormShow(); });
}

void TfrmSetting::FormShow() {
    ui->lblDataFolder->setText(QDir::toNativeSeparators(DataFolder()));
    LoadBackgroundPicList();
    LoadDisplaySettings();
}

void TfrmSetting::LoadBackgroundPicList() {
    RelistFilesToCombo(backgroundFolder(), ui->cbbBackgroundPicList);
}

// Built anew at each call; the order of groups and of their keys fixes the order of valuesToSave,
// on which the index-by-index comparison in SaveDisplaySettings depends.
QList<TfrmSetting::TTitleGroup> TfrmSetting::titleGroups() const {
    return {{QStringLiteral("MainTitle"), QStringLiteral("瑞澜抽奖软件"), QStringLiteral("30"),
             QStringLiteral("clWhite"), ui->edtMainTitle, ui->cbbMainTitleFont, ui->cbbMainTitleFontSize,
             ui->clrbxMainTitleFontColor, ui->edtMainTitleTop, ui->edtMainTitleBottom, ui->edtMainTitleLeft,
             ui->edtMainTitleRight},
            {QStringLiteral("SubTitle"), QStringLiteral("抽奖仪式"), QStringLiteral("25"),
             QStringLiteral("clYellow"), ui->edtSubTitle, ui->cbbSubTitleFont, ui->cbbSubTitleFontSize,
             ui->clrbxSubTitleFontColor, ui->edtSubTitleTop, ui->edtSubTitleBottom, ui->edtSubTitleLeft,
             ui->edtSubTitleRight}};
}

qint64 TfrmSetting::GetPicSizeKB(const QString& name) {
    const QString file = FileInsideFolder(backgroundFolder(), name);
    QFile picture(file);
    // No file found, or one that cannot be opened, gives 0 KB, so having no background never hits
    // the 200 KB limit.
    if (file.isEmpty() || !picture.open(QIODevice::ReadOnly))
        return 0;
    // Rounds up: 1 byte is 1 KB and 204800 bytes are 200 KB, accepted, while 204801 bytes are 201
    // KB, refused.
    return (picture.size() + 1023) / 1024;
}

qint64 TfrmSetting::showPicSize(const QString& name) {
    const qint64 size = GetPicSizeKB(name);
    ui->lblFileSize->setText(QString::number(size) + QStringLiteral(" KB"));
    return size;
}

void TfrmSetting::LoadDisplaySettings() {
    // Off while filling: each widget set below fires ContentChange, which must not save a
    // half-filled window over the file.
    m_settingsLoaded = false;
    m_loadedValues.reset(); // a load that stops half-way compares with nothing: a save writes all
    QStringList sizes;
    // Sizes 15 to 70 are listed again at each load, so "15" at index 0 is what shows when the
    // file's size is not in the list.
    for (int size = 15; size <= 70; ++size)
        sizes << QString::number(size);
    for (QComboBox* box : {ui->cbbMainTitleFontSize, ui->cbbSubTitleFontSize, ui->cbbLuckyFontSize}) {
        box->clear();
        box->addItems(sizes);
        box->setCurrentIndex(0);
    }
    const auto read = [](const char* key, const QString& fallback) {
        return IniReadString(kMain, QLatin1String(key), fallback, iniFile());
    };
    // A colour that is no colour leaves its box empty; the settings after it still load.
    const auto color = [](QComboBox* box, const QString& text) {
        try {
            // A colour outside the choosable list makes findData return -1 and leaves the box
            // empty, as an unreadable colour does.
            box->setCurrentIndex(box->findData(StringToColor(text)));
        } catch (const EConvertError&) {
            box->setCurrentIndex(-1);
        }
    };
    const QString background = read("BackgroundPic", QString());
    // An empty or unlisted name leaves no background chosen.
    ui->cbbBackgroundPicList->setCurrentIndex(
        ui->cbbBackgroundPicList->findText(background, Qt::MatchExactly | Qt::MatchCaseSensitive));
    showPicSize(background);

    for (const TTitleGroup& group : titleGroups()) {
        const auto key = [&](const char* part) { return group.prefix + QLatin1String(part); };
        const auto readKey = [&](const QString& name, const QString& fallback) {
            return IniReadString(kMain, name, fallback, iniFile());
        };
        // A title's own text is stored under the bare prefix, as MainTitle or SubTitle.
        group.text->setText(readKey(group.prefix, group.defaultText));
        selectFont(group.font, readKey(key("Font"), QString::fromLatin1(kStageFont)));
        selectExact(group.size, readKey(key("FontSize"), group.defaultSize));
        color(group.color, readKey(key("FontColor"), group.defaultColor));
        group.top->setText(readKey(key("Top"), QStringLiteral("0")));
        group.bottom->setText(readKey(key("Bottom"), QStringLiteral("0")));
        group.left->setText(readKey(key("Left"), QStringLiteral("0")));
        group.right->setText(readKey(key("Right"), QStringLiteral("0")));
    }

    ui->cbbMinRollSeconds->clear();
    // The list holds every whole second from kMinRollSecondsLowest to kMinRollSecondsHighest.
    for (int seconds = kMinRollSecondsLowest; seconds <= kMinRollSecondsHighest; ++seconds)
        ui->cbbMinRollSeconds->addItem(QString::number(seconds));
    ui->cbbMinRollSeconds->setCurrentText(QString::number(MinRollSeconds()));
    ui->cbbStageEffect->setCurrentIndex(ui->cbbStageEffect->findData(StageEffectValue(StageEffectSetting())));
    ui->chkPrizeAnnouncement->setChecked(PrizeAnnouncementOn());
    ui->chkClickerKeys->setChecked(ClickerKeysOn());
    selectFont(ui->cbbLuckyFont, read("LuckyFont", QString::fromLatin1(kStageFont)));
    selectExact(ui->cbbLuckyFontSize, read("LuckyFontSize", QStringLiteral("30")));
    color(ui->clrbxLuckyFontColor, read("LuckyFontColor", QStringLiteral("clYellow")));
    m_loadedValues = valuesToSave(); // what a save compares with: it writes only what differs
    // Set last, so none of the change signals fired above saved anything.
    m_settingsLoaded = true;
}

QList<std::pair<QString, QString>> TfrmSetting::valuesToSave() const {
    QList<std::pair<QString, QString>> values = {
        {QStringLiteral("BackgroundPic"), ui->cbbBackgroundPicList->currentText()}};
    for (const TTitleGroup& group : titleGroups()) {
        const auto key = [&](const char* part) { return group.prefix + QLatin1String(part); };
        // Titles and paddings are trimmed, so spaces typed around them are never stored.
        values.append({{group.prefix, TrimText(group.text->text())},
                       {key("Font"), fontNameToWrite(group.font)},
                       {key("FontSize"), group.size->currentText()},
                       {key("FontColor"), ColorToString(selectedColor(group.color))},
                       {key("Top"), TrimText(group.top->text())},
                       // The sub-title's key has always been written with a small b.
                       {group.prefix == u"SubTitle" ? QStringLiteral("SubTitlebottom") : key("Bottom"),
                        TrimText(group.bottom->text())},
                       {key("Left"), TrimText(group.left->text())},
                       {key("Right"), TrimText(group.right->text())}});
    }
    values.append({{QStringLiteral("LuckyFont"), fontNameToWrite(ui->cbbLuckyFont)},
                   {QStringLiteral("LuckyFontSize"), ui->cbbLuckyFontSize->currentText()},
                   {QStringLiteral("LuckyFontColor"), ColorToString(selectedColor(ui->clrbxLuckyFontColor))},
                   {QStringLiteral("MinRollSeconds"), ui->cbbMinRollSeconds->currentText()},
                   {QStringLiteral("PrizeAnnouncement"),
                    ui->chkPrizeAnnouncement->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
                   {QStringLiteral("StageEffect"), ui->cbbStageEffect->currentData().toString()},
                   {QStringLiteral("ClickerKeys"),
                    ui->chkClickerKeys->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}});
    return values;
}

void TfrmSetting::SaveDisplaySettings() {
    try {
        const QString background = ui->cbbBackgroundPicList->currentText();
        // An oversized background stops the whole save, including other changes, and
        // refuseBackground puts the stored picture back.
        if (showPicSize(background) > 200) {
            refuseBackground();
            return;
        }
        // Only what the operator changed since the window was filled (or last saved): a key the
        // file lacks stays missing, a value the window shows differently (a title cut to 500
        // characters, a size the list does not hold) stays as the file has it.
        const QList<std::pair<QString, QString>> now = valuesToSave();
        QList<std::pair<QString, QString>> values;
        // Compared pair by pair: if only the main title's top padding went from "0" to "5", only
        // MainTitleTop is written. With no snapshot, as after a failed load, every pair is
        // written.
        for (qsizetype i = 0; i < now.size(); ++i)
            if (!m_loadedValues || i >= m_loadedValues->size() || (*m_loadedValues)[i] != now[i])
                values.append(now[i]);
        QString error;
        // With nothing changed no write happens, yet the time is still shown and settingsSaved
        // still emitted.
        if (!values.isEmpty() && !IniWriteStrings(kMain, values, iniFile(), &error)) {
            ui->lblMsg->setText(QStringLiteral("没有保存"));
            ShowError(QStringLiteral("设置没有保存，原来的配置文件保持不变：%1").arg(error));
            return;
        }
        // Taken only after a successful write, so the keys of a failed save are tried again at the
        // next change.
        m_loadedValues = now;
        ui->lblMsg->setText(QStringLiteral("在 ") +
                            QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) +
                            QStringLiteral(" 保存成功！ "));
        Q_EMIT settingsSaved();
    } catch (const EAppError& e) {
        ShowError(QStringLiteral("异常类名 Exception class：") + e.className() + u'\r' +
                  QStringLiteral("异常信息 Exception Information：") + e.message());
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("异常类名 Exception class：Exception\r异常信息 Exception Information：") +
                  QString::fromUtf8(e.what()));
    }
}

// The name read is kept per box, for fontNameToWrite to fall back on when the box shows nothing.
void TfrmSetting::selectFont(QComboBox* box, const QString& name) {
    m_fontNames.insert(box, name);
    // The entry of a name that is not installed, from the last showing, goes first.
    if (box->count() > 0 && box->itemData(0).isValid())
        box->removeItem(0);
    const int exact = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An empty name gives index -1, which leaves the box showing nothing.
    if (exact >= 0 || name.isEmpty())
        return box->setCurrentIndex(exact);
    // A name this system lacks is shown as the name it is, which a save keeps, and said to be
    // missing: showing the family that stands in for it would save a name other than the one shown.
    box->insertItem(0, QStringLiteral("%1（未安装）").arg(name), name);
    // For a missing "Foo", the entry reads "Foo（未安装）", keeps "Foo" as its data, and its tooltip
    // names the family that QFontInfo matches in its place.
    box->setItemData(0, QStringLiteral("本机没有字体“%1”，舞台以 %2 显示。").arg(name, familyInEffect(name)),
                     Qt::ToolTipRole);
    box->setCurrentIndex(0);
}

QString TfrmSetting::fontNameToWrite(const QComboBox* box) const {
    // The name shown: an installed family, or the name of one that is not installed.
    const QVariant missing = box->currentData();
    const QString shown = missing.isValid() ? missing.toString() : box->currentText();
    if (!shown.isEmpty())
        return shown;
    // An empty box writes the name read from the file, and Tahoma only when that was empty too, so
    // no font key is ever written empty.
    const QString read = m_fontNames.value(box);
    return read.isEmpty() ? QString::fromLatin1(kStageFont) : read;
}

void TfrmSetting::refuseBackground() {
    ShowError(QStringLiteral("背景图片不能大于 200 KB！"));
    // Back to the picture in use, so that the refusal is not repeated at every later change.
    const QString inUse = IniReadString(kMain, QStringLiteral("BackgroundPic"), QString(), iniFile());
    // No signal of the box fires while the stored picture is put back.
    const QSignalBlocker quiet(ui->cbbBackgroundPicList);
    ui->cbbBackgroundPicList->setCurrentIndex(
        ui->cbbBackgroundPicList->findText(inUse, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // The label then shows the size of the picture in use.
    showPicSize(inUse);
}

void TfrmSetting::ContentChange() {
    // Edits made while the window is filled are not saved.
    if (m_settingsLoaded)
        SaveDisplaySettings();
}

void TfrmSetting::cbbBackgroundPicListSelect() {
    // Refused before saving, so an oversized pick never reaches the file, and the box goes back to
    // the stored picture.
    if (showPicSize(ui->cbbBackgroundPicList->currentText()) > 200) {
        refuseBackground();
        return;
    }
    if (m_settingsLoaded)
        SaveDisplaySettings();
}

void TfrmSetting::btnSaveClick() {
    SaveDisplaySettings();
}

void TfrmSetting::btnRefreshBackgroundPicListClick() {
    LoadBackgroundPicList();
    // The size of what a save would store: 0 KB once the chosen picture is gone.
    showPicSize(ui->cbbBackgroundPicList->currentText());
}

void TfrmSetting::btnOpenDataFolderClick() {
    // The data folder itself, the one whose path the label shows.
    OpenFolder(DataFolder() + u'/');
}

void TfrmSetting::btnOpenBackgroundFolderClick() {
    OpenFolder(backgroundFolder());
}
