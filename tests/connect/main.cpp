/*
 * Runs the connection tests once for each kind of session bus, choosing by gtest filter the suite
 * meant for that bus: with a keyring, with none, or with one that hangs.
 */
#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using TestSupport::SessionBus;

int main(int argc, char **argv)
{
    // Each bus has its own suite.
    return SessionBus::runTests(
        argc, argv,
        [](SessionBus::Kind kind) {
            return kind == SessionBus::Kind::Keyring ? "KeychainAvailable.*"
                   : kind == SessionBus::Kind::None  ? "KeychainMissing.*"
                                                     : "KeychainHung.*";
        },
        [&] {
            QCoreApplication app(argc, argv);
            return RUN_ALL_TESTS();
        });
}
