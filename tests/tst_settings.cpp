// The settings window: loading, saving and the stage applying every change.
#include "TestSupport.h"

#include "AppPaths.h"
#include "AppWindows.h"
#include "DrawModel.h"
#include "IniHelper.h"
#include "ShellHelper.h"
#include "ufrmMain.h"
#include "ufrmPrize.h"
#include "ufrmSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
// The settings file as the relative path that stored() hands to IniReadString; the tests reach the
// same file through m_folder->path when they read or write its raw bytes.
const QString kIni = QStringLiteral("Data/Config.ini");

// The settings window is taken from the shared window registry rather than created here, so hiding
// and showing it again keeps the same widgets and their state.
TfrmSetting* settings() {
    return AppWindows().frmSetting;
}
// Reads a key from the [Main] section and answers "<missing>" when the key is absent, so a test
// can tell an absent key from one stored as an empty string.
QString stored(const char* key) {
    return IniReadString(QStringLiteral("Main"), QLatin1String(key), QStringLiteral("<missing>"), kIni);
}
// A real picture of exactly the given size (the PNG is padded after its end).
void makePicture(const QString& file, qint64 bytes) {
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    QVERIFY(image.save(file, "PNG"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::Append));
    // The encoded 32 by 24 image must be smaller than the target; zero bytes then pad it to the
    // exact size. For example, 204800 gives a file of exactly 200 KB and 204801 gives one byte
    // more.
    QVERIFY(f.size() < bytes);
    f.write(QByteArray(bytes - f.size(), '\0'));
}
// How a font list shows a font name: as it is when installed, else said to be missing.
QString fontShown(const QString& name) {
    // The suffix must match the settings window's text exactly, because tests compare
    // currentText() with this result; hasFamily is asked on the machine running the test, so the
    // expected text follows the fonts installed there.
    return QFontDatabase::hasFamily(name) ? name : name + QStringLiteral("（未安装）");
}
} // namespace

// Each test drives the settings window through its widgets and reads results back from the config
// file, the stage (FrmMain), the prize window and the draw model; each _data slot supplies the
// rows that QFETCH reads in the test of the same name.
class TestSettings : public TWindowTest {
    Q_OBJECT

    void open(const QStringList& config = {}) {
        // The config lines are written before the stage and the settings window are shown, so
        // whatever those windows read when shown comes from this file.
        WriteConfig(config);
        ShowStageForTest();
        settings()->show();
    }

private Q_SLOTS:

