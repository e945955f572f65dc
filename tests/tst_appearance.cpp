// The stage's appearance: display settings, title geometry, colours, fonts and the background.
#include "TestSupport.h"

#include "AppWindows.h"
#include "IniHelper.h"
#include "SqliteHelper.h"
#include "StageSphere.h"
#include "TStageLabel.h"
#include "TextConvert.h"
#include "ufrmMain.h"
#include "ufrmSetting.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace {
// The configuration file, in the relative form the Ini helpers take, for the tests that write a
// setting directly or read back what the settings window saved.
const QString kIni = QStringLiteral("Data/Config.ini");

// Fetched anew on each call: the windows are destroyed after every test function, so a pointer
// kept from an earlier test would be left dangling.
TFrmMain* stage() {
    return AppWindows().FrmMain;
}
// The width of the whole screen, not of the stage window; the centring checks that use it are made
// before any resize, and tests that resize the stage measure against stage()->width() instead.
int screenWidth() {
    return stage()->screen()->geometry().width();
}

// What stands on the stage beside the names, as the audience sees it.
std::vector<std::pair<const char*, QRect>> othersOnStage() {
    // The six fixed controls are always listed with their geometry as it is, whether or not they
    // show anything, so names must keep clear of each of them.
    std::vector<std::pair<const char*, QRect>> others;
    for (const char* name :
         {"lblMainTitle", "lblSubTitle", "imgBottom", "lblCurrentPrize", "lblTime", "lblTips"})
        others.emplace_back(name, Child<QWidget>(stage(), name)->geometry());
    // The prize title and the prize picture count only when they show something: a blank title or
    // an empty picture leaves its place free for names.
    const TStageLabel* prize = Child<TStageLabel>(stage(), "lblPrizeTitle");
    if (!prize->text().trimmed().isEmpty())
        others.emplace_back("lblPrizeTitle", prize->geometry());
    const QLabel* picture = Child<QLabel>(stage(), "imgPrizePic");
    if (!picture->pixmap().isNull())
        others.emplace_back("imgPrizePic", picture->geometry());
    return others;
}

// A rectangle as "x,y wxh" for failure messages, e.g. QRect(10, 20, 300, 40) gives "10,20 300x40".
QString describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A name as drawn on its rows is the name, or where it is cut, its start and "…".
bool readsAsTheName(const QString& drawn, const QString& name, bool cut) {
    // Line breaks and spaces are dropped from what was drawn, and spaces from the name, because a
    // name broken onto two rows may lose or keep the space it was broken at; "Anna Maria" drawn as
    // "Anna\nMaria" compares as "AnnaMaria" on both sides.
    QString joined = drawn;
    joined.remove(u'\n').remove(u' ');
    QString whole = name;
    whole.remove(u' ');
    if (!cut)
        return joined == whole;
    // A cut name must end in "…", have at least one character before it, and be a start of the
    // whole name: "Anna Ma…" gives "AnnaMa", a prefix of "AnnaMaria", while a lone "…" fails on
    // the size test.
    return joined.endsWith(QChar(0x2026)) && joined.size() > 1 && whole.startsWith(joined.chopped(1));
}

// Walks the pages of the names on the stage with the page key: on each, every name whole inside
// the stage, clear of the titles, the prize display, the bottom strip, the page's number and each
// other, drawn no smaller than `smallest` pixels, on at most two rows, whole or cut with "…".
// Returns the names seen, page by page.
QStringList walkThePages(double smallest) {
    // The label's page is moved only forward here; the caller finds it on the last page
    // afterwards, which later checks rely on when they turn back with PageUp.
    TStageLabel* lucky = Child<TStageLabel>(stage(), "lblLucky");
    // Taken once, before any page is turned, so every page is checked against the same titles and
    // displays; turning pages must not move them.
    const auto others = othersOnStage();
    QStringList seen;
    // The count is read once; a page that the PageDown press does not reach ends the walk instead
    // of looping on.
    const int pages = lucky->pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            QTest::keyClick(stage(), Qt::Key_PageDown);
        // QTest::qFail only records the failure in a helper; the caller tests currentTestFailed()
        // afterwards, and the names seen so far are returned to it.
        if (lucky->page() != page) {
            QTest::qFail(qPrintable(QStringLiteral("page %1 of %2 not reached").arg(page + 1).arg(pages)),
                         __FILE__, __LINE__);
            return seen;
        }
        // The label as a whole, not just its lines, must keep clear of every other control.
        for (const auto& [name, other] : others)
            if (lucky->geometry().intersects(other))
                QTest::qFail(
                    qPrintable(QStringLiteral("the names' label %1 over %2 %3")
                                   .arg(describe(lucky->geometry()), QLatin1String(name), describe(other))),
                    __FILE__, __LINE__);
        // The rectangles already placed on this page, started afresh for each page, that the next
        // name must not overlap.
        std::vector<QRect> rects;
        // pageTextRect() is in the label's coordinates; moved by the label's position it is in the
        // stage's, like the other rectangles.
        const QRect number = lucky->pageTextRect().translated(lucky->pos());
        // The page number takes room and is checked only when there are pages to turn: the second
        // page of three must read "第2/3页", built from page + 1 and the count.
        if (pages > 1) {
            rects.push_back(number);
            if (lucky->pageText() != QStringLiteral("第%1/%2页").arg(page + 1).arg(pages))
                QTest::qFail(qPrintable(lucky->pageText()), __FILE__, __LINE__);
        }
        // lineCount() covers the names of every page; linePage() tells which page a name is on,
        // and only the names of the page now shown are checked and collected.
        for (int i = 0; i < lucky->lineCount(); ++i) {
            if (lucky->linePage(i) != page)
                continue;
            seen << lucky->line(i);
            const QRect r = lucky->lineRect(i).translated(lucky->pos());
            // Each check that fails overwrites the fault, so only the last one found for a name is
            // reported; the first name with any fault ends the walk.
            QString fault;
            if (!stage()->rect().contains(r))
                fault = QStringLiteral("outside the stage");
            for (const auto& [name, other] : others)
                if (r.intersects(other))
                    fault = QStringLiteral("under ") + QLatin1String(name) + u' ' + describe(other);
            for (const QRect& before : rects)
                if (r.intersects(before))
                    fault = QStringLiteral("over another at ") + describe(before);
            // The small tolerance keeps a size computed in floating point, e.g. 13.999 against 14,
            // from failing.
            if (lucky->linePixels(i) < smallest - 0.01)
                fault = QStringLiteral("drawn %1 px high").arg(lucky->linePixels(i));
            const QString drawn = lucky->lineAsDrawn(i);
            // At most two rows, and the drawn text must carry exactly one line break fewer than
            // the pieces: two pieces need one "\n", one piece none.
            if (lucky->linePieces(i) > 2 || drawn.count(u'\n') != lucky->linePieces(i) - 1)
                fault = QStringLiteral("broken into %1 rows").arg(lucky->linePieces(i));
            if (!readsAsTheName(drawn, lucky->line(i), lucky->lineCut(i)))
                fault = QStringLiteral("drawn as ") + drawn;
            // The message gives the name's index, its length and its rectangle, so a failing size
            // or name can be found in the data rows.
            if (!fault.isEmpty()) {
                QTest::qFail(qPrintable(QStringLiteral("name %1 (%2 characters) at %3: %4")
                                            .arg(i)
                                            .arg(lucky->line(i).size())
                                            .arg(describe(r), fault)),
                             __FILE__, __LINE__);
                return seen;
            }
            // Only a name that passed joins the placed rectangles, against which the following
            // names of the page are checked.
            rects.push_back(r);
        }
    }
    return seen;
}
} // namespace

