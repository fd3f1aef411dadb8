// The font container: packages, the glyph list and its lookup maps, glyph creation and Unicode values.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

using namespace ts;

namespace {

// Nametable::T is shared by the whole test program, so the fixture loads it before a test and
// calls init() on it afterwards. The font is a plain member and outlives TearDown.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests lean on these entries and on gaps between them: Aring leads to uni00C5, alef
        // gives a direction, while "ab", "odd" and "Other" must stay without a value.
        std::istringstream in("%%ORVANTA NAMETABLE\n0x41 A\n0x42 B\n0x61 a\n0x62 b\n0xC5 Aring\n0x5D0 alef\n");
        Nametable::T.load(in);
    }
    void TearDown() override { Nametable::T.init(); }

    // Values are set before the glyph goes in, so whatever mapping happens on adding already sees
    // them. The font takes over the reference made by new; the returned pointer is borrowed and
    // needs no release while the font lives.
    Glyph* add(const std::string& n, std::vector<unsigned> u = {})
    {
        Glyph* g = new Glyph(n);
        g->unicodes = u;
        font.addGlyph(g);
        return g;
    }
    Font font;
};

} // namespace

TEST(Package, IdentifiersShareTheGlyphCounter)
{
    Style* s = new Style;
    Font* f = new Font;
    Package p1(s, f);
    Glyph g;
    Package p2(nullptr, nullptr);
    // Packages and glyphs draw from one counter in order of construction, so creating another
    // package or glyph between these three would break the two checks.
    EXPECT_EQ(g.id, p1.id + 1);
    EXPECT_EQ(p2.id, g.id + 1);
    // One reference comes from new and one from the package. The remove() calls below give up the
    // first, leaving style and font to p1.
    EXPECT_EQ(s->refCount(), 2);
    EXPECT_EQ(f->layout.parentStyle(), s);
    EXPECT_EQ(f->layout.parentFont(), f);
    s->remove();
    f->remove();
    GID gid;
    gid.assign(&p1, &g);
    EXPECT_EQ(gid.package, p1.id);
    EXPECT_EQ(gid.glyph, g.id);
    // Null arguments write zeros over the identifiers stored by the earlier call instead of
    // leaving them in place.
    gid.assign(nullptr, nullptr);
    EXPECT_EQ(gid.package, 0u);
    EXPECT_EQ(gid.glyph, 0u);
}

TEST_F(FontTest, LookupsByEveryKey)
{
    Glyph* a = add("A", {0x41});
    Glyph* b = add("B", {0x42, 0x62});
    Glyph* unnamed = add("");
    EXPECT_EQ(font.findName("A"), a);
    EXPECT_EQ(font.findName("C"), nullptr);
    // The unnamed glyph is in the font, yet an empty name must not lead to it.
    EXPECT_EQ(font.findName(""), nullptr);
    EXPECT_EQ(font.findID(b->id), b);
    EXPECT_EQ(font.findID(0), nullptr);
    EXPECT_EQ(font.findNameID(otl::_names.id("B")), b);
    EXPECT_EQ(font.findNameID(0), nullptr);
    // b lists two values, and the second is mapped just like the first.
    EXPECT_EQ(font.findUnicode(0x62), b);
    EXPECT_EQ(font.findUnicode(0x63), nullptr);
    EXPECT_EQ(font.findIndex(0), a);
    EXPECT_EQ(font.findIndex(2), unnamed);
    // Three glyphs give the positions 0 to 2, so -1 and 3 are the nearest misses on either side.
    EXPECT_EQ(font.findIndex(-1), nullptr);
    EXPECT_EQ(font.findIndex(3), nullptr);
    EXPECT_EQ(unnamed->index, 2);
    EXPECT_EQ(font.findID(unnamed->id), unnamed); // kept by identifier though not by name
    EXPECT_EQ(*font.findGlyph("B"), b);
    // The iterator forms report a miss with end() and not with null, so a caller has to compare
    // before dereferencing.
    EXPECT_EQ(font.findGlyph("Z"), font.glyphs.end());
    EXPECT_EQ(*font.findGlyph(a), a);

    const char* names[] = {"X", "B", "A"};
    // The order of the names decides, not the order in the font: X is missing, B is tried next and
    // wins although A stands first in the list.
    EXPECT_EQ(*font.findOneOf(names, 3), b);
    // A count of 1 stops the search after X, so B and A are not tried.
    EXPECT_EQ(font.findOneOf(names, 1), font.glyphs.end());
    EXPECT_EQ(font.findOneOf(nullptr, 3), font.glyphs.end());
}

