// SFD files that FontForge writes from Debian fonts read as FontForge itself reads them back.
#include "sfd_test_support.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the model built from SFD files against JSON reports of what FontForge sees in the same
// files. A fixture entry yields an SFD path and a report path, and both tests loop over the same
// table. The glyph test walks the model's glyphs and the report's glyphs in step and turns
// outlines from either side into the same text form, so that string equality settles them. The
// font info test compares names, metrics and hinting and leaves out the hand-made files. The suite
// obtains the fixture directory once, and without it the tests are skipped.
struct Fixture {
    const char* name;
    bool handMade; // a small file of the test data, in an older version of the format
};

// An entry needs both an SFD file and a JSON report, since the tests derive the two paths from the
// name. The name "dejavu" also switches on the guide line check in the font info test, so renaming
// that entry would silently drop the check.
const Fixture kFixtures[] = {
    {"dejavu", false},  {"liberation", false}, {"noto", false},    {"inter", false},
    {"cantarell", false}, {"version1", true},  {"version2", true}, {"version3", true},
    {"cid", true},
};

// Hand-made files come from the test data directory fixed at compile time, the others from the
// generated directory. So "cid" gives <test data>/sfd/cid.sfd and "noto" gives <dir>/noto.sfd.
std::string sfdPath(const std::string& dir, const Fixture& fx)
{
    return fx.handMade ? std::string(ORVANTA_TEST_DATA_DIR) + "/sfd/" + fx.name + ".sfd" : dir + "/" + fx.name + ".sfd";
}

// Reports are read from the generated directory even for hand-made fonts; the prefix keeps those
// apart, as in hand-version1.json. Text that is not valid JSON gives an empty object, which then
// shows up as a mismatch in the comparisons rather than as a read error.
QJsonObject loadReport(const std::string& dir, const Fixture& fx)
{
    const std::string text = sfdtest::readFile(dir + "/" + (fx.handMade ? "hand-" : "") + fx.name + ".json");
    return QJsonDocument::fromJson(QByteArray(text.data(), int(text.size()))).object();
}

// A value that is missing or not a string becomes an empty string, so a key absent from the report
// compares equal to an empty name in the model.
std::string str(const QJsonValue& v)
{
    return v.toString().toStdString();
}

// The outline of one layer as FontForge lists it: every point of every contour, with its kind.
std::string outlineText(const ts::Layer& layer)
{
    std::string out;
    char buf[96];
    // Contours of all shapes run together in order. Shape boundaries leave no mark in the text,
    // because the report has one flat list of contours.
    for (const ts::Shape& s : layer.shapes)
        for (const ts::Contour& c : s.contours) {
            out += c.open ? "open:" : "closed:";
            for (const ts::Node& n : c.nodes) {
                // %g keeps six significant digits, so 1234.5678 is compared as 1234.57. An
                // off-curve point gets a trailing "o", as in " 100,0o".
                std::snprintf(buf, sizeof buf, " %g,%g%s", n.point.x, n.point.y, n.isOn() ? "" : "o");
                out += buf;
            }
            out += "\n";
        }
    return out;
}

// Must produce the same text as the layer overload, character for character, because the test
// compares the two strings directly. A point [100, 0, false] becomes " 100,0o" here as well.
std::string outlineText(const QJsonArray& contours)
{
    std::string out;
    char buf[96];
    for (const QJsonValue& cv : contours) {
        const QJsonObject c = cv.toObject();
        // The report stores "closed" where the model stores "open", which is why the two arms are
        // swapped against the other overload.
        out += c["closed"].toBool() ? "closed:" : "open:";
        for (const QJsonValue& pv : c["points"].toArray()) {
            const QJsonArray p = pv.toArray();
            std::snprintf(buf, sizeof buf, " %g,%g%s", p[0].toDouble(), p[1].toDouble(), p[2].toBool() ? "" : "o");
            out += buf;
        }
        out += "\n";
    }
    return out;
}

// GoogleTest makes a new fixture object for each test, so the directory lives in a static member
// that is filled before the first one runs.
class SfdFontForge : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir = sfdtest::fixtureDir(); }
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the tests themselves need no
        // check for an empty directory.
        if (dir.empty())
            GTEST_SKIP() << "FontForge could not make the fixtures";
    }
    static std::string dir;
};

