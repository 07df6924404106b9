/*
 * Picks the session bus kind from the arguments and starts it before QCoreApplication exists. It
 * narrows the default filter to the suite made for that kind, runs the tests and stops the bus
 * before returning their result.
 */
#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const TestSupport::SessionBus::Kind kind = TestSupport::SessionBus::fromArguments(argc, argv);
    std::unique_ptr<TestSupport::SessionBus> bus;
    try {
        bus = std::make_unique<TestSupport::SessionBus>(kind);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        // A bus that cannot start ends the run with code 1 before any test.
        return 1;
    }
    // Each bus has its own suite.
    if (::testing::GTEST_FLAG(filter) == "*")
        ::testing::GTEST_FLAG(filter) = kind == TestSupport::SessionBus::Kind::Keyring ? "KeychainAvailable.*"
                                        : kind == TestSupport::SessionBus::Kind::None  ? "KeychainMissing.*"
                                                                                       : "KeychainHung.*";
    QCoreApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // The bus stops here, while the application object still exists.
    bus.reset();
    return result;
}