// Each slot runs in a program folder of its own set up by TWindowTest::init; afterwards cleanup
// destroys the windows and requires every box to have had a prepared answer.
class TestAppearance : public TWindowTest {
    Q_OBJECT

    void show(const QStringList& config) {
        // The entries are written before the stage is shown, so they are in place when it reads
        // its settings.
        WriteConfig(config);
        ShowStageForTest();
    }

private Q_SLOTS:

    void freshInstallation() {
        // With no entries at all the built-in defaults show; the tops 65 and 123 found here are
        // the values the margin cases below are measured from.
        show({});
        QLabel* main = Child<QLabel>(stage(), "lblMainTitle");
        QLabel* sub = Child<QLabel>(stage(), "lblSubTitle");
        QCOMPARE(main->text(), QStringLiteral("瑞澜抽奖软件"));
        QCOMPARE(main->font().pointSize(), 35);
        QVERIFY(main->font().bold());
        QCOMPARE(main->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(main->y(), 65);
        QCOMPARE(main->x(), (screenWidth() - main->width()) / 2);
        QCOMPARE(sub->text(), QStringLiteral("抽奖仪式"));
        QCOMPARE(sub->font().pointSize(), 25);
        QVERIFY(sub->font().bold());
        QCOMPARE(sub->palette().color(QPalette::WindowText), QColor(Qt::yellow));
        QCOMPARE(sub->y(), 123);
        TStageLabel* lucky = Child<TStageLabel>(stage(), "lblLucky");
        QVERIFY(lucky->isVisible());
        QCOMPARE(lucky->font().pointSize(), 35);
        QCOMPARE(lucky->textColor(), QColor(Qt::yellow));
        QVERIFY(!Child<QLabel>(stage(), "imgBg")->pixmap().isNull()); // the built-in picture
        // With nothing configured, the repeat rule of the draw is on.
        QVERIFY(AppWindows().Draw->repeatRule());
    }

    void aDataFolderFromAWindowsInstallationOpens() {
        // As the Windows installations leave it: a database keyed with the passphrase (the test
        // folder's), Config.ini in GBK with CRLF, pictures and music with Chinese names.
        m_folder->exec(
            {QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                            "values('一等奖', 2, 2, '电脑', '笔记本 电脑.jpg', 1)"),
             QStringLiteral("insert into tb_Name(Title) values('张三'), ('李四'), ('王五')")});
        // A small single-coloured picture saved under names with a space in them, both as the
        // prize picture the row above names and as the background the configuration names.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_folder->path(QStringLiteral("Data/奖品图片/笔记本 电脑.jpg"))));
        QVERIFY(picture.save(m_folder->path(QStringLiteral("Data/背景图片/年会 背景.jpg"))));
        // Encoded as GBK with CRLF line ends, as such a file would be written; the test then reads
        // it back byte for byte to show that opening it did not rewrite it.
        const QByteArray config =
            EncodeText(QStringLiteral("[Main]\r\nMainTitle=二〇二六年会\r\nSubTitle=感恩有你\r\n"
                                      "BackgroundPic=年会 背景.jpg\r\nNotAllowRepeat=True\r\n"),
                       "GBK");
        WriteFile(m_folder->path(QStringLiteral("Data/Config.ini")), config);
        // No WriteConfig here: the hand-written GBK file is the one that is read.
        ShowStageForTest();
        QCOMPARE(Child<QLabel>(stage(), "lblMainTitle")->text(), QStringLiteral("二〇二六年会"));
        QCOMPARE(Child<QLabel>(stage(), "lblSubTitle")->text(), QStringLiteral("感恩有你"));
        QCOMPARE(Child<QLabel>(stage(), "imgBg")->pixmap().size(), QSize(40, 30));
        // The first press selects the prize, the second starts the roll and the third stops it;
        // with PerNum 2, two of the three names receive PrizeID 1.
        for (int press = 0; press < 3; ++press)
            stage()->FormKeyDown(Qt::Key_Space); // the prize, start, stop
        QCOMPARE(QueryColumn(QStringLiteral("select count(*) from tb_Name where PrizeID = 1")),
                 QStringList({"2"}));
        // Opening it changed nothing in the operator's settings.
        QCOMPARE(ReadFile(m_folder->path(QStringLiteral("Data/Config.ini"))), config);
    }

    // Each row: settings entries, the expected top of the main title and its expected shift from
    // the centred position.
    void titleGeometry_data() {
        QTest::addColumn<QStringList>("config");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("shift");
        // The top moves by Top minus Bottom from 65: 65 + 20 - 5 = 80.
        QTest::newRow("top and bottom") << QStringList{"MainTitleTop=20", "MainTitleBottom=5"} << 80 << 0;
        // The left edge moves by Left minus Right from the centred place: 0 - 100 = -100.
        QTest::newRow("right moves left")
            << QStringList{"MainTitleLeft=0", "MainTitleRight=100"} << 65 << -100;
        QTest::newRow("left moves right") << QStringList{"MainTitleLeft=30"} << 65 << 30;
        // A hex value is read as a number: 0x10 is 16, and 65 + 16 = 81.
        QTest::newRow("hex padding") << QStringList{"MainTitleTop=0x10"} << 81 << 0;
        // A value that is no number leaves the default 65 and, with no answer prepared, must raise
        // no box, since the cleanup would report one.
        QTest::newRow("not a number") << QStringList{"MainTitleTop=abc"} << 65 << 0;
    }
    void titleGeometry() {
        QFETCH(QStringList, config);
        QFETCH(int, top);
        QFETCH(int, shift);
        // A title of its own is added to every row so its width, and so its centred position, does
        // not depend on the default title.
        show(config + QStringList{QStringLiteral("MainTitle=年会抽奖")});
        QLabel* main = Child<QLabel>(stage(), "lblMainTitle");
        QCOMPARE(main->text(), QStringLiteral("年会抽奖"));
        QCOMPARE(main->y(), top);
        QCOMPARE(main->x(), (screenWidth() - main->width()) / 2 + shift);
    }

