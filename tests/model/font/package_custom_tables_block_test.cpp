// Custom tables in the project block, the imported tables they start from, and the export step
// that names every enabled table it has to leave out.
#include "model/package_blocks_helpers.h"

#include "model/object/ovmodel.h"
#include "model/object/pyevaluator.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"

#include <QDir>
#include <QFile>

using namespace blocktest;

namespace {

// The same list goes through the binary and the JSON form, and one reading body serves both, so
// the two forms must agree on tags and fields.
TEST(CustomTablesBlock, RoundTripInBothFormsAndDropsRecordsWithoutATag)
{
    Font font;
    ovCustomTable dsig;
    dsig.tag = "DSIG";
    dsig.xml = "<tableVersion value=\"1\"/>";
    dsig.flags = 1;
    // A letter of two UTF-8 bytes checks that text beyond ASCII survives both forms.
    dsig.note = QString::fromUtf8("n\xc3\xb6te");
    dsig.title = "Signature";
    dsig.data = "compiled";
    ovCustomTable bare;
    // Has a tag and nothing else. It must still be there after reading: the tag alone decides
    // whether a record is kept.
    bare.tag = "zzzz";
    font.impl->customTables = {dsig, bare};
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        const QByteArray bytes = binary ? writeBinary([&](BlockWriter& w) { font.impl->writeCustomTables(w); })
                                        : writeJson([&](BlockWriter& w) { font.impl->writeCustomTables(w); });
        if (!binary)
            expectWellFormedJson(bytes);
        Font back;
        const auto body = [&](BlockReader& r) {
            int tag = 0;
            // The block's tag has to be consumed before the records can be read. Any other tag
            // makes the body fail, and with it the assertion below.
            return r.readTag(tag) && tag == 215 && back.impl->readCustomTables(r);
        };
        ASSERT_TRUE(binary ? readBinary(bytes, body) : readJson(bytes, body));
        // Stops the test here on a wrong count, because the next line indexes the list.
        ASSERT_EQ(back.impl->customTables.size(), 2);
        const ovCustomTable& t = back.impl->customTables[0];
        EXPECT_EQ(t.tag, dsig.tag);
        EXPECT_EQ(t.xml, dsig.xml);
        EXPECT_EQ(t.flags, 1u);
        EXPECT_EQ(t.note, dsig.note);
        EXPECT_EQ(t.title, dsig.title);
        EXPECT_TRUE(t.data.isEmpty()) << "compiled data is never stored";
    }
    // The first record has content but no name, the second a name but no content. Only the second
    // is kept, so the list ends with one entry and not two.
    const QByteArray noName = R"({"tables":[{"xml":"<x/>"},{"name":"DSIG","flags":1}]})";
    expectWellFormedJson(noName);
    Font back;
    ASSERT_TRUE(readJson(noName, [&](BlockReader& r) {
        int tag = 0;
        return r.readTag(tag) && back.impl->readCustomTables(r);
    }));
    ASSERT_EQ(back.impl->customTables.size(), 1);
    EXPECT_EQ(back.impl->customTables[0].tag, QStringLiteral("DSIG"));

    // An empty list writes nothing at all, not even an empty block.
    Font none;
    EXPECT_TRUE(writeBinary([&](BlockWriter& w) { none.impl->writeCustomTables(w); }).isEmpty());
}

TEST(CustomTablesBlock, ExtraTablesAndMacStyle)
{
    Font font;
    // The length is given because the data starts with zero bytes; built from the bare literal,
    // the string would be empty.
    font.handle.tsPackage()->font->tables["DSIG"] = std::string("\0\0\0\1", 4);
    QList<ovCustomTable> list;
    font.impl->_append_extra_table(list, "DSIG");
    // A name the font has no table for adds no entry, which is why the list holds one item after
    // two calls.
    font.impl->_append_extra_table(list, "none");
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].data, QByteArray("\0\0\0\1", 4));
    // Imported tables start with flags 0, the state the export test below treats as disabled.
    EXPECT_EQ(list[0].flags, 0u);
    EXPECT_EQ(PackageImpl::macStyleText(true, true), QStringLiteral("00000000 00000011"));
    EXPECT_EQ(PackageImpl::macStyleText(false, false), QStringLiteral("00000000 00000000"));
}