    // Both rows expect the same defaults: the file is absent, or a directory stands at its path.
    void freshInstallation_data() {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("no Config.ini") << false;
        // What the start-up box promises for it: every setting at its default.
        QTest::newRow("Config.ini that cannot be read") << true;
    }
    void freshInstallation() {
        QFETCH(bool, unreadable);
        if (unreadable)
            QDir().mkpath(m_folder->path(QStringLiteral("Data/Config.ini"))); // a folder cannot be read
        open();
        // Defaults reach three windows before the settings fields are checked: the stage's title
        // labels, the draw model's repeat rule and the prize window's check box.
        QCOMPARE(Child<QLabel>(AppWindows().FrmMain, "lblMainTitle")->text(), QStringLiteral("瑞澜抽奖软件"));
        QCOMPARE(Child<QLabel>(AppWindows().FrmMain, "lblSubTitle")->text(), QStringLiteral("抽奖仪式"));
        QVERIFY(AppWindows().Draw->repeatRule());
        QVERIFY(Child<QCheckBox>(AppWindows().FrmPrize, "chkNotAllowRepeat")->isChecked());
        QVERIFY(settings()->SettingsLoaded());
        QCOMPARE(Child<QLineEdit>(settings(), "edtMainTitle")->text(), QStringLiteral("瑞澜抽奖软件"));
        QCOMPARE(Child<QLineEdit>(settings(), "edtSubTitle")->text(), QStringLiteral("抽奖仪式"));
        // Default sizes are 30 for the main title, 25 for the subtitle and 30 for the lucky text;
        // colours are named with a cl prefix.
        QCOMPARE(Child<QComboBox>(settings(), "cbbMainTitleFontSize")->currentText(), QStringLiteral("30"));
        QCOMPARE(Child<QComboBox>(settings(), "cbbSubTitleFontSize")->currentText(), QStringLiteral("25"));
        QCOMPARE(Child<QComboBox>(settings(), "cbbLuckyFontSize")->currentText(), QStringLiteral("30"));
        QCOMPARE(Child<QComboBox>(settings(), "cbbStageEffect")->currentText(), QStringLiteral("经典滚动"));
        QCOMPARE(Child<QComboBox>(settings(), "clrbxMainTitleFontColor")->currentText(),
                 QStringLiteral("clWhite"));
        QCOMPARE(Child<QComboBox>(settings(), "clrbxSubTitleFontColor")->currentText(),
                 QStringLiteral("clYellow"));
        QCOMPARE(Child<QComboBox>(settings(), "clrbxLuckyFontColor")->currentText(),
                 QStringLiteral("clYellow"));
        // The font the stage shows without a key, by its name, said to be missing where it is.
        for (const char* fonts : {"cbbMainTitleFont", "cbbSubTitleFont", "cbbLuckyFont"})
            QCOMPARE(Child<QComboBox>(settings(), fonts)->currentText(), fontShown(QStringLiteral("Tahoma")));
        // With no background picture chosen, the size label reads 0 KB.
        QCOMPARE(Child<QLabel>(settings(), "lblFileSize")->text(), QStringLiteral("0 KB"));
        QCOMPARE(stored("MainTitle"), QStringLiteral("<missing>")); // loading writes nothing
        // The colour list holds exactly 50 named entries, from clBlack to clWindowText, the first
        // one drawn with an icon; adding or dropping a colour name changes these checks.
        QComboBox* colors = Child<QComboBox>(settings(), "clrbxLuckyFontColor");
        QCOMPARE(colors->count(), 50);
        QCOMPARE(colors->itemText(0), QStringLiteral("clBlack"));
        QCOMPARE(colors->itemText(49), QStringLiteral("clWindowText"));
        QVERIFY(!colors->itemIcon(0).isNull());
    }

