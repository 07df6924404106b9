#include "admin/Restore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "admin/FilePlacement.h"
#include "admin/TaskReport.h"
#include "database/DatabaseError.h"
#include "database/DatabaseFileState.h"
#include "database/FbStatus.h"

#include <ibase.h>

namespace {
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// Attaches to a database on its server and drops it; failures are left unsaid, as the database may
// never have been made.
void dropDatabase(const ServiceLogin &login) noexcept
{
    try {
        FbStatus st;
        Firebird::IXpbBuilder *dpb =
            FbClient::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        st.check();
        dpb->insertString(&st, isc_dpb_user_name, login.user.toUtf8().constData());
        dpb->insertString(&st, isc_dpb_password, login.password.toUtf8().constData());
        dpb->insertTag(&st, isc_dpb_utf8_filename);
        const QByteArray name = login.database.toString().toUtf8();
        Firebird::IAttachment *attachment = FbClient::provider()->attachDatabase(
            &st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
        if (st.failed() || !attachment)
            return;
        st.clear();
        attachment->dropDatabase(&st);
        if (st.failed()) {
            st.clear();
            attachment->detach(&st);
            if (st.failed())
                attachment->release();
        }
    } catch (...) {
    }
}
} // namespace

Restore::TargetExists::TargetExists(const QString &target)
    : Error(QStringLiteral("Databáze \"%1\" již existuje.").arg(QDir::toNativeSeparators(target)))
{
}

Restore::Restore(const ServiceLogin &login, const Options &options) : m_login(login), m_options(options) {}

QList<int> Restore::pageSizes()
{
    return {4096, 8192, 16384};
}

void Restore::run(TaskReport &report)
{
    if (!QFileInfo(m_options.backupFile).isFile())
        throw FileError(QStringLiteral("Soubor zálohy \"%1\" neexistuje.")
                            .arg(QDir::toNativeSeparators(m_options.backupFile)),
                        m_options.backupFile);
    bool created = false;
    if (m_login.database.isServer()) {
        try {
            runService(m_login.databasePath(), m_options.replace, report, created);
        } catch (const TargetExists &) {
            throw;
        } catch (...) {
            // A database half built (or half replaced) must not stay behind as if it were whole.
            if (created)
                dropOnServer();
            throw;
        }
        return;
    }

    const QString target = m_login.databasePath();
    if (QFileInfo::exists(target)) {
        if (!m_options.replace)
            throw TargetExists(target);
        // Linux lets a file be renamed over while a program has it open; that program would go on
        // writing into the old database.
        if (databaseFileState(target, m_login.user, m_login.password) == DatabaseFileState::InUse)
            throw FileError(QStringLiteral("Databázi \"%1\" má otevřenou tento nebo jiný program; "
                                           "obnovit ji nelze. Odpojte ji a zkuste to znovu.")
                                .arg(QDir::toNativeSeparators(target)),
                            target);
    }
    const QString temporary = FilePlacement::temporaryBeside(target);
    struct RemoveUnlessPlaced
    {
        QString path;
        ~RemoveUnlessPlaced() { FilePlacement::remove(path); }
    } cleanup{temporary};
    runService(temporary, false, report, created);
    FilePlacement::sync(temporary);
    FilePlacement::replace(temporary, target);
    cleanup.path.clear();
}

void Restore::runService(const QString &targetPath, bool replace, TaskReport &report, bool &created)
{
    QFile in(m_options.backupFile);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Soubor zálohy \"%1\" nelze číst: %2")
                            .arg(QDir::toNativeSeparators(m_options.backupFile), in.errorString()),
                        m_options.backupFile);
    const qint64 size = in.size();

    ServiceLogin login = m_login;
    ServiceManager service(login);
    ServiceRequest request(isc_action_svc_restore);
    unsigned options = replace ? isc_spb_res_replace : isc_spb_res_create;
    if (m_options.withoutIndexes)
        options |= isc_spb_res_deactivate_idx;
    if (m_options.withoutValidity)
        options |= isc_spb_res_no_validity;
    // The backup is read here and handed over as the action's standard input: the same path for a
    // file on this computer and a database on a server, and a stop is the end of that input.
    request.add(isc_spb_dbname, targetPath)
        .add(isc_spb_bkp_file, QStringLiteral("stdin"))
        .add(isc_spb_verbose)
        .add(isc_spb_options, options);
    if (m_options.pageSize > 0)
        request.add(isc_spb_res_page_size, unsigned(m_options.pageSize));
    service.start(request);

    static const QRegularExpression createdLine(QStringLiteral("^gbak:\\s*created database"));
    static const QRegularExpression tableLine(QStringLiteral("restoring data for table (.+?)\\s*$"));
    qint64 read = 0;
    bool stopped = false;
    QString table;
    const QString sizeText = megabytes(size);
    report.progress(0, size, QString());
    ServiceManager::Io io;
    io.line = [&](const QString &line) {
        report.line(line);
        if (createdLine.match(line).hasMatch())
            created = true;
        const QRegularExpressionMatch t = tableLine.match(line);
        if (t.hasMatch())
            table = t.captured(1);
    };
    io.input = [&](int max) -> QByteArray {
        if (!stopped && report.stopRequested())
            stopped = true;
        if (stopped)
            return {};
        const QByteArray data = in.read(max);
        if (data.isEmpty() && in.error() != QFileDevice::NoError)
            throw FileError(QStringLiteral("Soubor zálohy \"%1\" nelze číst: %2")
                                .arg(QDir::toNativeSeparators(m_options.backupFile), in.errorString()),
                            m_options.backupFile);
        read += data.size();
        const QString what =
            table.isEmpty()
                ? QStringLiteral("Načteno %1 z %2 MB").arg(megabytes(read), sizeText)
                : QStringLiteral("Tabulka %1; načteno %2 z %3 MB").arg(table, megabytes(read), sizeText);
        report.progress(read, size, what);
        return data;
    };
    try {
        service.run(io);
    } catch (const DatabaseError &e) {
        if (e.hasCode(isc_gbak_db_exists))
            throw TargetExists(targetPath);
        // The engine's complaint about the input that ended early is the stop the user asked for.
        if (stopped)
            throw TaskStopped();
        throw;
    }
    // A stop asked for once the engine had read the whole backup (building the indexes) could not
    // end it sooner: what it built goes all the same.
    if (stopped || report.stopRequested())
        throw TaskStopped();
    service.detach();
}

void Restore::dropOnServer()
{
    try {
        // A failed restore leaves the database shut down; only then can it be attached and dropped.
        ServiceManager service(m_login);
        ServiceRequest online(isc_action_svc_properties);
        online.add(isc_spb_dbname, m_login.databasePath())
            .addByte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
        service.start(online);
        service.run({});
    } catch (...) {
    }
    dropDatabase(m_login);
}
