#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <memory>

// The window against a real server with a Secret Service of the test's own, or (--bus=none) without
// any keychain; never the user's own.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const TestSupport::SessionBus::Kind kind = TestSupport::SessionBus::fromArguments(argc, argv);
    std::unique_ptr<TestSupport::SessionBus> bus;
    try {
        bus = std::make_unique<TestSupport::SessionBus>(kind);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (::testing::GTEST_FLAG(filter) == "*")
        ::testing::GTEST_FLAG(filter) = kind == TestSupport::SessionBus::Kind::Keyring
                                            ? "ServerWindowWithKeychain.*"
                                            : "-ServerWindowWithKeychain.*:ServerWindowChild.*";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    bus.reset();
    return result;
}
