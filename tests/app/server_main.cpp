#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <QApplication>

using TestSupport::SessionBus;

// The window against a real server with a Secret Service of the test's own, or (--bus=none) without
// any keychain; never the user's own.
int main(int argc, char **argv)
{
    return SessionBus::runTests(
        argc, argv,
        [](SessionBus::Kind kind) {
            return kind == SessionBus::Kind::Keyring ? "ServerWindowWithKeychain.*"
                                                     : "-ServerWindowWithKeychain.*:ServerWindowChild.*";
        },
        [&] {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            return RUN_ALL_TESTS();
        });
}