    void fontsAndColoursApplyAndTitlesCentreAgain() {
        // The lower-case key "SubTitlebottom" still counts, as the expected top shows: 123 + 10 -
        // 4 = 129.
        show({QStringLiteral("SubTitle=二〇二六年会"), QStringLiteral("SubTitleFontSize=40"),
              QStringLiteral("SubTitleFontColor=$000000FF"), QStringLiteral("SubTitleTop=10"),
              QStringLiteral("SubTitlebottom=4"), QStringLiteral("LuckyFontColor=clAqua"),
              QStringLiteral("LuckyFontSize=50"), QStringLiteral("MainTitle=")});
        QLabel* sub = Child<QLabel>(stage(), "lblSubTitle");
        QCOMPARE(sub->text(), QStringLiteral("二〇二六年会"));
        QCOMPARE(sub->font().pointSize(), 40);
        // The colour value keeps red in its lowest byte: $000000FF shows as QColor(255, 0, 0).
        QCOMPARE(sub->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(sub->y(), 129);
        // A named colour is read too: clAqua shows as QColor(0, 255, 255).
        QCOMPARE(Child<TStageLabel>(stage(), "lblLucky")->textColor(), QColor(0, 255, 255));
        QCOMPARE(Child<TStageLabel>(stage(), "lblLucky")->font().pointSize(), 50);
        QCOMPARE(Child<QLabel>(stage(), "lblMainTitle")->text(), QString()); // present but empty

        // A later save is applied at once, centred for the new width.
        IniWriteString(QStringLiteral("Main"), QStringLiteral("SubTitle"), QStringLiteral("抽奖"), kIni);
        // Settings are read again only when ApplyDisplaySettings runs; the shorter subtitle is
        // then centred for its new width.
        stage()->ApplyDisplaySettings();
        QCOMPARE(sub->text(), QStringLiteral("抽奖"));
        QCOMPARE(sub->x(), (screenWidth() - sub->width()) / 2);
    }

    // Each row: one bad entry, and the text of the single error box it raises, or an empty string
    // when it must raise none.
    void aBadSettingIsReportedOnceAndTheRestApply_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("box"); // empty: none
        QTest::newRow("colour that is no colour") << "MainTitleFontColor=gold"
                                                  << "'gold' is not a valid integer value";
        QTest::newRow("negative font size") << "MainTitleFontSize=-40"
                                            << "";
        QTest::newRow("huge font size") << "MainTitleFontSize=2147483647"
                                        << "";
        QTest::newRow("huge margin") << "MainTitleTop=2147483647"
                                     << "";
        QTest::newRow("huge negative margin") << "MainTitleBottom=2147483647"
                                              << "";
    }
    void aBadSettingIsReportedOnceAndTheRestApply() {
        QFETCH(QString, entry);
        QFETCH(QString, box);
        // The answer is prepared before the stage is shown, because the box appears while the
        // settings are first applied.
        if (!box.isEmpty())
            answerNext(ModalHook::Kind::Exception);
        show({entry, QStringLiteral("SubTitle=照常显示"), QStringLiteral("NotAllowRepeat=False")});
        if (!box.isEmpty()) {
            // QTRY_COMPARE lets the event loop run until the box has been shown, in case it is
            // raised later than show() returns.
            QTRY_COMPARE(ModalHook::shown().size(), 1);
            QCOMPARE(ModalHook::shown()[0].text, box);
        }
        // Applying the same bad entry again must not add a second box: the count stays at 1, or at
        // 0 for the rows without one.
        stage()->ApplyDisplaySettings(); // a second application reports nothing new
        QCOMPARE(ModalHook::shown().size(), box.isEmpty() ? 0 : 1);
        QLabel* main = Child<QLabel>(stage(), "lblMainTitle");
        QLabel* sub = Child<QLabel>(stage(), "lblSubTitle");
        QVERIFY(sub->isVisible());
        QCOMPARE(sub->text(), QStringLiteral("照常显示"));
        // NotAllowRepeat=False is applied even though an entry before it was bad: the rest of the
        // settings still take effect.
        QVERIFY(!AppWindows().Draw->repeatRule());
        QVERIFY(main->isVisible());
        // Out-of-range sizes and margins are brought into bounds rather than reported: the font
        // stays within 6 to 300 points, the title within 5000 px of the top and with some height.
        QVERIFY(main->font().pointSize() >= 6 && main->font().pointSize() <= 300);
        QVERIFY2(main->y() > -5000 && main->y() < 5000, qPrintable(QString::number(main->y())));
        QVERIFY(main->height() > 0);
    }

