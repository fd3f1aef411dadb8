// What a font read from a package block is made into: unique glyph names with one warning, names
// for unnamed glyphs, one glyph per Unicode value, guidelines on every master, a current master.
#include "model/package_blocks_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/object/ovwarningpresenter.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

using namespace blocktest;

namespace {

// The tests build a font from hand-made glyphs, masters and axes, call normaliseAfterLoad on it
// and check what it changed. Loaded puts a RecordingPresenter in place of the global warning
// presenter, so warnings land in a list instead of on screen. Each warning is kept as one text,
// with its title, text and informative part joined by " | ", so a single comparison covers all
// three.
struct RecordingPresenter : ovWarningPresenter {
    void warning(const QString& title, const QString& text, const QString& informative) override
    {
        shown << (title + " | " + text + " | " + informative);
    }
    QStringList shown;
};

using Specs = std::vector<std::pair<std::string, std::vector<unsigned>>>;

struct Loaded : Font {
    RecordingPresenter presenter;
    explicit Loaded(const Specs& glyphs)
    {
        // The global presenter now points at a member of this object, so the object must outlive
        // every warning. When two of these are alive, the one built later receives the warnings.
        ovWarningPresenter::setPresenter(&presenter);
        ts::Font* font = handle.tsPackage()->font;
        for (const auto& spec : glyphs) {
            auto* g = new ts::Glyph(spec.first);
            g->unicodes = spec.second;
            font->addGlyph(g);
        }
    }
    // The destructor's body runs before the members are destroyed, so the global pointer is
    // cleared while the presenter still exists.
    ~Loaded() { ovWarningPresenter::setPresenter(nullptr); }
    // Names in glyph order, which lets a test find a glyph by its position in the list it passed
    // in.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const ts::Glyph* g : handle.tsPackage()->font->glyphs)
            out.push_back(g->name);
        return out;
    }
};

} // namespace

TEST(PackageLoadNormalise, DuplicateNamesGetNumberedNamesAndOneWarning)
{
    struct Case {
        std::vector<std::string> in;
        std::set<std::string> out;
        const char* who;
    };
    // A free number is searched upwards: with a1 taken, the second a becomes a2. A number at the
    // end is counted on, a12 to a13, but a name of digits only gets a suffix, 123 to 1231. uni0041
    // becomes uni41, without its leading zeros. The message counts repeated names, not glyphs:
    // three times a12 is still "One glyph has".
    const Case cases[] = {
        {{"a", "a"}, {"a", "a1"}, "One glyph has"},
        {{"a", "a1", "a"}, {"a", "a1", "a2"}, "One glyph has"},
        {{"a12", "a12", "a12"}, {"a12", "a13", "a14"}, "One glyph has"},
        {{"uni0041", "uni0041"}, {"uni0041", "uni41"}, "One glyph has"},
        {{"123", "123", "123"}, {"123", "1231", "1232"}, "One glyph has"},
        {{"a", "b", "a", "b"}, {"a", "a1", "b", "b1"}, "2 glyphs have"},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::vector<unsigned>>> glyphs;
        for (const std::string& n : c.in)
            glyphs.push_back({n, {}});
        Loaded f(glyphs);
        SCOPED_TRACE(c.in.front());
        f.impl->normaliseAfterLoad(false);
        const std::vector<std::string> names = f.names();
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.out);
        // The set above hides repeats, so the number of names is compared too.
        EXPECT_EQ(names.size(), c.out.size()) << "every name unique";
        // Stops the test if there is no warning, as front() needs one.
        ASSERT_EQ(f.presenter.shown.size(), 1);
        EXPECT_EQ(f.presenter.shown.front(),
                  QStringLiteral("Duplicate Glyph Names | %1 duplicate glyph names. This is not supported. | Orvanta "
                                 "will add a suffix to some glyph names to make them unique.")
                      .arg(QLatin1String(c.who)));
        EXPECT_TRUE(f.impl->duplicateNameReport.startsWith("Resolved duplicate glyph names:\n/"));
        // The new names are reachable by name.
        for (const std::string& n : c.out)
            EXPECT_TRUE(f.handle.tsPackage()->font->findName(n)) << n;
    }
    // The counterpart: names that are already unique bring no warning.
    Loaded unique(Specs{{"a", {}}, {"b", {}}});
    unique.impl->normaliseAfterLoad(false);
    EXPECT_TRUE(unique.presenter.shown.isEmpty());
}

TEST(PackageLoadNormalise, UnnamedGlyphsAndSharedUnicodeValues)
{
    // The positions matter, because the checks below address glyphs by index: x is 3, y is 4, B is
    // 5 and z is 6.
    Loaded f(Specs{{"", {0x41}}, {"", {}}, {"", {}}, {"x", {0x42, 0x43}}, {"y", {0x42}}, {"B", {0x44}}, {"z", {0x44}}});
    f.impl->normaliseAfterLoad(false);
    const std::vector<std::string> names = f.names();
    EXPECT_EQ(names[0], "A") << "the preferred name of its value";
    // Without a Unicode value there is no preferred name, so these glyphs are numbered from 1.
    EXPECT_EQ(names[1], "_1");
    EXPECT_EQ(names[2], "_2");
    const auto& glyphs = f.handle.tsPackage()->font->glyphs;
    std::vector<std::vector<unsigned>> values;
    for (const ts::Glyph* g : glyphs)
        values.push_back(g->unicodes);
    // Neither x nor y is named after U+0042: the later one keeps it and the earlier loses every
    // value, also U+0043 which it did not share.
    EXPECT_TRUE(values[3].empty());
    EXPECT_EQ(values[4], std::vector<unsigned>{0x42});
    // "B" is not U+0044's name either ("D" is): the later glyph keeps it.
    EXPECT_TRUE(values[5].empty());
    EXPECT_EQ(values[6], std::vector<unsigned>{0x44});
}

