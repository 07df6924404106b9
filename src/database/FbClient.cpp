/*
 * Loads the Firebird client library on first use and keeps the master interface, the dispatcher
 * and the optional SQLSTATE function in one process-wide State. util() and provider() go through
 * master(), so whichever is called first does the loading. setSearchFolders matters only before
 * that, because master() returns the stored pointer once it is set. sqlState and formatStatus read
 * status vectors for FbStatus::raise, which turns a failure into a DatabaseError.
 */
#include "database/FbClient.h"

#include "database/DatabaseError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <firebird/Interface.h>
#include <vector>

namespace FbClient {

namespace {
// The engine's own table from error codes to SQLSTATE; optional, as only the OO API is required.
using SqlStateFn = void (*)(char *state, const intptr_t *status);

struct State
{
    QLibrary library;
    Firebird::IMaster *master = nullptr;
    Firebird::IProvider *provider = nullptr;
    SqlStateFn sqlState = nullptr;
    QStringList folders;
    // True when the caller gave folders or turned off the system search; setSearchFolders({},
    // true) clears it and brings back the default folders.
    bool customFolders = false;
    bool systemSearch = true;
};

State &state()
{
    static State s;
    return s;
}

QStringList defaultFolders()
{
    QStringList folders;
    // The folder is only known once an application object exists; without one the list is empty
    // and only the system search is tried.
    if (QCoreApplication::instance())
        folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("LibraryWin"));
    return folders;
}

using MasterFn = Firebird::IMaster *(*)();
} // namespace

QStringList libraryNames()
{
#if defined(Q_OS_WIN)
    return {QStringLiteral("fbembed.dll"), QStringLiteral("fbclient.dll"), QStringLiteral("gds32.dll")};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("libfbclient.dylib")};
#else
    return {QStringLiteral("libfbclient.so.2"), QStringLiteral("libfbclient.so")};
#endif
}

void setSearchFolders(const QStringList &folders, bool systemSearch)
{
    State &s = state();
    s.folders = folders;
    s.customFolders = !folders.isEmpty() || !systemSearch;
    s.systemSearch = systemSearch;
}

bool isLoaded()
{
    return state().master != nullptr;
}

Firebird::IMaster *master()
{
    State &s = state();
    if (s.master)
        return s.master;

    // With setSearchFolders({}, false) the folder list is empty and the system search is skipped,
    // so the loop and the bare-name search both do nothing and master() throws at once.
    const QStringList folders = s.customFolders ? s.folders : defaultFolders();
    QStringList tried;
    QStringList reasons;
    auto attempt = [&](const QString &path) -> bool {
        tried << path;
        s.library.setFileName(path);
        if (!s.library.load()) {
            reasons << s.library.errorString();
            return false;
        }
        auto fn = reinterpret_cast<MasterFn>(s.library.resolve("fb_get_master_interface"));
        if (!fn) {
            reasons << QStringLiteral("%1: chybí fb_get_master_interface").arg(path);
            s.library.unload();
            return false;
        }
        s.master = fn();
        s.sqlState = reinterpret_cast<SqlStateFn>(s.library.resolve("fb_sqlstate"));
        return s.master != nullptr;
    };
    for (const QString &folder : folders) {
        for (const QString &name : libraryNames()) {
            const QString path = QDir(folder).filePath(name);
            if (QFileInfo::exists(path) && attempt(path))
                return s.master;
            // A file that exists but fails to load is recorded inside attempt with its reason; a
            // missing one is recorded here, so tried lists every path in order.
            if (!QFileInfo::exists(path))
                tried << path;
        }
    }
    if (!s.customFolders || s.systemSearch) {
        // Bare names leave the choice of places to the system loader.
        for (const QString &name : libraryNames())
            if (attempt(name))
                return s.master;
    }
    QString message = QStringLiteral("Nelze načíst klientskou knihovnu Firebird.\r\nZkoušeno: %1")
                          .arg(tried.join(QStringLiteral(", ")));
    if (!s.customFolders || s.systemSearch)
        message += QStringLiteral(" (v systémových cestách)");
    throw DatabaseError(message);
}

Firebird::IUtil *util()
{
    return master()->getUtilInterface();
}

Firebird::IProvider *provider()
{
    State &s = state();
    if (!s.provider)
        s.provider = master()->getDispatcher();
    return s.provider;
}

QString sqlState(const intptr_t *errors)
{
    // The engine names the state among the arguments when it knows one; every argument kind but
    // a counted string takes one slot after its tag.
    for (const intptr_t *p = errors; p && *p != isc_arg_end;) {
        if (*p == isc_arg_sql_state)
            return QString::fromLatin1(reinterpret_cast<const char *>(p[1]));
        // A counted string has its tag, a length and a pointer, so it takes three slots. For
        // example, {gds, code, cstring, len, ptr, end} steps 0, 2, 5.
        p += *p == isc_arg_cstring ? 3 : 2;
    }
    char code[6] = {};
    if (errors && state().sqlState)
        state().sqlState(code, errors);
    // The fallback writes at most five characters; with no fb_sqlstate the zeroed buffer gives an
    // empty string.
    return QString::fromLatin1(code, int(qstrnlen(code, 5)));
}

QString formatStatus(Firebird::IStatus *status)
{
    std::vector<char> buffer(1024);
    for (;;) {
        const unsigned n = util()->formatStatus(buffer.data(), unsigned(buffer.size()), status);
        // A result that reaches the last usable byte may be cut short, so the buffer grows
        // fourfold: 1024, 4096 … 1048576, where the text is taken as it is. That makes at most six
        // calls.
        if (n < buffer.size() - 1 || buffer.size() >= (1u << 20))
            return QString::fromUtf8(buffer.data(), int(n)).trimmed();
        buffer.resize(buffer.size() * 4);
    }
}

} // namespace FbClient

#include "database/FbStatus.h"

void FbStatus::raise()
{
    QString text = FbClient::formatStatus(&m_wrapper);
    const intptr_t *errors = m_wrapper.getErrors();
    long code = 0;
    // The leading code is kept only when the vector starts with an engine code; otherwise it stays
    // 0.
    if (errors && errors[0] == isc_arg_gds)
        code = long(errors[1]);
    QVector<long> codes;
    for (const intptr_t *p = errors; p && *p != isc_arg_end; p += *p == isc_arg_cstring ? 3 : 2) {
        if (*p == isc_arg_gds)
            codes << long(p[1]);
    }
    // The engine's words do not say what the user can do about it.
    if (codes.contains(isc_already_opened))
        text += QStringLiteral("\nSoubor databáze má otevřený jiný program (jiné okno Velurionu, isql, "
                               "server Firebird). Zavřete jej a zkuste to znovu.");
    throw DatabaseError(text, code, FbClient::sqlState(errors), codes);
}
