// The font object's arrays of axes and instances and its masters list as blocks: a real variable
// font's axes and instances through both forms, the current-master-only save, cut records.
#include "model/package_blocks_helpers.h"

#include "model/variations/ovaxis.h"
#include "model/glyph/ovglyph.h"
#include "model/variations/ovinstance.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/variation/layout_kerning.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <memory>
#include <sstream>

using namespace blocktest;

namespace {

// The package takes both objects before remove() is called on them. Callers go on using
// package->style and package->font afterwards, so remove() gives up just this function's hold and
// has to come after the package is made.
std::unique_ptr<ts::Package> newPackage()
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    return package;
}

// Parses the file into a fresh package and gives null when the parser fails, so callers must test
// the result before using it. The style correction runs on a parsed font alone, never on a
// half-read one.
std::unique_ptr<ts::Package> openFont(const char* path)
{
    std::unique_ptr<ts::Package> package = newPackage();
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(*package, &is, 0, 0);
    if (!parser.go({}))
        return nullptr;
    package->style->autoCorrection();
    return package;
}

class PackageRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Storage and the glyph's static data must be in place before a test makes model objects.
        // TearDown undoes the static data alone, so initStorage() runs again before the next test
        // without a matching cleanup here.
        modeltest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_F(PackageRecords, AVariableFontsAxesAndInstancesComeBackFromBothForms)
{
    const char* path = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(path)));
    std::unique_ptr<ts::Package> package = openFont(path);
    ASSERT_TRUE(package);
    ovPackage font(package.get());
    const QList<ovAxis> axes = *font.axes();
    const QList<ovInstance> instances = *font.instances();
    ASSERT_EQ(axes.size(), 2);
    // The size checks come first because the comparisons below are loops: with empty lists they
    // would compare nothing and pass.
    ASSERT_GT(instances.size(), 10);
    // One lambda writes both forms, axes first and then instances. The read lambda below depends
    // on this order.
    const auto write = [&](BlockWriter& w) {
        ovPackage::writeAxes(w, axes);
        ovPackage::writeInstances(w, instances);
    };
    const QByteArray bin = writeBinary(write);
    const QByteArray json = writeJson(write);
    expectWellFormedJson(json);
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        QList<ovAxis> axesBack;
        QList<ovInstance> instancesBack;
        // Each array is preceded by its tag, 207 for axes and 212 for instances, and the JSON
        // reader reports the same numbers as the binary one. The && chain stops at the first wrong
        // tag or failed array and hands false to the assertion.
        const auto read = [&](BlockReader& r) {
            int tag = 0;
            return r.readTag(tag) && tag == 207 && ovPackage::readAxes(r, axesBack) && r.readTag(tag) &&
                   tag == 212 && ovPackage::readInstances(r, instancesBack);
        };
        ASSERT_TRUE(binary ? readBinary(bin, read) : readJson(json, read));
        ASSERT_EQ(axesBack.size(), axes.size());
        for (int i = 0; i < axes.size(); ++i) {
            EXPECT_EQ(axesBack[i].name, axes[i].name);
            EXPECT_EQ(axesBack[i].tag, axes[i].tag);
            EXPECT_DOUBLE_EQ(axesBack[i].minimum, axes[i].minimum);
            EXPECT_DOUBLE_EQ(axesBack[i].maximum, axes[i].maximum);
            EXPECT_DOUBLE_EQ(axesBack[i].defaultValue, axes[i].defaultValue);
        }
        ASSERT_EQ(instancesBack.size(), instances.size());
        for (int i = 0; i < instances.size(); ++i) {
            EXPECT_EQ(instancesBack[i].name, instances[i].name);
            EXPECT_EQ(instancesBack[i].location, instances[i].location) << instances[i].name.toStdString();
        }
        // Writing the lists that were read must give the same bytes as the first write. This also
        // catches a written field that the comparisons above do not look at.
        const auto again = [&](BlockWriter& w) {
            ovPackage::writeAxes(w, axesBack);
            ovPackage::writeInstances(w, instancesBack);
        };
        EXPECT_EQ(binary ? writeBinary(again) : writeJson(again), binary ? bin : json);
    }

    // Cut anywhere, the arrays give what was whole before the cut and never more.
    for (int cut = 0; cut < bin.size(); cut += 7) {
        QList<ovAxis> partAxes;
        QList<ovInstance> partInstances;
        readBinary(bin.left(cut), [&](BlockReader& r) {
            int tag = 0;
            if (r.readTag(tag) && tag == 207)
                ovPackage::readAxes(r, partAxes);
            // After an error in the axes the reader's position means nothing, so the instances are
            // tried only while no error is set.
            if (!r.hasErrorMsg() && r.readTag(tag) && tag == 212)
                ovPackage::readInstances(r, partInstances);
            // The outcome of a cut read is not asserted, since a cut may or may not count as an
            // error. What matters is the size of the lists afterwards.
            return true;
        });
        EXPECT_LE(partAxes.size(), axes.size());
        EXPECT_LE(partInstances.size(), instances.size());
    }
}

