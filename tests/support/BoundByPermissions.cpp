/*
 * Runs a function on a fresh thread that, when the process is root on Linux, first removes the
 * file-permission override capabilities from that thread's effective set, so permission checks
 * apply to it; the calling thread keeps its own.
 */
#include "support/BoundByPermissions.h"

#include <exception>
#include <thread>

#ifdef __linux__
#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace TestSupport {

namespace {
#ifdef __linux__
// Clears the capabilities that override file permissions from this thread's effective set.
QString dropPermissionOverrides()
{
    // Only root holds these overrides here, so for any other user there is nothing to drop and no
    // error.
    if (::geteuid() != 0)
        return {};
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0; // this thread
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return QStringLiteral("capget failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // Capability n sits in word n/32 at bit n%32; only the effective bits are cleared, the
    // permitted set stays.
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    if (::syscall(SYS_capset, &header, data) != 0)
        return QStringLiteral("dropping root's permission overrides was refused: %1")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}
#else
QString dropPermissionOverrides()
{
    return {};
}
#endif
} // namespace

QString runBoundByPermissions(const std::function<void()> &fn)
{
    QString reason;
    std::exception_ptr error;
    std::thread thread([&] {
        reason = dropPermissionOverrides();
        if (!reason.isEmpty())
            return;
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
    });
    // reason and error are written on the thread by reference, so they are read only after the
    // join; when set-up fails fn never runs.
    thread.join();
    if (error)
        std::rethrow_exception(error);
    return reason;
}

} // namespace TestSupport
