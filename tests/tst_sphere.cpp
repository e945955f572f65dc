// The sphere of names on the stage: a view of the draw that shows what is drawn and stored, and
// leaves the stage as it was for those who never choose it.
#include "TestSupport.h"

#include "AppWindows.h"
#include "DrawModel.h"
#include "StageSphere.h"
#include "TStageLabel.h"
#include "ufrmMain.h"
#include "ufrmSetting.h"

#include <QImage>
#include <QLabel>
#include <QTimer>
#include <algorithm>

namespace {

TFrmMain* stage() {
    return AppWindows().FrmMain;
}
TStageSphere& sphere() {
    return stage()->sphere();
}
TStageLabel* names() {
    return Child<TStageLabel>(stage(), "lblLucky");
}
void press() {
    QTest::keyClick(stage(), Qt::Key_Space);
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

QString describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The names on the label's page, as the audience reads them once the cards have landed.
QStringList namesOnThePage() {
    QStringList lines;
    for (int i = 0; i < names()->lineCount(); ++i)
        if (names()->linePage(i) == names()->page() && !names()->line(i).isEmpty())
            lines << names()->line(i);
    return lines;
}

} // namespace

class TestSphere : public TWindowTest {
    Q_OBJECT

    // Participants 名单0001… (one of them `longName` when given) and one prize drawn `perPress` at
    // a time.
    void fill(int participants, int perPress, const QString& longName = {}) {
        QStringList setup{
            QStringLiteral("insert into tb_Prize(Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                           "values('一等奖', %1, %2, '笔记本电脑', 'prize.png', 1)")
                .arg(participants)
                .arg(perPress),
            QStringLiteral("begin")};
        for (int i = 0; i < participants; ++i)
            setup << QStringLiteral("insert into tb_Name(Title) values('%1')")
                         .arg(i == 0 && !longName.isEmpty()
                                  ? longName
                                  : QStringLiteral("员工%1").arg(i, 4, 10, QLatin1Char('0')));
        setup << QStringLiteral("commit");
        m_folder->exec(setup);
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_folder->path(QStringLiteral("Data/奖品图片/prize.png"))));
    }

    void showStage(const QStringList& config, const QSize& size = QSize(1920, 1080)) {
        WriteConfig(config);
        ShowStageForTest();
        stage()->showNormal();
        stage()->resize(size);
        QCOMPARE(stage()->size(), size);
    }

    QStringList winners() const {
        return QueryColumn(QStringLiteral("select Title from tb_Name where PrizeID is not null"));
    }

private Q_SLOTS:

    // A stop press stores its winners as ever; then their cards, and only theirs, fly to the front
    // and the names' label shows them where the classic stage would.
    void theCardsInFrontAreTheStoredWinners_data() {
        QTest::addColumn<int>("participants");
        QTest::addColumn<int>("perPress");
        QTest::addColumn<QString>("longName");
        QTest::addRow("a press of 1") << 500 << 1 << QString();
        QTest::addRow("a press of 10") << 500 << 10 << QString();
        QTest::addRow("a press of 50") << 500 << 50 << QString();
        QTest::addRow("a name of 40 characters") << 10 << 10 << QString(40, QChar(0x540D));
        QTest::addRow("a pool of 12, fewer than the cards") << 12 << 5 << QString();
    }
    void theCardsInFrontAreTheStoredWinners() {
        QFETCH(int, participants);
        QFETCH(int, perPress);
        QFETCH(QString, longName);
        fill(participants, perPress, longName);
        showStage({QStringLiteral("StageEffect=sphere")});
        QVERIFY(!sphere().isVisible()); // nothing is loaded yet: the prompt

        press(); // the prize: the sphere turns with names of its pool, the prompt veiled
        QTRY_VERIFY(sphere().isVisible());
        QCOMPARE(sphere().cards().cardCount(), std::min(participants, TSphereCards::kMostCards));
        QStringList onCards = sphere().cards().names();
        QCOMPARE(QSet<QString>(onCards.begin(), onCards.end()).size(), onCards.size()); // each once
        QVERIFY(names()->veiled());

        press(); // the roll: the tick's names are on cards
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Rolling);
        for (const QString& name : AppWindows().Draw->shownNames())
            QVERIFY2(sphere().cards().cardOf(name) >= 0, qPrintable(name));
        QVERIFY(names()->veiled());

