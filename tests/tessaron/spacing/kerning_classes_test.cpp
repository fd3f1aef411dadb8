// Kerning classes from glyph side profiles: classes of made glyphs by side, naming, the glyphs
// left out, progress and stopping, and two class builds on two threads over DejaVu Sans.
#include "spacing_fixture.h"

#include "tessaron/core/KerningValues.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/spacing/KerningClasses.h"

#include <thread>

using namespace spacing_fixture;

namespace {

// A ring with a stem on one side or the other.
std::initializer_list<ts::Contour> ring()
{
    // The list must be static: an initializer_list only points at its array, and copying it does
    // not copy the contours, so a local one would leave the caller with a dangling array. The
    // shape runs from 60 to 440 in an advance of 500, which leaves 60 units of white on each side.
    static const std::initializer_list<ts::Contour> r = {rect(60, 0, 140, 500), rect(360, 0, 440, 500),
                                                         rect(60, 0, 440, 80), rect(60, 420, 440, 500)};
    return r;
}

// Glyph ids are turned into names and kept in a set, so the order of ids within a class does not
// matter to a comparison. The order of the classes in the vector does.
struct Built {
    std::string name;
    bool left, right;
    std::set<std::string> glyphs;
    bool operator==(const Built& o) const
    {
        return name == o.name && left == o.left && right == o.right && glyphs == o.glyphs;
    }
};

std::vector<Built> build(Raster& r, const ts::Package* package, const std::list<ts::Glyph*>& glyphs, int scale = 2,
                         bool sides = true, bool combined = false, bool byScript = true,
                         const Raster::Progress& progress = nullptr)
{
    // The list starts with a blank class that must not survive the call, so an empty result also
    // shows that the old contents were cleared.
    std::list<ts::MetricsClass> classes = {ts::MetricsClass()};
    r.buildKerningClasses(classes, package, glyphs, scale, sides, combined, true, byScript, progress);
    std::vector<Built> out;
    for (const ts::MetricsClass& c : classes) {
        Built b{c.name, c.left, c.right, {}};
        // These checks run for each class of each build in the tests: a class serves exactly one
        // side and is never a width class.
        EXPECT_FALSE(c.width);
        EXPECT_NE(c.left, c.right);
        for (unsigned id : c.glyphs)
            b.glyphs.insert(otl::_names.name(id));
        out.push_back(b);
    }
    return out;
}

} // namespace

TEST(KerningClasses, ClassesBySide)
{
    Handmade h;
    std::list<ts::Glyph*> glyphs;
    glyphs.push_back(h.add("ocircumflex", ring(), 500, {0xF4}));
    glyphs.push_back(h.add("o", ring(), 500, {0x6F}));
    glyphs.push_back(h.add("oslash", ring(), 500, {0xF8}));
    // Open on the right: shares only its left side with the rings.
    glyphs.push_back(h.add("c", {rect(60, 0, 140, 500), rect(60, 0, 440, 80), rect(60, 420, 440, 500)}, 500, {0x63}));
    ts::Glyph* zero = h.add("zero", {}, 0, {0x30});
    ts::Glyph* space = h.add("space", {}, 250, {0x20});
    glyphs.push_back(zero);
    glyphs.push_back(space);
    glyphs.push_back(nullptr);
    h.font->findName("o", false); // the font's lookup maps set every index; build them first
    // The value -7 marks glyphs that the build does not number. The space has an advance of 250
    // and is measured after the four letters, so it gets 4. The zero has no advance and keeps -7,
    // and the null entry takes no position either.
    zero->index = space->index = -7;
    Raster r;
    // Nonzero values make it visible below that the build resets both fields to 0.
    r.defaultGap = r.averageWidth = 7;
    const std::vector<Built> got = build(r, &h.package, glyphs);
    // The right flag marks classes of left sides, since the second glyph of a pair meets its
    // neighbour with its left side. The open c therefore appears only in the first class. Neither
    // class is named after ocircumflex, although it leads the input list.
    const std::vector<Built> want = {{"c", false, true, {"c", "o", "ocircumflex", "oslash"}},
                                     {"o", true, false, {"o", "ocircumflex", "oslash"}}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(r.defaultGap, 0);
    EXPECT_EQ(r.averageWidth, 0);
    // Measured glyphs carry their position among the measured ones.
    EXPECT_EQ(glyphs.front()->index, 0);
    EXPECT_EQ(space->index, 4);
    EXPECT_EQ(zero->index, -7);

    // Scales below 2 are scale 1.
    EXPECT_EQ(build(r, &h.package, glyphs, 0), build(r, &h.package, glyphs, 1));
    EXPECT_EQ(build(r, &h.package, glyphs, -3), build(r, &h.package, glyphs, 1));

    // A taken name gets a number.
    Handmade t;
    std::list<ts::Glyph*> same = {t.add("o", ring(), 500, {0x6F}), t.add("oslash", ring(), 500, {0xF8})};
    // The two rings match on both sides, so both classes would be called o, and the second one
    // gets the 1.
    const std::vector<Built> named = build(r, &t.package, same);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].name, "o");
    EXPECT_EQ(named[1].name, "o1");

    // Without separate sides nothing is built, whether combined is set or not. A null package and
    // an empty glyph list give no classes either.
    EXPECT_TRUE(build(r, &h.package, glyphs, 2, false, true).empty());
    EXPECT_TRUE(build(r, &h.package, glyphs, 2, false, false).empty());
    EXPECT_TRUE(build(r, nullptr, glyphs).empty());
    EXPECT_TRUE(build(r, &h.package, {}).empty());
}