TEST_F(FontTest, LastDuplicateWinsAndStaleMapsRebuild)
{
    Glyph* first = add("A", {0x41});
    Glyph* second = add("A", {0x41});
    EXPECT_EQ(font.findName("A"), second);
    EXPECT_EQ(font.findUnicode(0x41), second);
    // Removal takes the glyph off the list and hands it back to the caller, which is why the test
    // deletes it itself. With the later duplicate gone, the name leads to the first glyph again.
    EXPECT_TRUE(font.removeGlyph(second, true));
    EXPECT_EQ(font.findName("A"), first);
    EXPECT_FALSE(font.removeGlyph(second, true));
    delete second;

    // Direct edits leave the maps stale until cleared or rebuilt.
    first->setName("Q");
    // The maps still count as valid here, so the lookup trusts them and they know this glyph under
    // its former name only.
    EXPECT_EQ(font.findName("Q"), nullptr);
    font.clearMaps();
    EXPECT_EQ(font.findName("Q"), first);
    EXPECT_EQ(font.findName("A"), nullptr);

    Glyph* third = add("R");
    EXPECT_EQ(font.findName("R"), third); // added into current maps
    // The second glyph is gone, so the list is first, third and the new position is 1.
    EXPECT_EQ(third->index, 1);
    // Removing a glyph drops GSUB from the stored tables but leaves cmap alone, whatever bytes
    // they hold.
    font.tables["GSUB"] = "x";
    font.tables["cmap"] = "y";
    EXPECT_TRUE(font.removeGlyph(third, false));
    EXPECT_EQ(font.tables.count("GSUB"), 0u);
    EXPECT_EQ(font.tables.count("cmap"), 1u);
    EXPECT_EQ(font.findName("R"), nullptr); // not rebuilt by hand, rebuilt by the lookup
    delete third;
}

TEST_F(FontTest, AddGlyphRefusals)
{
    Glyph* a = add("A");
    EXPECT_FALSE(font.addGlyph(nullptr));
    EXPECT_FALSE(font.addGlyph(a));
    // Brings the identifier map up to date before a clash of identifiers is tried.
    font.rebuildMaps();
    Glyph* twin = new Glyph("T");
    twin->id = a->id;
    EXPECT_FALSE(font.addGlyph(twin));
    // Zero means that the glyph has no identifier, so it cannot clash with another one.
    twin->id = 0;
    EXPECT_TRUE(font.addGlyph(twin)); // identifier 0 is never refused, never mapped
    EXPECT_EQ(font.findName("T"), twin);
    EXPECT_EQ(font.glyphsByID.count(0), 0u);
}

TEST_F(FontTest, SuffixAlternativesAndRelaxedSearch)
{
    Glyph* smcp = add("a.smcp");
    Glyph* sc = add("a.sc");
    EXPECT_EQ(font.findName("a.sc"), sc);
    EXPECT_EQ(font.findName("a.sc", false, true), smcp); // earlier in the small-caps group
    // No glyph is called a.c2sc, but that suffix belongs to the same group as smcp. The alt suffix
    // below does not, so it finds nothing here.
    EXPECT_EQ(font.findName("a.c2sc", false, true), smcp);
    EXPECT_EQ(font.findName("a.alt", false, true), nullptr);

    Glyph* uni = add("uni00C5");
    // The relaxed search goes through the name table: Aring is 0xC5 there, which is spelled
    // uni00C5 as a glyph name.
    EXPECT_EQ(font.findName("Aring", true), uni);
    EXPECT_EQ(font.findNameRelaxed("uni00c5"), uni); // lower-case digits reach the upper-case name
    Glyph* ringSc = add("uni00C5.smcp");
    // Both relaxations are needed at once: Aring becomes uni00C5 and sc is exchanged for smcp.
    EXPECT_EQ(font.findNameRelaxed("Aring.sc"), ringSc);
    EXPECT_EQ(font.findNameRelaxed("nothing"), nullptr);
}

