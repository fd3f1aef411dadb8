// The 28 master values by index: where each is read and written, the other values looked up in the
// current then the default master, and the computed defaults.
#include "model/model_test_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture around one font object on a hand-built package. Tests change masters directly through
// `impl` and read them back through the font's public calls.
class MetricValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        open(1000);
    }
    void TearDown() override
    {
        // The font is released before the static glyph data. The package goes later, with the
        // fixture itself.
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    void open(double upm)
    {
        // The old font must let go first, because the next line destroys the package it wraps.
        // Tests call open() again, some in a loop, so this order matters beyond the first run.
        font = ovPackage();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        package->style->metrics.upm = upm;
        font = ovPackage(package.get());
        // Fetched again for the new font. Master references taken before an open() must not be
        // used after it.
        impl = packageImplOf(font);
    }
    // A font of two masters, Bold current and Regular the default.
    PackageMaster& twoMasters()
    {
        // The returned reference points into the masters list, so it holds only while that list is
        // left unchanged.
        impl->masters.clear();
        impl->masters << PackageMaster(QStringLiteral("Regular")) << PackageMaster(QStringLiteral("Bold"));
        impl->defaultMasterName = QStringLiteral("Regular");
        impl->setKeyLayer(QStringLiteral("Bold"), false);
        return impl->currentMaster();
    }
    std::unique_ptr<ts::Package> package;
    ovPackage font;
    PackageImpl* impl = nullptr;
};

} // namespace

// Each value is checked twice, through the getter and in its raw storage: a master field for 1 to
// 13, an `otherData` entry for 14 to 28.
TEST_F(MetricValues, EveryIndexWritesWhereItReads)
{
    PackageMaster& m = impl->currentMaster();
    // Ordered by index, so the field of an index is fields[index - 1]: index 10 is the underline
    // thickness and index 12 the italic angle.
    double PackageMaster::*const fields[] = {
        &PackageMaster::ascender,          &PackageMaster::descender,          &PackageMaster::lineGap,
        &PackageMaster::xHeight,           &PackageMaster::capsHeight,         &PackageMaster::measurement,
        &PackageMaster::weight,            &PackageMaster::width,              &PackageMaster::underlinePosition,
        &PackageMaster::underlineThickness, &PackageMaster::curveTension,      &PackageMaster::italicAngle,
        &PackageMaster::caretOffset};
    for (int index = 1; index <= 28; ++index) {
        SCOPED_TRACE(index);
        // Differs for each index, from 1003.5 at 1 to 1098 at 28, so a write to the wrong place
        // shows. Halves are exact in a double, which allows the plain equality checks.
        const double v = 1000 + index * 3.5;
        font.setMetricsValue(v, index);
        EXPECT_EQ(font.getMetricsValue(index), v);
        if (index <= 13) {
            EXPECT_EQ(m.*fields[index - 1], v);
            EXPECT_TRUE(font.getOtherName(index).isNull());
        } else {
            const QVariant stored = m.otherData.value(font.getOtherName(index));
            EXPECT_EQ(stored.userType(), QMetaType::Double);
            EXPECT_EQ(stored.toDouble(), v);
        }
    }
    const char* names[] = {"subscript_x_size",     "subscript_y_size",     "subscript_x_offset", "subscript_y_offset",
                           "superscript_x_size",   "superscript_y_size",   "superscript_x_offset",
                           "superscript_y_offset", "strikeout_size",       "strikeout_position", "hhea_line_gap",
                           "hhea_ascender",        "hhea_descender",       "OpticalLeft",        "OpticalRight"};
    for (int index = 14; index <= 28; ++index)
        EXPECT_EQ(ovPackage::getOtherName(index), QLatin1String(names[index - 14]));
    // Outside the range nothing is read or written.
    const int before = m.otherData.size();
    for (int index : {0, 29, -1}) {
        font.setMetricsValue(5, index);
        EXPECT_EQ(font.getMetricsValue(index), 0);
        // A marker: a refused index must leave the output argument untouched.
        double out = 42;
        EXPECT_FALSE(font.getDefaultValue(out, index));
        EXPECT_EQ(out, 42);
    }
    EXPECT_EQ(m.otherData.size(), before);
    // A text entry becomes a number when written.
    m.otherData.insert(QStringLiteral("subscript_x_size"), QStringLiteral("12"));
    font.setMetricsValue(7, 14);
    EXPECT_EQ(m.otherData.value(QStringLiteral("subscript_x_size")).userType(), QMetaType::Double);
}

