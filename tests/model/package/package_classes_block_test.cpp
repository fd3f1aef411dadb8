// The font's OpenType classes block: classes in both forms and both name modes, real feature
// classes of DejaVu Sans, merging of same-name records, the older dictionary, and records cut
// short or holding an unknown entry, which fail the read.
#include "model/package_blocks_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Parser.h"

#include <QFile>

#include <fstream>
#include <memory>
#include <tuple>
#include <vector>

using namespace blocktest;

namespace {

// Name, glyph names in order, mark, type of each class.
using ClassList = std::vector<std::tuple<std::string, std::vector<std::string>, int, int>>;

// Flattens the font's classes into plain values that can be compared with ==. A font with no class
// object and one with an empty class list both give an empty result, so callers that need classes
// must check for that first.
ClassList classesOf(const ts::Package* package)
{
    ClassList out;
    const otl::FeaClasses* classes = package->font->getFeaGlyphGroups();
    if (!classes)
        return out;
    for (const ts::FeaClass& c : classes->classes) {
        std::vector<std::string> glyphs;
        // The ids resolve through the shared name engine, not through the font, so a class may
        // list glyphs the font does not hold. An id without a name gives an empty string.
        for (unsigned id : c.glyphList)
            glyphs.push_back(otl::_names.name(id));
        out.emplace_back(c.name(), glyphs, int(c.mark), int(c.type));
    }
    return out;
}

// ASSERT_NE leaves only this helper, not the test that called it, so after a failed add the test
// goes on without the class.
void addClass(PackageImpl* impl, const std::string& name, const std::vector<std::string>& glyphs, int mark)
{
    std::list<unsigned> ids;
    for (const std::string& g : glyphs)
        ids.push_back(otl::_names.id(g));
    ts::FeaClass* c = impl->package->font->getLayoutFea()->addGroup(name, ids, ts::FeaClassFromFea);
    ASSERT_NE(c, nullptr);
    // addGroup takes no mark, so it is set on the returned class afterwards.
    c->mark = mark;
}

// The "classes" array as the package reader meets it: the tag, the opened array, the close.
bool readClassesBlock(PackageImpl* impl, BlockReader& r)
{
    // The array is closed only after a good read; on failure the reader stays where it stopped. A
    // read that returns true but has left an error message still counts as failed.
    int tag = 0;
    if (!r.readTag(tag) || tag != 1026 || !r.arrayOpen())
        return false;
    if (!impl->readClasses_2016_2(r))
        return false;
    r.arrayClose();
    return !r.hasErrorMsg();
}

// The mode does two jobs: 2 and 3 are passed on as the storage's name mode, while 5 selects the
// JSON helpers and never reaches the binary ones.
struct Form {
    const char* name;
    int mode;
};
const Form kForms[] = {{"binary, name indexes", 2}, {"binary, text names", 3}, {"json", 5}};

QByteArray writeClasses(PackageImpl* impl, int mode, StorageInfo* storage)
{
    // The JSON form uses the writer's own storage and ignores the one passed in.
    if (mode == 5)
        return writeJson([&](BlockWriter& w) { impl->writeGroups(w, w.storage()); });
    return writeBinary([&](BlockWriter& w) { impl->writeGroups(w, storage); }, mode, storage);
}

// The storage and the error list serve the binary forms only. In mode 5 both are ignored, so a
// caller must not expect reasons from a failed JSON read.
bool readClasses(PackageImpl* impl, const QByteArray& bytes, int mode, StorageInfo* storage,
                 QStringList* errors = nullptr)
{
    const auto body = [&](BlockReader& r) { return readClassesBlock(impl, r); };
    return mode == 5 ? readJson(bytes, body) : readBinary(bytes, body, mode, storage, errors);
}

// Every class of the source through each form into a fresh font and back to the same bytes.
void expectRoundTrip(PackageImpl* source, const std::vector<std::string>& tableNames, bool seeds = false)
{
    const ClassList expected = classesOf(source->package);
    // Without this check a source with no classes would make every comparison below hold
    // trivially.
    ASSERT_FALSE(expected.empty());
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.name);
        // Each form gets its own storage, and the name table is filled before writing because mode
        // 2 stores indexes into it. The read below uses the same storage, so the indexes mean the
        // same names.
        StorageInfo storage(f.mode);
        for (const std::string& n : tableNames)
            storage.appendName(QString::fromStdString(n));
        const QByteArray bytes = writeClasses(source, f.mode, &storage);
        ASSERT_FALSE(bytes.isEmpty());
        // The leading byte of a seed tells the forms apart: 0 for mode 2, 2 for mode 3 and 1 for
        // JSON. The block's bytes follow it unchanged.
        if (seeds)
            modeltest::saveSeed("package_records", QStringLiteral("classes%1").arg(f.mode),
                                QByteArray(1, f.mode == 5 ? '\1' : f.mode == 3 ? '\2' : '\0') + bytes);
        // A fresh font for each form, so everything found in it came from the bytes.
        Font back;
        ASSERT_TRUE(readClasses(back.impl, bytes, f.mode, &storage));
        EXPECT_EQ(classesOf(back.impl->package), expected);
        // Stricter than comparing the class lists, since it also covers what classesOf does not
        // show.
        EXPECT_EQ(writeClasses(back.impl, f.mode, &storage), bytes) << "written again, the block keeps its bytes";
        EXPECT_TRUE(back.impl->loadMessages.isEmpty()) << back.impl->loadMessages.join("\n").toStdString();
        if (f.mode == 5)
            expectWellFormedJson(bytes);
    }
}

