// Writing and reading package record blocks in the binary and JSON forms for the block tests.
#pragma once

#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "model_test_helpers.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QProcess>

#include <functional>

namespace blocktest {

// Mode 2 writes names as indexes into the storage's table, 3 as texts (undo snapshots).
inline QByteArray writeBinary(const std::function<void(BlockWriter&)>& body, int mode = 2,
                              StorageInfo* storage = nullptr)
{
    QByteArray out;
    StorageInfo own(mode);
    BlockWriterYKC w(&out, storage ? storage : &own, nullptr);
    body(w);
    return out;
}

inline bool readBinary(QByteArray bytes, const std::function<bool(BlockReader&)>& body, int mode = 2,
                       StorageInfo* storage = nullptr, QStringList* errors = nullptr)
{
    StorageInfo own(mode);
    BlockReaderYKC r(&bytes, storage ? storage : &own);
    const bool ok = body(r);
    if (errors)
        *errors = r.errorMessages();
    return ok;
}

// One top-level dictionary around what the body writes.
inline QByteArray writeJson(const std::function<void(BlockWriter&)>& body)
{
    QByteArray out;
    StorageInfo s(5);
    BlockWriterJSON w(&out, {}, &s, nullptr, false);
    w.dictCreate(0);
    body(w);
    w.dictClose();
    w.flush();
    return out;
}

inline bool readJson(QByteArray text, const std::function<bool(BlockReader&)>& body)
{
    StorageInfo s(5);
    QDataStream in(&text, QIODevice::ReadOnly);
    BlockReaderJSON r(&in, &s);
    if (!r.dictOpen())
        return false;
    const bool ok = body(r);
    r.dictClose();
    return ok && !r.hasErrorMsg();
}

// Both Python's json module and jq accept the text.
inline void expectWellFormedJson(const QByteArray& text)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import json,sys; json.load(sys.stdin)")});
    py.write(text);
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(20000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString() << "\n" << text.toStdString();
    QProcess jq;
    jq.start(QStringLiteral("jq"), {QStringLiteral("-e"), QStringLiteral(".")});
    if (!jq.waitForStarted(5000))
        return;
    jq.write(text);
    jq.closeWriteChannel();
    ASSERT_TRUE(jq.waitForFinished(20000));
    EXPECT_EQ(jq.exitCode(), 0) << text.toStdString();
}

// A font with its font data; the private object stays alive with the handle.
struct Font {
    ovPackage handle = (modeltest::initStorage(), ovPackage::createInstance());
    PackageImpl* impl = nullptr;
    Font()
    {
        modeltest::initStorage();
        handle.tsPackage();
        impl = packageImplOf(handle);
    }
};

} // namespace blocktest