    void saveWritesWhatChangedAndTheStageFollows() {
        open();
        QLineEdit* title = Child<QLineEdit>(settings(), "edtMainTitle");
        // Setting the text from code is enough to save, so saving happens on each edit and not
        // only on the save button; the stored value is trimmed while the field keeps the spaces
        // that were typed.
        title->setText(QStringLiteral("  年会抽奖  "));
        QCOMPARE(stored("MainTitle"), QStringLiteral("年会抽奖"));
        QCOMPARE(title->text(), QStringLiteral("  年会抽奖  ")); // the field keeps what was typed
        // The status text carries the save time as hh:mm:ss; the pattern fixes the words around
        // it, including the trailing space.
        QVERIFY(QRegularExpression(QStringLiteral("^在 \\d\\d:\\d\\d:\\d\\d 保存成功！ $"))
                    .match(Child<QLabel>(settings(), "lblMsg")->text())
                    .hasMatch());
        QLabel* stageTitle = AppWindows().FrmMain->findChild<QLabel*>(QStringLiteral("lblMainTitle"));
        QCOMPARE(stageTitle->text(), QStringLiteral("年会抽奖"));
        // The stage centres the title again after its text changes: x is half of the screen width
        // minus the label width, so a 1920-wide screen and a 400-wide label give 760.
        QCOMPARE(stageTitle->x(),
                 (AppWindows().FrmMain->screen()->geometry().width() - stageTitle->width()) / 2);

        // clRed becomes pure red, 255,0,0, in the label's WindowText palette role.
        Child<QComboBox>(settings(), "clrbxMainTitleFontColor")->setCurrentText(QStringLiteral("clRed"));
        QCOMPARE(stored("MainTitleFontColor"), QStringLiteral("clRed"));
        QCOMPARE(stageTitle->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        Child<QComboBox>(settings(), "cbbMainTitleFontSize")->setCurrentText(QStringLiteral("50"));
        QCOMPARE(stageTitle->font().pointSize(), 50);
        // The list is in seconds and the draw model in milliseconds, so 3 becomes 3000.
        Child<QComboBox>(settings(), "cbbMinRollSeconds")->setCurrentText(QStringLiteral("3"));
        QCOMPARE(AppWindows().Draw->minRollMs(), 3000); // the draw follows at once

        // Only the keys changed were written, each when it changed.
        QStringList keys;
        // The expected list is in file order, so it also checks that each key is added when it is
        // first written: title, colour, size, then roll seconds.
        for (const QByteArray& line : ReadFile(m_folder->path(QStringLiteral("Data/Config.ini"))).split('\n'))
            if (line.contains('=') && !line.startsWith("NotAllowRepeat")) // the prize list's key
                keys << QString::fromUtf8(line.left(line.indexOf('=')));
        QCOMPARE(keys,
                 QStringList({"MainTitle", "MainTitleFontColor", "MainTitleFontSize", "MinRollSeconds"}));
    }

    // The font a list shows is the one a save writes, and the stage's titles keep their look
    // when another setting is saved: without a key, with a font this system lacks, and with one
    // the operator picked.
    void theFontSavedIsTheOneShown_data() {
        QTest::addColumn<QString>("stored"); // MainTitleFont in the file; empty: no key
        QTest::addColumn<QString>("picked"); // picked in the list; empty: left as shown
        QTest::addColumn<QString>("saved");
        // In the no-key row the expected result is the missing marker: saving another setting must
        // not add MainTitleFont just because the list shows Tahoma.
        QTest::newRow("no key") << QString() << QString() << "<missing>";
        // 宋体 may be absent on the test machine; its name must still be written back unchanged.
        QTest::newRow("宋体, not installed here") << "宋体" << QString() << "宋体";
        QTest::newRow("an installed family picked") << QString() << "DejaVu Serif"
                                                    << "DejaVu Serif";
    }
    void theFontSavedIsTheOneShown() {
        QFETCH(QString, stored);
        QFETCH(QString, picked);
        QFETCH(QString, saved);
        if (!picked.isEmpty() && !QFontDatabase::hasFamily(picked))
            QSKIP("the family to pick is not installed");
        // Only a non-empty stored value becomes a config line; otherwise the file is written with
        // no keys.
        open(stored.isEmpty() ? QStringList() : QStringList{QStringLiteral("MainTitleFont=") + stored});
        QComboBox* fonts = Child<QComboBox>(settings(), "cbbMainTitleFont");
        // Tahoma is the name the list shows when the file has no key.
        const QString name = stored.isEmpty() ? QStringLiteral("Tahoma") : stored;
        QCOMPARE(fonts->currentText(), fontShown(name));
        QLabel* title = Child<QLabel>(AppWindows().FrmMain, "lblMainTitle");
        // QFontInfo gives the family the label really uses, which differs from the requested one
        // when that family is missing, so the check is on the look and not on the request.
        const QString look = QFontInfo(title->font()).family();
        if (!picked.isEmpty())
            fonts->setCurrentIndex(fonts->findText(picked));
        // Changing an unrelated size triggers the save, which should write the font key only when
        // a font was picked.
        Child<QComboBox>(settings(), "cbbSubTitleFontSize")
            ->setCurrentText(QStringLiteral("40")); // another setting
        // The :: prefix reaches the file-scope helper, because the local QString named stored from
        // QFETCH hides it here.
        QCOMPARE(::stored("MainTitleFont"), saved);
        QCOMPARE(fonts->currentText(), picked.isEmpty() ? fontShown(name) : picked);
        // Without a pick the title keeps the family it resolved to before; with a pick it resolves
        // to the picked family.
        QCOMPARE(QFontInfo(title->font()).family(), picked.isEmpty() ? look : picked);
        // Shown again, it shows what was saved.
        settings()->hide();
        settings()->show();
        QCOMPARE(fonts->currentText(), picked.isEmpty() ? fontShown(name) : picked);
    }

    // 应用 on a file of four lines changes only what the operator changed: the keys the file lacks
    // stay missing, and a value of 600 characters (shown cut to 500) stays whole.
    void applyChangesOnlyWhatWasChanged() {
        const QString file = m_folder->path(QStringLiteral("Data/Config.ini"));
        // 600 bytes are more than kLongestIniText, so the field holds a cut copy while the file
        // must keep all 600 characters as long as the key is not changed.
        const QByteArray title(600, 'x');
        const QByteArray before =
            "[Main]\nMainTitle=" + title + "\nSubTitle=抽奖仪式\nNotAllowRepeat=False\n";
        WriteFile(file, before);
        open();
        QCOMPARE(Child<QLineEdit>(settings(), "edtMainTitle")->text().size(), kLongestIniText);
        click(QStringLiteral("btnSave")); // nothing changed: nothing written
        // The byte-for-byte comparison also proves that no key is added, no line moves and the \n
        // line endings stay.
        QCOMPARE(ReadFile(file), before);
        QVERIFY(Child<QLabel>(settings(), "lblMsg")->text().contains(QStringLiteral("保存成功")));

        // Editing the subtitle and saving rewrites only the SubTitle line in place; the long title
        // and NotAllowRepeat are left as they were.
        Child<QLineEdit>(settings(), "edtSubTitle")->setText(QStringLiteral("感恩有你"));
        click(QStringLiteral("btnSave"));
        QCOMPARE(ReadFile(file),
                 QByteArray("[Main]\nMainTitle=" + title + "\nSubTitle=感恩有你\nNotAllowRepeat=False\n"));
        QCOMPARE(Child<QLabel>(AppWindows().FrmMain, "lblSubTitle")->text(), QStringLiteral("感恩有你"));

        // A key the file lacks is added after the last line when it is first changed, here without
        // the save button.
        Child<QComboBox>(settings(), "cbbLuckyFontSize")->setCurrentText(QStringLiteral("40"));
        QCOMPARE(ReadFile(file), QByteArray("[Main]\nMainTitle=" + title +
                                            "\nSubTitle=感恩有你\nNotAllowRepeat=False\nLuckyFontSize=40\n"));
        // Shown again: the window compares with the file as it is now.
        settings()->hide();
        settings()->show();
        click(QStringLiteral("btnSave"));
        // Five newlines are the header plus four keys: a save after showing again adds nothing,
        // because the window now compares with the file that holds LuckyFontSize.
        QCOMPARE(ReadFile(file).count('\n'), 5);
    }

    void aNotepadUnicodeFileKeepsItsKeysAndComment() {
        const QString notes = QStringLiteral("; 年会前请勿改动\r\n");
        // WriteBom makes the encoder write FF FE first, the mark that the later check expects to
        // survive the save.
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QString file = m_folder->path(QStringLiteral("Data/Config.ini"));
        WriteFile(file,
                  utf16(QStringLiteral("[Main]\r\nNotAllowRepeat=False\r\nMainTitle=公司年会\r\n") + notes));
        open();
        QCOMPARE(Child<QLineEdit>(settings(), "edtMainTitle")->text(), QStringLiteral("公司年会"));
        // Loading decodes UTF-16: the Chinese title comes through, and NotAllowRepeat=False turns
        // the draw's repeat rule off.
        QVERIFY(!AppWindows().Draw->repeatRule());
        Child<QLineEdit>(settings(), "edtMainTitle")->setText(QStringLiteral("新年晚会"));
        QCOMPARE(Child<QLabel>(AppWindows().FrmMain, "lblMainTitle")->text(), QStringLiteral("新年晚会"));
        const QByteArray bytes = ReadFile(file);
        // After the write the file is still UTF-16 LE and still starts with its byte order mark.
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        QStringDecoder fromUtf16(QStringConverter::Utf16LE);
        const QString text = fromUtf16(bytes);
        QVERIFY2(text.startsWith(QStringLiteral("[Main]\r\nNotAllowRepeat=False\r\nMainTitle=新年晚会\r\n")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\r\n") + notes), qPrintable(text));
        // Only two '=' in the file means that no default keys were added on loading or on saving.
        QCOMPARE(text.count(u'='), 2); // the prize list's key and the one changed here
        QCOMPARE(stored("NotAllowRepeat"), QStringLiteral("False"));
        QCOMPARE(stored("SubTitle"), QStringLiteral("<missing>")); // untouched: not written
    }

    void storedValuesTheListsDoNotHold_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("saved"); // after 应用 with the control untouched: as stored
        // The size lists run from 15 to 70, so 14 and 80 both show 15, yet a save with the list
        // untouched writes the stored number back.
        QTest::newRow("size 14") << "MainTitleFontSize"
                                 << "14"
                                 << "cbbMainTitleFontSize"
                                 << "15"
                                 << "14";
        QTest::newRow("size 80") << "LuckyFontSize"
                                 << "80"
                                 << "cbbLuckyFontSize"
                                 << "15"
                                 << "80";
        // A colour stored as a $ number matches no named entry, so the list shows empty text,
        // while saving keeps the number.
        QTest::newRow("colour by number") << "SubTitleFontColor"
                                          << "$00123456"
                                          << "clrbxSubTitleFontColor"
                                          << ""
                                          << "$00123456";
        // A font that is not installed: its name is shown, said to be missing, and kept.
        QTest::newRow("font not installed")
            << "LuckyFont"
            << "没有这种字体"
            << "cbbLuckyFont" << QStringLiteral("没有这种字体（未安装）") << "没有这种字体";
        QTest::newRow("Tahoma") << "MainTitleFont"
                                << "Tahoma"
                                << "cbbMainTitleFont" << fontShown(QStringLiteral("Tahoma")) << "Tahoma";
        // An unknown effect shows the classic entry; " SPHERE " is matched to the sphere entry
        // despite its capitals and spaces, yet it is saved back exactly as stored.
        QTest::newRow("effect unknown") << "StageEffect"
                                        << "globe"
                                        << "cbbStageEffect"
                                        << "经典滚动"
                                        << "globe";
        QTest::newRow("effect in capitals") << "StageEffect"
                                            << " SPHERE "
                                            << "cbbStageEffect"
                                            << "3D 球体"
                                            << " SPHERE ";
    }
    void storedValuesTheListsDoNotHold() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, control);
        QFETCH(QString, shown);
        QFETCH(QString, saved);
        open({key + u'=' + value});
        // The save button is clicked with the control untouched; the value written must be the
        // stored text, not the text shown.
        QCOMPARE(Child<QComboBox>(settings(), qPrintable(control))->currentText(), shown);
        QTest::mouseClick(Child<QPushButton>(settings(), "btnSave"), Qt::LeftButton);
        QCOMPARE(stored(qPrintable(key)), saved);
    }