TEST_F(FontTest, UnicodeFromNames)
{
    // The glyph named B deliberately holds the value that belongs to A, which blocks A in the next
    // step.
    Glyph* owner = add("B", {0x41});
    Glyph* a = add("A", {0x100, 0x101});
    // The old values 0x100 and 0x101 are dropped even though the new one cannot be given, so a
    // refused glyph ends with none.
    font.generateUnicode(a);
    EXPECT_TRUE(a->unicodes.empty()); // U+0041 is taken: no value at all
    Glyph* b2 = add("b", {0x62});
    // The glyph's own 0x62 does not count as taken, so running this on a correct glyph gives the
    // same value again.
    font.generateUnicode(b2);
    EXPECT_EQ(b2->unicodes, std::vector<unsigned>{0x62});
    // The table has no entry for this name, so the glyph loses its 7 and gets nothing in return.
    Glyph* odd = add("odd", {7});
    font.generateUnicode(odd);
    EXPECT_TRUE(odd->unicodes.empty());
    font.generateUnicode(nullptr);

    // Over the whole font the conflict resolves: B moves to 0x42, which frees 0x41 for A.
    font.generateUnicodes(false);
    EXPECT_EQ(owner->unicodes, std::vector<unsigned>{0x42});
    EXPECT_EQ(a->unicodes, std::vector<unsigned>{0x41});
    // Reads the map member directly, without a lookup that could rebuild it, so generateUnicodes
    // must have left the map current.
    EXPECT_EQ(font.glyphsByUnicode.at(0x41), a);

    Glyph* dupe = add("A");
    font.generateUnicodes(true);
    // Here the earlier glyph keeps the value and the later one gets none, the reverse of the
    // lookup maps, where the last duplicate wins.
    EXPECT_TRUE(dupe->unicodes.empty());

    font.killUnicode(0x41);
    EXPECT_TRUE(a->unicodes.empty());
}

TEST_F(FontTest, CreateGlyph)
{
    // The value 0xFFFFFFFF stands for "no value given". Blank and exclamation mark are stripped
    // from the name, and since the table does not know "ab", the glyph stays without a value.
    Glyph* ab = font.createGlyph("a b!", 0xFFFFFFFFu);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->name, "ab");
    EXPECT_TRUE(ab->unicodes.empty());
    Glyph* again = font.createGlyph("ab", 0xFFFFFFFFu);
    EXPECT_NE(again, ab); // maps left stale: a second glyph
    EXPECT_EQ(font.glyphs.size(), 2u);
    font.rebuildMaps();
    // With current maps an existing name returns the glyph already there. Two glyphs are called
    // ab, and the later one is found.
    EXPECT_EQ(font.createGlyph("ab", 0x30), again);

    // Without a given value the name table supplies one: A yields 0x41.
    Glyph* bare = font.createGlyph("A", 0xFFFFFFFFu);
    EXPECT_EQ(bare->unicodes, std::vector<unsigned>{0x41});
    font.rebuildMaps();
    Glyph* another = font.createGlyph("Other", 0x41);
    EXPECT_TRUE(another->unicodes.empty()); // the value is taken

    // With neither a name nor a value there is nothing to create from, so the result is null.
    EXPECT_EQ(font.createGlyph("", 0xFFFFFFFFu), nullptr);
    font.rebuildMaps();
    // An empty name with a known value returns the glyph that already holds the value.
    EXPECT_EQ(font.createGlyph("", 0x41), bare);

    Glyph* b = font.createGlyph("B", 0xFFFFFFFFu);
    b->unicodes.clear();
    font.rebuildMaps();
    // No glyph holds 0x42 at this point. The table turns the value into the name B, the glyph is
    // found by that name and receives the value.
    EXPECT_EQ(font.createGlyph("", 0x42), b);
    EXPECT_EQ(b->unicodes, std::vector<unsigned>{0x42});

    Glyph* fresh = font.createGlyph("", 0x1F600);
    // The table has no name for this value, so one is built from the hexadecimal digits; with five
    // digits it starts with u, not uni.
    EXPECT_EQ(fresh->name, "u1F600");
    EXPECT_EQ(fresh->unicodes, std::vector<unsigned>{0x1F600});
}