TEST_F(PackageRecords, TheMastersListLeavesTheInstanceOutAndCanHoldTheCurrentMasterAlone)
{
    std::unique_ptr<ts::Package> package = newPackage();
    package->style->axes.axes.emplace_back("Weight", "wt", "wght", 100, 900);
    // The three masters share one position, 300 on the Weight axis, and differ in name alone, so
    // it is the name "#instance" that keeps the third out of the expected lists.
    for (const char* n : {"Light", "Bold", "#instance"})
        package->style->axes.masters.emplace_back(n, 1, ts::DesignPosition{300});
    ovPackage font(package.get());
    // The current master has to be set before writing, because the round with currentOnly saves
    // that one: "Bold" alone instead of "Light" and "Bold".
    font.setMaster(QStringLiteral("Bold"), false);
    for (bool currentOnly : {false, true}) {
        SCOPED_TRACE(currentOnly);
        const QByteArray bin = writeBinary([&](BlockWriter& w) {
            // The flag is set on the writer and not passed to writeMasters(), so it must be there
            // before the call.
            if (currentOnly)
                w.flags |= 0x100;
            w.dictCreate(1);
            font.writeMasters(w);
            w.dictClose();
        });
        std::unique_ptr<ts::Package> otherPackage = newPackage();
        ovPackage other(otherPackage.get());
        ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) {
            int tag = 0;
            // readMasters() expects the tag to be taken already and starts at what follows it.
            return r.readTag(tag) && other.readMasters(r);
        }));
        EXPECT_EQ(other.masters(false), currentOnly ? QStringList{"Bold"} : (QStringList{"Light", "Bold"}));
    }
    EXPECT_FALSE(readBinary(QByteArray(), [](BlockReader& r) { return ovPackage().readMasters(r); }))
        << "a null font reads nothing";
}

TEST_F(PackageRecords, SupportedScriptsAreKeptPerFont)
{
    std::unique_ptr<ts::Package> a = newPackage(), b = newPackage();
    // The second font is never given a set, so its empty result shows that the scripts are not
    // shared between fonts.
    ovPackage fa(a.get()), fb(b.get());
    fa.setSupportedScripts({1, 5});
    fa.setSupportedScripts(fa.supportedScripts()); // its own set: nothing to copy
    EXPECT_EQ(fa.supportedScripts(), (QSet<int>{1, 5}));
    EXPECT_TRUE(fb.supportedScripts().isEmpty());
    ovPackage().setSupportedScripts({2}); // a null font takes nothing
}

// Texts the fuzzer found: an array element that is no record ends the array instead of being
// read as an empty record again and again.
TEST_F(PackageRecords, BrokenArrayElementsEndTheArray)
{
    // In the second and third texts the broken elements stand before a good record, as in
    // [1,2,{"name":"Bold"}], so the reader meets them first.
    const QByteArray texts[] = {
        QByteArray::fromBase64("eyJheGVzIjpbeyJuYW1lIjoiN2VpZ2h0IiwibWmzaW11bSI6MTAwfV0sImluc3RhbmNlcyI6W0kAbmFtZSI6IkJvbGQiIjp9"),
        QByteArray(R"({"instances":[1,2,{"name":"Bold"}]})"),
        QByteArray(R"({"axes":["x",{"name":"weight"}]})"),
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QList<ovAxis> axes;
        QList<ovInstance> instances;
        readJson(text, [&](BlockReader& r) {
            int tag = 0;
            // The guard stops this loop after eight tags, so a reader that keeps returning the
            // same tag cannot hang the test. It does not limit loops inside readAxes() or
            // readInstances().
            for (int guard = 0; guard < 8 && r.readTag(tag) && !r.hasErrorMsg(); ++guard) {
                if (tag == 207)
                    ovPackage::readAxes(r, axes);
                else if (tag == 212)
                    ovPackage::readInstances(r, instances);
            }
            return true;
        });
        // An upper bound is enough here: the array may end before the good record or include it,
        // but empty records read over and over would push the size past 1.
        EXPECT_LE(axes.size(), 1);
        EXPECT_LE(instances.size(), 1);
    }
}

} // namespace