    // An existing file without the key keeps the classic stage; the choice is stored and shown again.
    void stageEffectRoundTrip_data() {
        QTest::addColumn<QStringList>("config");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("written");
        // A file with another key but no StageEffect shows the classic entry; the file holds the
        // words sphere and classic while the list shows its own names.
        QTest::newRow("no key, sphere chosen") << QStringList{"MinRollSeconds=2"} << "经典滚动"
                                               << "3D 球体"
                                               << "sphere";
        QTest::newRow("sphere, classic chosen") << QStringList{"StageEffect=sphere"} << "3D 球体"
                                                << "经典滚动"
                                                << "classic";
    }
    void stageEffectRoundTrip() {
        QFETCH(QStringList, config);
        QFETCH(QString, before);
        QFETCH(QString, choice);
        QFETCH(QString, written);
        open(config);
        QComboBox* effect = Child<QComboBox>(settings(), "cbbStageEffect");
        QCOMPARE(effect->currentText(), before);
        effect->setCurrentIndex(effect->findText(choice));
        click(QStringLiteral("btnSave"));
        QCOMPARE(stored("StageEffect"), written);
        // The effect now in force maps back to the same word that was written, so the running
        // program and the file agree.
        QCOMPARE(StageEffectValue(StageEffectSetting()), written);
        settings()->hide();
        settings()->show();
        QCOMPARE(effect->currentText(), choice);
    }

