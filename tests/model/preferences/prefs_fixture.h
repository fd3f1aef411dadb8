// A clean preferences store for each test: empty settings, defaults in the members, no credential
// storage, and a record of every change notice.
#pragma once

#include "model/preferences/ovpreferences.h"

#include <QMetaObject>
#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

// Runs Debian's python3; returns the exit code, standard output and error in *out.
int runPython(const QStringList& args, QByteArray* out, const QByteArray& input = QByteArray());

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        ovPreferences::setCredentialStore(nullptr);
        ovPreferences::init();
        connection = QObject::connect(ovPreferences::instance(), &ovPreferences::preferenceChanged,
                                      [this](const QString& key) { notices << key; });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        ovPreferences::setCredentialStore(nullptr);
        QSettings().clear();
    }
    static QVariant stored(const QString& key) { return QSettings().value(key); }
    static bool hasStored(const QString& key) { return QSettings().contains(key); }

    QStringList notices;
    QMetaObject::Connection connection;
};
