// Real fonts through the package block and back, with the real shape model: every glyph keeps its
// name, code points, advance and outline, and a font once read writes the same bytes again.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/shapes/ovpropertydouble.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"
#include "model/storage/progressnotifier.h"
#include "model/storage/ovbinpackagereader.h"
#include "model/storage/ovblockpackagewriter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

// Sends fonts through the project format and compares what comes back with what went in. One route
// writes and reads the package block in memory, the other saves a whole file and opens it with the
// file reader. Outlines are compared through facts(), a text dump of a font, and firstDifference()
// reduces two dumps to the first line that differs. Mode 2 stands for the binary form and 5 for
// JSON throughout, and a read must use the mode of its write. The remaining tests cover master
// variables, glyph names and a glyph listed twice.
struct Opened {
    std::unique_ptr<ts::Package> package;
    ovPackage handle;
    PackageImpl* impl = nullptr;
};

// Both objects are still used through the package after the remove() calls, as the parser fills
// them next.
std::unique_ptr<ts::Package> newPackage()
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    return package;
}

// The result owns the package while its handle and impl refer to it, so the struct must stay alive
// as long as either is used. On failure the package is already replaced but no new handle is made.
bool openFont(const char* path, Opened& out)
{
    out.package = newPackage();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*out.package, &is, 0, 0);
    ot::Parser::Settings s;
    if (!parser.validate() || !parser.go(s))
        return false;
    out.handle = ovPackage(out.package.get());
    out.impl = packageImplOf(out.handle);
    return out.impl != nullptr;
}

// Wraps the package's data in one outer dictionary, since writeDataBlock writes only the contents.
// The binary form gives that dictionary tag 66, which readPackage insists on; the JSON form uses
// 0.
QByteArray writePackage(PackageImpl* impl, int mode)
{
    QByteArray out;
    StorageInfo s(mode);
    if (mode == 5) {
        BlockWriterJSON w(&out, {}, &s, nullptr, false);
        w.dictCreate(0);
        impl->writeDataBlock(w);
        w.dictClose();
        // The JSON writer is flushed before the array is returned, so the text in it is complete.
        w.flush();
    } else {
        BlockWriterYKC w(&out, &s, nullptr);
        w.dictCreate(66);
        impl->writeDataBlock(w);
        w.dictClose();
    }
    return out;
}

// Undoes writePackage for the same mode. The bytes are taken by value because both readers work on
// a pointer to a modifiable array.
bool readPackage(PackageImpl* impl, QByteArray bytes, int mode)
{
    StorageInfo s(mode);
    if (mode == 5) {
        QDataStream in(&bytes, QIODevice::ReadOnly);
        BlockReaderJSON r(&in, &s);
        // The JSON outer dictionary is opened directly, with no tag read first as in the binary
        // branch.
        if (!r.dictOpen())
            return false;
        const bool ok = impl->readDataBlock(r);
        // Closed before the error check, so a fault met while closing also fails the read.
        r.dictClose();
        return ok && !r.hasErrorMsg();
    }
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    if (!r.readTag(tag) || tag != 66 || !r.dictOpen())
        return false;
    const bool ok = impl->readDataBlock(r);
    r.dictClose();
    return ok;
}

// One line per glyph: name, advance, code points, then each layer's contours as node counts and
// the first node of each contour.
std::string facts(ts::Font& font)
{
    std::ostringstream out;
    for (ts::Glyph* g : font.glyphs) {
        out << g->name << ' ' << g->advanceWidth << " u";
        // Code points are printed in hexadecimal, U+0041 as 41. The switch back to decimal keeps
        // the node counts and coordinates after them readable.
        for (unsigned u : g->unicodes)
            out << ' ' << std::hex << u << std::dec;
        out << " |";
        ovGlyph app(g, nullptr);
        for (const ovLayer& l : *app.layers(true)) {
            out << ' ' << l.name().toStdString() << ':';
            for (const ovShape& s : l.shapes())
                if (s.contours())
                    for (const ovContour& c : *s.contours()) {
                        // A contour of four nodes starting at (10, 0) prints as "4@10,0"; one
                        // without nodes prints just "0", as first() needs a non-empty list.
                        out << ' ' << c.nodes().size();
                        if (!c.nodes().isEmpty())
                            out << '@' << c.nodes().first().x() << ',' << c.nodes().first().y();
                    }
        }
        out << '\n';
    }
    return out.str();
}