// Class names and glyph names go into one list because both are looked up in the same table. Names
// that occur more than once are passed on as often as they occur.
std::vector<std::string> allNames(const ts::Package* package)
{
    std::vector<std::string> names;
    for (const auto& c : classesOf(package)) {
        names.push_back(std::get<0>(c));
        for (const std::string& g : std::get<1>(c))
            names.push_back(g);
    }
    return names;
}

TEST(ClassesBlock, RoundTripsInEveryFormAndNameMode)
{
    Font font;
    addClass(font.impl, "caps", {"A", "B", "C"}, 0);
    // Order and repeats are kept; a mark rides along.
    addClass(font.impl, "lower", {"c", "a", "b", "a"}, 3);
    // A class without glyphs must come back as an empty class, not vanish.
    addClass(font.impl, "empty", {}, 0);
    // The escapes are the UTF-8 bytes of an accented name, which has to survive the way through
    // QString and back in each form.
    addClass(font.impl, "\xc3\xa9l\xc3\xa8ves", {"eacute", "egrave"}, 7);
    expectRoundTrip(font.impl, allNames(font.impl->package), true);
}

TEST(ClassesBlock, DejaVuSansFeatureClassesRoundTrip)
{
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The font belongs to the system, not to the test data, so its absence skips the test instead
    // of failing it.
    if (!QFile::exists(QString::fromLatin1(path)))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    modeltest::initStorage();
    auto* style = new ts::Style;
    auto* tsFont = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, tsFont);
    // Both objects are still used through the package after remove(), so these calls give up only
    // the creator's hold on them.
    style->remove();
    tsFont->remove();
    ot::Parser::Settings s;
    // The classes come from the feature text rebuilt out of the font's tables. Without this
    // setting there would be nothing to round-trip.
    s.featuresDecompile = true;
    // The parser gets a pointer to the stream, so the stream is declared first and outlives it.
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*package, &is, 0, 0);
    ASSERT_TRUE(parser.validate() && parser.go(s));
    ovPackage handle(package.get());
    PackageImpl* impl = packageImplOf(handle);
    ASSERT_NE(impl, nullptr);
    const ClassList classes = classesOf(package.get());
    ASSERT_GT(classes.size(), 5u) << "the decompiled features define classes";
    expectRoundTrip(impl, allNames(package.get()));
}

TEST(ClassesBlock, FontWithoutClassesWritesNoArray)
{
    Font font;
    for (const Form& f : kForms) {
        SCOPED_TRACE(f.name);
        StorageInfo storage(f.mode);
        const QByteArray bytes = writeClasses(font.impl, f.mode, &storage);
        // The JSON helper may still return enclosing text, so only the key is looked for. The
        // binary form has to give no bytes at all, not an empty array.
        if (f.mode == 5)
            EXPECT_FALSE(bytes.contains("classes")) << bytes.toStdString();
        else
            EXPECT_TRUE(bytes.isEmpty());
    }
}

TEST(ClassesBlock, NameIndexesLeaveOutUnnamedClassesAndMarkMissingGlyphs)
{
    Font font;
    // "gone" is missing from the table below. The table counts from 0 as kept, A, B, so the glyphs
    // of this class are written as 1, -1, 2.
    addClass(font.impl, "kept", {"A", "gone", "B"}, 0);
    addClass(font.impl, "notInTable", {"A"}, 0);
    StorageInfo storage(2);
    for (const char* n : {"kept", "A", "B"})
        storage.appendName(n);
    const QByteArray bytes = writeClasses(font.impl, 2, &storage);
    Font back;
    QStringList errors;
    // A glyph that cannot be named does not fail the read. It is reported through loadMessages, as
    // the last check shows.
    ASSERT_TRUE(readClasses(back.impl, bytes, 2, &storage, &errors));
    const ClassList got = classesOf(back.impl->package);
    ASSERT_EQ(got.size(), 1u) << "the class whose name is not in the table is not written";
    // The glyph written as -1 reads as id 0, which names no glyph.
    EXPECT_EQ(std::get<1>(got[0]), (std::vector<std::string>{"A", "", "B"}));
    EXPECT_EQ(back.impl->loadMessages.size(), 1) << "the glyph dropped from the class is named";
}