TEST_F(FontTest, UniqueNamesVariationsAndDirection)
{
    Glyph* a1 = add("A");
    Glyph* a2 = add("A");
    Glyph* a3 = add("A");
    // A.1 is taken in advance, so the second A has to skip to A.2 and the third, finding both
    // taken, to A.3.
    std::map<std::string, int> names = {{"A.1", 0}};
    font.checkUniqueNames(names);
    EXPECT_EQ(a1->name, "A");
    EXPECT_EQ(a2->name, "A.2");
    EXPECT_EQ(a3->name, "A.3");
    // Renaming has to carry the name identifier along, or lookups by it would still lead to the
    // old name.
    EXPECT_EQ(a2->nameID, otl::_names.id("A.2"));
    // The map passed in also collects the names in use: A.1 from the start, then A, A.2 and A.3.
    EXPECT_EQ(names.size(), 4u);

    a1->variations.push_back({0x41, 0xFE00, false});
    a3->variations.push_back({0x41, 0xFE00, true});
    a3->variations.push_back({0x42, 0xFE01, false});
    font.updateVariationsMap();
    // The map goes from selector to base value to glyph position. The first and third glyphs both
    // list 0xFE00 with 0x41, and position 2, the third glyph, is what remains.
    EXPECT_EQ(font.variations.at(0xFE00).at(0x41), 2);
    EXPECT_EQ(font.variations.at(0xFE01).at(0x42), 2);

    // The glyph has no Unicode value, so its direction must come from its name: alef is U+05D0, a
    // Hebrew letter.
    Glyph* alef = add("alef");
    EXPECT_TRUE(alef->isRTL());
    EXPECT_FALSE(a1->isRTL());
}

TEST_F(FontTest, MasterLayerIsAServiceLayer)
{
    EXPECT_TRUE(font.master.locked);
    EXPECT_TRUE(font.master.service);
    EXPECT_TRUE(font.master.wireframe);
    font.master.service = false;
    // Set by hand, together with the service flag above, so that init() has something to undo in
    // both places.
    font.mapsValid = true;
    font.init();
    EXPECT_TRUE(font.master.service);
    EXPECT_FALSE(font.mapsValid);
}

TEST_F(FontTest, CopiesShareGlyphsWithReferences)
{
    Glyph* a = add("A");
    font.name = "Sans";
    font.shapes[3].name = "shared";
    font.master.hints.push_back(Hint());
    {
        Font copy(font);
        // One reference belongs to the font and one to the copy; the glyph itself is not
        // duplicated.
        EXPECT_EQ(a->refCount(), 2);
        EXPECT_EQ(copy.findName("A"), a);
        // Layout and groups point back to their font. In a copy they must point to the copy, or
        // they would go on working with the source font.
        EXPECT_EQ(copy.layout.parentFont(), &copy);
        EXPECT_EQ(copy.groups.font(), &copy);
        // The reference count describes the object itself and is not copied; a new font starts at
        // 1.
        EXPECT_EQ(copy.refCount(), 1);
        EXPECT_EQ(copy.shapes.at(3).name, "shared");
        EXPECT_EQ(copy.master.hints.size(), 1u);
        Font other;
        Glyph* lone = new Glyph("L");
        other.addGlyph(lone);
        // Assignment replaces what the target held, so L is no longer found. The pointer lone is
        // not used after this.
        other = font;
        EXPECT_EQ(a->refCount(), 3);
        EXPECT_EQ(other.name, "Sans");
        EXPECT_EQ(other.findName("L"), nullptr);
        // Self-assignment must leave the list and the counts as they are, still one reference each
        // for font, copy and other.
        other = other;
        EXPECT_EQ(a->refCount(), 3);
    }
    // Leaving the block destroyed both copies, and each gave back its reference.
    EXPECT_EQ(a->refCount(), 1);
    font.masterHintings.resize(2);
    font.masterKernings.resize(2);
    font.resetMM();
    EXPECT_TRUE(font.masterHintings.empty());
    EXPECT_TRUE(font.masterKernings.empty());
    // The font holds the last reference, so the pointer a must not be followed after this; the
    // lookup below compares the result with null only.
    font.clearGlyphs();
    EXPECT_TRUE(font.glyphs.empty());
    EXPECT_EQ(font.findName("A"), nullptr);
}

