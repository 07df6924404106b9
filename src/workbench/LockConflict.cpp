#include "workbench/LockConflict.h"

#include <QRegularExpression>

#include "database/DatabaseError.h"

namespace {
// The engine's codes (iberror.h).
constexpr long kDeadlock = 335544336;
constexpr long kLockConflict = 335544345;          // lock conflict on no wait transaction
constexpr long kUpdateConflict = 335544451;        // update conflicts with concurrent update
constexpr long kLockTimeout = 335544510;           // lock time-out on wait transaction
constexpr long kConcurrentTransaction = 335544878; // concurrent transaction number is %d
} // namespace

std::optional<QString> lockConflictText(const DatabaseError &e,
                                        const std::optional<TransactionSettings> &settings)
{
    if (!e.hasCode(kDeadlock) && !e.hasCode(kLockConflict) && !e.hasCode(kUpdateConflict) &&
        !e.hasCode(kLockTimeout))
        return std::nullopt;
    QString other = QStringLiteral("jiná transakce");
    if (e.hasCode(kConcurrentTransaction)) {
        static const QRegularExpression kNumber(QStringLiteral("concurrent transaction number is (\\d+)"));
        const QRegularExpressionMatch m = kNumber.match(e.message());
        if (m.hasMatch())
            other = QStringLiteral("jiná transakce (číslo %1)").arg(m.captured(1));
    }
    if (e.hasCode(kLockTimeout))
        return QStringLiteral("Konflikt zámků: záznam drží %1 a čekání na něj vypršelo.").arg(other);
    if (!e.hasCode(kUpdateConflict) && !e.hasCode(kLockConflict))
        return QStringLiteral("Konflikt zámků: vzájemné zablokování s jinou transakcí (deadlock).");
    // The same codes whether the other transaction is still going or committed after this one began.
    QString text =
        QStringLiteral("Konflikt zámků: záznam změnila %1, která neskončila před začátkem této transakce.")
            .arg(other);
    if (settings && !settings->wait)
        text += QStringLiteral(" Transakce bez čekání (NO WAIT) to hlásí hned.");
    else if (settings && settings->lockTimeout > 0)
        text += QStringLiteral(" Na záznam čekala nejvýše %1 s.").arg(settings->lockTimeout);
    return text;
}
