// The full-window stage under a real window manager: what opens over it is seen and has the keys.
#include "TestSupport.h"

#include "AppWindows.h"
#include "ufrmDrawRecord.h"
#include "ufrmMain.h"
#include "ufrmPrize.h"
#include "ufrmPrizeEdit.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// The windows the manager stacks, bottom first, as it tells them.
QList<WId> stacking() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    xprop.waitForFinished(5000);
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<WId> ids;
    for (const QString& part : out.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
        ids << part.trimmed().toULongLong(nullptr, 16);
    return ids;
}

// The window the manager shows topmost among the given ones.
bool above(const QWidget* upper, const QWidget* lower) {
    const QList<WId> order = stacking();
    const qsizetype up = order.indexOf(upper->windowHandle()->winId());
    const qsizetype down = order.indexOf(lower->windowHandle()->winId());
    return up >= 0 && down >= 0 && up > down;
}

} // namespace

class TestStageUnderWindowManager : public TWindowTest {
    Q_OBJECT

private Q_SLOTS:
    void windowsFromTheMenuOpenAboveTheFullWindowStage() {
        ShowStageForTest();
        TFrmMain* stage = AppWindows().FrmMain;
        stage->ShowFullWindowOn(QGuiApplication::primaryScreen());
        QTRY_COMPARE(QApplication::activeWindow(), stage);

        Child<QAction>(stage, "NDrawRecord")->trigger();
        QWidget* record = AppWindows().frmDrawRecord;
        QTRY_COMPARE(QApplication::activeWindow(), record);
        QTRY_VERIFY(above(record, stage));

        record->close();
        QTRY_COMPARE(QApplication::activeWindow(), stage); // space reaches the stage again

        // A box, as every question and message of the program is one.
        ModalHook::setEnabled(false);
        bool focused = false;
        bool wasAbove = false;
        QTimer::singleShot(0, stage, [&] {
            auto box = [] { return qobject_cast<QMessageBox*>(QApplication::activeWindow()); };
            QTRY_VERIFY(box());
            focused = true;
            QTRY_VERIFY(above(box(), stage));
            wasAbove = true;
            box()->accept();
        });
        ShowInfo(QStringLiteral("已经清空全部中奖记录，请重新抽奖！"));
        ModalHook::setEnabled(true);
        QVERIFY(focused);
        QVERIFY(wasAbove);
        QTRY_COMPARE(QApplication::activeWindow(), stage);

        // A box over a window opened from the menu gives the focus back to that window.
        Child<QAction>(stage, "NPrize")->trigger();
        QWidget* prizes = AppWindows().FrmPrize;
        QTRY_COMPARE(QApplication::activeWindow(), prizes);
        ModalHook::setEnabled(false);
        QTimer::singleShot(0, prizes, [] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeWindow()));
            static_cast<QMessageBox*>(QApplication::activeWindow())->accept();
        });
        ShowInfo(QStringLiteral("新增成功！"));
        ModalHook::setEnabled(true);
        QTRY_COMPARE(QApplication::activeWindow(), prizes);
        QTRY_VERIFY(above(prizes, stage));
        prizes->close();
        QTRY_COMPARE(QApplication::activeWindow(), stage);

        // Back in a window, the stage no longer keeps anything above other programs.
        stage->ShowWindowedOn(QGuiApplication::primaryScreen());
        Child<QAction>(stage, "NDrawRecord")->trigger();
        QTRY_VERIFY(record->isVisible());
        QVERIFY(!record->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // A window opened from another one stands above its opener, and the opener stays above the
    // stage, whether the stage fills its screen or not.
    void aWindowOpenedFromAnotherKeepsItsOpenerAboveTheStage_data() {
        QTest::addColumn<bool>("fullWindow");
        QTest::newRow("stage in a window") << false;
        QTest::newRow("full-window stage") << true;
    }
    void aWindowOpenedFromAnotherKeepsItsOpenerAboveTheStage() {
        QFETCH(bool, fullWindow);
        ShowStageForTest();
        TFrmMain* stage = AppWindows().FrmMain;
        if (fullWindow)
            stage->ShowFullWindowOn(QGuiApplication::primaryScreen());
        else
            stage->ShowWindowedOn(QGuiApplication::primaryScreen());
        QTRY_COMPARE(QApplication::activeWindow(), stage);
        Child<QAction>(stage, "NPrize")->trigger();
        QWidget* prizes = AppWindows().FrmPrize;
        QTRY_COMPARE(QApplication::activeWindow(), prizes);
        QTRY_VERIFY(above(prizes, stage));

        QWidget* editor = AppWindows().frmPrizeEdit;
        bool focused = false, editorAbove = false, openerAbove = false;
        QTimer::singleShot(0, prizes, [&] {
            focused = QTest::qWaitFor([&] { return QApplication::activeWindow() == editor; });
            QTest::qWait(300); // the manager's restacking comes after the focus
            editorAbove = above(editor, prizes);
            openerAbove = above(prizes, stage);
            QMetaObject::invokeMethod(editor, "reject");
        });
        Child<QPushButton>(prizes, "btnAdd")->click();
        QVERIFY(focused);
        QVERIFY(editorAbove);
        QVERIFY(openerAbove);
        QTRY_COMPARE(QApplication::activeWindow(), prizes);
        QVERIFY(above(prizes, stage));
        prizes->close();
        QTRY_COMPARE(QApplication::activeWindow(), stage);
    }
};

LUCKY_TEST_MAIN(TestStageUnderWindowManager)
#include "tst_stagewm.moc"