    // The clicker's keys: off in a file without the key, on as the Data folder we ship has it.
    void clickerKeysRoundTrip_data() {
        QTest::addColumn<QStringList>("config");
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("written"); // after the box is clicked once
        // One click flips the box; the file stores 1 or 0, and ClickerKeysOn follows the save.
        QTest::newRow("no key, switched on") << QStringList{"MinRollSeconds=2"} << false << "1";
        QTest::newRow("on, switched off") << QStringList{"ClickerKeys=1"} << true << "0";
    }
    void clickerKeysRoundTrip() {
        QFETCH(QStringList, config);
        QFETCH(bool, before);
        QFETCH(QString, written);
        open(config);
        QCheckBox* clicker = Child<QCheckBox>(settings(), "chkClickerKeys");
        QCOMPARE(clicker->isChecked(), before);
        QCOMPARE(ClickerKeysOn(), before);
        clicker->click();
        click(QStringLiteral("btnSave"));
        QCOMPARE(stored("ClickerKeys"), written);
        QCOMPARE(ClickerKeysOn(), !before);
        settings()->hide();
        settings()->show();
        QCOMPARE(clicker->isChecked(), !before);
    }

    void paddings() {
        open();
        QLineEdit* top = Child<QLineEdit>(settings(), "edtSubTitleTop");
        top->setFocus();
        top->selectAll();
        // Typing 9x9 over the selection leaves 99: the x is dropped, and the value is saved at
        // once.
        QTest::keyClicks(top, QStringLiteral("9x9"));
        QCOMPARE(top->text(), QStringLiteral("99"));
        QCOMPARE(stored("SubTitleTop"), QStringLiteral("99"));
        QLineEdit* bottom = Child<QLineEdit>(settings(), "edtSubTitleBottom");
        bottom->setText(QStringLiteral("70"));
        // Key_Up on a line edit leaves the text as it is, so 70 must not be stepped.
        QTest::keyClick(bottom, Qt::Key_Up);
        QCOMPARE(bottom->text(), QStringLiteral("70"));
        // Clearing the field saves an empty value, so stored() gives an empty string rather than
        // the missing marker.
        bottom->clear();
        QCOMPARE(stored("SubTitlebottom"), QString()); // emptied: saved empty
        // Checked after the bottom padding is emptied, the subtitle's y still follows the top
        // padding of 99.
        QCOMPARE(AppWindows().FrmMain->findChild<QLabel*>(QStringLiteral("lblSubTitle"))->y(), 99 + 123);
    }

