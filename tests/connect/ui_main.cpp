#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <QApplication>

using TestSupport::SessionBus;

// The widget tests of src/database/ui run against a Secret Service of their own, or (--bus=none)
// without any keychain; never against the user's own.
int main(int argc, char **argv)
{
    return SessionBus::runTests(
        argc, argv,
        [](SessionBus::Kind kind) {
            return kind == SessionBus::Kind::Keyring ? "ServerLoginWithKeychain.*"
                                                     : "ServerDialog.*:ServerLoginWithoutKeychain.*";
        },
        [&] {
            QApplication app(argc, argv);
            return RUN_ALL_TESTS();
        });
}