// Appending into an empty font keeps only the identifier map while the others wait: a glyph
// already in the font is refused by identifier (by address without one), also after the list
// changed in between, and after the first lookup every append keeps all maps.
TEST_F(FontTest, AppendedGlyphsAreRefusedOnceInAndMappedOnFirstLookup)
{
    Font f;
    Glyph* a = new Glyph("a");
    a->unicodes = {0x61};
    Glyph* b = new Glyph("b");
    b->unicodes = {0x62};
    Glyph* unnumbered = new Glyph("u");
    unnumbered->id = 0;
    EXPECT_TRUE(f.appendGlyph(a));
    EXPECT_TRUE(f.appendGlyph(b));
    EXPECT_FALSE(f.mapsValid) << "names and values wait";
    EXPECT_FALSE(f.appendGlyph(a)) << "in the font already";
    // A glyph on the stack will do because a refused glyph stays with the caller and the font
    // never releases it.
    Glyph twin("twin");
    twin.id = b->id;
    EXPECT_FALSE(f.appendGlyph(&twin)) << "its identifier is taken";
    EXPECT_TRUE(f.appendGlyph(unnumbered));
    EXPECT_FALSE(f.appendGlyph(unnumbered)) << "found by address";
    EXPECT_EQ(f.glyphs.size(), 3u);

    // Removed behind the identifier map: the next append maps the list again and takes it back.
    f.glyphs.remove(b);
    // The identifier map still listed b after the direct removal. Trusting it would refuse a glyph
    // that is no longer in the font.
    EXPECT_TRUE(f.appendGlyph(b));
    EXPECT_EQ(f.glyphs.back(), b);

    // A lookup in between builds every map; appending goes on from there.
    EXPECT_EQ(f.findUnicode(0x62), b);
    EXPECT_TRUE(f.mapsValid);
    Glyph* c = new Glyph("c");
    c->unicodes = {0x63};
    EXPECT_TRUE(f.appendGlyph(c));
    EXPECT_TRUE(f.mapsValid) << "a lookup between appends must not rebuild the font every time";
    EXPECT_FALSE(f.appendGlyph(c));
    EXPECT_EQ(f.findName("c"), c);
    EXPECT_EQ(f.findUnicode(0x63), c);
    // The list now runs a, unnumbered, b, c, because b went back in at the end.
    EXPECT_EQ(f.findIndex(3), c);
    EXPECT_EQ(c->index, 3);
    EXPECT_EQ(f.findID(a->id), a);
    EXPECT_EQ(f.findID(twin.id), b);
    EXPECT_EQ(f.glyphsByID.size(), 3u) << "a, b and c; the glyph without an identifier is not mapped";
}

namespace {

// Everything a build of the maps sets, in comparable form.
struct MapsState {
    // Glyphs are compared by address, so two states are equal only if they lead to the same
    // objects, not merely to glyphs with equal contents.
    std::map<unsigned, Glyph*> ids, nameIDs, values;
    std::map<std::string, Glyph*> names;
    std::vector<Glyph*> byIndex;
    // The index stored in each glyph, in list order.
    std::vector<int> indices;
    bool operator==(const MapsState& o) const
    {
        return ids == o.ids && nameIDs == o.nameIDs && values == o.values && names == o.names &&
               byIndex == o.byIndex && indices == o.indices;
    }
};

// Copies the members directly and makes no lookup, so taking a snapshot cannot trigger a rebuild
// and change what it records.
MapsState stateOf(const Font& f)
{
    MapsState s;
    s.ids.insert(f.glyphsByID.begin(), f.glyphsByID.end());
    s.nameIDs.insert(f.glyphsByNameID.begin(), f.glyphsByNameID.end());
    s.values.insert(f.glyphsByUnicode.begin(), f.glyphsByUnicode.end());
    s.names.insert(f.glyphsByName.begin(), f.glyphsByName.end());
    s.byIndex = f.glyphsByIndex;
    // A null entry is recorded as -2, which no list position can equal.
    for (const Glyph* g : f.glyphs)
        s.indices.push_back(g ? g->index : -2);
    return s;
}

} // namespace