// Returns an empty string for equal texts, so tests compare the result with "". A failure then
// shows one pair of lines and not two dumps of a whole font.
std::string firstDifference(const std::string& a, const std::string& b)
{
    std::istringstream x(a), y(b);
    std::string l, m;
    for (int n = 1;; ++n) {
        // Both streams are read on each round, even when the first has ended, so that they stay in
        // step.
        const bool more = bool(std::getline(x, l)), more2 = bool(std::getline(y, m));
        if (!more && !more2)
            return std::string();
        // The second condition catches an extra line that is itself empty, which would compare
        // equal to the empty string left at the other text's end.
        if (l != m || more != more2)
            return "line " + std::to_string(n) + ": '" + l + "' / '" + m + "'";
    }
}

// Saves the font to `file` in the project form `json` names and reads it back through `in`, whose
// mode the caller sets; an empty handle, with a test failure, when either step fails.
ovPackage saveAndReopen(const ovPackage& font, const QString& file, bool json, StorageInfo& in)
{
    // The caller's info has to be set up for the same form, 5 for JSON or 2 for binary.
    StorageInfo out(json ? 5 : 2);
    ovBlockPackageWriter writer(file, 8, json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary, {},
                                ovBlockPackageWriter::WriteFont | ovBlockPackageWriter::WriteWorkspace);
    ProgressNotifier notifier;
    if (!writer.go(font, &out, &notifier, false)) {
        // ADD_FAILURE is used because the ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        ADD_FAILURE() << writer.errorString().toStdString();
        return ovPackage();
    }
    ovObject read;
    ovBINPackageReader reader(file);
    if (!reader.go(read, &in)) {
        ADD_FAILURE() << reader.errorString().toStdString();
        return ovPackage();
    }
    // The font is handed over open; callers release it when done.
    return ovPackage(read);
}

class PackageGlyphsBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The type and factory registries are process-wide, so they are filled once for all tests,
        // while the glyph static data is renewed for each.
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

} // namespace

TEST_F(PackageGlyphsBlock, RealFontsKeepEveryGlyphInBothFormsAndWriteTheSameOnceRead)
{
    const char* paths[] = {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        // A missing font counts as a failure, not a skip, but the loop still goes on to the other
        // font.
        if (!QFile::exists(QString::fromUtf8(path))) {
            ADD_FAILURE() << path << " missing (fonts-liberation2, fonts-dejavu-core)";
            continue;
        }
        Opened source;
        ASSERT_TRUE(openFont(path, source));
        // This and the two checks below show that the source has enough to lose: many glyphs, at
        // least one outline and many code points. Without them an empty font would compare equal
        // to an empty result.
        ASSERT_GT(source.package->font->glyphs.size(), 100u);
        const std::string expected = facts(*source.package->font);
        ASSERT_NE(expected.find('@'), std::string::npos) << "the facts hold outlines";
        int cmapped = 0;
        for (ts::Glyph* g : source.package->font->glyphs)
            cmapped += g->unicodes.empty() ? 0 : 1;
        ASSERT_GT(cmapped, 100) << "the source has a cmap";
        for (int mode : {2, 5}) {
            SCOPED_TRACE(mode);
            const QByteArray first = writePackage(source.impl, mode);
            Opened back;
            // Reading goes into a new instance, so what is compared afterwards can come only from
            // the written block.
            back.handle = ovPackage::createInstance();
            back.handle.tsPackage();
            back.impl = packageImplOf(back.handle);
            ASSERT_TRUE(back.impl);
            ASSERT_TRUE(readPackage(back.impl, first, mode));
            EXPECT_EQ(firstDifference(facts(*back.handle.tsPackage()->font), expected), "");
            EXPECT_EQ(back.handle.tsPackage()->style->metrics.upm, source.package->style->metrics.upm);
            EXPECT_EQ(back.impl->masters.size(), source.impl->masters.size());
            // A tag counted here fails the test even when the glyphs themselves match.
            EXPECT_EQ(back.impl->unexpectedTags, 0);
            if (mode == 5) {
                QProcess py;
                // A second JSON parser, Python's, must accept the text too, so the writer and
                // reader here cannot merely agree on a malformed form.
                py.start(QStringLiteral(ORVANTA_PYTHON),
                         {QStringLiteral("-c"), QStringLiteral("import json,sys; json.load(sys.stdin)")});
                py.write(first);
                // json.load reads to the end of its input, so without closing the channel the
                // script would wait until the timeout.
                py.closeWriteChannel();
                ASSERT_TRUE(py.waitForFinished(60000));
                EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
            }
            // The stable form is sought between the second and third writing. The first comes from
            // a font parsed out of an sfnt file, and its bytes are not required to equal those of
            // a font read from a block.
            const QByteArray second = writePackage(back.impl, mode);
            Opened again;
            again.handle = ovPackage::createInstance();
            again.handle.tsPackage();
            again.impl = packageImplOf(again.handle);
            ASSERT_TRUE(readPackage(again.impl, second, mode));
            const QByteArray third = writePackage(again.impl, mode);
            // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the full
            // contents.
            EXPECT_TRUE(third == second) << second.size() << " then " << third.size();
        }
    }
}