TEST(PackageLoadNormalise, MastersGuidelinesAndTheCurrentMaster)
{
    Loaded f(Specs{{"a", {}}});
    f.impl->masters.clear();
    // Two names that differ only in case: "#instance" is removed and "#Instance" stays, so the
    // match is case-sensitive. Bold therefore moves from index 3 to index 2 in the checks below.
    f.impl->masters << PackageMaster(QStringLiteral("Light")) << PackageMaster(QStringLiteral("#instance"))
                    << PackageMaster(QStringLiteral("#Instance")) << PackageMaster(QStringLiteral("Bold"));
    const ovGuideLine own(QPointF(0, 10), QPointF(1, 10), 0, gsGlyphGuideline);
    f.impl->masters[3].guidelines << own;
    const ovGuideLine old(QPointF(0, 300), QPointF(1, 300), 0, gsGlyphGuideline);
    // A guideline waiting to be given to the masters: Light has none and receives it, Bold has its
    // own and does not.
    f.impl->pendingGuidelines << old;
    f.impl->currentMasterName.clear();
    // Cleared along with the name, since the list of masters was just replaced and a cached
    // pointer could still refer to an old entry.
    f.impl->currentMasterCache = nullptr;
    f.impl->normaliseAfterLoad(true);
    QStringList names;
    for (const PackageMaster& m : f.impl->masters)
        names << m.name;
    EXPECT_EQ(names, (QStringList{"Light", "#Instance", "Bold"}));
    EXPECT_EQ(f.impl->masters[0].guidelines, QList<ovObject>{old});
    EXPECT_EQ(f.impl->masters[2].guidelines, QList<ovObject>{own}) << "a master with guidelines keeps its own";
    EXPECT_EQ(f.impl->currentMasterName, QStringLiteral("Light")) << "no current or default name: the first";
    int hasMasters = 0;
    EXPECT_TRUE(f.impl->getProperty("has_masters", hasMasters, 0));
    EXPECT_EQ(hasMasters, 1);

    Loaded g(Specs{{"a", {}}});
    g.impl->masters.clear();
    g.impl->masters << PackageMaster(QStringLiteral("Light")) << PackageMaster(QStringLiteral("Bold"));
    g.impl->defaultMasterName = QStringLiteral("Bold");
    g.impl->normaliseAfterLoad(false);
    EXPECT_EQ(g.impl->currentMasterName, QStringLiteral("Bold")) << "the default master";
    // Bold is both the default and, since the first call, the current master; the name that is
    // pending wins over both.
    g.impl->pendingCurrentMaster = QStringLiteral("Light");
    g.impl->normaliseAfterLoad(false);
    EXPECT_EQ(g.impl->currentMasterName, QStringLiteral("Light")) << "the master the file named";
}

TEST(PackageLoadNormalise, AxisDefaultsFollowTheDefaultMaster)
{
    Loaded f(Specs{{"a", {}}});
    f.impl->masters.clear();
    f.impl->masters << PackageMaster(QStringLiteral("Light")) << PackageMaster(QStringLiteral("Bold"));
    // Locations are keyed by the axis's short name, which is how wght below finds its positions.
    f.impl->masters[0].location.insert(QStringLiteral("wght"), LocationValue(300));
    f.impl->masters[1].location.insert(QStringLiteral("wght"), LocationValue(900));
    ovAxis unset;
    unset.name = QStringLiteral("Weight");
    unset.shortName = QStringLiteral("wght");
    // With minimum and maximum equal the axis has no range yet, so it is taken from the masters'
    // positions, 300 and 900.
    unset.designMinimum = unset.designMaximum = 0;
    ovAxis clamped;
    clamped.name = QStringLiteral("Other");
    clamped.shortName = QStringLiteral("othr");
    // No master has a position on othr, so the default cannot come from Bold. 1200 lies above the
    // axis's range and ends at 1000.
    clamped.designDefault = 1200;
    f.impl->axes << unset << clamped;
    f.impl->defaultMasterName = QStringLiteral("Bold");
    f.impl->normaliseAfterLoad(false);
    EXPECT_EQ(f.impl->axes[0].designMinimum, 300) << "the range from the masters";
    EXPECT_EQ(f.impl->axes[0].designMaximum, 900);
    EXPECT_EQ(f.impl->axes[0].designDefault, 900) << "the default master's position";
    EXPECT_EQ(f.impl->axes[1].designDefault, 1000) << "no position: the default clamped to the range";
}
