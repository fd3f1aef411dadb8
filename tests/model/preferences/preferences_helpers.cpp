// The preference tests run against a settings store, standard paths and data folders inside a
// temporary home, never the user's.
#include "model/preferences/ovpreferences.h"

#include "prefs_fixture.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Supplies the test program's entry point and a helper that feeds a child Python process, merges
// its two output streams and turns a failed start or a crash into -1. main points the home, data
// and settings locations into a temporary folder before it creates the application object, so each
// default settings object the fixture opens lives there.
int runPython(const QStringList& args, QByteArray* out, const QByteArray& input)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ORVANTA_PYTHON), args);
    if (!p.waitForStarted())
        return -1;
    p.write(input);
    // Gives the child its end of input; a script that reads standard input to the end would wait
    // for more without it.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("HOME", home.path().toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Desktop")); // the default save and export folder
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("OrvantaTest");
    QCoreApplication::setApplicationName("preferences");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + "/settings");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
