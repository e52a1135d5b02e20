#ifdef LPT_TEST_MAIN_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Tests never need a screen; CI has none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests that start the built program or load the built library find them here.
    if (qEnvironmentVariableIsEmpty("LPT_BUILD_DIR"))
        qputenv("LPT_BUILD_DIR", LPT_BUILD_DIR_DEFAULT);
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