// Whatever happened to the list or its glyphs between the appends, the maps of the next lookup
// (which may keep the appended identifier map) equal those of a build from nothing.
TEST_F(FontTest, MapsAfterAppendingEqualAFullBuild)
{
    // Each change gets the glyphs appended so far and the heap glyphs it takes out of the font,
    // which the case then deletes.
    using Change = std::function<void(Font&, std::vector<Glyph*>&, std::vector<Glyph*>&)>;
    // The changes work on four glyphs: g[0] is A with 0x41, g[1] is B with 0x42, g[2] is a with
    // 0x61 and g[3] is b without a value.
    const std::pair<const char*, Change> cases[] = {
        {"nothing changed", [](Font&, std::vector<Glyph*>&, std::vector<Glyph*>&) {}},
        {"a name twice", [](Font& f, std::vector<Glyph*>&, std::vector<Glyph*>&) { f.appendGlyph(new Glyph("A")); }},
        {"a value twice",
         [](Font& f, std::vector<Glyph*>&, std::vector<Glyph*>&) {
             Glyph* g = new Glyph("Alt");
             g->unicodes = {0x41};
             f.appendGlyph(g);
         }},
        {"a value listed twice by one glyph",
         [](Font&, std::vector<Glyph*>& g, std::vector<Glyph*>&) { g[2]->unicodes.push_back(0x61); }},
        {"renamed in place", [](Font&, std::vector<Glyph*>& g, std::vector<Glyph*>&) { g[1]->setName("Bee"); }},
        {"a null entry",
         [](Font& f, std::vector<Glyph*>&, std::vector<Glyph*>&) { f.glyphs.insert(std::next(f.glyphs.begin()), nullptr); }},
        {"removed through the font",
         [](Font& f, std::vector<Glyph*>& g, std::vector<Glyph*>& out) {
             f.removeGlyph(g[1], false);
             out.push_back(g[1]);
         }},
        {"removed and another put in its place behind the maps",
         [](Font& f, std::vector<Glyph*>& g, std::vector<Glyph*>& out) {
             // One glyph goes and one comes, so the list is as long as before and its length alone
             // cannot reveal the change.
             f.glyphs.remove(g[1]);
             out.push_back(g[1]);
             f.glyphs.push_back(new Glyph("Z"));
         }},
        {"identifier changed behind the maps",
         [](Font&, std::vector<Glyph*>& g, std::vector<Glyph*>&) { g[2]->id = g[3]->id + 100; }},
        {"identifier taken from another glyph",
         [](Font&, std::vector<Glyph*>& g, std::vector<Glyph*>&) { g[2]->id = g[0]->id; }},
        {"order swapped",
         [](Font& f, std::vector<Glyph*>&, std::vector<Glyph*>&) { std::swap(f.glyphs.front(), f.glyphs.back()); }},
        {"a glyph without an identifier",
         [](Font& f, std::vector<Glyph*>&, std::vector<Glyph*>&) {
             Glyph* g = new Glyph("n");
             g->id = 0;
             f.appendGlyph(g);
         }},
        {"a lookup between appends", [](Font& f, std::vector<Glyph*>&, std::vector<Glyph*>&) { f.findName("a"); }},
        {"glyphs cleared", [](Font& f, std::vector<Glyph*>&, std::vector<Glyph*>&) { f.clearGlyphs(); }},
    };
    // Room made before the appends, fewer than appended or plenty, changes none of the maps.
    for (const size_t room : {size_t(0), size_t(2), size_t(64)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.first);
            SCOPED_TRACE(room);
            Font f;
            // The room is a hint: 2 is fewer than the glyphs appended below and 64 is more than
            // enough.
            f.expectGlyphs(room);
            std::vector<Glyph*> g;
            for (const auto& spec : std::vector<std::pair<std::string, unsigned>>{{"A", 0x41}, {"B", 0x42}, {"a", 0x61}, {"b", 0}}) {
                g.push_back(new Glyph(spec.first));
                if (spec.second)
                    g.back()->unicodes.push_back(spec.second);
                ASSERT_TRUE(f.appendGlyph(g.back()));
            }
            std::vector<Glyph*> out;
            c.second(f, g, out);
            // Appending goes on after the change, as a reader would.
            Glyph* last = new Glyph("last");
            last->unicodes = {0x4C};
            EXPECT_TRUE(f.appendGlyph(last));
            EXPECT_EQ(f.findUnicode(0x4C), last);
            EXPECT_TRUE(f.mapsValid);
            // Taken after the lookup has completed the maps and before they are cleared, so it
            // shows what appending and looking up produced together.
            const MapsState looked = stateOf(f);
            // Clearing first makes the rebuild start from nothing instead of reusing the
            // identifier map kept by the appends.
            f.clearMaps();
            f.rebuildMaps();
            EXPECT_TRUE(looked == stateOf(f));
            // Glyphs taken out of the font belong to the test again. They are deleted once both
            // states have been compared.
            for (Glyph* o : out)
                delete o;
        }
    }
}

