// The floor for any reader of this engine: prepare, open a cursor and fetch every record into
// one buffer through the client library, storing nothing. Usage: velurion_bench_bare DB SQL
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <firebird/Interface.h>
#include <vector>

using namespace Firebird;

namespace {

void check(CheckStatusWrapper &st, const char *what)
{
    if (st.getState() & IStatus::STATE_ERRORS) {
        const ISC_STATUS *v = st.getErrors();
        std::fprintf(stderr, "%s failed (code %ld)\n", what, long(v[1]));
        std::exit(1);
    }
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Every record of the statement, fetched into one buffer; returns the record count.
long fetchAll(IAttachment *att, CheckStatusWrapper &st, const char *sql)
{
    // The program's own transaction: read committed, record versions, no waiting.
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait};
    const bool snapshot = std::getenv("VELURION_BENCH_SNAPSHOT") != nullptr;
    ITransaction *tra = att->startTransaction(&st, snapshot ? 0 : sizeof tpb, snapshot ? nullptr : tpb);
    check(st, "startTransaction");
    IStatement *stmt = att->prepare(&st, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
    check(st, "prepare");
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    check(st, "getOutputMetadata");
    std::vector<unsigned char> buffer(meta->getMessageLength(&st));
    IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    check(st, "openCursor");
    long rows = 0;
    while (rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK)
        ++rows;
    check(st, "fetchNext");
    rs->close(&st);
    check(st, "close");
    meta->release();
    stmt->free(&st);
    check(st, "free");
    tra->commit(&st);
    check(st, "commit");
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DB SQL [WARMUP-SQL]\n", argv[0]);
        return 2;
    }
    void *lib = dlopen("libfbclient.so.2", RTLD_NOW);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto getMaster = reinterpret_cast<IMaster *(*)()>(dlsym(lib, "fb_get_master_interface"));
    IMaster *master = getMaster();
    IStatus *status = master->getStatus();
    CheckStatusWrapper st(status);
    IUtil *util = master->getUtilInterface();
    IProvider *prov = master->getDispatcher();

    IXpbBuilder *dpb = util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    check(st, "dpb");
    IAttachment *att = prov->attachDatabase(&st, argv[1], dpb->getBufferLength(&st), dpb->getBuffer(&st));
    check(st, "attachDatabase");
    dpb->dispose();

    // The same warm-up as the measured readers, so all start from the engine's page cache.
    if (argc > 3)
        fetchAll(att, st, argv[3]);
    const auto t0 = std::chrono::steady_clock::now();
    const long rows = fetchAll(att, st, argv[2]);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("time=%.6f rows=%ld\n", seconds(t0, t1), rows);

    att->detach(&st);
    check(st, "detach");
    prov->release();
    status->dispose();
    return 0;
}