// Two records of one name: the first's glyphs, then the second's new ones, the second's mark;
// and "colorFlag" in the JSON form is the binary form's "mark".
TEST(ClassesBlock, SameNameRecordsMergeAndMarksMatchAcrossForms)
{
    // The second record repeats "b" and "a" and adds "d" and "e"; the third has glyphs but no
    // name.
    const QByteArray json = R"({"classes":[{"name":"c","colorFlag":1,"names":["a","b"]},)"
                            R"({"name":"c","colorFlag":3,"names":["b","d","a","e"]},)"
                            R"({"colorFlag":2,"names":["x"]}]})";
    expectWellFormedJson(json);
    Font fromJson;
    ASSERT_TRUE(readClasses(fromJson.impl, json, 5, nullptr));
    // The first record gives a, b. From b, d, a, e only d and e are new, so the result is a, b, d,
    // e, with the mark 3 of the later record. Repeats are dropped only in a merge: within a single
    // record they are kept, as the round trip of "lower" shows.
    const ClassList expected{{"c", {"a", "b", "d", "e"}, 3, 0}};
    EXPECT_EQ(classesOf(fromJson.impl->package), expected);
    EXPECT_EQ(fromJson.impl->droppedClasses, 1) << "the record without a name is dropped and counted";

    StorageInfo storage(3);
    // The same two records written by hand, without the nameless one, so the result can be held
    // against the same expected list.
    const QByteArray bin = writeBinary(
        [](BlockWriter& w) {
            // The second argument is the number of entries that follow: two records here, then two
            // and four glyph names in the inner arrays.
            w.arrayCreate(1026, 2);
            w.dictCreate(119);
            // In the text mode the class name goes under -7 as a string. The index form uses -6
            // with a number instead, as the older dictionary below does.
            w.appendValueNoDefault(-7, QByteArray("c"));
            w.appendValue(-22, 1, 0);
            w.arrayCreate(1027, 2);
            w.appendString(QStringLiteral("a"));
            w.appendString(QStringLiteral("b"));
            w.arrayClose();
            w.dictClose();
            w.dictCreate(119);
            w.appendValueNoDefault(-7, QByteArray("c"));
            w.appendValue(-22, 3, 0);
            w.arrayCreate(1027, 4);
            for (const char* g : {"b", "d", "a", "e"})
                w.appendString(QString::fromLatin1(g));
            w.arrayClose();
            w.dictClose();
            w.arrayClose();
        },
        3, &storage);
    Font fromBinary;
    ASSERT_TRUE(readClasses(fromBinary.impl, bin, 3, &storage));
    EXPECT_EQ(classesOf(fromBinary.impl->package), expected);
}

TEST(ClassesBlock, UnknownEntryFailsTheRead)
{
    struct Case {
        const char* name;
        QByteArray json;
    };
    // The first case puts the unknown key between known ones, the second hides it one level
    // deeper. In both the name is read before the trouble starts, so a reader that added the class
    // early would leave "c" behind.
    const Case cases[] = {
        {"entry inside a record", R"({"classes":[{"name":"c","weight":5,"names":["a"]}]})"},
        {"nested record with an unknown entry", R"({"classes":[{"name":"c","class":{"kerning":{}}}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Font font;
        EXPECT_FALSE(readClasses(font.impl, c.json, 5, nullptr));
        EXPECT_TRUE(classesOf(font.impl->package).empty()) << "the affected record is not added";
    }
    // A binary record not tagged as a class.
    StorageInfo storage(3);
    const QByteArray bin = writeBinary(
        [](BlockWriter& w) {
            w.arrayCreate(1026, 1);
            // The dictionary is tagged 82 where a class record has 119. Its content is a valid
            // name, so only the tag can make the read fail.
            w.dictCreate(82);
            w.appendValueNoDefault(-7, QByteArray("c"));
            w.dictClose();
            w.arrayClose();
        },
        3, &storage);
    Font font;
    EXPECT_FALSE(readClasses(font.impl, bin, 3, &storage));
}

TEST(ClassesBlock, RecordsCutShortAreRefusedWithAReason)
{
    Font font;
    addClass(font.impl, "caps", {"A", "B", "C"}, 2);
    addClass(font.impl, "lower", {"a", "b"}, 0);
    // Only the binary forms are cut.
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        StorageInfo storage(mode);
        for (const char* n : {"caps", "lower", "A", "B", "C", "a", "b"})
            storage.appendName(n);
        const QByteArray bytes = writeClasses(font.impl, mode, &storage);
        // The array's own header is the first few bytes; every cut after it lands inside a record.
        for (int cut = 6; cut < bytes.size(); ++cut) {
            Font back;
            QStringList errors;
            const bool ok = readClasses(back.impl, bytes.left(cut), mode, &storage, &errors);
            EXPECT_FALSE(ok) << "cut at " << cut;
            EXPECT_FALSE(errors.isEmpty()) << "cut at " << cut << ": the reason is in the error list";
        }
    }
}