TEST(KerningClasses, ScriptsAndCodePoints)
{
    Handmade h;
    const std::initializer_list<ts::Contour> shape = ring();
    std::list<ts::Glyph*> glyphs = {h.add("o", shape, 500, {0x6F}), h.add("blob", shape, 500),
                                    h.add("uni043E", shape, 500, {0x43E}), h.add("blob2", shape, 500)};
    Raster r;
    // Script numbers come from the code point: 25 for the Latin o, 8 for the Cyrillic one, and -1
    // for a glyph without a code point or a null glyph.
    EXPECT_EQ(ts::glyphScript(h.font->findName("o", false)), 25); // Latin
    EXPECT_EQ(ts::glyphScript(h.font->findName("uni043E", false)), 8);
    EXPECT_EQ(ts::glyphScript(h.font->findName("blob", false)), -1);
    EXPECT_EQ(ts::glyphScript(nullptr), -1);
    // By script, the Cyrillic o stays apart from the Latin o, and glyphs without a code point
    // from everything.
    EXPECT_TRUE(build(r, &h.package, glyphs).empty());
    // With byScript off, the two o shapes join, but the blobs still form a group of their own
    // despite the identical outline. Two groups on two sides make four classes, and the first two
    // are the left-side ones.
    const std::vector<Built> all = build(r, &h.package, glyphs, 2, true, false, false);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].glyphs, (std::set<std::string>{"o", "uni043E"}));
    EXPECT_EQ(all[1].glyphs, (std::set<std::string>{"blob", "blob2"}));
}

TEST(KerningClasses, ProgressAndStop)
{
    Handmade h;
    std::list<ts::Glyph*> glyphs;
    for (const char* n : {"o", "oslash", "ocircumflex", "ograve"})
        glyphs.push_back(h.add(n, ring(), 500, {0x6F}));
    Raster r;
    std::vector<std::pair<int, int>> calls;
    // Returning false lets the build go on; returning true stops it.
    build(r, &h.package, glyphs, 2, true, false, false, [&](int a, int b) {
        calls.emplace_back(a, b);
        return false;
    });
    // After an opening call with 1 and 100 comes one call per glyph, with 0 and the percentage
    // reached: the first of four glyphs gives 100 * 1 / 4 = 25.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 100}, {0, 25}, {0, 50}, {0, 75}, {0, 100}}));
    // Stopping before the third glyph: the class holds the first two.
    const std::vector<Built> part = build(r, &h.package, glyphs, 2, true, false, false, [&](int a, int b) {
        // The test for a == 0 is needed because the opening call passes 100 and would otherwise
        // stop the build at once. The first call that matches is the third glyph's, with 75, and
        // it comes before that glyph is taken in.
        return a == 0 && b >= 75;
    });
    ASSERT_EQ(part.size(), 2u);
    EXPECT_EQ(part[0].glyphs, (std::set<std::string>{"o", "oslash"}));
}

TEST(KerningClasses, RealFontOnTwoThreads)
{
    Loaded dejavu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    std::list<ts::Glyph*> glyphs;
    for (char c = 'a'; c <= 'z'; ++c)
        glyphs.push_back(dejavu.font->findName(std::string(1, c), false));
    for (char c = 'A'; c <= 'Z'; ++c)
        glyphs.push_back(dejavu.font->findName(std::string(1, c), false));
    for (const char* n : {"agrave", "eacute", "odieresis", "Aacute", "Ograve", "ntilde", "udieresis"})
        glyphs.push_back(dejavu.font->findName(n, false));
    Raster r;
    // This run finishes before the threads start and serves as the reference for both of them.
    const std::vector<Built> alone = build(r, dejavu.package.get(), glyphs);
    // Straight stems share sides across letters; accented letters join their base letters. The
    // left-side classes (right flag) come first, then the right-side ones.
    const std::vector<Built> golden = {
        {"B", false, true, {"B", "D", "E", "F", "H", "I", "J", "K", "L", "M", "N", "P", "R"}},
        {"A", false, true, {"A", "Aacute"}},
        {"O", false, true, {"O", "Ograve"}},
        {"i", false, true, {"i", "m", "n", "ntilde", "r"}},
        {"a", false, true, {"a", "agrave"}},
        {"u", false, true, {"u", "udieresis"}},
        {"o", false, true, {"o", "odieresis"}},
        {"e", false, true, {"e", "eacute"}},
        {"h", false, true, {"h", "k", "l"}},
        {"H", true, false, {"H", "I", "J", "M", "N"}},
        {"A1", true, false, {"A", "Aacute"}},
        {"O1", true, false, {"O", "Ograve"}},
        {"m", true, false, {"m", "n", "ntilde"}},
        {"e1", true, false, {"e", "eacute"}},
        {"o1", true, false, {"o", "odieresis"}},
        {"u1", true, false, {"u", "udieresis"}},
        {"a1", true, false, {"a", "agrave"}}};
    // Order and names are compared too. Left-side classes take their names first, so the
    // right-side A becomes A1, while H and m are still free. A side that matches no other glyph's
    // makes no class: h stands with k and l on the left but is in no right-side class.
    EXPECT_EQ(alone, golden);
    std::vector<Built> together[2];
    std::thread t1([&] {
        // Each thread needs its own Raster because a build overwrites fields such as defaultGap
        // and averageWidth in it. The package and the glyph list are shared, and each thread
        // writes to its own element of the array.
        Raster own;
        together[0] = build(own, dejavu.package.get(), glyphs);
    });
    std::thread t2([&] {
        Raster own;
        together[1] = build(own, dejavu.package.get(), glyphs);
    });
    // Both joins must come before the results are read, and before the thread objects go out of
    // scope, since destroying a joinable std::thread ends the program.
    t1.join();
    t2.join();
    EXPECT_EQ(together[0], alone);
    EXPECT_EQ(together[1], alone);
}
