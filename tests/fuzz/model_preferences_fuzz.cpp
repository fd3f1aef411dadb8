// Arbitrary bytes as a view option text and as a settings file that the preferences store loads:
// both must end with a set of values, whatever the entries hold.
#include "model/preferences/ovpreferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

static QTemporaryDir* gDir = nullptr;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole run; a global pointer keeps the leak check quiet about it.
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    gDir = new QTemporaryDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, gDir->path() + QStringLiteral("/user"));
    ovPreferences::setCredentialStore(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    ovPreferencesView view;
    view.load(QString::fromUtf8(bytes));
    view.store();

    const QString path = gDir->filePath(QStringLiteral("fuzz.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    ovPreferences::load(QSettings(path, QSettings::IniFormat));
    return 0;
}