// The maps of fonts on either side of the size from which names and values are mapped apart,
// with names and values listed twice, unnamed glyphs, glyphs without an identifier and holes in
// the list, appended as a reader does and built from nothing: each map leads to the last glyph
// listing the key, as a plain walk over the list gives.
TEST_F(FontTest, TheMapsOfFontsLargeAndSmallLeadToTheLastGlyphOfEachKey)
{
    for (const size_t count : {size_t(5), size_t(4095), size_t(4096), size_t(20000)}) {
        for (const bool appended : {true, false}) {
            SCOPED_TRACE(count);
            SCOPED_TRACE(appended);
            Font f;
            for (size_t n = 0; n < count; ++n) {
                std::string name = "g" + std::to_string(n);
                // Repeats an earlier name: glyph 49 becomes g24, which glyph 24 already has.
                if (n % 50 == 49)
                    name = "g" + std::to_string(n / 2);
                if (n % 31 == 30)
                    name.clear();
                Glyph* g = new Glyph(name);
                // Every third glyph stays without a value. The others wrap around after half the
                // count: with 5 glyphs the divisor is 3, so glyphs 1 and 4 both get 0x4E01.
                if (n % 3 != 0)
                    g->unicodes.push_back(unsigned(0x4E00 + n % (count / 2 + 1)));
                if (n % 97 == 96)
                    g->id = 0;
                if (appended)
                    ASSERT_TRUE(f.appendGlyph(g));
                else
                    f.glyphs.push_back(g);
                // Holes only behind the maps: appends alone keep the identifier map through the read.
                if (!appended && n % 1000 == 500)
                    f.glyphs.push_back(nullptr);
            }
            f.rebuildMaps();
            // The reference result: a plain walk in which a later glyph simply overwrites an
            // earlier one under the same key.
            MapsState expected;
            int position = 0;
            for (Glyph* g : f.glyphs) {
                expected.byIndex.push_back(g);
                expected.indices.push_back(g ? position : -2);
                // Holes take up a position too, so the glyphs behind one are counted past it.
                ++position;
                if (!g)
                    continue;
                if (g->id != 0)
                    expected.ids[g->id] = g;
                if (!g->name.empty()) {
                    expected.names[g->name] = g;
                    expected.nameIDs[g->nameID] = g;
                }
                for (unsigned u : g->unicodes)
                    expected.values[u] = g;
            }
            EXPECT_TRUE(f.mapsValid);
            const MapsState built = stateOf(f);
            // The maps are compared one by one first so that a failure names the map; the last
            // check adds positions and indices.
            EXPECT_EQ(built.names, expected.names);
            EXPECT_EQ(built.nameIDs, expected.nameIDs);
            EXPECT_EQ(built.values, expected.values);
            EXPECT_EQ(built.ids, expected.ids);
            EXPECT_TRUE(built == expected);
        }
    }
}