    // Checked after a second showing: 56 entries from 15 to 70 in each list, so showing again must
    // not fill the lists a second time.
    void sizeListsKeepTheirEntriesOnASecondShowing() {
        open();
        settings()->hide();
        settings()->show();
        for (const char* name : {"cbbMainTitleFontSize", "cbbSubTitleFontSize", "cbbLuckyFontSize"}) {
            QComboBox* box = Child<QComboBox>(settings(), name);
            QCOMPARE(box->count(), 56);
            QCOMPARE(box->itemText(0), QStringLiteral("15"));
            QCOMPARE(box->itemText(55), QStringLiteral("70"));
        }
    }

    // The limit is 200 KB, that is 204800 bytes: a.png sits exactly at the limit and is taken, and
    // b.png, one byte over, is refused.
    void backgroundSizeLimit() {
        const QString folder = m_folder->path(QStringLiteral("Data/背景图片/"));
        makePicture(folder + QStringLiteral("a.png"), 204800);
        makePicture(folder + QStringLiteral("b.png"), 204801);
        open();
        QComboBox* list = Child<QComboBox>(settings(), "cbbBackgroundPicList");
        QCOMPARE(list->count(), 2);
        list->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, the user-choice signal, so the test emits it by
        // hand.
        Q_EMIT list->activated(0);
        QCOMPARE(Child<QLabel>(settings(), "lblFileSize")->text(), QStringLiteral("200 KB"));
        QCOMPARE(stored("BackgroundPic"), QStringLiteral("a.png"));
        // The stage decodes the PNG, so the padding does not change the pixmap's 32 by 24 size.
        QCOMPARE(AppWindows().FrmMain->findChild<QLabel*>(QStringLiteral("imgBg"))->pixmap().size(),
                 QSize(32, 24));

        // Readies one box of the Error kind; its text is then read from ModalHook::shown().
        answerNext(ModalHook::Kind::Error);
        list->setCurrentIndex(1);
        Q_EMIT list->activated(1);
        QCOMPARE(ModalHook::shown().last().text, QStringLiteral("背景图片不能大于 200 KB！"));
        QCOMPARE(stored("BackgroundPic"), QStringLiteral("a.png"));
        // The list goes back to the picture in use, and later changes save without a box.
        QCOMPARE(list->currentText(), QStringLiteral("a.png"));
        QCOMPARE(Child<QLabel>(settings(), "lblFileSize")->text(), QStringLiteral("200 KB"));
        // The box count is taken here so the next edit can be shown to raise no further box.
        const int boxes = ModalHook::shown().size();
        Child<QLineEdit>(settings(), "edtMainTitle")->setText(QStringLiteral("会保存"));
        QCOMPARE(stored("MainTitle"), QStringLiteral("会保存"));
        QCOMPARE(stored("BackgroundPic"), QStringLiteral("a.png"));
        QCOMPARE(ModalHook::shown().size(), boxes);
    }