TEST(CustomTablesBlock, WithoutAnInterpreterTheExportNamesEachTableLeftOut)
{
    Font font;
    PyEvaluator::registerMaker(nullptr);
    // Precondition: with an interpreter present the tables might be compiled, and the list of
    // omitted ones would mean something else.
    ASSERT_FALSE(g_bPythonIsPresent);
    ovCustomTable a, b, off;
    a.tag = "DSIG";
    a.flags = 1;
    b.tag = "MATH";
    b.flags = 1;
    off.tag = "zzzz";
    // The disabled table stands between the enabled ones, so the result shows both that it is
    // skipped and that the others keep their order.
    font.impl->customTables = {a, off, b};
    Font target;
    // A leftover in the target. store_tables has to empty tables2 even when it compiles nothing,
    // or an old table would be exported.
    target.handle.tsPackage()->font->tables2["old "] = "x";
    QStringList errors;
    // The lambda writes to the local list by reference, so the connection is cut before the test
    // returns; a later signal would otherwise write to a list that no longer exists.
    const QMetaObject::Connection c =
        QObject::connect(ovModel::instance(), &ovModel::signalError, [&](const QString& t) { errors << t; });
    const QStringList leftOut = font.impl->store_tables(target.handle.tsPackage());
    EXPECT_EQ(leftOut, (QStringList{"DSIG", "MATH"})) << "a disabled table is neither compiled nor reported";
    EXPECT_TRUE(target.handle.tsPackage()->font->tables2.empty());
    QObject::disconnect(c);
    // Both tables are named in a single signal, not one signal each.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("DSIG") && errors[0].contains("MATH")) << errors[0].toStdString();
}

// Inputs that once broke the package record readers, replayed as the fuzz target reads them.
TEST(PackageRecordsRegressions, ReplayWithoutFault)
{
    modeltest::initStorage();
    QDir dir(QStringLiteral(ORVANTA_TEST_DATA_DIR "/model/regressions/package_records"));
    const QStringList files = dir.entryList(QDir::Files);
    // An empty or wrong directory would let the loop run zero times and the test pass without
    // reading anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        ASSERT_FALSE(bytes.isEmpty());
        // The first byte picks the form and is then removed. Bit 0 means JSON with storage 5;
        // otherwise bit 1 picks storage 3 over 2. So 0 gives 2, 2 gives 3, and both 1 and 3 give
        // 5.
        const char mode = bytes.at(0);
        bytes.remove(0, 1);
        Font font;
        StorageInfo storage((mode & 1) ? 5 : ((mode & 2) ? 3 : 2));
        const auto body = [&](BlockReader& r) {
            try {
                int tag = 0;
                // The guard ends the loop after 64 tags, so damaged input cannot keep it running
                // for ever.
                for (int guard = 0; guard < 64 && r.readTag(tag) && !r.hasErrorMsg(); ++guard) {
                    // Two tags go to the masters reader. Any other is opened and closed again to
                    // step over it, and the loop ends if it cannot be opened.
                    if (tag == 1020 || tag == 116)
                        font.impl->readPackageMasters(r, tag);
                    else if (!r.dictOpen())
                        break;
                    else
                        r.dictClose();
                }
            } catch (const StorageInfo::BlockParserException&) {
                // A parser exception counts as refused input. The outcome of the read is not
                // checked, because the test only asks that reading comes to an end without a
                // fault.
                return false;
            }
            return true;
        };
        if (mode & 1)
            readJson(bytes, body);
        else
            readBinary(bytes, body, storage.mode, &storage);
    }
}

} // namespace