// The font's feature and kerning blocks: what the font writes is what its private object writes
// with the writer's own storage, and it reads back into another font.
TEST_F(PackageRecords, FeatureAndKerningBlocksThroughTheFont)
{
    Font source, target;
    otl::LayoutFea* layout = source.handle.tsPackage()->font->getLayoutFea();
    ASSERT_TRUE(layout);
    // The text has three parts: the languagesystem prefix, liga and kern. The JSON check below
    // counts three entries for that reason.
    std::istringstream in("languagesystem DFLT dflt;\nfeature liga {\n  sub f i by f_i;\n} liga;\n"
                          "feature kern {\n  pos A V -40;\n} kern;\n");
    layout->setFeaText(in, false, true);
    // The target starts with a feature of its own, so the names checked after the read show
    // whether the old text was replaced or merely added to.
    std::istringstream old("feature smcp {\n  sub a by a.sc;\n} smcp;\n");
    target.handle.tsPackage()->font->getLayoutFea()->setFeaText(old, false, true);

    const QByteArray bin = writeBinary([&](BlockWriter& w) { source.handle.writeFeatures(w); });
    EXPECT_EQ(bin, writeBinary([&](BlockWriter& w) { source.impl->writeFeatures(w); }));
    ASSERT_TRUE(readBinary(bin, [&](BlockReader& r) {
        int tag = 0;
        // readFeatures() works inside a dictionary that the caller has opened, after the caller
        // has taken tag 510. The result is kept in a variable so that the dictionary is closed on
        // failure too.
        if (!r.readTag(tag) || tag != 510 || !r.dictOpen())
            return false;
        const bool ok = target.handle.readFeatures(r);
        r.dictClose();
        return ok;
    }));
    // features() lists named features, so the prefix does not show up: two names here against
    // three entries in the JSON.
    std::list<std::string> names;
    target.handle.tsPackage()->font->getLayoutFea()->features(names);
    EXPECT_EQ(names, (std::list<std::string>{"liga", "kern"})) << "the old text is gone";

    const QByteArray json = writeJson([&](BlockWriter& w) { source.handle.writeFeatures(w); });
    expectWellFormedJson(json);
    const QJsonArray entries = QJsonDocument::fromJson(json).object().value("openTypeFeatures").toArray();
    ASSERT_EQ(entries.size(), 3) << json.toStdString();
    EXPECT_FALSE(entries[0].toObject().contains("name")) << "the prefix comes first, unnamed";
    EXPECT_EQ(entries[2].toObject().value("name").toString(), "kern");
    Font empty;
    // A font without feature text leaves the key out altogether instead of writing an empty array.
    EXPECT_FALSE(writeJson([&](BlockWriter& w) { empty.handle.writeFeatures(w); }).contains("openTypeFeatures"));

    // The kerning pair is between glyphs, so both the writing and the reading font get A and V
    // first.
    for (Font* f : {&source, &target})
        for (const char* n : {"A", "V"})
            f->handle.addGlyph(new ts::Glyph(n));
    ts::Kerning k;
    const ts::KerningObject A(ts::glyphMode, otl::_names.id("A")), V(ts::glyphMode, otl::_names.id("V"));
    k.appendKerningValue(A, V, -70);
    // The last argument, 3, is the same for both writes and for the read below; keep them in step.
    const QByteArray kern = writeBinary([&](BlockWriter& w) { source.handle.writeKerningInfo(w, &k); }, 3);
    ASSERT_FALSE(kern.isEmpty());
    // The private object is handed the storage explicitly, while the font's own call takes it from
    // the writer. Equal bytes show that the two agree.
    EXPECT_EQ(kern, writeBinary([&](BlockWriter& w) { source.impl->writeKerningInfo(w, &k, w.storage()); }, 3));
    ts::Kerning back;
    // The reversed pair V A is absent from k, so a read that merged into existing kerning would
    // leave an extra pair and fail the comparison.
    back.appendKerningValue(V, A, -5);
    ASSERT_TRUE(readBinary(
        kern,
        [&](BlockReader& r) {
            int tag = 0;
            if (!r.readTag(tag) || tag != 9 || !r.dictOpen())
                return false;
            const bool ok = target.handle.readKerningInfo(r, &back);
            r.dictClose();
            return ok;
        },
        3));
    EXPECT_EQ(back.pairs, k.pairs) << "the read starts from empty kerning";

    // Without a font object nothing is written or read.
    const ovPackage none;
    EXPECT_TRUE(writeBinary([&](BlockWriter& w) {
                    none.writeFeatures(w);
                    none.writeKerningInfo(w, &k);
                }).isEmpty());
    EXPECT_FALSE(readBinary(bin, [&](BlockReader& r) { return none.readFeatures(r); }));
    EXPECT_FALSE(readBinary(kern, [&](BlockReader& r) { return none.readKerningInfo(r, &back); }));
}