    // The prompt is checked at small, default and large sizes of the names' type.
    void thePromptStandsInsideTheStage_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("20 pt") << 20;
        QTest::newRow("35 pt") << 35;
        QTest::newRow("72 pt") << 72;
    }
    void thePromptStandsInsideTheStage() {
        QFETCH(int, size);
        show({QStringLiteral("LuckyFontSize=%1").arg(size), QStringLiteral("MainTitle=年会")});
        TStageLabel* lucky = Child<TStageLabel>(stage(), "lblLucky");
        QCOMPARE(lucky->text(), QStringLiteral("请按空格键开始抽奖"));
        QVERIFY2(stage()->rect().contains(lucky->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                             .arg(lucky->x())
                                                                             .arg(lucky->y())
                                                                             .arg(lucky->width())
                                                                             .arg(lucky->height())));
        // The prompt is centred from top to bottom: its top is half of what the stage's height
        // leaves over the label's.
        QCOMPARE(lucky->y(), (stage()->height() - lucky->height()) / 2);
    }

    // Twelve rows: each of the counts 1, 10, 100 and 1000 at each of three stage sizes.
    void everyNameOfAPressFitsTheFreeArea_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        for (const QSize& size : {QSize(1024, 768), QSize(1920, 1080), QSize(3840, 2160)})
            for (int count : {1, 10, 100, 1000})
                QTest::addRow("%d names at %dx%d", count, size.width(), size.height()) << count << size;
    }
    void everyNameOfAPressFitsTheFreeArea() {
        QFETCH(int, count);
        QFETCH(QSize, size);
        // The prize takes every name in one press, AllNum and PerNum both equal to the count, and
        // the names are inserted in a single transaction.
        QStringList setup{
            QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                           "values('一等奖', %1, %1, '笔记本电脑', '', 1)")
                .arg(count),
            QStringLiteral("begin")};
        // The number is padded to four digits, so the 8th name (i = 7) ends in 0007.
        for (int i = 0; i < count; ++i)
            setup << QStringLiteral("insert into tb_Name(Title) values('市场部 员工%1')")
                         .arg(i, 4, 10, QLatin1Char('0'));
        setup << QStringLiteral("commit");
        m_folder->exec(setup);
        show({});
        // The stage leaves its shown state before the resize, so the new size is taken, which the
        // compare after it requires.
        stage()->showNormal();
        stage()->resize(size);
        QCOMPARE(stage()->size(), size);
        // The first press selects the prize and the second starts the roll; while it rolls the
        // label already holds one line per name.
        QTest::keyClick(stage(), Qt::Key_Space);
        QTest::keyClick(stage(), Qt::Key_Space);
        TStageLabel* lucky = Child<TStageLabel>(stage(), "lblLucky");
        QCOMPARE(lucky->lineCount(), count);
        // The label's text is every shown name followed by CRLF, the last one included.
        QCOMPARE(lucky->text(),
                 AppWindows().Draw->shownNames().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        const QRect area = stage()->freeArea();
        QVERIFY(area.height() > 100);
        // 14 px at 1024x768, as much more as the stage is larger.
        const double smallest = 14.0 * std::min(size.width() / 1024.0, size.height() / 768.0);
        QStringList seen = walkThePages(smallest);
        // The walk only records its failures; the test stops here if it found any.
        QVERIFY(!QTest::currentTestFailed());
        seen.sort();
        QStringList drawn = AppWindows().Draw->shownNames();
        drawn.sort();
        // Both lists sorted, equality means every shown name appeared on exactly one page, none
        // twice and none missing.
        QCOMPARE(seen, drawn); // each name on one page
        for (int i = 0; i < count; ++i)
            QVERIFY2(area.contains(lucky->lineRect(i).translated(lucky->pos())),
                     qPrintable(QStringLiteral("%1 outside").arg(i)));
        // With no more than 10 names the configured 35 points are kept, in one column on one page.
        if (count <= 10) { // small presses: one name per line at the configured size
            QCOMPARE(lucky->columns(), 1);
            QCOMPARE(lucky->font().pointSize(), 35);
            QCOMPARE(lucky->pageCount(), 1);
        }
        // It stays inside when the operator makes the window smaller.
        stage()->resize(1024, 768);
        const QRect smaller = stage()->freeArea();
        for (int i = 0; i < count; ++i)
            QVERIFY(smaller.contains(lucky->lineRect(i).translated(lucky->pos())));
        QVERIFY(lucky->linePixels(0) >= 14);
    }

    // The smallest screen: long names, a long prize, presses larger than the screen holds at a
    // readable size. Every name stands clear and readable on at most two rows, on one page or on
    // pages the operator turns, the press in type no smaller than 20 px, and the press is stored
    // whole whatever the pages.
    void aPressAt1024x768StandsClearAndReadable_data() {
        // Each row: the number of names, how many of them are long and their length, the prize
        // item, whether the press must need pages, and names to put first.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("longNames");  // how many of them are long
        QTest::addColumn<int>("longLength"); // characters
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("paged");
        QTest::addColumn<QStringList>("names"); // among them
        const QStringList evening{
            QStringLiteral("Anna Maria Schmidt-Weber v. Hohenzollern"), QStringLiteral("😀😀😀"),
            QStringLiteral("欧阳·穆罕默德·阿卜杜拉·买买提·艾力"),
            QStringLiteral("Dr. Maximilian Alexander Freiherr von und zu Guttenberg-Schönau")};
        const QString longItem = QStringLiteral("豪华海岛双人七日游（含往返机票、五星级酒店住宿及全程餐饮）");
        QTest::newRow("60 names beside a long prize") << 60 << 0 << 0 << longItem << false << QStringList();
        QTest::newRow("200 names, one of 38 characters")
            << 200 << 1 << 38 << QStringLiteral("笔记本电脑") << true << QStringList();
        QTest::newRow("200 names of an evening")
            << 200 << 0 << 0 << QStringLiteral("笔记本电脑") << true << evening;
        QTest::newRow("200 names of 38 characters") << 200 << 200 << 38 << longItem << true << QStringList();
        QTest::newRow("1000 names") << 1000 << 0 << 0 << longItem << true << QStringList();
        // An empty item, so the twelve 90-character names have the stage without an item line.
        QTest::newRow("12 names of 90 characters") << 12 << 12 << 90 << QString() << true << QStringList();
        QTest::newRow("12 names of an evening") << 12 << 0 << 0 << longItem << false << evening;
        QTest::newRow("3 names, one of 300 characters")
            << 3 << 1 << 300 << longItem << false << QStringList();
    }
    void aPressAt1024x768StandsClearAndReadable() {
        QFETCH(int, count);
        QFETCH(int, longNames);
        QFETCH(int, longLength);
        QFETCH(QString, item);
        QFETCH(bool, paged);
        QFETCH(QStringList, names);
        // A picture saved under the name the prize row gives, so the prize picture is shown and
        // counted among what the names must avoid.
        QImage picture(253, 209, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_folder->path(QStringLiteral("Data/奖品图片/prize.png"))));
        QStringList setup{
            QStringLiteral("insert into tb_Prize(id, Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                           "values(1, '特等奖（董事长特别奖）', %1, %1, '%2', 'prize.png', 1)")
                .arg(count)
                .arg(item),
            QStringLiteral("begin")};
        for (int i = 0; i < count; ++i) {
            const QString number = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            // The listed names come first, then the long ones, then the ordinary ones; a long name
            // is one character repeated longLength - 4 times plus a four-digit number, so 38 gives
            // 34 + 4 characters.
            setup << QStringLiteral("insert into tb_Name(Title) values('%1')")
                         .arg(i < names.size() ? names[i]
                              : i < longNames  ? QString(longLength - 4, QChar(0x957F)) + number
                                               : QStringLiteral("员工") + number);
        }
        setup << QStringLiteral("commit");
        m_folder->exec(setup);
        show({});
        stage()->showNormal();
        stage()->resize(1024, 768);
        QTest::keyClick(stage(), Qt::Key_Space); // the prize
        QTest::keyClick(stage(), Qt::Key_Space); // rolling: the first page's worth is clear too
        TStageLabel* lucky = Child<TStageLabel>(stage(), "lblLucky");
        QCOMPARE(lucky->lineCount(), count);
        QCOMPARE(lucky->page(), 0);
        // Even while rolling, before any layout for the stored press, every name is at least 14 px
        // high.
        for (int i = 0; i < count; ++i)
            QVERIFY(lucky->linePixels(i) >= 14);
        // The third press stores the press: all count names receive PrizeID 1 whether or not they
        // fit on one page.
        QTest::keyClick(stage(), Qt::Key_Space); // stored: the prize is drawn, the question comes later
        QCOMPARE(QueryColumn(QStringLiteral("select count(*) from tb_Name where PrizeID = 1")),
                 QStringList{QString::number(count)});
        // The winners stand beside the prize they won.
        QVERIFY(
            Child<TStageLabel>(stage(), "lblPrizeTitle")->text().startsWith(QStringLiteral("奖项：特等奖")));
        QVERIFY(!Child<QLabel>(stage(), "imgPrizePic")->pixmap().isNull());
        QVERIFY(stage()->rect().contains(Child<TStageLabel>(stage(), "lblPrizeTitle")->geometry()));
        // Whether pages are needed is part of each row's expectation, so a press that fits must
        // not be split and one that does not must be.
        QCOMPARE(lucky->pageCount() > 1, paged);
        // The type of the press is at least 20 px, with half a pixel for rounding.
        QVERIFY2(lucky->fontPixels() >= 20 - 0.5, qPrintable(QString::number(lucky->fontPixels())));
        QStringList seen = walkThePages(14);
        QVERIFY(!QTest::currentTestFailed());
        seen.sort();
        QStringList stored = QueryColumn(QStringLiteral("select Title from tb_Name where PrizeID = 1"));
        stored.sort();
        // What the pages showed, sorted, must equal what was stored, sorted: the stored press is
        // the one shown.
        QCOMPARE(seen, stored);
        // Back to the first page; turning pages stored nothing and left the draw where it was.
        for (int page = lucky->pageCount(); page > 0; --page)
            QTest::keyClick(stage(), Qt::Key_PageUp);
        QCOMPARE(lucky->page(), 0);
        // Turning pages is only display: the draw stays finished and the stored count is
        // unchanged.
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Finished);
        QCOMPARE(QueryColumn(QStringLiteral("select count(*) from tb_Name where PrizeID = 1")),
                 QStringList{QString::number(count)});
    }

    // A clicker's next key turns a large press's pages; after the last one, with ClickerKeys on,
    // it goes on with the draw as space does, and off it stays there. Back a page is PageUp.
    void aClickerTurnsThePagesThenGoesOn_data() {
        // Each row: the key that turns pages, and whether ClickerKeys is on.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("on");
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << true;
        QTest::newRow("right arrow") << int(Qt::Key_Right) << true;
        QTest::newRow("PageDown, ClickerKeys off") << int(Qt::Key_PageDown) << false;
    }
    void aClickerTurnsThePagesThenGoesOn() {
        QFETCH(int, key);
        QFETCH(bool, on);
        // The first prize of 1200 takes 600 names a press, so after one press 601 of the 1201
        // names are left; the second prize follows it.
        QStringList setup{QStringLiteral("insert into tb_Prize(id, Title, AllNum, PerNum, PrizeTitle, Sort) "
                                         "values(1, '一等奖', 1200, 600, '', 1), (2, '二等奖', 1, 1, '', 2)"),
                          QStringLiteral("begin")};
        for (int i = 0; i < 1201; ++i)
            setup << QStringLiteral("insert into tb_Name(Title) values('员工%1')")
                         .arg(i, 4, 10, QLatin1Char('0'));
        setup << QStringLiteral("commit");
        m_folder->exec(setup);
        show({QStringLiteral("ClickerKeys=%1").arg(on ? 1 : 0)});
        stage()->showNormal();
        stage()->resize(1024, 768);
        for (int i = 0; i < 3; ++i) // the prize, the roll, the stop
            QTest::keyClick(stage(), Qt::Key_Space);
        TStageLabel* lucky = Child<TStageLabel>(stage(), "lblLucky");
        // 600 names at 1024x768 need more than one page, which the rest of the test depends on.
        const int pages = lucky->pageCount();
        QVERIFY(pages > 1);
        const TDrawState stopped = AppWindows().Draw->DrawState();
        // Each turn must land on the given page and leave the draw in the state it stopped in.
        const auto turn = [&](int with, int page) {
            QTest::keyClick(stage(), Qt::Key(with));
            QCOMPARE(lucky->page(), page);
            QCOMPARE(AppWindows().Draw->DrawState(), stopped);
        };
        for (int page = 1; page < pages; ++page)
            turn(key, page);
        // Back one page with PageUp, then forward to the last page again with the row's key.
        turn(Qt::Key_PageUp, pages - 2);
        turn(key, pages - 1);
        // The same key on the last page: with ClickerKeys on it starts the next roll as space
        // would; off it changes neither the state nor the page.
        QTest::keyClick(stage(), Qt::Key(key));
        QCOMPARE(AppWindows().Draw->DrawState(), on ? TDrawState::Rolling : stopped);
        if (!on)
            QCOMPARE(lucky->page(), pages - 1);
        const auto winners = [] {
            return QueryColumn(QStringLiteral("select count(*) from tb_Name where PrizeID is not null"));
        };
        // Starting the next roll stores nothing: still the 600 of the first press.
        QCOMPARE(winners(), QStringList{QStringLiteral("600")});
        if (on) { // a roll's pages are not turned: the key stops it
            QVERIFY(lucky->pageCount() > 1);
            // The key pressed during the roll stops it and stores the second press of 600.
            QTest::keyClick(stage(), Qt::Key(key));
            QCOMPARE(AppWindows().Draw->DrawState(), stopped);
            QCOMPARE(winners(), QStringList{QStringLiteral("1200")});
        }
    }

    // A prize title too long for the prize display is drawn smaller or on two rows, and whole:
    // smaller type does not shrink exactly in step, and its last characters were cut at the edge.
    void aLongPrizeTitleIsDrawnWhole_data() {
        // Each row: a prize title and the stage size; one title only needs smaller type, the other
        // two rows.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        const QString smaller = QStringLiteral("年度杰出贡献特别奖（董事长亲自颁发）");
        const QString twoRows =
            QStringLiteral("年度杰出贡献特别奖（董事长亲自颁发，含荣誉证书、奖杯和年度旅游基金，另有惊喜）");
        QTest::newRow("smaller, 1024x768") << smaller << QSize(1024, 768);
        QTest::newRow("two rows, 1024x768") << twoRows << QSize(1024, 768);
        QTest::newRow("two rows, 1920x1080") << twoRows << QSize(1920, 1080);
    }
    void aLongPrizeTitleIsDrawnWhole() {
        QFETCH(QString, title);
        QFETCH(QSize, size);
        m_folder->exec({QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, Sort) "
                                       "values('%1', 10, 5, '笔记本电脑一台', 1)")
                            .arg(title),
                        QStringLiteral("insert into tb_Name(Title) values('张三'), ('李四')")});
        show({});
        stage()->showNormal();
        stage()->resize(size);
        QTest::keyClick(stage(), Qt::Key_Space); // the prize
        TStageLabel* prize = Child<TStageLabel>(stage(), "lblPrizeTitle");
        // The label's text may hold more than the title, so only containment is checked.
        QVERIFY(prize->text().contains(title));
        QVERIFY(stage()->rect().contains(prize->geometry()));
        // Widened, the label shows whatever ran past its column.
        const int column = prize->columnWidth();
        prize->resize(column + 80, prize->height());
        QImage drawn(prize->size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        prize->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
        // The rightmost pixel with any ink over all rows; each row is scanned from the right only
        // down to the best found so far.
        int inkRight = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = drawn.width() - 1; x > inkRight; --x)
                if (qAlpha(drawn.pixel(x, y)) > 0)
                    inkRight = x;
        // Ink must exist and end inside the column: nothing of the title may lie in the extra 80
        // px.
        QVERIFY2(inkRight >= 0 && inkRight < column,
                 qPrintable(QStringLiteral("ink to x=%1, the column %2 wide").arg(inkRight).arg(column)));
    }

    // An announced prize's item stands on at most two rows at a readable size, clear of the
    // stage's edges; what two rows cannot hold ends in "…".
    void anAnnouncedItemIsReadable_data() {
        // Each row: the item, the stage size and whether the item must end cut.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("cut");
        const QString item25 = QStringLiteral("豪华海岛双人七日游含往返机票及五星级酒店住宿全程");
        const QString latin =
            QStringLiteral("Laptop 16-inch with 64 GB memory, 2 TB storage, a sleeve and a travel adapter");
        QTest::newRow("25 characters, 1024x768") << item25 << QSize(1024, 768) << false;
        QTest::newRow("25 characters, 1920x1080") << item25 << QSize(1920, 1080) << false;
        QTest::newRow("words, 1024x768") << latin << QSize(1024, 768) << false;
        QTest::newRow("150 characters, 1024x768") << QString(150, QChar(0x7535)) << QSize(1024, 768) << true;
    }
    void anAnnouncedItemIsReadable() {
        QFETCH(QString, item);
        QFETCH(QSize, size);
        QFETCH(bool, cut);
        m_folder->exec({QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, Sort) "
                                       "values('一等奖', 10, 5, '%1', 1)")
                            .arg(item),
                        QStringLiteral("insert into tb_Name(Title) values('张三'), ('李四')")});
        // With PrizeAnnouncement=1 the prize press shows the announcement label instead of going
        // straight to the roll.
        show({QStringLiteral("PrizeAnnouncement=1")});
        stage()->showNormal();
        stage()->resize(size);
        QTest::keyClick(stage(), Qt::Key_Space); // the prize is announced
        QLabel* text = Child<QLabel>(stage(), "lblAnnounce");
        QVERIFY(text->isVisible());
        // One match per block of the label's rich text: its font size in pixels, and its content
        // with any "<br>" row breaks.
        static const QRegularExpression block(
            QStringLiteral("font-size:(\\d+)px[^>]*>([^<]*(<br>[^<]*)*)</div>"));
        QStringList blocks;
        QList<int> pixels;
        for (auto it = block.globalMatch(text->text()); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            pixels << m.captured(1).toInt();
            blocks << m.captured(2);
        }
        QCOMPARE(blocks.size(), 2); // the title, the item
        // Readable means 20 px scaled up with the stage, never down: 1920x1080 gives 20 × 1.40625
        // = 28.125, so 28 px; 1024x768 gives 20.
        const int readable =
            static_cast<int>(20 * std::max(1.0, std::min(size.width() / 1024.0, size.height() / 768.0)));
        QVERIFY2(pixels[1] >= readable, qPrintable(QString::number(pixels[1])));
        const QStringList rows = blocks[1].split(QStringLiteral("<br>"));
        QVERIFY2(rows.size() <= 2, qPrintable(blocks[1]));
        // The item block carries the prefix "奖品：" before the item, so it is compared with the
        // prefix added, its rows joined as for a name.
        QVERIFY2(readsAsTheName(rows.join(u'\n'), QStringLiteral("奖品：") + item, cut),
                 qPrintable(blocks[1]));
        // Only the last row may carry "…", and it must exactly when the row says the item is cut.
        QCOMPARE(rows.last().endsWith(QChar(0x2026)), cut);
        // Its ink clear of the stage's edges.
        QImage drawn(text->size(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        text->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
        // The leftmost and rightmost ink of the rendered label; in stage coordinates both must lie
        // at least 40 px inside the stage's edges.
        int left = drawn.width();
        int right = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qAlpha(drawn.pixel(x, y)) > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY(right >= 0);
        QVERIFY2(
            text->x() + left >= 40 && text->x() + right < size.width() - 40,
            qPrintable(QStringLiteral("ink from %1 to %2").arg(text->x() + left).arg(text->x() + right)));
        QVERIFY(stage()->rect().contains(text->geometry()));
    }

    // A change in 系统设置 applied while a prize is announced, the board stands or a press's
    // winners stand redraws what is shown, in the new look, on either stage: never the prompt.
    void settingsAppliedRedrawWhatIsShown_data() {
        // Six rows: each of the announcement, the board and the winners on the classic and the
        // sphere stage.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("effect");
        for (const char* effect : {"classic", "sphere"})
            for (const char* shown : {"announcement", "board", "winners"})
                QTest::addRow("%s, %s", shown, effect)
                    << QString::fromLatin1(shown) << QString::fromLatin1(effect);
    }
    void settingsAppliedRedrawWhatIsShown() {
        QFETCH(QString, shown);
        QFETCH(QString, effect);
        QStringList setup{QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, Sort) "
                                         "values('一等奖', 10, 5, '笔记本电脑', 1)"),
                          QStringLiteral("begin")};
        // Thirty names, so the press of 5 leaves names over; the number is padded to two digits, 7
        // giving 07.
        for (int i = 0; i < 30; ++i)
            setup << QStringLiteral("insert into tb_Name(Title) values('员工%1')")
                         .arg(i, 2, 10, QLatin1Char('0'));
        setup << QStringLiteral("commit");
        m_folder->exec(setup);
        show({QStringLiteral("PrizeAnnouncement=1"), QStringLiteral("StageEffect=") + effect});
        stage()->showNormal();
        stage()->resize(1024, 768);
        TStageLabel* lucky = Child<TStageLabel>(stage(), "lblLucky");
        QLabel* announcement = Child<QLabel>(stage(), "lblAnnounce");
        QTest::keyClick(stage(), Qt::Key_Space); // the prize is announced
        QVERIFY(announcement->isVisible());
        if (shown != u"announcement") {
            QTest::keyClick(stage(), Qt::Key_Space); // the roll
            QTest::keyClick(stage(), Qt::Key_Space); // the stop
            // With PerNum 5 the stop stores five winners of the first prize.
            QCOMPARE(QueryColumn(QStringLiteral("select count(*) from tb_Name where PrizeID = 1")),
                     QStringList{QStringLiteral("5")});
            // The winners are hidden while their cards fly; QTRY_VERIFY runs the event loop until
            // they stand revealed, and the sphere must then be at rest.
            QTRY_VERIFY(!lucky->veiled()); // the cards have flown
            QVERIFY(!stage()->sphere().flying());
        }
        if (shown == u"board")
            AppWindows().Draw->EnterResults();
        // What is shown and the type size before the change, compared with after it.
        const QString announced = announcement->text();
        const QString text = lucky->text();
        const double pointsBefore = lucky->font().pointSizeF();
        const QStringList titles{QStringLiteral("lblMainTitle"), QStringLiteral("lblSubTitle")};

        TfrmSetting* settings = AppWindows().frmSetting;
        settings->show();
        // The size and colour are changed in the settings window and applied with its save button,
        // which must also write the colour to the configuration file.
        Child<QComboBox>(settings, "cbbLuckyFontSize")->setCurrentText(QStringLiteral("40"));
        QComboBox* colors = Child<QComboBox>(settings, "clrbxLuckyFontColor");
        colors->setCurrentIndex(colors->findText(QStringLiteral("clAqua")));
        QTest::mouseClick(Child<QPushButton>(settings, "btnSave"), Qt::LeftButton); // 应用
        QCOMPARE(IniReadString(QStringLiteral("Main"), QStringLiteral("LuckyFontColor"), QString(), kIni),
                 QStringLiteral("clAqua"));
        settings->hide();

        // The new colour applies in every case, even to a label that is hidden.
        QCOMPARE(lucky->textColor(), QColor(0, 255, 255));
        // While announced, the redraw must not bring the prompt or the sphere forward: the
        // announcement stays as it was.
        if (shown == u"announcement") { // the prompt stays behind it, unseen
            QVERIFY(announcement->isVisible());
            QCOMPARE(announcement->text(), announced);
            QVERIFY(!lucky->isVisible());
            QVERIFY(!stage()->sphere().isVisible());
            return;
        }
        QCOMPARE(lucky->text(), text);
        QVERIFY(lucky->isVisible());
        QVERIFY(!lucky->veiled());
        QVERIFY(!announcement->isVisible());
        // In the larger type; the board, in that or as large as the stage allows.
        QVERIFY2(lucky->font().pointSizeF() > pointsBefore, qPrintable(lucky->font().toString()));
        QVERIFY(lucky->font().pointSizeF() <= 40);
        QVERIFY(lucky->width() <= stage()->width());
        // The titles show over the winners but are hidden while the board stands.
        for (const QString& title : titles) // the board stands alone
            QCOMPARE(Child<QWidget>(stage(), qPrintable(title))->isVisible(), shown == u"winners");
        if (shown == u"winners") {
            QCOMPARE(lucky->font().pointSize(), 40); // a small press at the configured size
            QCOMPARE(stage()->sphere().isVisible(), effect == u"sphere"); // dimmed behind them
            const QRect area = stage()->freeArea();
            for (int i = 0; i < lucky->lineCount(); ++i)
                QVERIFY(area.contains(lucky->lineRect(i).translated(lucky->pos())));
        }
    }

    // The bottom line beside the clock and the tip: centred as designed when it fits, never under
    // either, and always the whole line.
    void theBottomLineNeverRunsUnderTheTip_data() {
        // Each row: a prize title of some length and a stage size.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::newRow("short, 1024x768") << QStringLiteral("一等奖") << QSize(1024, 768);
        QTest::newRow("long, 1024x768")
            << QStringLiteral("年度杰出贡献特别奖（董事长亲自颁发）") << QSize(1024, 768);
        QTest::newRow("very long, 1024x768")
            << QStringLiteral("年度杰出贡献特别奖（董事长亲自颁发，含荣誉证书、奖杯和年度旅游基金）")
            << QSize(1024, 768);
        QTest::newRow("long, 1920x1080")
            << QStringLiteral("年度杰出贡献特别奖（董事长亲自颁发）") << QSize(1920, 1080);
    }
    void theBottomLineNeverRunsUnderTheTip() {
        QFETCH(QString, title);
        QFETCH(QSize, size);
        m_folder->exec(
            {QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, Sort) values('%1', 10, 3, 1)")
                 .arg(title),
             QStringLiteral("insert into tb_Name(Title) values('张三'), ('李四'), ('王五'), ('赵六')")});
        show({});
        stage()->showNormal();
        stage()->resize(size);
        QLabel* line = Child<QLabel>(stage(), "lblCurrentPrize");
        // The line must be the draw's whole prize line, contain the title, keep clear of the tip
        // and the clock, lie inside the stage, and be wide enough for all its text.
        const auto verifyClear = [&] {
            QCOMPARE(line->text(), AppWindows().Draw->prizeLine());
            QVERIFY(line->text().contains(title));
            QVERIFY2(!line->geometry().intersects(Child<QWidget>(stage(), "lblTips")->geometry()),
                     qPrintable(describe(line->geometry())));
            QVERIFY(!line->geometry().intersects(Child<QWidget>(stage(), "lblTime")->geometry()));
            QVERIFY(stage()->rect().contains(line->geometry()));
            QCOMPARE(line->fontMetrics().horizontalAdvance(line->text()) <= line->width(), true);
        };
        // The prize press shows the line in its first form.
        QTest::keyClick(stage(), Qt::Key_Space); // 准备抽取 …
        verifyClear();
        // A title of fewer than five characters leaves the line where it is designed: centred on
        // the stage.
        if (title.size() < 5) // as designed
            QCOMPARE(line->x(), (stage()->width() - line->width()) / 2);
        // The roll shows the line in its second form, checked the same way.
        QTest::keyClick(stage(), Qt::Key_Space); // 正在抽取 …
        verifyClear();
        // Shrinking the stage from 1920x1080 lays the line out again; at 1024x768 it changes
        // nothing but is checked once more.
        stage()->resize(1024, 768); // the window made smaller
        verifyClear();
    }

    // One 40-character name among a hundred: the others keep the size and columns they have
    // without it, the long one is drawn smaller inside its column, and the layout holds from
    // tick to tick.
    void oneLongNameDoesNotShrinkTheOthers_data() {
        // Each row: the stage size the two layouts are compared at.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("1024x768") << QSize(1024, 768);
    }
    void oneLongNameDoesNotShrinkTheOthers() {
        QFETCH(QSize, size);
        const QString longName = QString(40, QChar(0x957F));
        // Indexed by the bool: [0] is the layout without the long name, [1] with it.
        std::pair<int, int> layouts[2]; // point size, columns: without, with the long name
        for (const bool withLong : {false, true}) {
            // Each round empties both tables and builds them again, so the second round draws from
            // 100 names that differ only in the last one.
            QStringList setup{
                QStringLiteral("delete from tb_Name"), QStringLiteral("delete from tb_Prize"),
                QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                               "values('一等奖', 100, 100, '', '', 1)"),
                QStringLiteral("begin")};
            for (int i = 0; i < 99; ++i)
                setup << QStringLiteral("insert into tb_Name(Title) values('员工%1')")
                             .arg(i, 3, 10, QLatin1Char('0'));
            // The hundredth name is either the 40-character one or a short one like the other 99.
            setup << QStringLiteral("insert into tb_Name(Title) values('%1')")
                         .arg(withLong ? longName : QStringLiteral("员工999"));
            setup << QStringLiteral("commit");
            m_folder->exec(setup);
            // Shown afresh each round: the windows destroyed at the end of the first round are
            // created again, reading the new tables.
            show({});
            stage()->showNormal();
            stage()->resize(size);
            QTest::keyClick(stage(), Qt::Key_Space);
            QTest::keyClick(stage(), Qt::Key_Space);
            TStageLabel* lucky = Child<TStageLabel>(stage(), "lblLucky");
            layouts[withLong] = {lucky->font().pointSize(), lucky->columns()};
            // Ticks of the roll are called directly; the size and columns must stay as the first
            // layout made them.
            for (int tick = 0; tick < 5; ++tick) { // steady while it rolls
                AppWindows().Draw->Tick();
                QCOMPARE(std::make_pair(lucky->font().pointSize(), lucky->columns()), layouts[withLong]);
            }
            const QRect area = stage()->freeArea();
            for (int i = 0; i < lucky->lineCount(); ++i) {
                QVERIFY(area.contains(lucky->lineRect(i).translated(lucky->pos())));
                // No two names of the press overlap, both rectangles in the label's coordinates.
                for (int j = i + 1; j < lucky->lineCount(); ++j)
                    QVERIFY(!lucky->lineRect(i).intersects(lucky->lineRect(j)));
            }
            // The windows are destroyed before the next round, so each layout is made by windows
            // of its own.
            DestroyAppWindows();
        }
        // The long name changes neither the others' point size nor their number of columns.
        QCOMPARE(layouts[true], layouts[false]);
    }

    void aTallBoardStartsWithItsHeadLines() {
        // Every name of the prize is already stored as its winner, 201 in all, one of them 60
        // characters long.
        QStringList setup{
            QStringLiteral(
                "insert into tb_Prize(id, Title, AllNum, PerNum, Sort) values(1, '一等奖', 200, 200, 1)"),
            QStringLiteral("begin")};
        for (int i = 0; i < 200; ++i)
            setup << QStringLiteral("insert into tb_Name(Title, PrizeID) values('员工%1', 1)").arg(i);
        setup << QStringLiteral("insert into tb_Name(Title, PrizeID) values('%1', 1)")
                     .arg(QString(60, QChar(0x540D)));
        setup << QStringLiteral("commit");
        m_folder->exec(setup);
        show({});
        // The space press on this stage raises a question; the prepared answer accepts it, and the
        // board of winners is shown.
        answerNext(ModalHook::Kind::Question, true);
        QTest::keyClick(stage(), Qt::Key_Space);
        TStageLabel* lucky = Child<TStageLabel>(stage(), "lblLucky");
        // The board is taller than the stage, yet starts near its top, so its first lines are the
        // ones seen.
        QVERIFY(lucky->height() > stage()->height());
        QVERIFY(lucky->y() >= 0 && lucky->y() < 50);
        QVERIFY(lucky->width() <= stage()->width()); // a very long name shrinks the board, not the stage
    }

    void background_data() {
        // Each row: the configured background name, the file's content, whether the 64x48 picture
        // replaces the built-in one, and whether an error box is expected.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: a real picture
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("error");
        QTest::newRow("picture") << "bg.png" << QByteArray() << true << false;
        QTest::newRow("missing file keeps the built-in one") << "none.png" << QByteArray() << false << false;
        // The file is written into the background folder under its bare name, but the configured
        // name leads out of that folder, so it must not be shown and raises no box.
        QTest::newRow("leaving the folder") << "../背景图片/bg.png" << QByteArray() << false << false;
        QTest::newRow("text file named as a picture")
            << "bg.png" << QByteArray("not a picture") << false << true;
        QTest::newRow("unknown extension") << "bg.txt" << QByteArray("text") << false << true;
    }
    void background() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, replaced);
        QFETCH(bool, error);
        // Only the file name part is used for the path, so every row writes into the background
        // folder itself.
        const QString file = m_folder->path(QStringLiteral("Data/背景图片/") + QFileInfo(name).fileName());
        // The "none" row writes no file, so the configured name points at nothing.
        if (!name.startsWith(QStringLiteral("none"))) {
            if (content.isEmpty()) {
                QImage image(64, 48, QImage::Format_RGB32);
                image.fill(QColor(1, 2, 3));
                // A picture of a size of its own, 64x48, so the shown pixmap tells whether it
                // replaced the built-in one.
                QVERIFY(image.save(file));
            } else {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(content);
            }
        }
        // A file that cannot be shown raises one box, whose answer is prepared before the settings
        // are applied.
        if (error)
            answerNext(ModalHook::Kind::Exception);
        show({QStringLiteral("BackgroundPic=") + name});
        if (error) {
            QTRY_COMPARE(ModalHook::shown().size(), 1);
            QVERIFY2(ModalHook::shown()[0].text.contains(QStringLiteral("无法显示图片")),
                     qPrintable(ModalHook::shown()[0].text));
            // After the error box the other settings are still applied.
            QVERIFY(Child<QLabel>(stage(), "lblMainTitle")->isVisible()); // the other settings still apply
        }
        const QImage shown = Child<QLabel>(stage(), "imgBg")->pixmap().toImage();
        // The shown picture has the 64x48 size exactly in the rows where it replaced the built-in
        // one.
        QCOMPARE(shown.size() == QSize(64, 48), replaced);
    }
};

// The test program's main: this test object run through RunLuckyTest with the program's arguments.
LUCKY_TEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