// The same through project files on disk: the writer's file, read by the file reader, holds every
// glyph with its outline, in both forms.
TEST_F(PackageGlyphsBlock, ProjectFilesOnDiskReopenWithEveryOutline)
{
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (!QFile::exists(QString::fromUtf8(path)))
        FAIL() << path << " missing (fonts-dejavu-core)";
    Opened source;
    ASSERT_TRUE(openFont(path, source));
    const std::string expected = facts(*source.package->font);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The same source is saved in both forms, each to its own file, and compared with one dump
    // taken before any saving.
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "ykj" : "ykc");
        const QString file = dir.path() + (json ? "/font.ykj" : "/font.ykc");
        StorageInfo in(json ? 5 : 2);
        ovPackage back = saveAndReopen(source.handle, file, json, in);
        ASSERT_TRUE(back.isLive());
        EXPECT_EQ(firstDifference(facts(*back.tsPackage()->font), expected), "");
        back.release();
    }
}

// A master's numeric variables come back from either layout with their names, values (zero and
// negative ones too) and the attribute a variable stands for when it is not its own name.
TEST_F(PackageGlyphsBlock, MasterVariablesSurviveAReopen)
{
    Opened source;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", source));
    PackageImpl* own = packageImplOf(source.handle);
    ASSERT_TRUE(own);
    // Needed before first(), which must not be called on an empty list.
    ASSERT_FALSE(own->masters.isEmpty());
    struct Variable {
        const char* name;
        double value;
        const char* attr;
    };
    // The fractions 80.5 and -12.25 are exact in binary floating point, so the values can be
    // compared with plain equality. Only "serif" stands for an attribute of another name,
    // "serifLength".
    const Variable wanted[] = {{"stroke.thin", 20, "stroke.thin"}, {"stroke.bold", 80.5, "stroke.bold"},
                               {"zero", 0, "zero"}, {"overshoot", -12.25, "overshoot"},
                               {"serif", 7, "serifLength"}};
    // A reference into the first master, so the variables appended below become part of the font
    // to be saved.
    QList<ovObject>& list = own->masters.first().variables;
    for (const Variable& v : wanted) {
        ovPropertyDouble p(v.value);
        p.setName(QString::fromUtf8(v.name));
        p.d()->objectAttr = QString::fromUtf8(v.attr);
        list << p;
    }
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path();
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "ykj" : "ykc");
        const QString path = dir + (json ? "/v.ykj" : "/v.ykc");
        StorageInfo out(json ? 5 : 2);
        ovBlockPackageWriter writer(path, 8, json ? ovBlockPackageWriter::Json : ovBlockPackageWriter::Binary, {},
                                    ovBlockPackageWriter::WriteFont | ovBlockPackageWriter::WriteWorkspace);
        ProgressNotifier notifier;
        ASSERT_TRUE(writer.go(source.handle, &out, &notifier, false)) << writer.errorString().toStdString();
        ovObject read;
        StorageInfo info(json ? 5 : 2);
        ovBINPackageReader reader(path);
        ASSERT_TRUE(reader.go(read, &info)) << reader.errorString().toStdString();
        PackageImpl* impl = packageImplOf(ovPackage(read));
        ASSERT_TRUE(impl);
        ASSERT_FALSE(impl->masters.isEmpty());
        // Refers into the font just read, so it must not be used after the release at the end of
        // the loop.
        const QList<ovObject>& back = impl->masters.first().variables;
        // Equal sizes keep wanted[i] in range below, and show that the list holds only the
        // variables added here. Order is checked as well, since entries are compared by position.
        ASSERT_EQ(back.size(), int(std::size(wanted)));
        for (int i = 0; i < back.size(); ++i) {
            const ovPropertyDouble p(back[i]);
            // Checked before the handle's data is used in the lines that follow.
            ASSERT_TRUE(p.d()) << i;
            EXPECT_EQ(p.name(), QString::fromUtf8(wanted[i].name));
            EXPECT_EQ(p.value(), wanted[i].value) << wanted[i].name;
            EXPECT_EQ(p.d()->objectAttr, QString::fromUtf8(wanted[i].attr));
        }
        read.release();
    }
}

