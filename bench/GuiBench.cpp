// The window under load, offscreen, one measurement per run, printing "key=value" pairs.
//   window DB SQL      F9 on SQL: time to the first rows in the grid, the whole fetch, and the
//                      longest stall of the event loop meanwhile
//   cancel DB SQL MS   F9 on SQL, Zastavit after MS milliseconds: time from the stop to the log line,
//                      the time until the window showed the stop was heard, and the undo time the
//                      log gives for a change
//   history DB MB      F9 ten times on a short statement with a statement history of MB megabytes
//                      beside the window: the longest stall of the event loop around each F9, and
//                      the longest time F9's own handler took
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
#include "workbench/StatementHistory.h"
#include "ProcessMemory.h"

#include <chrono>
#include <ctime>
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Processor time of the calling thread: what it did itself, whoever else shares the machine.
double threadCpu()
{
#ifdef Q_OS_WIN
    return double(std::clock()) / CLOCKS_PER_SEC;
#else
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
#endif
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

int measureWindow(const QString &db, const QString &sql, const QString &warmUp)
{
    Window w(db);
    // The same warm-up as the bare fetch loop: the engine's page cache holds the table.
    w.run(warmUp);
    w.window->pockatNaPrikaz();

    StallMeter stall;
    double first = -1;
    const long long before = ProcessMemory::statusBytes("VmRSS");
    ProcessMemory::resetPeak();
    const auto t0 = Clock::now();
    QObject::connect(&w.window->dotaz(), &Dataset::rowsAppended, [&] {
        if (first < 0)
            first = since(t0);
    });
    stall.start();
    w.run(sql);
    w.window->pockatNaPrikaz();
    const double time = since(t0);
    // What the window holds for the result, against the bytes of its values.
    QApplication::processEvents();
    const long long after = ProcessMemory::statusBytes("VmRSS");
    const long long peak = ProcessMemory::statusBytes("VmHWM");
    std::printf("time=%.6f first=%.6f stall=%.6f rows=%d added=%lld peakadded=%lld values=%lld\n", time,
                first, stall.longestMs() / 1000.0, w.window->dotaz().recordCount(), after - before,
                peak - before, ProcessMemory::valueBytes(w.window->dotaz().table()));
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
    auto *status = w.window->findChild<QLabel *>(QStringLiteral("La_Prubeh"));
    const auto t0 = Clock::now();
    w.window->findChild<QAction *>(QStringLiteral("Akce_Zastavit"))->trigger();
    const bool heard = status->text().startsWith(QStringLiteral("Zastavuji"));
    const double ack = since(t0);
    w.window->pockatNaPrikaz();
    const double latency = since(t0);
    const QString log = w.window->findChild<SqlEditor *>(QStringLiteral("SynEdit_log"))->textCrLf();
    const QRegularExpressionMatch stop =
        QRegularExpression(
            QStringLiteral("Zastaveno uživatelem po \\d+ ms, (?:změny vráceny zpět za (\\d+) ms|"
                           "načteno (\\d+) záznamů)"))
            .match(log);
    if (!heard || !stop.hasMatch()) {
        std::fprintf(stderr, "no stop in the status or the log:\n%s\n", qPrintable(log));
        return 1;
    }
    std::printf("time=%.6f ack=%.6f undo=%.6f rows=%d\n", latency, ack, stop.captured(1).toDouble() / 1000.0,
                w.window->dotaz().recordCount());
    return 0;
}

int measureHistory(const QString &db, int megabytes)
{
    SilentPrompts prompts;
    QTemporaryDir folder;
    {
        // Entries of 100 kB for other databases, as a long-used history holds them.
        QFile file(QDir(folder.path()).filePath(StatementHistory::fileName()));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        const QString text =
            QStringLiteral("select '%1' from rdb$database").arg(QString(100000 - 40, QLatin1Char('x')));
        for (int i = 0; file.size() < qint64(megabytes) << 20; ++i) {
            QJsonObject o;
            o.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
            o.insert(QStringLiteral("database"), QStringLiteral("/data/db%1.fdb").arg(i / 500));
            o.insert(QStringLiteral("sql"), QString::number(i) + text);
            file.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        }
    }
    THlavni window(prompts, folder.path());
    window.findChild<QAction *>(QStringLiteral("Akce_PlanAStatistiky"))->setChecked(false);
    window.show();
    window.OtevritDatabazi(db);
    // What connecting starts beside the window (the catalogue for the object tree and completion)
    // lands first, and the window is painted once: the stalls below are F9's alone.
    window.pockatNaPrikaz();
    {
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    auto *editor = window.findChild<SqlEditor *>(QStringLiteral("SynEdit1"));
    auto *f9 = window.findChild<QAction *>(QStringLiteral("Akce_SpustitSQL"));
    StallMeter stall;
    double longest = 0;
    double handler = 0;
    double handlerCpu = 0;
    for (int i = 0; i < 10; ++i) {
        editor->setTextCrLf(QStringLiteral("select %1 from rdb$database").arg(i));
        stall.start();
        QTimer::singleShot(20, f9, [&] {
            // The part of the stall that is F9's own work on the window's thread.
            const auto t0 = Clock::now();
            const double c0 = threadCpu();
            f9->trigger();
            handler = std::max(handler, since(t0));
            handlerCpu = std::max(handlerCpu, threadCpu() - c0);
        });
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 40)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        window.pockatNaPrikaz();
        if (qEnvironmentVariableIsSet("VELURION_BENCH_VERBOSE"))
            std::fprintf(stderr, "F9 %d: %.3f ms\n", i, stall.longestMs());
        longest = std::max(longest, stall.longestMs());
    }
    window.session().waitForHistory();
    std::printf("time=%.6f handler=%.6f handlercpu=%.6f\n", longest / 1000.0, handler, handlerCpu);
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
    if ((a.size() == 3 || a.size() == 4) && a[0] == QLatin1String("window"))
        return measureWindow(a[1], a[2], a.size() == 4 ? a[3] : QStringLiteral("SELECT COUNT(*) FROM BIG"));
    if (a.size() == 4 && a[0] == QLatin1String("cancel"))
        return measureCancel(a[1], a[2], a[3].toInt());
    if (a.size() == 3 && a[0] == QLatin1String("sort"))
        return measureSort(a[1], a[2]);
    if (a.size() == 3 && a[0] == QLatin1String("history"))
        return measureHistory(a[1], a[2].toInt());
    std::fprintf(stderr, "usage: velurion_bench_gui window DB SQL [WARM-UP-SQL] | cancel DB SQL MS | sort DB "
                         "SQL | history DB MB\n");
    return 2;
}
