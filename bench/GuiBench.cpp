// The window under load, offscreen, one measurement per run, printing "key=value" pairs.
//   window DB SQL      F9 on SQL: time to the first rows in the grid, the whole fetch, and the
//                      longest stall of the event loop meanwhile
//   cancel DB SQL MS   F9 on SQL, Zastavit after MS milliseconds: time from the stop to the log line
//   sort DB SQL        F9 on SQL, then a click on each column header of the grid: the time until the
//                      grid shows the rows sorted ascending (and descending) per column, and the time
//                      of a CSV export into memory in the sorted order against the fetch order
#include "app/THlavni.h"
#include "database/Dataset.h"
#include "database/Query.h"
#include "export/ExportWriter.h"
#include "export/TextWriters.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetModel.h"
#include "ui/Prompts.h"
#include "ui/SqlEditor.h"

#include <chrono>
#include <ctime>
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Every prompt answered at once: the benchmark must never wait for a person.
class SilentPrompts : public Prompts
{
public:
    int message(QWidget *, const Message &m) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        return Ok;
    }
    FileChoice openFile(QWidget *, const FileDialog &) override { return {true, m_file, 1}; }
    FileChoice saveFile(QWidget *, const FileDialog &) override { return {}; }
    bool inputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    void showText(QWidget *, const TextViewer &) override {}
    int execDialog(QDialog &) override { return 0; }
    bool openUrl(const QUrl &) override { return true; }
    QString m_file;
};

// Records the longest time the event loop did not come back to a timer that wants it every 5 ms.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last - 5'000'000);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

struct Window
{
    SilentPrompts prompts;
    QTemporaryDir folder;
    std::unique_ptr<THlavni> window;

    explicit Window(const QString &db)
    {
        window = std::make_unique<THlavni>(prompts, folder.path());
        window->findChild<QAction *>(QStringLiteral("Akce_PlanAStatistiky"))->setChecked(false);
        window->show();
        prompts.m_file = db;
        window->OtevritDatabazi(db);
    }
    void run(const QString &sql)
    {
        window->findChild<SqlEditor *>(QStringLiteral("SynEdit1"))->setTextCrLf(sql);
        window->findChild<QAction *>(QStringLiteral("Akce_SpustitSQL"))->trigger();
    }
};

int measureWindow(const QString &db, const QString &sql)
{
    Window w(db);
    // The same warm-up as the bare fetch loop: the engine's page cache holds the table.
    w.run(QStringLiteral("SELECT COUNT(*) FROM BIG"));
    w.window->pockatNaPrikaz();

    StallMeter stall;
    double first = -1;
    const auto t0 = Clock::now();
    QObject::connect(&w.window->dotaz(), &Dataset::rowsAppended, [&] {
        if (first < 0)
            first = since(t0);
    });
    stall.start();
    w.run(sql);
    w.window->pockatNaPrikaz();
    const double time = since(t0);
    std::printf("time=%.6f first=%.6f stall=%.6f rows=%d\n", time, first, stall.longestMs() / 1000.0,
                w.window->dotaz().recordCount());
    return 0;
}

int measureCancel(const QString &db, const QString &sql, int afterMs)
{
    Window w(db);
    w.run(sql);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < afterMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!w.window->prikazBezi()) {
        std::fprintf(stderr, "the statement ended before it could be stopped\n");
        return 1;
    }
    const auto t0 = Clock::now();
    w.window->findChild<QAction *>(QStringLiteral("Akce_Zastavit"))->trigger();
    w.window->pockatNaPrikaz();
    const double latency = since(t0);
    const QString log = w.window->findChild<SqlEditor *>(QStringLiteral("SynEdit_log"))->textCrLf();
    if (!log.contains(QStringLiteral("Zastaveno uživatelem"))) {
        std::fprintf(stderr, "no stop in the log:\n%s\n", qPrintable(log));
        return 1;
    }
    std::printf("time=%.6f\n", latency);
    return 0;
}

int measureSort(const QString &db, const QString &sql)
{
    Window w(db);
    w.run(sql);
    w.window->pockatNaPrikaz();
    QApplication::processEvents();
    auto *grid = w.window->findChild<DatasetGrid *>(QStringLiteral("DBGrid1"));
    Dataset &data = w.window->dotaz();
    std::printf("rows=%d", data.recordCount());
    const auto paint = [&] {
        grid->viewport()->repaint();
        QApplication::processEvents();
    };
    // Processor time beside the wall clock: the machine may be shared.
    const auto cpu = [] { return double(std::clock()) / CLOCKS_PER_SEC; };
    for (int col = 0; col < data.fieldCount(); ++col) {
        auto t0 = Clock::now();
        double c0 = cpu();
        grid->sortByColumn(col, Qt::AscendingOrder);
        paint();
        const double up = since(t0);
        const double upCpu = cpu() - c0;
        t0 = Clock::now();
        c0 = cpu();
        grid->sortByColumn(col, Qt::DescendingOrder);
        paint();
        std::printf(" %s=%.6f/%.6f(cpu %.6f/%.6f)", qPrintable(data.field(col).name), up, since(t0), upCpu,
                    cpu() - c0);
    }
    const auto csv = [&](Sink &sink) {
        return createCsvWriter(sink, data.settings(), true, QLatin1Char('|'));
    };
    auto t0 = Clock::now();
    const qsizetype sorted = writeDatasetToMemory(data, csv, grid->datasetModel()->rowOrder()).size();
    const double sortedTime = since(t0);
    t0 = Clock::now();
    const qsizetype fetched = writeDatasetToMemory(data, csv).size();
    std::printf(" export_sorted=%.6f export_fetched=%.6f bytes=%lld/%lld\n", sortedTime, since(t0),
                static_cast<long long>(sorted), static_cast<long long>(fetched));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.size() == 3 && a[0] == QLatin1String("window"))
        return measureWindow(a[1], a[2]);
    if (a.size() == 4 && a[0] == QLatin1String("cancel"))
        return measureCancel(a[1], a[2], a[3].toInt());
    if (a.size() == 3 && a[0] == QLatin1String("sort"))
        return measureSort(a[1], a[2]);
    std::fprintf(stderr, "usage: velurion_bench_gui window DB SQL | cancel DB SQL MS | sort DB SQL\n");
    return 2;
}