// Glyph names of any script come back from a project file as the font data's UTF-8 names, each
// under the identifier the process gives that name, and are found by name in the reopened font.
TEST_F(PackageGlyphsBlock, GlyphNamesOfEveryScriptReopenIntoTheFontData)
{
    // One name for each glyph of the tiny font, in glyph order. The last three take two, three and
    // four bytes in UTF-8, and the four-byte one needs a surrogate pair as a QString.
    const std::vector<std::string> names = {".notdef", "space", "A", "\xC3\xA9", "\xE5\x90\x8D", "\xF0\x9D\x92\x9C"};
    auto package = newPackage();
    {
        std::ifstream is(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", std::ios::binary);
        ot::Parser parser(*package, &is, 0, 0);
        ot::Parser::Settings s;
        ASSERT_TRUE(parser.validate() && parser.go(s));
    }
    ts::Font& source = *package->font;
    // The renaming loop takes one name per glyph without a bounds check, so the counts must agree
    // first.
    ASSERT_EQ(source.glyphs.size(), names.size());
    size_t i = 0;
    for (ts::Glyph* g : source.glyphs)
        g->setName(names[i++]);
    // The glyphs were renamed directly, so the font's maps are rebuilt before it is saved.
    source.rebuildMaps();
    const ovPackage handle(package.get());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/names.ykc";
    StorageInfo in(2);
    ovPackage back = saveAndReopen(handle, file, false, in);
    ASSERT_TRUE(back.isLive());
    ts::Font& font = *back.tsPackage()->font;
    ASSERT_EQ(font.glyphs.size(), names.size());
    i = 0;
    for (ts::Glyph* g : font.glyphs) {
        // Names are matched by position, so the test also requires the glyph order to survive.
        const std::string& name = names[i++];
        SCOPED_TRACE(name);
        EXPECT_EQ(g->name, name);
        // The identifier is checked in both directions, from name to number and back, against the
        // table shared by the process.
        EXPECT_EQ(g->nameID, otl::_names.id(name));
        EXPECT_EQ(otl::_names.name(g->nameID), name);
        // The lookup must return this very glyph, which also shows that the name leads to no other
        // one.
        EXPECT_EQ(font.findName(name), g);
        EXPECT_EQ(ovGlyph(g, back.tsPackage()).name(), QString::fromStdString(name));
    }
    back.release();
}

// A glyph the list holds twice is written the second time as a reference to the first; reading
// it back takes the glyph into the font once, with its outline, after the one before it.
TEST_F(PackageGlyphsBlock, AGlyphListedTwiceComesBackOnce)
{
    Opened source;
    ASSERT_TRUE(openFont(ORVANTA_TEST_DATA_DIR "/sfnt/tiny.ttf", source));
    ts::Font& font = *source.package->font;
    // Taken before the glyph is listed again, so it describes the font with each glyph once, which
    // is what reading must give.
    const std::string expected = facts(font);
    // The next line steps two places on from the first glyph, which needs at least three.
    ASSERT_GE(font.glyphs.size(), 3u);
    ts::Glyph* twice = *std::next(font.glyphs.begin(), 2);
    // The result of clone() is not used: the same pointer goes into the list a second time, at the
    // end, so the writer meets one object twice and not two equal ones.
    twice->clone();
    font.glyphs.push_back(twice);
    font.rebuildMaps();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/twice.ykc";
    StorageInfo in(2);
    ovPackage back = saveAndReopen(source.handle, file, false, in);
    ASSERT_TRUE(back.isLive());
    // A second copy would add a line to the dump, and a changed position would shift the lines, so
    // this one comparison covers count, order and outline.
    EXPECT_EQ(firstDifference(facts(*back.tsPackage()->font), expected), "");
    back.release();
}
