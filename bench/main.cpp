// The benchmark program: one line per figure, our cost beside the baseline's.
#include "AppPaths.h"
#include "Schema.h"
#include "SqliteHelper.h"

#include "uVirtualTreeHelper.h"

#include <QApplication>
#include <QTableView>
#include <list>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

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

void report(const char* name, double ours, double baseline, const char* unit) {
    std::printf("%-40s ours %10.4f %s   baseline %10.4f %s   ratio %8.1fx\n", name, ours, unit, baseline, unit,
                baseline / ours);
    std::fflush(stdout);
}

void openQueryClose() {
    const auto rows = RunQuery(QStringLiteral("select count(*) from tb_Prize"), QStringLiteral("Data/Data.dll"));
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

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    SetProgramFolder(dir.path());
    LoadSqliteLibrary(QStringLiteral("Data/tovra.dll"));
    const QString file = DataFilePath(QStringLiteral("Data/Data.dll"));
    EnsureDatabase(file);

    const double ours = measure(openQueryClose, 500);
    const QByteArray path = file.toUtf8();
    const double baseline = measure([&] { openQueryCloseWithPassphrase(path); }, 1500);
    report("open + one query + close", ours, baseline, "ms");
    gridFigures();
    return 0;
}