        press(); // the stop: stored at once, then the flight
        const QStringList stored = winners();
        QCOMPARE(stored.size(), perPress);
        QTRY_VERIFY(sphere().flying());
        QVERIFY(names()->veiled());
        QStringList front = sphere().frontNames();
        QCOMPARE(sorted(front), sorted(namesOnThePage()));
        for (const QString& name : front)
            QVERIFY2(stored.contains(name), qPrintable(name));
        for (const QString& name : sphere().cards().names()) // behind, none of them again
            QVERIFY2(!front.contains(name), qPrintable(name));

        QTRY_VERIFY(!sphere().flying());
        QVERIFY(!names()->veiled());
        QVERIFY(sphere().isVisible()); // dimmed behind them
        QStringList onStage;
        for (int i = 0; i < names()->lineCount(); ++i)
            if (!names()->line(i).isEmpty())
                onStage << names()->line(i);
        QCOMPARE(sorted(onStage), sorted(stored));
    }

    // A press the disk refused stays on the stage as the classic stage keeps it, no card flies,
    // and the next press stores exactly those names.
    void namesNotStoredStandAsTheyAre() {
        fill(50, 5);
        showStage({QStringLiteral("StageEffect=sphere")});
        press();
        press();
        const QStringList shown = AppWindows().Draw->shownNames();
        m_folder->exec({QStringLiteral("create trigger full before update of PrizeID on tb_Name "
                                       "begin select raise(abort, 'database or disk is full'); end")});
        answerNext(ModalHook::Kind::Error);
        bool veiledAtTheBox = true; // the box stands over the names, never over veiled ones
        ModalHook::setIgnored([&](ModalHook::Kind, const QString&) {
            veiledAtTheBox = names()->veiled();
            return false;
        });
        press();
        ModalHook::setIgnored({});
        QVERIFY(!veiledAtTheBox);
        QCOMPARE(AppWindows().Draw->unsavedNames(), shown);
        QVERIFY(!names()->veiled());
        QVERIFY(!sphere().flying());
        QVERIFY(sphere().frontNames().isEmpty());
        QCOMPARE(sorted(namesOnThePage()), sorted(shown));
        m_folder->exec({QStringLiteral("drop trigger full")});
        press();
        QCOMPARE(sorted(winners()), sorted(shown));
        QVERIFY(!names()->veiled());
        QCOMPARE(sorted(namesOnThePage()), sorted(shown));
    }

    // Where the sphere may stand: clear of the titles, the prize display and the bottom strip, and
    // every card inside it however far it has turned.
    void theSphereStandsClearOfThePrizeDisplay_data() {
        QTest::addColumn<QSize>("size");
        QTest::addRow("1024x768") << QSize(1024, 768);
        QTest::addRow("1920x1080") << QSize(1920, 1080);
    }
    void theSphereStandsClearOfThePrizeDisplay() {
        QFETCH(QSize, size);
        fill(400, 10);
        m_folder->exec(
            {QStringLiteral("update tb_Prize set PrizeTitle = '%1'").arg(QString(30, QChar(0x7535)))});
        showStage({QStringLiteral("StageEffect=sphere"), QStringLiteral("PrizeAnnouncement=1")}, size);
        press(); // the prize is announced: it stands alone
        QVERIFY(!AppWindows().Draw->announcedPrize().id.isEmpty());
        QVERIFY(!sphere().isVisible());
        press(); // the roll
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Rolling);
        QVERIFY(sphere().isVisible());
        const QRect area = sphere().geometry();
        QVERIFY(stage()->rect().contains(area));
        for (const char* name : {"lblMainTitle", "lblSubTitle", "imgBottom", "lblCurrentPrize", "lblTime",
                                 "lblTips", "lblPrizeTitle", "imgPrizePic"}) {
            const QRect other = Child<QWidget>(stage(), name)->geometry();
            QVERIFY2(!area.intersects(other),
                     qPrintable(QStringLiteral("%1 %2 under the sphere %3")
                                    .arg(QLatin1String(name), describe(other), describe(area))));
        }
        QVERIFY(!Child<QLabel>(stage(), "imgPrizePic")->pixmap().isNull());

        TSphereCards cards; // the same cards turned a whole turn, step by step
        cards.setStyle(names()->font(), Qt::yellow);
        cards.setArea(sphere().rect());
        cards.setNames(sphere().cards().names());
        QCOMPARE(cards.cardCount(), 300);
        QVERIFY(cards.namePixels() >= 14);
        for (int step = 0; step < 64; ++step, cards.turn(0.1))
            for (const QString& name : cards.names()) {
                const QRect card = cards.cardRect(name).toAlignedRect();
                QVERIFY2(sphere().rect().contains(card), qPrintable(name + u' ' + describe(card)));
            }
    }

    // No key: the classic stage. The choice takes effect when saved, between rolls and never in
    // one; the board stands alone, and the sphere draws no frames meanwhile.
    void theStageFollowsTheSetting() {
        fill(200, 5);
        showStage({});
        QTimer* frames = Child<QTimer>(&sphere(), "tmrSphere");
        press(); // the prize
        press(); // the roll, classic
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Rolling);
        QVERIFY(!sphere().isVisible());
        QVERIFY(!names()->veiled());
        QCOMPARE(names()->lineCount(), 5);

        WriteConfig({QStringLiteral("StageEffect=sphere")});
        stage()->ApplyDisplaySettings(); // saved mid-roll: the roll ends as it began
        QVERIFY(!sphere().isVisible());
        press(); // the stop: the winners stand in front of the sphere at once
        QVERIFY(sphere().isVisible());
        QVERIFY(!sphere().flying());
        QVERIFY(!names()->veiled());
        QVERIFY(frames->isActive());

        AppWindows().Draw->EnterResults(); // the board replaces the sphere
        QVERIFY(!sphere().isVisible());
        QVERIFY(!frames->isActive());
        AppWindows().Draw->ReturnToDraw(); // the next prize's round: the sphere turns again
        QTRY_VERIFY(sphere().isVisible());

        WriteConfig({QStringLiteral("StageEffect=classic")});
        Q_EMIT AppWindows().frmSetting->settingsSaved();
        QVERIFY(!sphere().isVisible());
        QVERIFY(!frames->isActive());
        QVERIFY(!names()->veiled());
    }

    // StageEffect changed in Config.ini by hand, not through 系统设置: taken at the draw's next
    // step, here the press that shows the prize; changed again while names roll, after the roll.
    void aStageEffectChangedByHandIsTakenAtTheNextPress() {
        fill(200, 5);
        showStage({QStringLiteral("MinRollSeconds=1")});
        const QString file = m_folder->path(QStringLiteral("Data/Config.ini"));
        QVERIFY(!sphere().isOn());
        WriteFile(file, "[Main]\nStageEffect=sphere\n");
        press(); // the prize
        QVERIFY(sphere().isOn());
        QTRY_VERIFY(sphere().isVisible());
        press(); // the roll, on the sphere
        QCOMPARE(AppWindows().Draw->DrawState(), TDrawState::Rolling);
        QVERIFY(sphere().isVisible());
        WriteFile(file, "[Main]\nStageEffect=classic\n");
        QVERIFY(sphere().isOn()); // the roll ends as it began
        press();                  // the stop
        QVERIFY(!sphere().isOn());
        QVERIFY(!sphere().isVisible());
    }
};

LUCKY_TEST_MAIN(TestSphere)
#include "tst_sphere.moc"