    // 刷新图片列表 keeps the chosen background while it is still in the folder, so a later
    // change stores it again and the stage keeps it; a picture that is gone is dropped, and the
    // size beside the list says so.
    void aRefreshKeepsTheChosenBackgroundThatStillExists_data() {
        QTest::addColumn<QString>("change"); // in the folder, before the refresh
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("kept"); // chosen after the refresh; empty: none
        QTest::addColumn<QString>("size");
        // b.png, 2000 bytes, is chosen in every row, and its size label reads 2 KB.
        QTest::newRow("folder unchanged") << "none" << 2 << "b.png"
                                          << "2 KB";
        // a0.png sorts before b.png, so the chosen picture moves from index 1 to 2 and stays
        // chosen by its name.
        QTest::newRow("a picture added before it") << "add a0.png" << 3 << "b.png"
                                                   << "2 KB";
        QTest::newRow("another picture deleted") << "delete a.png" << 1 << "b.png"
                                                 << "2 KB";
        // With the chosen picture deleted, nothing is chosen, the size reads 0 KB and the next
        // save stores an empty BackgroundPic.
        QTest::newRow("the chosen picture deleted") << "delete b.png" << 1 << ""
                                                    << "0 KB";
    }
    void aRefreshKeepsTheChosenBackgroundThatStillExists() {
        QFETCH(QString, change);
        QFETCH(int, listed);
        QFETCH(QString, kept);
        QFETCH(QString, size);
        const QString folder = m_folder->path(QStringLiteral("Data/背景图片/"));
        makePicture(folder + QStringLiteral("a.png"), 1000);
        makePicture(folder + QStringLiteral("b.png"), 2000);
        open();
        QComboBox* list = Child<QComboBox>(settings(), "cbbBackgroundPicList");
        list->setCurrentIndex(1);
        Q_EMIT list->activated(1);
        QCOMPARE(stored("BackgroundPic"), QStringLiteral("b.png"));
        // section takes the name after the word, so "delete a.png" gives a.png; for "none" the
        // name is empty and neither branch runs.
        const QString file = folder + change.section(u' ', 1);
        if (change.startsWith(u"add"))
            makePicture(file, 1000);
        else if (change.startsWith(u"delete"))
            QVERIFY(QFile::remove(file));
        click(QStringLiteral("btnRefreshBackgroundPicList"));
        QCOMPARE(list->count(), listed);
        QCOMPARE(list->currentText(), kept);
        QCOMPARE(Child<QLabel>(settings(), "lblFileSize")->text(), size);
        Child<QLineEdit>(settings(), "edtMainTitle")->setText(QStringLiteral("年会")); // any change saves
        QCOMPARE(stored("MainTitle"), QStringLiteral("年会"));
        // The background key is written together with the edit, showing that the choice kept by
        // the refresh is the one the window holds.
        QCOMPARE(stored("BackgroundPic"), kept);
        if (!kept.isEmpty()) // the stage goes on showing it
            QCOMPARE(AppWindows().FrmMain->findChild<QLabel*>(QStringLiteral("imgBg"))->pixmap().size(),
                     QSize(32, 24));
    }

