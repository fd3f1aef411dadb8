// The hub tests need an application object for timers, settings and cursors.
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName("OrvantaTest");
    QCoreApplication::setApplicationName("hubtest");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
