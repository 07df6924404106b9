/*
 * Builds the transaction parameter block byte by byte: version, access mode, isolation items, then
 * the wait behaviour.
 */
#include "database/TransactionSettings.h"

#include <firebird/Interface.h>

QByteArray TransactionSettings::parameterBlock() const
{
    QByteArray tpb;
    tpb += char(isc_tpb_version3);
    tpb += char(readOnly ? isc_tpb_read : isc_tpb_write);
    switch (isolation) {
    case Isolation::Snapshot:
        tpb += char(isc_tpb_concurrency);
        break;
    case Isolation::ReadCommitted:
        tpb += char(isc_tpb_read_committed);
        tpb += char(isc_tpb_rec_version);
        break;
    case Isolation::ReadCommittedNoRecordVersion:
        tpb += char(isc_tpb_read_committed);
        tpb += char(isc_tpb_no_rec_version);
        break;
    case Isolation::TableStability:
        tpb += char(isc_tpb_consistency);
        break;
    }
    if (!wait) {
        tpb += char(isc_tpb_nowait);
    } else {
        tpb += char(isc_tpb_wait);
        // A lockTimeout of 10 appends isc_tpb_lock_timeout, the length 4, then 10, 0, 0, 0, low
        // byte first. Zero or negative adds nothing, and without wait the timeout is never
        // written.
        if (lockTimeout > 0) {
            tpb += char(isc_tpb_lock_timeout);
            tpb += char(4);
            for (int k = 0; k < 4; ++k)
                tpb += char((unsigned(lockTimeout) >> (8 * k)) & 0xff);
        }
    }
    return tpb;
}