    void aTextFileAsBackground() {
        QFile text(m_folder->path(QStringLiteral("Data/背景图片/notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        open();
        QComboBox* list = Child<QComboBox>(settings(), "cbbBackgroundPicList");
        // Readies one box of the Exception kind for the picture the stage cannot show.
        answerNext(ModalHook::Kind::Exception);
        list->setCurrentIndex(0);
        Q_EMIT list->activated(0);
        QCOMPARE(stored("BackgroundPic"), QStringLiteral("notes.txt")); // written before the stage refused it
        const QString box = ModalHook::shown().last().text;
        // Only the start of the box text, with the file name, is checked; the rest may vary.
        QVERIFY2(box.startsWith(QStringLiteral("无法显示图片 notes.txt")), qPrintable(box));
        // The rest of the window still saves on every change.
        Child<QLineEdit>(settings(), "edtSubTitle")->setText(QStringLiteral("照常保存"));
        QCOMPARE(stored("SubTitle"), QStringLiteral("照常保存"));
    }

    void aColourThatIsNoColourLeavesTheRestWorking() {
        answerNext(ModalHook::Kind::Exception); // the stage reports it, once
        open({QStringLiteral("MainTitleFontColor=gold")});
        QVERIFY(settings()->SettingsLoaded());
        // gold is none of the named colours, so the list selects nothing, index -1, while loading
        // still finishes.
        QCOMPARE(Child<QComboBox>(settings(), "clrbxMainTitleFontColor")->currentIndex(), -1);
        Child<QLineEdit>(settings(), "edtMainTitleTop")->setText(QStringLiteral("5"));
        QCOMPARE(stored("MainTitleTop"), QStringLiteral("5")); // saved on change
        // The one box raised while loading is the only one; saving the padding raises none.
        QCOMPARE(ModalHook::shown().size(), 1);
    }

    void openFolder() {
        open();
        QStringList opened;
        // The hook records the path instead of opening a folder; it is reset before the
        // comparison, so a failed check cannot leave it set for later tests.
        SetOpenFolderHook([&](const QString& path) { opened << path; });
        click(QStringLiteral("btnOpenBackgroundFolder"));
        SetOpenFolderHook({});
        // The expected path is the one DataFilePath gives for the picture folder, with its
        // trailing slash.
        QCOMPARE(opened, QStringList{DataFilePath(QStringLiteral("Data/背景图片/"))});
    }

private:
    void click(const QString& button) {
        // qPrintable's buffer lives until the end of the full expression, long enough for Child to
        // find the button by its object name.
        QTest::mouseClick(Child<QPushButton>(settings(), qPrintable(button)), Qt::LeftButton);
    }
};

// The class is declared in this .cpp with Q_OBJECT, so the moc output included below is needed for
// its slots to run as tests.
LUCKY_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
