/*
 * Reads the query on a second thread and passes its chunks, in order, to the consumer on the
 * caller's thread through a deque of at most four. One mutex and one condition variable guard the
 * deque and two flags: hotovo ends the consumer loop, and zrusit stops the reader once the
 * consumer has thrown. Both sides' errors are rethrown only after the join, the consumer's first.
 */
#include "cli/ProudZaznamu.h"

#include "database/Query.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {
// Thrown only to unwind dotaz.stream once the consumer has failed; it is caught silently so that
// it is not kept as a read error.
struct Zruseno
{
};
} // namespace

void ProudZaznamu(Query &dotaz, int radkuVBloku, const std::function<void(const ColumnTable &)> &spotrebitel)
{
    // A few chunks in flight keep both sides busy without holding the whole result.
    const size_t kNejvic = 4;
    std::mutex zamek;
    std::condition_variable zmena;
    std::deque<ColumnTable> fronta;
    bool hotovo = false;
    bool zrusit = false;
    std::exception_ptr chybaCteni;

    std::thread cteni([&] {
        try {
            dotaz.stream(radkuVBloku, [&](ColumnTable &&blok) {
                std::unique_lock<std::mutex> l(zamek);
                zmena.wait(l, [&] { return fronta.size() < kNejvic || zrusit; });
                if (zrusit)
                    throw Zruseno{};
                fronta.push_back(std::move(blok));
                zmena.notify_all();
            });
        } catch (const Zruseno &) {
        } catch (...) {
            std::lock_guard<std::mutex> l(zamek);
            chybaCteni = std::current_exception();
        }
        // Set on every path, including success, cancel and error; otherwise the consumer would
        // wait forever.
        std::lock_guard<std::mutex> l(zamek);
        hotovo = true;
        zmena.notify_all();
    });

    std::exception_ptr chybaZapisu;
    try {
        for (;;) {
            ColumnTable blok;
            {
                std::unique_lock<std::mutex> l(zamek);
                zmena.wait(l, [&] { return !fronta.empty() || hotovo; });
                if (fronta.empty())
                    break;
                blok = std::move(fronta.front());
                fronta.pop_front();
                zmena.notify_all();
            }
            // Called outside the lock, so the reader can fetch the next chunk meanwhile.
            spotrebitel(blok);
        }
    } catch (...) {
        chybaZapisu = std::current_exception();
        std::lock_guard<std::mutex> l(zamek);
        zrusit = true;
        zmena.notify_all();
    }
    cteni.join();
    if (chybaZapisu)
        std::rethrow_exception(chybaZapisu);
    if (chybaCteni)
        std::rethrow_exception(chybaCteni);
}