std::string SfdFontForge::dir;

// Checks that guard an index, an iterator or a pointer are ASSERTs and end the whole test, later
// fonts included. Plain value checks are EXPECTs, so one run can report many differences.
TEST_F(SfdFontForge, GlyphsMatchWhatFontForgeReadsBack)
{
    for (const Fixture& fx : kFixtures) {
        SCOPED_TRACE(fx.name);
        const QJsonObject report = loadReport(dir, fx);
        io::Parser parser(sfdPath(dir, fx));
        ts::Options options;
        ASSERT_TRUE(parser.go(&options, true));
        ASSERT_EQ(parser.packages.size(), 1u);
        ts::Package* p = parser.packages[0];
        EXPECT_EQ(p->font->source.kind, io::skSfd);
        const QJsonArray glyphs = report["glyphs"].toArray();
        // Equal counts are what make it valid to advance the glyph iterator once per report entry
        // below.
        ASSERT_EQ(p->font->glyphs.size(), size_t(glyphs.size()));
        auto it = p->font->glyphs.begin();
        for (const QJsonValue& gv : glyphs) {
            const QJsonObject e = gv.toObject();
            ts::Glyph* g = *it++;
            const std::string name = str(e["name"]);
            SCOPED_TRACE(name);
            // Stops at the first glyph out of step, since every later comparison would pair
            // unrelated glyphs.
            ASSERT_EQ(g->name, name);
            const int uni = e["unicode"].toInt();
            // A negative number in the report means the glyph has no code point of its own.
            if (uni >= 0) {
                ASSERT_FALSE(g->unicodes.empty());
                EXPECT_EQ(int(g->unicodes.front()), uni);
            } else {
                EXPECT_TRUE(g->unicodes.empty());
            }
            // The model keeps the main code point and the alternates in one list. With unicode 65
            // and two alternates the size must be 3.
            EXPECT_EQ(g->unicodes.size(), size_t(uni >= 0 ? 1 : 0) + size_t(e["alt"].toArray().size()));
            EXPECT_EQ(g->advanceWidth, e["width"].toDouble());
            ts::TessaronData* data = g->tsData();
            ASSERT_NE(data, nullptr);
            // Runs before the outline is turned into text, so the comparison sees the contours as
            // this call leaves them.
            g->checkClosepaths();
            const ts::Layer* body = data->findLayer("Body", true);
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(outlineText(*body), outlineText(e["contours"].toArray()));

            const QJsonArray refs = e["refs"].toArray();
            // The counts must agree before the component iterator is advanced along with the
            // report's references; the order has to match too.
            ASSERT_EQ(body->components.size(), size_t(refs.size()));
            auto c = body->components.begin();
            for (const QJsonValue& rv : refs) {
                const QJsonArray r = rv.toArray();
                EXPECT_EQ(c->name, str(r[0]));
                const QJsonArray m = r[1].toArray();
                const ts::Matrix& mx = c->matrix;
                // The order follows the report's six numbers: the four scale and skew terms first,
                // then the x and y offset. A half-size reference moved by 10, 20 reads 0.5 0 0 0.5
                // 10 20.
                const double got[6] = {mx.xScale, mx.xyScale, mx.yxScale, mx.yScale, mx.xOffset, mx.yOffset};
                for (int i = 0; i < 6; ++i)
                    EXPECT_NEAR(got[i], m[i].toDouble(), 1e-9) << c->name << " " << i;
                ++c;
            }
            const QJsonArray anchors = e["anchors"].toArray();
            ASSERT_EQ(body->anchors.size(), size_t(anchors.size()));
            for (int i = 0; i < anchors.size(); ++i) {
                const QJsonArray a = anchors[i].toArray();
                EXPECT_EQ(body->anchors[size_t(i)].name, str(a[0]));
                EXPECT_EQ(body->anchors[size_t(i)].x.value, a[1].toDouble());
                EXPECT_EQ(body->anchors[size_t(i)].y.value, a[2].toDouble());
            }
            // Each hint becomes (horizontal, position, width), so hints of both directions fit in
            // one list.
            std::vector<std::tuple<bool, double, double>> hints, want;
            for (const ts::Hint& h : body->hints)
                hints.emplace_back(h.horizontal, h.v, h.dv);
            for (const char* key : {"hhints", "vhints"})
                for (const QJsonValue& hv : e[key].toArray()) {
                    double at = hv.toArray()[0].toDouble(), width = hv.toArray()[1].toDouble();
                    // FontForge reports a ghost hint from its far edge; the file stores it from its near one.
                    if (width == -20 || width == -21) {
                        // The position has to move before the sign is turned: a hint at 700 with
                        // width -20 becomes position 680 and width 20.
                        at += width;
                        width = -width;
                    }
                    // The first letter of the key, "hhints" or "vhints", supplies the direction
                    // flag.
                    want.emplace_back(key[0] == 'h', at, width);
                }
            // Sorting both lists makes the order of the hints irrelevant; only the set of hints
            // and how often each occurs counts.
            std::sort(hints.begin(), hints.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(hints, want);
            // A glyph without instructions must have no TrueType data at all, not an empty
            // program. For the others the length is compared, not the bytes.
            EXPECT_EQ(g->ttData() != nullptr, e["ttinstrs"].toInt() > 0);
            if (g->ttData()) {
                EXPECT_EQ(g->ttData()->instructions.size(), size_t(e["ttinstrs"].toInt()));
            }
        }
    }
}

TEST_F(SfdFontForge, FontInfoMatchesWhatFontForgeReports)
{
    for (const Fixture& fx : kFixtures) {
        SCOPED_TRACE(fx.name);
        // FontForge fills values a hand-made file leaves out with guesses of its own.
        if (fx.handMade)
            continue;
        const QJsonObject r = loadReport(dir, fx);
        auto p = sfdtest::readText(sfdtest::readFile(sfdPath(dir, fx)));
        // The reference points into the package held by p, so p has to stay alive for the rest of
        // the loop body.
        const ts::Style& s = *p->style;
        const QJsonObject names = r["names"].toObject();
        EXPECT_EQ(s.names.psn, str(r["fontname"]));
        EXPECT_EQ(s.names.ffn, str(r["fullname"]));
        // A font with a "Preferred Family" name is expected to use it as its family; the plain
        // family name counts only when that entry is absent.
        const std::string family = names.contains("Preferred Family") ? str(names["Preferred Family"]) : str(r["familyname"]);
        EXPECT_EQ(s.names.tfn, family);
        EXPECT_EQ(s.names.weight, str(r["weight"]));
        EXPECT_EQ(s.names.version, str(r["version"]));
        EXPECT_EQ(s.names.getName("copyright"), str(r["copyright"]));
        if (names.contains("Designer")) {
            EXPECT_EQ(s.names.getName("designer"), str(names["Designer"]));
        }
        if (names.contains("License")) {
            EXPECT_EQ(s.names.getName("license"), str(names["License"]));
        }
        EXPECT_EQ(s.metrics.ascender, r["ascent"].toDouble());
        // The report gives the descent as a positive distance and the model keeps it as a negative
        // height, so 200 matches -200.
        EXPECT_EQ(s.metrics.descender, -r["descent"].toDouble());
        EXPECT_EQ(s.metrics.italicAngle, r["italicangle"].toDouble());
        EXPECT_EQ(s.metrics.underlinePosition, r["upos"].toDouble());
        EXPECT_EQ(s.metrics.underlineThickness, r["uwidth"].toDouble());
        const QJsonObject os2 = r["os2"].toObject();
        EXPECT_EQ(s.metrics.weight, os2["os2_weight"].toDouble());
        EXPECT_EQ(s.metrics.width, os2["os2_width"].toDouble());
        EXPECT_EQ(s.names.getName("vendor_code"), str(os2["os2_vendor"]));
        // A missing key yields -99999 instead of 0, so a metric that was not read cannot pass
        // against a report value of zero.
        auto metric = [&s](const char* key) {
            auto f = s.metrics.dict.find(key);
            return f == s.metrics.dict.end() ? -99999.0 : f->second;
        };
        EXPECT_EQ(metric("hhea_line_gap"), os2["hhea_linegap"].toDouble());
        // With the add flag set, FontForge treats the number as an offset to a computed ascent, so
        // it is comparable only when the flag is 0. The descent below follows the same rule.
        if (os2["hhea_ascent_add"].toInt() == 0) {
            EXPECT_EQ(metric("hhea_ascender"), os2["hhea_ascent"].toDouble());
        }
        if (os2["hhea_descent_add"].toInt() == 0) {
            EXPECT_EQ(metric("hhea_descender"), os2["hhea_descent"].toDouble());
        }
        // Each row pairs FontForge's key with the key of the model's metric dictionary.
        const char* const os2Keys[][2] = {{"os2_subxsize", "subscript_x_size"}, {"os2_subyoff", "subscript_y_offset"},
                                          {"os2_supysize", "superscript_y_size"}, {"os2_supyoff", "superscript_y_offset"},
                                          {"os2_strikeysize", "strikeout_size"}, {"os2_strikeypos", "strikeout_position"}};
        for (const auto& k : os2Keys)
            EXPECT_EQ(metric(k[1]), os2[k[0]].toDouble()) << k[1];
        if (os2["os2_capheight"].toInt() != 0) {
            EXPECT_EQ(s.metrics.capsHeight, os2["os2_capheight"].toDouble());
        }
        std::string panose;
        // Joins the numbers with single spaces, so 2, 11, 6 becomes "2 11 6".
        for (const QJsonValue& v : os2["os2_panose"].toArray())
            panose += (panose.empty() ? "" : " ") + std::to_string(v.toInt());
        EXPECT_EQ(s.names.getName("panose"), panose);
        const int fs = os2["os2_fstype"].toInt();
        // The bits are tested from 8 down to 2, so the highest one wins: 4 gives level 2, 12 gives
        // level 3, and none of them gives 0.
        EXPECT_EQ(s.flags.embedding.level, (fs & 8) ? 3 : (fs & 4) ? 2 : (fs & 2) ? 1 : 0);
        const QJsonObject priv = r["private"].toObject();
        if (priv.contains("BlueValues")) {
            const QJsonArray blues = priv["BlueValues"].toArray();
            // Two numbers make one zone. Four BlueValues and two OtherBlues therefore give 2 + 1 =
            // 3 zones.
            size_t expected = blues.size() >= 2 ? size_t(blues.size() / 2) : 0;
            if (priv.contains("OtherBlues"))
                expected += size_t(priv["OtherBlues"].toArray().size() / 2);
            // Zones 0 and 1 are read next, so a font compared here needs at least four BlueValues.
            ASSERT_EQ(p->font->hinting.t1zones.size(), expected);
            // The first pair is a bottom zone placed at its upper edge, the second a top zone
            // placed at its lower edge. For -15 0 700 715 the positions are 0 and 700, and the
            // second width is 15.
            EXPECT_EQ(p->font->hinting.t1zones[0].position, blues[1].toDouble());
            EXPECT_FALSE(p->font->hinting.t1zones[0].top);
            EXPECT_EQ(p->font->hinting.t1zones[1].position, blues[2].toDouble());
            EXPECT_EQ(p->font->hinting.t1zones[1].width, blues[3].toDouble() - blues[2].toDouble());
            EXPECT_TRUE(p->font->hinting.t1zones[1].top);
        }
        // The name is a char pointer, so it is wrapped in a string to compare the text and not the
        // address.
        if (std::string(fx.name) == "dejavu") {
            // The fixture script gave this font one guide line across the em at height 700.
            ASSERT_EQ(p->font->master.guides.size(), 1u);
            EXPECT_EQ(p->font->master.guides[0].p0, ts::Point(950, 700));
            EXPECT_EQ(p->font->master.guides[0].p1, ts::Point(1050, 700));
        }
        if (priv.contains("StdVW") && priv.contains("StemSnapV")) {
            // StdVW must not add a stem of its own: the count equals the length of StemSnapV
            // alone.
            EXPECT_EQ(p->font->hinting.t1stemsV.size(), size_t(priv["StemSnapV"].toArray().size()));
        }
    }
}

} // namespace
