// The test main of the tests that stand without the window: a plain
// QCoreApplication, so that nothing of Qt's GUI is loaded or needed.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Tests that start the built program or load the built library find them here.
    if (qEnvironmentVariableIsEmpty("LPT_BUILD_DIR"))
        qputenv("LPT_BUILD_DIR", LPT_BUILD_DIR_DEFAULT);
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
