#include "cli/RecordStream.h"

#include "database/Query.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {
struct Cancelled
{
};
} // namespace

void streamRecords(Query &query, int rowsPerChunk, const std::function<void(const ColumnTable &)> &consume)
{
    // A few chunks in flight keep both sides busy without holding the whole result.
    const size_t kMaxQueued = 4;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<ColumnTable> queue;
    bool done = false;
    bool cancel = false;
    std::exception_ptr readError;
    // Chunks written go back to the reader, which fills them again: after the first few, fetching
    // asks the system for no memory.
    ChunkPool pool;

    // A plain thread with a bounded queue rather than a JobThread: the reader runs beside the writer
    // and waits when the writer lags, which a JobThread's queue would not make it do.
    std::thread reader([&] {
        try {
            query.stream(
                rowsPerChunk,
                [&](ColumnTable &&chunk) {
                    std::unique_lock<std::mutex> l(mutex);
                    changed.wait(l, [&] { return queue.size() < kMaxQueued || cancel; });
                    if (cancel)
                        throw Cancelled{};
                    queue.push_back(std::move(chunk));
                    changed.notify_all();
                },
                &pool);
        } catch (const Cancelled &) {
        } catch (...) {
            std::lock_guard<std::mutex> l(mutex);
            readError = std::current_exception();
        }
        std::lock_guard<std::mutex> l(mutex);
        done = true;
        changed.notify_all();
    });

    std::exception_ptr writeError;
    try {
        for (;;) {
            ColumnTable chunk;
            {
                std::unique_lock<std::mutex> l(mutex);
                changed.wait(l, [&] { return !queue.empty() || done; });
                if (queue.empty())
                    break;
                chunk = std::move(queue.front());
                queue.pop_front();
                changed.notify_all();
            }
            consume(chunk);
            pool.giveBack(std::move(chunk));
        }
    } catch (...) {
        writeError = std::current_exception();
        std::lock_guard<std::mutex> l(mutex);
        cancel = true;
        changed.notify_all();
    }
    reader.join();
    if (writeError)
        std::rethrow_exception(writeError);
    if (readError)
        std::rethrow_exception(readError);
}
