// The benchmark program: one line per figure, our cost beside the baseline's.
#include "AppPaths.h"
#include "ClearMemoryHelper.h"
#include "Schema.h"
#include "SqliteHelper.h"
#include "SqliteWindowHelper.h"

#include "AppWindows.h"
#include "DrawModel.h"
#include "DrawRecord.h"
#include "LuckyHelper.h"
#include "MessageBoxes.h"
#include "Spreadsheet.h"
#include "StageLayout.h"
#include "StageSphere.h"
#include "TestSupport.h"
#include "uVirtualTreeHelper.h"
#include "ufrmConsole.h"
#include "ufrmCreateNum.h"
#include "ufrmMain.h"
#include "ufrmName.h"
#include "ufrmNameImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <functional>
#include <list>
#include <random>
#include <sqlite3.h>
#include <string>
#include <thread>

namespace {

// Mean milliseconds per call over enough calls to fill about the given time.
double measure(const std::function<void()>& work, double budgetMs) {
    work(); // warm up
    QElapsedTimer clock;
    clock.start();
    int calls = 0;
    do {
        work();
        ++calls;
    } while (clock.nsecsElapsed() / 1e6 < budgetMs || calls < 3);
    return clock.nsecsElapsed() / 1e6 / calls;
}

double once(const std::function<void()>& work);

// One line per figure: its name, our value, then the baseline (or the limit we must stay under)
// and how many times cheaper ours is.
void report(const char* name, double ours, double baseline, const char* unit,
            const char* against = "baseline") {
    std::printf("%-44s ours %10.3f %s   %-8s %11.3f %s   ratio %8.1fx\n", name, ours, unit, against, baseline,
                unit, baseline / ours);
    std::fflush(stdout);
}

void openQueryClose() {
    const auto rows =
        RunQuery(QStringLiteral("select count(*) from tb_Prize"), QStringLiteral("Data/Data.dll"));
    if (rows->RowCount() != 1)
        std::abort();
}

// What an open costs when the key is derived from the passphrase at every open.
void openQueryCloseWithPassphrase(const QByteArray& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.constData(), &db);
    const QByteArray key = DatabaseKey();
    sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    if (sqlite3_exec(db, "select count(*) from tb_Prize", nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_close(db);
}

// The grid as a chain of rows reached by walking from the first one, as the original control did.
struct WalkedGrid {
    std::list<TGridData> rows;
    TGridData* row(int number) {
        int i = 0;
        for (TGridData& r : rows)
            if (i++ == number)
                return &r;
        return nullptr;
    }
    void fill(int count, int columns) {
        rows.clear();
        rows.resize(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < columns; ++c)
                if (TGridData* data = row(r))
                    data->setText(c, QString::number(r * columns + c));
    }
};

void fillGrid(TVirtualTreeAdapter& grid, int count) {
    grid.Clear();
    grid.BeginUpdate();
    grid.AddRows(count);
    for (int r = 0; r < count; ++r) {
        grid.SetCell(0, r, QString::number(r + 1));
        grid.SetCell(1, r, QString::number(100000 + r));
        grid.SetCell(2, r, QStringLiteral("参选人%1").arg(r));
        grid.SetCell(3, r, QString());
    }
    grid.EndUpdate();
}

void gridFigures() {
    constexpr int rows = 100000;
    QTableView view;
    TVirtualTreeAdapter grid(&view, true);
    grid.AddColumn(QStringLiteral("序号"), 60, true);
    grid.AddColumn(QStringLiteral("id"), 0, false);
    grid.AddColumn(QStringLiteral("抽奖显示内容(不能重复)"), 200, true);
    grid.AddColumn(QStringLiteral("中奖奖项"), 120, true);
    view.resize(800, 600);
    view.show();
    const double ours = measure([&] { fillGrid(grid, rows); }, 2000);

    // Walking from the first row costs n * n / 2 steps per column: measured on 5,000 rows and
    // scaled by the square of the row counts.
    constexpr int sample = 5000;
    WalkedGrid walked;
    const double walkedSample = measure([&] { walked.fill(sample, 4); }, 2000);
    const double scale = (double(rows) / sample) * (double(rows) / sample);
    report("grid fill, 100,000 rows x 4 columns", ours, walkedSample * scale, "ms");

    const double find = measure([&] { grid.FindRow(2, QStringLiteral("参选人99999"), false); }, 1000);
    // The original search: walk every row, folding each cell into a new text before comparing.
    std::list<TGridData> chain;
    for (int r = 0; r < rows; ++r) {
        chain.emplace_back();
        chain.back().setText(2, QStringLiteral("参选人%1").arg(r));
    }
    const double walkedFind = measure(
        [&] {
            int found = -1;
            int i = 0;
            for (const TGridData& r : chain) {
                if (r.text(2).toLower() == QStringLiteral("参选人99999"))
                    found = i;
                ++i;
            }
            (void)found;
        },
        1000);
    report("FindRow over 100,000 rows", find, walkedFind, "ms");
}

// The pick as first written: a random position, again while the name is already shown, the test
// being a walk through the names shown so far.
void naiveTick(const QStringList& pool, int count, QStringList& shown) {
    shown.clear();
    if (pool.size() < count)
        std::abort(); // would never end
    std::uniform_int_distribution<int> position(0, static_cast<int>(pool.size()) - 1);
    std::mt19937_64 random(1);
    while (shown.size() < count) {
        const QString& name = pool[position(random)];
        if (!shown.contains(name))
            shown.append(name);
    }
}

void fillDraw(int participants, int prizes, int perPrize, int winnersPerPrize) {
    TSQLiteDatabase db(DataFilePath(QStringLiteral("Data/Data.dll")), DatabaseKey());
    db.RunSql(QStringLiteral("begin"));
    db.RunSql(QStringLiteral("delete from tb_Name"));
    db.RunSql(QStringLiteral("delete from tb_Prize"));
    for (int p = 1; p <= prizes; ++p)
        db.RunSql(QStringLiteral("insert into tb_Prize(id, Title, AllNum, PerNum, PrizeTitle, PicName, Sort) "
                                 "values(%1, '奖项%1', %2, %2, '', '', %1)")
                      .arg(p)
                      .arg(perPrize));
    for (int i = 0; i < participants; ++i) {
        const int prize = i / std::max(1, winnersPerPrize) + 1;
        const bool winner = winnersPerPrize > 0 && prize <= prizes;
        db.RunSql(QStringLiteral("insert into tb_Name(Title, PrizeID) values('参选人%1', %2)")
                      .arg(i)
                      .arg(winner ? QString::number(prize) : QStringLiteral("null")));
    }
    db.RunSql(QStringLiteral("commit"));
}

// The sphere of names as the stage paints a frame of it: the stage's picture under the sphere,
// then the cards, with a tick's new names made into cards every third frame (ticks come every
// 100 ms, frames every 33 ms).
void sphereFigures(TFrmMain* stage) {
    QStringList pool;
    for (int i = 0; i < 100000; ++i)
        pool << QStringLiteral("参选人%1").arg(i);
    const QFont font(QStringLiteral("Tahoma"), 35);
    // On a screen of no one's: laid out as shown, with no frame of its own drawn.
    stage->setAttribute(Qt::WA_DontShowOnScreen);
    stage->show();
    const auto frames = [&](const QSize& size, const char* name, double medianLimit, double p99Limit) {
        stage->resize(size);
        stage->ApplyDisplaySettings();
        const QRect area = stage->freeArea();
        const QImage picture = QImage(QStringLiteral(":/stage/stage_background.jpg"))
                                   .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        TSphereCards cards;
        cards.setStyle(font, Qt::yellow);
        cards.setArea(area);
        cards.setNames(pool.mid(0, TSphereCards::kMostCards));
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        std::vector<double> times;
        qsizetype next = TSphereCards::kMostCards;
        for (int i = 0; i < 600; ++i) {
            QElapsedTimer clock;
            clock.start();
            if (i % 3 == 0) {
                cards.showPicks(pool.mid(next, 10));
                next = (next + 10) % (pool.size() - 10);
            }
            QPainter painter(&frame);
            painter.drawImage(area.topLeft(), picture, area);
            cards.turn(0.05);
            cards.paint(painter, 1.0);
            painter.end();
            times.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf("  (the sphere in %dx%d at %d,%d, front cards' names %.0f px)\n", area.width(),
                    area.height(), area.x(), area.y(), cards.namePixels());
        report((std::string("sphere frame, 300 cards, ") + name + ": median").c_str(),
               times[times.size() / 2], medianLimit, "ms", "limit");
        if (p99Limit > 0)
            report((std::string("sphere frame, 300 cards, ") + name + ": 99th pct").c_str(),
                   times[times.size() * 99 / 100], p99Limit, "ms", "limit");
        return cards.imageBytes();
    };
    const qint64 bytes = frames(QSize(1920, 1080), "1920x1080", 8, 14);
    frames(QSize(1024, 768), "1024x768", 4, 0);
    report("sphere: memory of 300 card images", bytes / 1048576.0, 30, "MB", "limit");
    // The widest cards: names of 40 characters, cut short on the card.
    stage->resize(1920, 1080);
    stage->ApplyDisplaySettings();
    TSphereCards wide;
    wide.setStyle(font, Qt::yellow);
    wide.setArea(stage->freeArea());
    QStringList longNames;
    for (int i = 0; i < TSphereCards::kMostCards; ++i)
        longNames << QString(37, QChar(0x957F)) + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    wide.setNames(longNames);
    report("... with 40-character names", wide.imageBytes() / 1048576.0, 30, "MB", "limit");
    // A tick of a press of 1,000: as many of its names as there are cards are made into cards.
    qsizetype next = 0;
    const double bigTick = measure(
        [&] {
            wide.showPicks(pool.mid(next, 1000));
            next = (next + 1000) % (pool.size() - 1000);
        },
        1000);
    report("sphere: a tick of 1,000 names onto its cards", bigTick, 1000.0 / 60, "ms", "limit");
}

void drawFigures() {
    constexpr int participants = 100000;
    CreateAppWindows();
    TFrmMain* stage = AppWindows().FrmMain;
    TDrawModel* draw = AppWindows().Draw;

    // Start press: the pool of 100,000 participants.
    fillDraw(participants, 1, 1000, 0);
    stage->LoadCurrentPrize();
    const double pool = measure(
        [&] {
            draw->ForgetPool(); // read as at the first press
            draw->BuildCandidatePool();
        },
        2000);
    report("start press: pool of 100,000 read", pool, 150, "ms", "limit");

    // Ticks.
    const double tick1000 = measure([&] { draw->Tick(); }, 1000);
    QStringList shown;
    const double naive1000 = measure([&] { naiveTick(draw->candidatePool(), 1000, shown); }, 1000);
    report("tick, 1,000 of 100,000", tick1000, naive1000, "ms");
    // The same tick on a full-HD stage: the names laid out in columns and the frame painted.
    stage->resize(1920, 1080);
    stage->ApplyDisplaySettings(); // titles and names visible, as on the stage
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const auto tickAndPaint = [&] {
        draw->Tick();
        QPainter painter(&frame);
        stage->render(&painter);
    };
    const double tickPaint = measure(tickAndPaint, 1000);
    report("tick + columns + paint, 1,000 at 1920x1080", tickPaint, 1000.0 / 60, "ms", "limit");
    // The same with the operator console following the stage.
    AppWindows().frmConsole->show();
    const double withConsole = measure(
        [&] {
            tickAndPaint();
            AppWindows().frmConsole->RefreshNow();
        },
        1000);
    report("... plus the console's update", withConsole, 1000.0 / 60, "ms", "limit");
    AppWindows().frmConsole->hide();
    // A press of 1,000 names, one of them 200 characters long: the layout is decided once for the
    // roll from the pool's widths, and each tick keeps it.
    fillDraw(1000, 1, 1000, 0);
    {
        TSQLiteDatabase db(DataFilePath(QStringLiteral("Data/Data.dll")), DatabaseKey());
        db.RunSql(QStringLiteral("update tb_Name set Title = '%1' where id = (select min(id) from tb_Name)")
                      .arg(QString(200, QChar(0x957F))));
    }
    stage->LoadCurrentPrize();
    draw->BuildCandidatePool();
    const QFont luckyFont(QStringLiteral("Tahoma"), 35);
    const double decision = measure([&] { MeasureNameWidths(draw->candidatePool(), luckyFont); }, 500);
    report("layout of 1,000 with a 200-character name", decision, 1000.0 / 60, "ms", "limit");
    Q_EMIT draw->rollStarted(); // the stage takes the pool's widths, as at a start press
    const double longTick = measure(tickAndPaint, 1000);
    report("... and a tick + paint with it at 1920x1080", longTick, 1000.0 / 60, "ms", "limit");
    fillDraw(participants, 1, 1000, 0);
    stage->LoadCurrentPrize();
    {
        TSQLiteDatabase db(DataFilePath(QStringLiteral("Data/Data.dll")), DatabaseKey());
        db.RunSql(QStringLiteral("update tb_Prize set AllNum = %1, PerNum = %1").arg(participants));
    }
    stage->LoadCurrentPrize();
    draw->BuildCandidatePool(); // the pool of this file, not the one of the press before
    const double tickAll = measure([&] { draw->Tick(); }, 2000);
    // The first way costs about n * n / 2 name comparisons: measured on 5,000 and scaled.
    const QStringList sample = draw->candidatePool().mid(0, 5000);
    const double naiveSample = measure([&] { naiveTick(sample, 5000, shown); }, 2000);
    report("tick, all 100,000 of 100,000", tickAll, naiveSample * 400, "ms");

    // Stop press: 1,000 winners stored durably.
    QStringList winners = draw->candidatePool().mid(0, 1000);
    // Each press stores people who have not won yet, as a press does: the next thousand each time.
    const QStringList everyone = draw->candidatePool();
    constexpr int kPresses = 20;
    double record = 0;
    for (int press = 0; press < kPresses; ++press)
        record += once([&] { draw->RecordWinners(everyone.mid(press * 1000, 1000), draw->currentPrize()); });
    record /= kPresses;
    const QStringList few = winners.mid(0, 50);
    const double perName =
        measure(
            [&] {
                for (const QString& name : few)
                    RunStatement(
                        JoinSqlLines({QStringLiteral(" update tb_Name "), QStringLiteral(" set PrizeID = 1"),
                                      QStringLiteral(" where Title =") + QuotedStr(name)}),
                        QStringLiteral("Data/Data.dll"));
            },
            2000) *
        (1000.0 / few.size());
    report("stop press: 1,000 winners (record row in)", record, perName, "ms");
    // The record row alone, and the pool's fingerprint that the start press computes for it.
    const double row = measure(
        [&] {
            TStatementBatch batch(QStringLiteral("Data/Data.dll"));
            TDrawEvent event;
            event.kind = QStringLiteral("draw");
            event.names = winners;
            AppendDrawEvent(batch.database(), event);
            batch.Commit();
        },
        1000);
    report("record row of 1,000 names, own commit", row, 20, "ms", "limit");
    const double fingerprint = measure(
        [&] {
            TPoolFingerprint sum;
            for (const QString& title : everyone)
                sum.Add(title);
        },
        1000);
    report("pool fingerprint of 100,000 (first read only)", fingerprint, 150, "ms", "limit");
    {
        TStatementBatch batch(QStringLiteral("Data/Data.dll"));
        TDrawEvent event;
        event.kind = QStringLiteral("prize");
        for (int i = 0; i < 100000; ++i)
            AppendDrawEvent(batch.database(), event);
        batch.Commit();
    }
    const double verifyAll = once([&] { VerifyDrawRecord(DataFilePath(QStringLiteral("Data/Data.dll"))); });
    report("--verify-record over 100,000 rows", verifyAll, 1000, "ms", "limit");
    // Its parts: the file's own checks (the full one and the quick one), beside which the chain is
    // checked.
    for (const char* check : {"integrity_check", "quick_check"}) {
        const double alone = once([&] {
            TSQLiteDatabase db(DataFilePath(QStringLiteral("Data/Data.dll")), DatabaseKey());
            db.FetchTable(QStringLiteral("PRAGMA ") + QLatin1String(check));
        });
        report((std::string("... its ") + check + " alone").c_str(), alone, 1000, "ms", "limit");
    }

    // Results board: 100 prizes, 10,000 winners.
    fillDraw(participants, 100, 100, 100);
    const double board = measure([&] { stage->ShowAllResults(); }, 2000);
    report("results board: 100 prizes, 10,000 winners", board, 300, "ms", "limit");
    fillDraw(participants, 100, 1000, 1000);
    report("results board: 100 prizes, 100,000 winners", once([&] { stage->ShowAllResults(); }), 300, "ms",
           "limit");
    // The console after a press, with 100,000 winners stored and a press of 100,000 on the stage.
    AppWindows().frmConsole->show();
    const double console = once([&] {
        Q_EMIT draw->drawChanged(true);
        AppWindows().frmConsole->RefreshNow();
    });
    report("console's update, 100,000 winners", console, 100, "ms", "limit");
    AppWindows().frmConsole->hide();

    // A million participants: the pool is read at the first start press and kept afterwards. The
    // figures are taken twice: as they are, and with one core kept busy by a loop of our own, as a
    // slide show running on the same laptop would; the stage shows the sphere of names both times.
    constexpr int million = 1000000;
    fillDraw(million, 1, million, 0);
    const auto millionFigures = [&](const std::string& note) {
        const auto name = [&](const char* figure) { return std::string(figure) + note; };
        {
            TSQLiteDatabase db(DataFilePath(QStringLiteral("Data/Data.dll")), DatabaseKey());
            db.RunSql(QStringLiteral("update tb_Name set PrizeID = null where PrizeID is not null"));
            db.RunSql(QStringLiteral("update tb_Prize set AllNum = 1000000, PerNum = 1000000"));
        }
        DestroyAppWindows();
        CreateAppWindows();
        draw = AppWindows().Draw;
        AppWindows().FrmMain->resize(1920, 1080);
        AppWindows().FrmMain->ApplyDisplaySettings();
        AppWindows().FrmMain->sphere().setOn(true);
        draw->LoadCurrentPrize(); // starts reading the pool in the background
        const double first = once([&] { draw->BuildCandidatePool(); });
        report(name("start press, 1,000,000, at once after loading").c_str(), first, 300, "ms", "limit");
        // The first start press that long after the prize is loaded, the pool read ahead meanwhile.
        const auto startPressAfter = [&](unsigned long waitMs) {
            draw->ForgetPool();
            draw->LoadCurrentPrize();
            QThread::msleep(waitMs);
            return once([&] { draw->BuildCandidatePool(); });
        };
        // After the press that loads the prize the next one is taken no sooner than this.
        report(name("start press, 1,000,000, a press gap after loading").c_str(),
               startPressAfter(TDrawModel::kPressGapMs), 300, "ms", "limit");
        // As at an event: the operator presses space to start a moment after the prize is shown.
        report(name("start press, 1,000,000, first after start-up").c_str(), startPressAfter(1000), 300, "ms",
               "limit");
        const double kept = measure([&] { draw->BuildCandidatePool(); }, 1000);
        report(name("start press, 1,000,000, pool kept").c_str(), kept, 10, "ms", "limit");
        {
            TSQLiteDatabase db(DataFilePath(QStringLiteral("Data/Data.dll")), DatabaseKey());
            db.RunSql(QStringLiteral("update tb_Prize set AllNum = 1000000, PerNum = 1000"));
        }
        draw->LoadCurrentPrize();
        draw->BuildCandidatePool();
        const double tickMillion = measure([&] { draw->Tick(); }, 1000);
        report(name("tick, 1,000 of 1,000,000").c_str(), tickMillion, 1, "ms", "limit");
        draw->SpacePress(); // the start press: names roll
        // Names roll that long at the least, their ticks taken as the stage takes them.
        QElapsedTimer rolling;
        rolling.start();
        while (rolling.elapsed() < draw->minRollMs() + 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const double stopMillion = once([&] { draw->SpacePress(); });
        if (draw->DrawState() != TDrawState::Ready || !draw->unsavedNames().isEmpty())
            std::abort();
        report(name("stop press, 1,000 of 1,000,000, record row in").c_str(), stopMillion, 100, "ms",
               "limit");
        const double keptAfterStop = once([&] { draw->BuildCandidatePool(); });
        report(name("start press after it, pool kept").c_str(), keptAfterStop, 10, "ms", "limit");
    };
    millionFigures("");
    std::atomic<bool> busy = true;
    std::thread slides([&busy] { // a core kept busy, as by a slide show
        volatile unsigned long spin = 0;
        while (busy.load(std::memory_order_relaxed))
            spin = spin + 1;
    });
    millionFigures(" (a core busy)");
    busy = false;
    slides.join();
    sphereFigures(AppWindows().FrmMain);
    DestroyAppWindows();
}

// Milliseconds of one call.
double once(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

void clearNames() {
    TSQLiteDatabase db(DataFilePath(QStringLiteral("Data/Data.dll")), DatabaseKey());
    db.RunSql(QStringLiteral("delete from tb_Name"));
}

void participantFigures() {
    constexpr int count = 100000;
    CreateAppWindows();
    TAppWindows& w = AppWindows();

    // The import of 100,000 pasted lines.
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("参选人%1").arg(i);
    clearNames();
    w.frmNameImport->resize(720, 520);
    auto* memo = w.frmNameImport->findChild<QPlainTextEdit*>(QStringLiteral("mmName"));
    const double paste = once([&] { memo->setPlainText(lines.join(u'\n')); });
    const double import = once([&] { w.frmNameImport->btnImportClick(); });
    // One connection per check and per add, measured on 300 lines and scaled.
    const double perLine = once([&] {
                               for (int i = 0; i < 300; ++i) {
                                   const QString name = QStringLiteral("逐行%1").arg(i);
                                   if (!NameExists(name))
                                       InsertName(QuotedStr(name));
                               }
                           }) *
                           (count / 300.0);
    report("paste of 100,000 lines (counted)", paste, 3000, "ms", "limit");
    report("import of 100,000 lines", import, perLine, "ms");

    // The participant list of 100,000.
    const double load = measure([&] { w.frmName->LoadNames(false); }, 2000);
    report("participant list of 100,000", load, 1000, "ms", "limit");

    // Generating 100,000 numbers.
    clearNames();
    w.frmCreateNum->findChild<QCheckBox*>(QStringLiteral("chkRemoveStr"))->setChecked(false);
    w.frmCreateNum->findChild<QLineEdit*>(QStringLiteral("edtEndNum"))->setText(QString::number(count));
    const double generate = once([&] { w.frmCreateNum->btnOKClick(); });
    report("generating 100,000 numbers", generate, perLine, "ms");
    DestroyAppWindows();
}

// The participant windows at a million names: the paste and import, the list, the generator.
void millionParticipantFigures() {
    constexpr int count = 1000000;
    CreateAppWindows();
    TAppWindows& w = AppWindows();
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("参选人%1").arg(i);
    clearNames();
    auto* memo = w.frmNameImport->findChild<QPlainTextEdit*>(QStringLiteral("mmName"));
    memo->setPlainText(lines.join(u'\n'));
    lines.clear();
    const double import = once([&] { w.frmNameImport->btnImportClick(); });
    report("import of 1,000,000 lines", import, 10000, "ms", "limit");
    memo->clear();
    const double list = once([&] { w.frmName->LoadNames(false); });
    report("participant list of 1,000,000 opened", list, 1000, "ms", "limit");
    clearNames();
    w.frmCreateNum->findChild<QCheckBox*>(QStringLiteral("chkRemoveStr"))->setChecked(false);
    w.frmCreateNum->findChild<QLineEdit*>(QStringLiteral("edtEndNum"))->setText(QString::number(count));
    const double generate = once([&] { w.frmCreateNum->btnOKClick(); });
    report("generating 1,000,000 numbers", generate, 10000, "ms", "limit");
    DestroyAppWindows();
}

// A program started on a Data folder of a million participants, the first prize shown and its
// pool read: its resident memory once the stage is idle.
int idleMemoryAlone(const QString& folder) {
    ModalHook::setEnabled(true);
    SetProgramFolder(folder);
    CreateAppWindows();
    AppWindows().FrmMain->resize(1920, 1080);
    AppWindows().FrmMain->show();
    AppWindows().Draw->LoadCurrentPrize();
    AppWindows().Draw->BuildCandidatePool();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    TrimWorkingSet();
    std::printf("%lld\n", static_cast<long long>(ResidentMemoryMB()));
    DestroyAppWindows();
    return 0;
}

void idleMemoryFigure(const QString& folder, const char* program) {
    fillDraw(1000000, 5, 10, 0);
    QProcess child;
    child.start(QString::fromLocal8Bit(program), {QStringLiteral("--idle-memory"), folder});
    child.waitForFinished(300000);
    report("resident memory, 1,000,000 participants, idle",
           child.readAllStandardOutput().trimmed().toDouble(), 400, "MB", "limit");
}

// Peak resident memory of this process so far, in MB (Linux).
double peakMegabytes() {
    return static_cast<double>(PeakMemoryMB());
}

void spreadsheetFigures(const QString& folder) {
    constexpr int count = 100000;
    CreateAppWindows();
    TAppWindows& w = AppWindows();
    auto* memo = w.frmNameImport->findChild<QPlainTextEdit*>(QStringLiteral("mmName"));
    TSheetData sheet;
    sheet.name = QStringLiteral("名单");
    sheet.header = {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("部门")};
    sheet.countColumns = {true, false, false};
    for (int i = 0; i < count; ++i)
        sheet.rows.push_back(
            {QString::number(100000 + i), QStringLiteral("参选人%1").arg(i), QStringLiteral("市场部")});
    const QString book = folder + QStringLiteral("/staff.xlsx");
    const double write = once([&] { WriteXlsx(book, {sheet}); });
    const auto load = [&](const QString& file) {
        return once([&] {
            ModalHook::push({ModalHook::Kind::OpenFile, true, file});
            ModalHook::push({ModalHook::Kind::Dialog, true, QStringLiteral("columns=0,1;header=1")});
            w.frmNameImport->btnFromFileClick();
        });
    };
    const double loadBook = load(book);
    if (memo->document()->blockCount() != count)
        std::abort();
    report("load 100,000 x 3 .xlsx into the memo", loadBook, 2000, "ms", "limit");
    QString csv;
    for (const QStringList& row : sheet.rows)
        csv += row.join(u',') + QStringLiteral("\r\n");
    const QString gbk = folder + QStringLiteral("/staff.csv");
    {
        QFile out(gbk);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        out.write(EncodeText(csv, "GB18030"));
    }
    report("load 100,000 x 3 GB18030 .csv into the memo", load(gbk), 2000, "ms", "limit");
    report("export 100,000 participants to .xlsx", write, 2000, "ms", "limit");
    {
        TSQLiteDatabase db(DataFilePath(QStringLiteral("Data/Data.dll")), DatabaseKey());
        db.RunSql(QStringLiteral("delete from tb_Name"));
        db.RunSql(QStringLiteral("delete from tb_Prize"));
        db.RunSql(QStringLiteral("insert into tb_Prize(id, Title, AllNum, PerNum, PrizeTitle, Sort) "
                                 "values(1, '一等奖', 10000, 100, '电视', 1)"));
        db.RunSql(QStringLiteral("begin"));
        for (int i = 0; i < 10000; ++i)
            db.RunSql(QStringLiteral("insert into tb_Name(Title, PrizeID) values('中奖人%1', 1)").arg(i));
        db.RunSql(QStringLiteral("commit"));
    }
    const double winners =
        once([&] { WriteXlsx(folder + QStringLiteral("/winners.xlsx"), {WinnersSheet()}); });
    report("export 10,000 winners to .xlsx", winners, 2000, "ms", "limit");
    // A million rows.
    const QString big = folder + QStringLiteral("/million.csv");
    {
        QFile out(big);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        QByteArray chunk;
        for (int i = 0; i < 1000000; ++i) {
            chunk += QStringLiteral("%1,参选人%1,市场部\r\n").arg(1000000 + i).toUtf8();
            if (chunk.size() > (1 << 20)) {
                out.write(chunk);
                chunk.clear();
            }
        }
        out.write(chunk);
    }
    memo->clear();
    const double million = load(big);
    report("load 1,000,000-row .csv into the memo", million, 10000, "ms", "limit");
    // The same with one Latin-1 line: each line read on its own, the odd one left out.
    const int millionLines = memo->document()->blockCount();
    {
        QFile out(big);
        if (!out.open(QIODevice::Append))
            std::abort();
        out.write("1999999,M\xFCller,Verkauf\r\n");
    }
    memo->clear();
    const double mixed = load(big);
    if (memo->document()->blockCount() != millionLines)
        std::abort();
    report("load 1,000,000-row UTF-8 .csv with a Latin-1 line into the memo", mixed, 10000, "ms", "limit");
    report("peak memory of the benchmark so far", peakMegabytes(), 1024, "MB", "limit");
    DestroyAppWindows();
}

// Loads a table file in this process, fresh: its time and the process's peak memory.
int loadTableAlone(const QString& file) {
    QElapsedTimer clock;
    clock.start();
    bool refused = false;
    try {
        ReadTableFile(file);
    } catch (const EAppError&) {
        refused = true; // what is measured is how soon and at what cost
    }
    std::printf("%lld %lld%s\n", static_cast<long long>(clock.elapsed()),
                static_cast<long long>(PeakMemoryMB()), refused ? " refused" : "");
    return 0;
}

void hostileFigures(const QString& folder, const char* program) {
    const QByteArray cell = "<c r=\"A1\" t=\"inlineStr\"><is><t>甲</t></is></c>";
    QByteArray farCells;
    for (int r = 1; r <= 100000; ++r)
        farCells += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) +
                    "\"><v>1</v></c></row>";
    const std::pair<const char*, QByteArray> books[] = {
        {"hostile workbook: column ZZZZZZ", MakeWorkbook("<row r=\"1\"><c r=\"ZZZZZZ1\"><v>1</v></c></row>")},
        {"hostile workbook: row 2147483647", MakeWorkbook("<row r=\"2147483647\">" + cell + "</row>")},
        {"hostile workbook: 400 MB of 0.4 MB",
         MakeWorkbook("<row r=\"1\">" + cell + "</row>" + QByteArray(400 << 20, ' '))},
        {"hostile workbook: 100,000 cells in XFD", MakeWorkbook(farCells)},
    };
    for (const auto& [name, bytes] : books) {
        const QString file = folder + QStringLiteral("/hostile.xlsx");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            std::abort();
        out.close();
        QProcess child;
        child.start(QString::fromLocal8Bit(program), {QStringLiteral("--load-table"), file});
        child.waitForFinished(120000);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() < 2)
            continue;
        report((std::string(name) + ", time").c_str(), figures[0].toDouble(), 2000, "ms", "limit");
        report((std::string(name) + ", peak").c_str(), figures[1].toDouble(), 200, "MB", "limit");
    }
}

// Each shape a hostile or merely large file of names can take, read fresh in a process of its
// own: how long, and the process's peak memory against the 500 MB any input must stay under.
void importShapeFigures(const QString& folder, const char* program) {
    std::mt19937 random(29);
    const auto coin = [&] { return std::uniform_int_distribution<int>(0, 1)(random) == 1; };
    const auto write = [&](const QString& name, const std::function<void(QFile&)>& fill) {
        const QString path = folder + u'/' + name;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        fill(out);
        return path;
    };
    const auto measureFile = [&](const char* name, const QString& path) {
        QProcess child;
        child.start(QString::fromLocal8Bit(program), {QStringLiteral("--load-table"), path});
        child.waitForFinished(600000);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        QFile::remove(path);
        if (figures.size() < 2)
            return;
        const std::string what = std::string(name) + (figures.size() > 2 ? " (refused)" : "");
        report((what + ", time").c_str(), figures[0].toDouble(), 10000, "ms", "limit");
        report((what + ", peak").c_str(), figures[1].toDouble(), 500, "MB", "limit");
    };
    measureFile("one-line .csv, 20 MB, 10,000,000 fields", write(QStringLiteral("line.csv"), [](QFile& out) {
                    const QByteArray piece = QByteArray("a,").repeated(1 << 20);
                    for (int i = 0; i < 10; ++i)
                        out.write(piece);
                }));
    measureFile(".csv of names, 200 MB", write(QStringLiteral("names200.csv"), [](QFile& out) {
                    QByteArray chunk;
                    for (qint64 i = 0; out.size() + chunk.size() < (200LL << 20); ++i) {
                        chunk += QStringLiteral("%1,参选人%1,市场部\r\n").arg(1000000 + i).toUtf8();
                        if (chunk.size() > (1 << 20)) {
                            out.write(chunk);
                            chunk.clear();
                        }
                    }
                    out.write(chunk);
                }));
    measureFile(".csv with a 10 MB cell", write(QStringLiteral("cell.csv"), [](QFile& out) {
                    out.write("姓名\n");
                    out.write(QByteArray(10 << 20, 'x'));
                    out.write("\n张三\n");
                }));
    // Within the workbook limits: each part packs at most 1 : 200, as a coin decides its bytes.
    measureFile(".xlsx, 16,000,000 rows of r=\"1\"", write(QStringLiteral("same.xlsx"), [&](QFile& out) {
                    QByteArray rows;
                    rows.reserve(16000000LL * 13);
                    for (int i = 0; i < 16000000; ++i)
                        rows += coin() ? "<row r=\"1\"/>" : "<row r=\"1\" />";
                    out.write(MakeWorkbook(rows));
                }));
    measureFile(".xlsx, 28,000,000 shared strings", write(QStringLiteral("shared.xlsx"), [&](QFile& out) {
                    QByteArray strings;
                    strings.reserve(28000000LL * 17);
                    for (int i = 0; i < 28000000; ++i)
                        strings += coin() ? "<si><t>x</t></si>" : "<si><t>y</t></si>";
                    out.write(MakeWorkbook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", strings));
                }));
    // The same reading for the lists it is made for.
    measureFile(".csv of 1,000,000 names", write(QStringLiteral("million.csv"), [](QFile& out) {
                    QByteArray chunk;
                    for (int i = 0; i < 1000000; ++i)
                        chunk += QStringLiteral("%1,参选人%1,市场部\r\n").arg(1000000 + i).toUtf8();
                    out.write(chunk);
                }));
    TSheetData sheet;
    sheet.name = QStringLiteral("名单");
    sheet.header = {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("部门")};
    sheet.countColumns = {true, false, false};
    for (int i = 0; i < 1000000; ++i)
        sheet.rows.push_back(
            {QString::number(1000000 + i), QStringLiteral("参选人%1").arg(i), QStringLiteral("市场部")});
    const QString book = folder + QStringLiteral("/million.xlsx");
    WriteXlsx(book, {sheet});
    sheet.rows = TTableRows();
    measureFile(".xlsx of 1,000,000 names", book);
}

void largeConfigFigure(const QString& folder, bool longTitle) {
    // A Config.ini of 50 MB: the settings the stage reads at start, padded with comments, or with
    // a title of 50 MB.
    QDir(folder).mkpath(QStringLiteral("big/Data"));
    QFile config(folder + QStringLiteral("/big/Data/Config.ini"));
    if (!config.open(QIODevice::WriteOnly))
        std::abort();
    config.write(longTitle ? "[Main]\nLuckyFontSize=40\nMainTitle="
                           : "[Main]\nMainTitle=年会抽奖\nLuckyFontSize=40\n");
    const QByteArray filler = longTitle ? QByteArray(1024, 'x') : "; " + QByteArray(1000, 'x') + "\n";
    for (int i = 0; i < 50 * 1024; ++i)
        config.write(filler);
    config.close();
    SetProgramFolder(folder + QStringLiteral("/big"));
    QDir(folder).mkpath(QStringLiteral("big/Data/抽奖音乐"));
    EnsureDatabase(DataFilePath(QStringLiteral("Data/Data.dll")));
    const double start = once([] {
        CreateAppWindows();
        AppWindows().FrmMain->show();
        QCoreApplication::processEvents();
    });
    DestroyAppWindows();
    report(longTitle ? "start with a 50 MB title in Config.ini" : "start with a 50 MB Config.ini", start,
           2000, "ms", "limit");
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--idle-memory") == 0) {
        QApplication app(argc, argv);
        return idleMemoryAlone(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && qstrcmp(argv[1], "--load-table") == 0) {
        QCoreApplication core(argc, argv);
        return loadTableAlone(QString::fromLocal8Bit(argv[2]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    SetProgramFolder(dir.path());
    LoadSqliteLibrary(QStringLiteral("Data/tovra.dll"));
    const QString file = DataFilePath(QStringLiteral("Data/Data.dll"));
    EnsureDatabase(file);

    // --draw: only the figures of the draw itself, as bench.sh compares them between platforms.
    const bool drawOnly = argc == 2 && qstrcmp(argv[1], "--draw") == 0;
    if (argc == 2 && qstrcmp(argv[1], "--pool") == 0) { // only the read of a million names, for a profiler
        fillDraw(1000000, 1, 1000000, 0);
        TDrawModel model;
        for (int i = 0; i < 5; ++i) {
            model.ForgetPool();
            report("pool of 1,000,000 read", once([&] { model.BuildCandidatePool(); }), 300, "ms", "limit");
        }
        return 0;
    }
    if (argc == 2 && qstrcmp(argv[1], "--config") == 0) { // only the starts with a large Config.ini
        ModalHook::setEnabled(true);
        largeConfigFigure(dir.path(), false);
        largeConfigFigure(dir.path(), true);
        return 0;
    }
    if (argc == 2 && qstrcmp(argv[1], "--sphere") == 0) { // only the sphere's figures
        ModalHook::setEnabled(true);
        CreateAppWindows();
        sphereFigures(AppWindows().FrmMain);
        return 0;
    }
    if (argc == 2 && qstrcmp(argv[1], "--import") == 0) { // only the shapes of files of names
        importShapeFigures(dir.path(), argv[0]);
        return 0;
    }
    // --million: only the participant windows and the idle program at a million names.
    const bool millionOnly = argc == 2 && qstrcmp(argv[1], "--million") == 0;
    ModalHook::setEnabled(true); // no box may stop the figures
    if (millionOnly || !drawOnly) {
        millionParticipantFigures();
        idleMemoryFigure(dir.path(), argv[0]);
        if (millionOnly)
            return 0;
    }
    const double ours = measure(openQueryClose, 500);
    const QByteArray path = file.toUtf8();
    const double baseline = measure([&] { openQueryCloseWithPassphrase(path); }, 1500);
    report("open + one query + close", ours, baseline, "ms");
    if (!drawOnly)
        gridFigures();
    QDir(dir.path()).mkpath(QStringLiteral("Data/抽奖音乐"));
    QFile::copy(QStringLiteral(LUCKY_BENCH_MUSIC "/背景音乐1.mp3"),
                dir.path() + QStringLiteral("/Data/抽奖音乐/背景音乐1.mp3"));
    drawFigures();
    if (drawOnly)
        return 0;
    participantFigures();
    spreadsheetFigures(dir.path());
    hostileFigures(dir.path(), argv[0]);
    importShapeFigures(dir.path(), argv[0]);
    largeConfigFigure(dir.path(), false);
    largeConfigFigure(dir.path(), true);
    return 0;
}
