#include <gtest/gtest.h>

#include <QCoreApplication>

// The tests start the independent readers, which wants an application object.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
