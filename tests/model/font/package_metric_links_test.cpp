// Metrics links: glyphs follow the best key glyph of their Unicode category within the tolerance
// (a share of their body width), key glyphs and class-linked sides take no key link, ties go to
// the key typed first, keys are written in their short form (quoted with a hyphen) with the
// offset, key glyphs are marked, progress is reported; on DejaVu Sans every expression written
// agrees with fontTools' outline bounds, and once a key glyph moves, evaluating the expressions
// again gives the linked glyphs the key's new value plus their offsets.
#include "model/model_test_helpers.h"
#include "model/one_master_font.h"
#include "model/opened_font.h"

#include "model/font/metriccalculator.h"
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovnotices.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using modeltest::box;

// Writes showing, hiding, range and messages into one list of texts, so that a test can compare
// their exact order. The progress values go into a list of their own, as their number may vary.
class Hub : public ovNotices {
public:
    QObject* hubObject() override { return &object; }
    void noticeChangesApplied(const QString&, const ovObject&, bool) override {}
    void noticeChangesAppliedToObjects(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeChangesAppliedForActionPackageGlyphs(const QString&, const ovObject&, const QList<ovObject>&) override {}
    void noticeHistoryChanged() override {}
    void noticeGlyphChanged(unsigned long) override {}
    void noticeGlyphsChanged(const QSet<unsigned int>&) override {}
    void noticeGlyphUpdated(unsigned int, unsigned int) override {}
    void noticeGlyphsUpdated(unsigned int, const QSet<unsigned int>&) override {}
    void noticeProgressShow(bool on) override { events << (on ? "show" : "hide"); }
    void noticeProgressRange(int range) override { events << "range " + QString::number(range); }
    void noticeProgressValue(int value) override { values << value; }
    void noticeProgressMessage(const QString& message) override { events << message; }
    void noticeProcessProgress(int) override {}

    QObject object;
    QStringList events;
    QList<int> values;
};

using Options = ovPackage::MetricsLinksOptions;

// Adds to the one-master font a hub for the progress notices and the list all, which holds the
// glyphs in the order they were made and is what link() passes on.
class MetricLinks : public ::testing::Test, protected modeltest::OneMasterFont {
protected:
    void SetUp() override
    {
        create();
        ovNotices::install(&hub);
    }
    void TearDown() override
    {
        ovNotices::uninstall(&hub);
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }
    // A box from x0 to x1, 700 high; the advance leaves the given right side-bearing.
    ts::Glyph* glyph(const char* name, unsigned unicode, double x0, double x1, double rsb = 40)
    {
        auto* tsg = new ts::Glyph(name);
        // A unicode of 0 makes a glyph without any code point.
        if (unicode)
            tsg->addUnicode(unicode);
        // The body is x1 - x0 wide and the advance follows from it: a box from 40 to 440 with 40
        // on the right gives 480.
        const double advance = x1 + rsb;
        tsg->advanceWidth = advance;
        package->font->addGlyph(tsg);
        package->font->rebuildMaps();
        ovGlyph g(tsg, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName("Regular");
        l.addShape(box(x0, 0, x1, 700));
        l.setAdvanceWidth(advance);
        g.addLayer(l, true, false, true);
        g.d()->needImport = false;
        all << tsg;
        return tsg;
    }
    ovGlyph of(const char* name) const { return font.findName(QString::fromUtf8(name), false); }
    // Key links only, measured without the optical comparison unless asked.
    bool link(const QString& left, const QString& right, int tolerance = 10, bool useScript = false,
              QStringList* notFound = nullptr)
    {
        // Options not set here keep their defaults. The tolerance is a percentage of the body
        // width, so 10 allows offsets below 40 units on a body of 400.
        Options o;
        o.linkOptical = false;
        o.compareOptically = false;
        o.keysLeft = left;
        o.keysRight = right;
        o.toleranceKeys = tolerance;
        o.useScript = useScript;
        o.keysNotFound = notFound;
        return font.buildMetricsLinks(all, o);
    }

    Hub hub;
    QList<ts::Glyph*> all;
};

TEST_F(MetricLinks, KeyLinksWithinTheToleranceOfTheBodyWidth)
{
    glyph("H", 'H', 40, 440);
    // Body widths of 400: the limit is 40 units.
    glyph("E", 'E', 79, 479);
    // The key "H" has 40 on the left, so "E" is 39 away and is linked, while "F" is exactly 40
    // away and is not: the limit itself lies outside the tolerance.
    glyph("F", 'F', 80, 480);
    glyph("L", 'L', 28, 428);
    glyph("n", 'n', 40, 440);      // another category
    glyph("uni041D", 0x41D, 45, 445); // Cyrillic capital EN
    // Its left side equals that of "H", so only the missing body width can keep it from being
    // linked.
    glyph("I", 'I', 40, 40, 0);      // no body
    // With no right keys given, the right sides have to stay empty.
    ASSERT_TRUE(link("H", ""));
    EXPECT_EQ(of("E").metricsLeft(), QStringLiteral("H+39"));
    EXPECT_EQ(of("F").metricsLeft(), QString());
    EXPECT_EQ(of("L").metricsLeft(), QStringLiteral("H-12"));
    EXPECT_EQ(of("n").metricsLeft(), QString());
    EXPECT_EQ(of("uni041D").metricsLeft(), QStringLiteral("H+5"));
    EXPECT_EQ(of("I").metricsLeft(), QString());
    EXPECT_EQ(of("H").metricsLeft(), QString()) << "a key glyph follows no key on its side";
    for (const char* g : {"H", "E", "F", "L"})
        EXPECT_EQ(of(g).metricsRight(), QString()) << g;

    // The first run left "H+5" here; it is cleared so that the empty expression below is the
    // result of the second run.
    of("uni041D").resetMetricsLeft();
    ASSERT_TRUE(link("H", "", 10, true));
    EXPECT_EQ(of("uni041D").metricsLeft(), QString()) << "a Latin key never links a Cyrillic glyph by script";
}

TEST_F(MetricLinks, KeyGlyphsLinkOnTheOtherSideAndTiesGoToTheFirstTyped)
{
    glyph("H", 'H', 40, 440, 40);
    glyph("I", 'I', 40, 140, 40);
    glyph("O", 'O', 30, 470, 40);
    glyph("D", 'D', 40, 440, 35);
    // "H" and "I" both have 40 on the left, the same as "D", so the order of typing decides. On
    // the right "O" has 40 and "D" 35, which gives "O-5". "H" is a key for the left only and so
    // may follow "O" on the right, with no offset as both have 40.
    ASSERT_TRUE(link("H I", "O"));
    EXPECT_EQ(of("D").metricsLeft(), QStringLiteral("H"));
    EXPECT_EQ(of("D").metricsRight(), QStringLiteral("O-5"));
    EXPECT_EQ(of("H").metricsLeft(), QString());
    EXPECT_EQ(of("H").metricsRight(), QStringLiteral("O"));
    EXPECT_EQ(of("O").metricsRight(), QString());
    // Expressions from the first run are removed so that the second run starts from bare glyphs.
    for (const char* g : {"H", "I", "O", "D"}) {
        of(g).resetMetricsLeft();
        of(g).resetMetricsRight();
    }
    ASSERT_TRUE(link("I H", ""));
    EXPECT_EQ(of("D").metricsLeft(), QStringLiteral("I"));
}

TEST_F(MetricLinks, KeysAreWrittenShortAndQuotedAndReportedWhenMissing)
{
    glyph("Aacute", 0xC1, 40, 440);
    // The hyphen in this name would read as a minus sign in an expression, hence the quotes
    // expected around it below.
    glyph("A-alt", 0x1E00, 40, 440);
    glyph("Agrave", 0xC0, 43, 443);
    glyph("Acircumflex", 0xC2, 38, 438);
    // This glyph exists, but without a code point it has no Unicode category to match, so as a key
    // it is reported together with the name that is not in the font.
    glyph("nounicode", 0, 40, 440);
    QStringList notFound;
    ASSERT_TRUE(link("Aacute", "A-alt nosuchglyph nounicode", 10, false, &notFound));
    // The key is written as its character rather than its name. The offsets are the differences of
    // the left sides: 43 - 40 gives +3 and 38 - 40 gives -2.
    EXPECT_EQ(of("Agrave").metricsLeft(), QStringLiteral("%1+3").arg(QChar(0xC1)));
    EXPECT_EQ(of("Acircumflex").metricsLeft(), QStringLiteral("%1-2").arg(QChar(0xC1)));
    EXPECT_EQ(of("Agrave").metricsRight(), QStringLiteral("'A-alt'"));
    // The names come back in the order they were typed.
    EXPECT_EQ(notFound, (QStringList{"nosuchglyph", "nounicode"}));
}

TEST_F(MetricLinks, KeyGlyphsGetTheFlagsAndTheirMeanWhenNamedOnBothSides)
{
    glyph("H", 'H', 40, 440, 40);
    glyph("O", 'O', 30, 470, 30);
    // On the left "E" is 2 from "H" and 12 from "O", on the right 2 and 8, so the nearer key wins
    // on both sides although each would be within the limit of 40.
    glyph("E", 'E', 42, 442, 38);
    glyph("D", 'D', 32, 472, 32);
    Options o;
    o.linkOptical = false;
    o.compareOptically = false;
    o.keysLeft = "H O";
    o.keysRight = "H O";
    // The keys stand in both lists, so they are marked with the mean of the two flags, (2 + 6) / 2
    // = 4. "E" is no key and keeps 0.
    o.flagLeft = 2;
    o.flagRight = 6;
    // E follows H on both sides, D follows O on both.
    ASSERT_TRUE(font.buildMetricsLinks(all, o));
    EXPECT_EQ(of("E").metricsLeft(), QStringLiteral("H+2"));
    EXPECT_EQ(of("E").metricsRight(), QStringLiteral("H-2"));
    EXPECT_EQ(of("D").metricsLeft(), QStringLiteral("O+2"));
    EXPECT_EQ(of("D").metricsRight(), QStringLiteral("O+2"));
    EXPECT_EQ(of("H").mark(), 4);
    EXPECT_EQ(of("O").mark(), 4);
    EXPECT_EQ(of("E").mark(), 0);

    for (const char* g : {"H", "O", "E", "D"}) {
        of(g).resetMetricsLeft();
        of(g).resetMetricsRight();
        // The marks are cleared too, so that the 6 expected below can't be confused with anything
        // left from the first run.
        of(g).setMark(0, true, false);
    }
    // Without left keys "H" is named on the right only and gets that side's flag as it is.
    o.keysLeft.clear();
    ASSERT_TRUE(font.buildMetricsLinks(all, o));
    EXPECT_EQ(of("H").mark(), 6) << "named by right links only";
}

TEST_F(MetricLinks, ProgressAppearsOnlyForMoreThanFiftyGlyphs)
{
    for (int i = 0; i < 50; ++i)
        glyph(qPrintable(QStringLiteral("g%1").arg(i)), 0x410 + i, 40, 440);
    // Fifty glyphs are not more than fifty, so nothing is shown. Hiding is still announced, and
    // the value 50 is still sent even without any keys.
    ASSERT_TRUE(link("", ""));
    EXPECT_EQ(hub.events, (QStringList{"hide"}));
    EXPECT_EQ(hub.values, (QList<int>{50}));

    hub.events.clear();
    hub.values.clear();
    // The 51st glyph crosses the threshold, and the full sequence from show to hide appears.
    glyph("H", 'H', 40, 440);
    ASSERT_TRUE(link("H", ""));
    EXPECT_EQ(hub.events, (QStringList{"show", "range 100", "<b>Linking metrics...</b>", "hide"}));
    ASSERT_FALSE(hub.values.isEmpty());
    EXPECT_EQ(hub.values.front(), 50);
    EXPECT_EQ(hub.values.back(), 100);
    // Equal neighbours are allowed: the values may pause but must not fall. The steps between 50
    // and 100 are left open.
    EXPECT_TRUE(std::is_sorted(hub.values.begin(), hub.values.end()));
}

TEST_F(MetricLinks, NoFontDataNoLinks)
{
    // An ovPackage made without a font has nothing to link, which is told by the return value.
    EXPECT_FALSE(ovPackage().buildMetricsLinks({}, Options()));
}

// --- DejaVu Sans -------------------------------------------------------------------------------

// fontTools' outline bounds: name -> [lsb, rsb], through BoundsPen on the decomposed glyph.
QJsonObject fontToolsSides(const char* path, const QStringList& glyphs)
{
    // The left side is the smallest x of the outline, and the right side is the advance from hmtx
    // less the largest x. Glyphs without an outline have no bounds and are left out of the result.
    const char* script = "import sys, json\n"
                         "from fontTools.ttLib import TTFont\n"
                         "from fontTools.pens.boundsPen import BoundsPen\n"
                         "f = TTFont(sys.argv[1]); gs = f.getGlyphSet(); out = {}\n"
                         "for n in sys.argv[2].split(','):\n"
                         "    p = BoundsPen(gs); gs[n].draw(p)\n"
                         "    if p.bounds is None: continue\n"
                         "    adv = f['hmtx'][n][0]\n"
                         "    out[n] = [p.bounds[0], adv - p.bounds[2]]\n"
                         "print(json.dumps(out))\n";
    QByteArray out;
    modeltest::runPython({QStringLiteral("-c"), QString::fromUtf8(script), QString::fromUtf8(path), glyphs.join(',')},
                         &out);
    // Output that can't be parsed gives an empty object, which the caller notices by comparing the
    // number of entries with the number of names.
    return QJsonDocument::fromJson(out).object();
}

// "K", "K+d", "K-d" or "'K'+d" into the key and the offset.
bool parseLink(const QString& text, QString& key, double& offset)
{
    // "H-12" splits into "H", "-" and "12", and "'A-alt'+3" into "'A-alt'", "+" and "3". A key
    // outside quotes can't contain a plus, a hyphen or a quote, and the offset has at most one
    // decimal. An empty text does not match.
    static const QRegularExpression re(QStringLiteral("^('[^']+'|[^+\\-']+)(?:([+-])(\\d+(?:\\.\\d)?))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    key = m.captured(1);
    // The quotes belong only to the written form; the font is searched by the bare name.
    if (key.startsWith('\''))
        key = key.mid(1, key.size() - 2);
    // A key without a number means the same value as the key, so the offset is 0.
    offset = m.captured(3).isEmpty() ? 0 : m.captured(3).toDouble() * (m.captured(2) == "-" ? -1 : 1);
    return true;
}

TEST(MetricLinksOnDejaVu, ExpressionsAgreeWithFontToolsAndFollowTheKeyAfterAnEdit)
{
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    ovGlyph::initStaticData();
    {
        // Opened in a block of its own, so that the font and the handles taken from it are gone
        // before the static glyph data is destroyed at the end.
        modeltest::OpenedFont f;
        ASSERT_TRUE(modeltest::openFont(path, f));
        f.handle.ensureQuenariData();
        const QStringList names = {"H", "O", "n", "o", "B", "D", "E", "F", "I", "K", "L", "M", "N", "P", "R",
                                   "C", "G", "Q", "U", "b", "c", "d", "e", "h", "i", "l", "m", "p", "q", "r",
                                   "u", "a", "s", "Aacute", "Eacute", "ntilde", "ograve", "uni041D", "uni041E"};
        QList<ts::Glyph*> list;
        for (const QString& n : names) {
            ts::Glyph* g = f.package->font->findName(n.toStdString());
            ASSERT_NE(g, nullptr) << n.toStdString();
            list << g;
        }
        // Key links alone last, so that the edit below meets them.
        for (bool optical : {true, false}) {
            SCOPED_TRACE(optical);
            // Clears what the previous round wrote, so that each round is judged by its own links
            // alone.
            for (const QString& n : names) {
                f.handle.findName(n, false).resetMetricsLeft();
                f.handle.findName(n, false).resetMetricsRight();
                f.handle.findName(n, false).resetMetricsWidth();
            }
            ovPackage::MetricsLinksOptions o;
            o.linkOptical = optical;
            o.keysLeft = "H O n o";
            o.keysRight = "H O n o";
            ASSERT_TRUE(f.handle.buildMetricsLinks(list, o));

            // The bounds are read from the font file on disk, which makes them independent of the
            // side-bearings this program computes.
            const QJsonObject sides = fontToolsSides(path, names);
            // Every name must have bounds, as a missing entry would later read as 0 without any
            // complaint.
            ASSERT_EQ(sides.size(), names.size());
            int links = 0;
            for (const QString& n : names) {
                const ovGlyph g = f.handle.findName(n, false);
                for (int side = 0; side < 2; ++side) {
                    const QString text = side == 0 ? g.metricsLeft() : g.metricsRight();
                    if (text.isEmpty())
                        continue;
                    SCOPED_TRACE((n + " " + text).toStdString());
                    QString key;
                    double offset = 0;
                    ASSERT_TRUE(parseLink(text, key, offset));
                    // A key may be a glyph name or a single character. The name is tried first;
                    // otherwise the first code point is looked up, through UCS-4 so that a
                    // character made of two UTF-16 units counts as one.
                    const ovGlyph k = f.handle.findName(key, false).isValid()
                                          ? f.handle.findName(key, false)
                                          : f.handle.findUnicode(key.toUcs4().value(0));
                    ASSERT_TRUE(k.isValid());
                    // The key's own side plus the written offset must give the side of the linked
                    // glyph, within half a unit. Index 0 of the array is the left side and 1 the
                    // right, the same as in the loop.
                    const double expected = sides.value(k.name()).toArray().at(side).toDouble() + offset;
                    EXPECT_NEAR(sides.value(n).toArray().at(side).toDouble(), expected, 0.5);
                    ++links;
                }
            }
            // Sides without an expression are skipped above, so without this minimum the loop
            // could pass with nothing compared.
            EXPECT_GE(links, 20);
            // Key links of glyphs that share their key's side: B, D, E, F, P, R follow H exactly.
            if (!optical) {
                for (const char* n : {"B", "D", "E", "F", "P", "R"})
                    EXPECT_EQ(f.handle.findName(n, false).metricsLeft(), QStringLiteral("H")) << n;
            }
        }

        // The key moves 30 units to the right inside its advance; evaluating again moves every
        // glyph that follows its left side by as much.
        const ovGlyph h = f.handle.findName("H", false);
        const ovLayer hl = h.activeLayer(true);
        // Read before the edit, because the checks below count from the old value.
        const double before = hl.getLSB(nullptr, QTransform());
        hl.setLSB(before + 30, true, nullptr, QTransform());
        QSet<unsigned int> ids;
        QList<ovObject> changed;
        f.handle.updateMetricsDependences(0, ids, changed);
        int followed = 0;
        int composites = 0;
        for (const QString& n : names) {
            const ovGlyph g = f.handle.findName(n, false);
            QString key;
            double offset = 0;
            // Leaves out glyphs with no left expression, "H" itself among them, and those that
            // follow another key.
            if (!parseLink(g.metricsLeft(), key, offset) || key != "H")
                continue;
            SCOPED_TRACE(n.toStdString());
            // For a composite this also shows that the shift is not counted twice: its base may
            // have moved by 30 as well, yet the composite must end 30 further and not 60.
            EXPECT_NEAR(g.activeLayer(true).getLSB(nullptr, QTransform()), before + 30 + offset, 0.5);
            ++followed;
            // The accented letters are composites of font-data components whose base also moved.
            if (!g.activeLayer(true).tsRest()->components.empty())
                ++composites;
        }
        // These minimums make sure that the loop has really met linked glyphs, and at least one
        // composite among them.
        EXPECT_GE(followed, 5);
        EXPECT_GE(composites, 1);
    }
    ovGlyph::destroyStaticData();
}

} // namespace