// The older dictionary: classes made where their glyph dictionary stands, with what was read so
// far; other entries of the dictionary are skipped; an unknown entry in a class abandons the file.
TEST(ClassesBlock, OlderDictionaryForm)
{
    // The indexes used below follow this order: first is 0, second 1, A 2, B 3 and C 4.
    StorageInfo storage(2);
    for (const char* n : {"first", "second", "A", "B", "C"})
        storage.appendName(n);
    // Writes the count and then the indexes, so {2, 3} becomes the integers 2, 2, 3 and names A
    // and B.
    const auto glyphs = [](BlockWriter& w, std::initializer_list<int> ixs) {
        w.dictCreate(121);
        w.appendInt(static_cast<int>(ixs.size()));
        for (int ix : ixs)
            w.appendInt(ix);
        w.dictClose();
    };
    const QByteArray bytes = writeBinary(
        [&](BlockWriter& w) {
            w.dictCreate(118);
            w.dictCreate(119);
            // The default is -1, which is no valid index, so index 0 differs from it.
            w.appendValue(-6, 0, -1);
            w.appendValue(-22, 4, 0);
            glyphs(w, {2, 3});
            w.dictClose();
            w.dictCreate(82); // not a class: skipped
            // The same entry that holds a class's mark. It must not carry over to the next class,
            // whose mark is expected to be 0.
            w.appendValue(-22, 1, 0);
            w.dictClose();
            w.dictCreate(119);
            // No name has been read at this point, so this list makes no class and is counted in
            // droppedClasses. C still appears in the result, because the later list names it
            // again.
            glyphs(w, {4}); // before the name: no class of this name
            w.appendValue(-6, 1, -1);
            glyphs(w, {4, 2});
            w.appendValue(-22, 5, 0); // after the glyphs: not applied
            w.dictClose();
            w.dictClose();
        },
        2, &storage);
    Font font;
    const auto body = [&](BlockReader& r) {
        int tag = 0;
        // The caller reads the tag and opens the dictionary; readClasses_2016_1 starts with the
        // first entry inside it.
        if (!r.readTag(tag) || tag != 118 || !r.dictOpen())
            return false;
        const bool ok = font.impl->readClasses_2016_1(r);
        r.dictClose();
        return ok;
    };
    ASSERT_TRUE(readBinary(bytes, body, 2, &storage));
    // "second" takes 4, 2 in the order written, which gives C, A. Its mark stays 0 because the 5
    // arrives after the class was made.
    const ClassList expected{{"first", {"A", "B"}, 4, 0}, {"second", {"C", "A"}, 0, 0}};
    EXPECT_EQ(classesOf(font.impl->package), expected);
    EXPECT_EQ(font.impl->droppedClasses, 1);

    const QByteArray bad = writeBinary(
        [&](BlockWriter& w) {
            w.dictCreate(118);
            w.dictCreate(119);
            w.appendValue(-6, 0, -1);
            // The entry -15 stands inside the class record itself. The skipping shown above
            // applies only to whole entries beside the classes.
            w.appendValue(-15, 1, 0);
            w.dictClose();
            w.dictClose();
        },
        2, &storage);
    Font other;
    bool thrown = false;
    // The older reader reports this by throwing, not by returning false, so the exception has to
    // pass through readBinary to be seen here.
    try {
        readBinary(bad, [&](BlockReader& r) {
            int tag = 0;
            if (!r.readTag(tag) || !r.dictOpen())
                return false;
            return other.impl->readClasses_2016_1(r);
        }, 2, &storage);
    } catch (const StorageInfo::BlockParserException& e) {
        // Another code is caught too but leaves the flag false, so the test still fails.
        thrown = e.code == 7;
    }
    EXPECT_TRUE(thrown) << "an unknown entry inside a class abandons the file read with code 7";
}

} // namespace