// Walks index 14 down its sources: the current master's entry, the default master's, then the
// computed value.
TEST_F(MetricValues, OtherValuesFallBackToTheDefaultMasterThenToComputedValues)
{
    // At 2048 units the computed default is 650 x 2.048 = 1331.2, rounded to 1331, which can't be
    // mistaken for the stored 700 or 710.5.
    open(2048);
    PackageMaster& bold = twoMasters();
    PackageMaster* regular = impl->findMaster(QStringLiteral("Regular"));
    regular->otherData.insert(QStringLiteral("subscript_x_size"), 700);
    EXPECT_EQ(font.getMetricsValue(14), 700);
    // Reading from Regular must not leave it selected, or later calls would work on the wrong
    // master.
    EXPECT_EQ(font.master(), QStringLiteral("Bold")) << "the current master is back";
    bold.otherData.insert(QStringLiteral("subscript_x_size"), 710.5);
    EXPECT_EQ(font.getMetricsValue(14), 710.5);
    // An entry that is no number makes the computed default apply, not the default master's.
    bold.otherData.insert(QStringLiteral("subscript_x_size"), QStringLiteral("wide"));
    EXPECT_EQ(font.getMetricsValue(14), 1331) << "R(650 x 2.048)";
    // Unlike text, a boolean counts as a number, so true reads as 1 and no default applies.
    bold.otherData.insert(QStringLiteral("subscript_x_size"), true);
    EXPECT_EQ(font.getMetricsValue(14), 1);
    bold.otherData.remove(QStringLiteral("subscript_x_size"));
    regular->otherData.clear();
    EXPECT_EQ(font.getMetricsValue(14), 1331);

    // The static lookup: first map, then the second, nothing for an empty name.
    QMap<QString, QVariant> a{{QStringLiteral("k"), 3}}, b{{QStringLiteral("k"), 4}, {QStringLiteral("j"), 5}};
    // The key "k" is in both maps with different values, so 3 proves that the first map wins; "j"
    // is only in the second.
    double out = -1;
    EXPECT_TRUE(ovPackage::getOtherValue(out, QStringLiteral("k"), a, b));
    EXPECT_EQ(out, 3);
    EXPECT_TRUE(ovPackage::getOtherValue(out, QStringLiteral("j"), a, b));
    EXPECT_EQ(out, 5);
    out = -1;
    EXPECT_FALSE(ovPackage::getOtherValue(out, QStringLiteral("x"), a, b));
    EXPECT_FALSE(ovPackage::getOtherValue(out, QString(), a, b));
    // A key holding an invalid QVariant counts as not found. The check of -1 below covers all
    // three refused lookups at once.
    a.insert(QStringLiteral("n"), QVariant());
    EXPECT_FALSE(ovPackage::getOtherValue(out, QStringLiteral("n"), a, b));
    EXPECT_EQ(out, -1);
}

TEST_F(MetricValues, ComputedDefaults)
{
    // Expected values scale with the em and are rounded: 600 x 2.048 = 1228.8 gives 1229. Offsets
    // along x follow the slant: 75 x tan 12° = 15.9 gives 16, and 350 x tan 12° = 74.4 gives -74
    // on the other side. The strikeout position is 0.6 of the x-height, unrounded (487 gives
    // 292.2), or 220 per 1000 units when the x-height is 0.
    const struct {
        double upm, italicAngle, xHeight;
        int index;
        double expected;
    } cases[] = {
        {1000, 0, 500, 14, 650},   {2048, 0, 500, 18, 1331},  {1000, 0, 500, 15, 600},  {2048, 0, 500, 19, 1229},
        {1000, -12, 500, 16, 16},  {1000, -12, 500, 20, -74}, {1000, 12, 500, 16, -16}, {1000, 0, 500, 16, 0},
        {1000, 0, 500, 17, 75},    {2048, 0, 500, 17, 154},   {1000, 0, 500, 21, 350},  {1000, 0, 500, 23, 300},
        {1000, 0, 0, 23, 220},     {2048, 0, 0, 23, 451},     {1000, 0, 487, 23, 292.2}, {1000, 0, 500, 27, 0},
        {1000, 0, 500, 28, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " at " + std::to_string(c.upm) + " angle " +
                     std::to_string(c.italicAngle));
        open(c.upm);
        PackageMaster& m = impl->currentMaster();
        m.italicAngle = c.italicAngle;
        m.xHeight = c.xHeight;
        // With no stored entries, getMetricsValue() has to reach the same computed default as the
        // direct call.
        m.otherData.clear();
        double out = -1;
        EXPECT_TRUE(font.getDefaultValue(out, c.index));
        EXPECT_NEAR(out, c.expected, 1e-9);
        EXPECT_NEAR(font.getMetricsValue(c.index), c.expected, 1e-9);
    }
    // The strikeout size and the hhea values copy the master's own values.
    PackageMaster& m = impl->currentMaster();
    // This is still the font of the last case. The four values set below all differ, so a mix-up
    // between indexes would show.
    m.otherData.clear();
    m.underlineThickness = 47.5;
    m.lineGap = 90;
    m.ascender = 810;
    m.descender = -190;
    EXPECT_EQ(font.getMetricsValue(22), 47.5);
    EXPECT_EQ(font.getMetricsValue(24), 90);
    EXPECT_EQ(font.getMetricsValue(25), 810);
    EXPECT_EQ(font.getMetricsValue(26), -190);
}

// Reads must give usable answers when the masters list is empty and when the font object wraps no
// package.
TEST_F(MetricValues, FontsWithoutMastersOrObject)
{
    impl->masters.clear();
    // Ascender, descender and line gap read as 0 here without adding a master.
    for (int index : {1, 2, 3}) {
        EXPECT_EQ(font.getMetricsValue(index), 0) << index;
        EXPECT_TRUE(impl->masters.isEmpty()) << index;
    }
    // Reading the x-height, by contrast, creates a "Regular" master and returns its 500, so this
    // getter can change the font.
    EXPECT_EQ(font.getMetricsValue(4), 500);
    ASSERT_EQ(impl->masters.size(), 1);
    EXPECT_EQ(impl->masters.front().name, QStringLiteral("Regular"));

    ovPackage none;
    for (int index = 1; index <= 13; ++index)
        EXPECT_EQ(none.getMetricsValue(index), 0) << index;
    // Computed as for an em of 1000. Indexes 22 and 25 copy a master's own value, so without a
    // master they give 0.
    EXPECT_EQ(none.getMetricsValue(14), 650);
    EXPECT_EQ(none.getMetricsValue(22), 0);
    EXPECT_EQ(none.getMetricsValue(25), 0);
    // Nothing to compare: the write only has to return without crashing.
    none.setMetricsValue(3, 1);
}
