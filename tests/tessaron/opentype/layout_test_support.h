// Shared helpers of the layout tests: the fontTools fixture fonts (made once per build), glyph orders
// from their glyph lists, the canonical text both sides print, and minimal GSUB/GPOS tables around
// subtables that we write.
#pragma once

#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LpCursive.h"
#include "tessaron/opentype/LsChainedContext.h"
#include "tessaron/opentype/LsReverseChainedContext.h"
#include "tessaron/opentype/LpMarkToBase.h"
#include "tessaron/opentype/LpMarkToLigature.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/LpSingle.h"
#include "tessaron/opentype/LsLigature.h"
#include "tessaron/opentype/LsMultiple.h"
#include "tessaron/opentype/LsSingle.h"
#include "tessaron/sfnt/Stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace layouttest {

// Returns everything the command prints, errors included, because 2>&1 folds stderr into the pipe.
// A non-null status receives the raw wait status of pclose: 0 is success, while an exit code of 1
// arrives as 256 on Linux, so compare it with 0. If the pipe cannot be opened, the result is empty
// and status keeps the caller's value.
inline std::string run(const std::string& cmd, int* status = nullptr)
{
    std::string out;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[65536];
        size_t n;
        // Appending by count instead of as a C string keeps zero bytes of the output.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        const int rc = pclose(p);
        if (status)
            *status = rc;
    }
    return out;
}

// HarfBuzz's glyph ids and positions for a text, the shaping oracle of the layout round trips.
inline std::string hbShape(const std::string& font, const std::string& text)
{
    // The single quotes keep the shell away from the text: the "->" in one of the samples would
    // otherwise redirect the output to a file. A text given here must therefore hold no single
    // quote itself.
    return run("hb-shape --no-glyph-names " + font + " '" + text + "'");
}

// Every lookup type the table comparison of tools/layout_fixtures.py looks at.
const char* const kAllLookupTypes = "GSUB1,GSUB2,GSUB3,GSUB4,GPOS1,GPOS2,GPOS3,GPOS4,GPOS5,GPOS6";

// The Debian fonts whose whole layout goes through the TTX document both ways, with a sample text each.
struct LayoutFontCase {
    // Becomes part of a scratch directory name that is pasted unquoted into shell commands, so
    // keep it unique and made of plain characters.
    const char* name;
    const char* path;
    // Reaches the shell through hbShape, so it must not contain a single quote.
    const char* text;
};
const LayoutFontCase kTtxFonts[] = {
    {"dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "office AVATAR Tyrol é̃ Ä фи́"},
    {"noto", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "office AVATAR Tyrol é̃ ệ а́"},
    {"arabic", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", "بِسْمِ اللَّهِ الرَّحْمَٰنِ سلام عليكم لا"},
    {"inter", "/usr/share/fonts/opentype/inter/Inter-Regular.otf", "office AVATAR Tyrol 1/2 -> é"},
    {"cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", "office AVATAR Tyrol é"},
};

inline std::string script() { return std::string(ORVANTA_SOURCE_DIR) + "/tools/layout_fixtures.py"; }

// The arguments are pasted into a shell line as they are, so a path among them must not contain
// spaces. Output and status behave as in run().
inline std::string python(const std::string& args, int* status = nullptr)
{
    return run(std::string(ORVANTA_PYTHON) + " " + script() + " " + args, status);
}

// A file that cannot be opened reads as an empty string, which lines() then turns into an empty
// list.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// True for a directory as well as for a file, since only the success of stat counts.
inline bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A missing file gives -1, which is older than any ordinary file time, so age comparisons need no
// separate case for it.
inline long long mtime(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_mtime : -1;
}

// The fixtures of this build, made on first use and again when the script changed.
inline const std::string& fixtureDir()
{
    // The static local runs the lambda once per process; later calls return the same path without
    // touching the lock or the disk.
    static const std::string dir = [] {
        const std::string d = std::string(ORVANTA_BINARY_DIR) + "/opentype_fixtures";
        // The presence of this one file stands for the whole set, and its time is what the
        // script's time is compared with.
        const std::string stamp = d + "/big_base.expected";
        // CTest runs the cases of this suite as parallel processes: one makes the fixtures while
        // the others wait for it, then see its stamp.
        const int lock = ::open((d + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        // The lock is held from before the stamp check until the fixtures are made. Checking first
        // and locking second would let two processes both find no stamp, and one would delete
        // files the other is already using.
        if (lock >= 0)
            ::flock(lock, LOCK_EX);
        if (!exists(stamp) || mtime(stamp) < mtime(script())) {
            // Clearing the directory keeps files of an earlier script from mixing with the new
            // ones. The lock file lies beside the directory, not in it, so the waiting processes
            // still share the same lock afterwards.
            run("rm -rf " + d);
            python("make " + d);
        }
        // Closing the descriptor also gives up the flock, so no separate unlock is needed.
        if (lock >= 0)
            ::close(lock);
        return d;
    }();
    return dir;
}

inline std::string oracle() { return std::string(ORVANTA_SOURCE_DIR) + "/tools/layout_table_oracle.py"; }

inline std::string py(const std::string& args, int* status = nullptr)
{
    return run(std::string(ORVANTA_PYTHON) + " " + oracle() + " " + args, status);
}

// The fixture fonts of whole-table tests, made by fontTools feaLib/varLib once per build.
inline const std::string& tableFixtures()
{
    // Works like fixtureDir(), with the other script as the source and a file named "stamp" as the
    // mark of a finished set. The lock file is separate too, so making one set does not hold up
    // users of the other.
    static const std::string dir = [] {
        const std::string d = std::string(ORVANTA_BINARY_DIR) + "/layout_table_fixtures";
        const int lock = ::open((d + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        if (lock >= 0)
            ::flock(lock, LOCK_EX);
        if (!exists(d + "/stamp") || mtime(d + "/stamp") < mtime(oracle())) {
            run("rm -rf " + d);
            py("make " + d);
        }
        if (lock >= 0)
            ::close(lock);
        return d;
    }();
    return dir;
}

// A final newline adds no empty element: "a\nb\n" gives two lines, and so does "a\nb". Empty lines
// in between are kept, which matters to callers that take the position of a line as an index.
inline std::list<std::string> lines(const std::string& text)
{
    std::list<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        out.push_back(l);
    return out;
}

// Glyph index i named prefix + i.
inline otl::GlyphOrder numberedOrder(const std::string& prefix, unsigned n)
{
    // Names and indices are parallel lists: prefix "g" with n = 3 gives g0, g1, g2 at 0, 1, 2.
    // Indices are 16 bits wide, so n must not exceed 65536.
    std::list<std::string> names;
    std::vector<uint16_t> indices;
    for (unsigned i = 0; i < n; ++i) {
        names.push_back(prefix + std::to_string(i));
        indices.push_back(uint16_t(i));
    }
    otl::GlyphOrder o;
    o.addIndices(names, indices);
    return o;
}

// Big-endian bytes of 16-bit words.
inline std::string bytesOf(const std::vector<uint16_t>& w)
{
    // The inverse of words(): 0x0102 becomes the bytes 01 02, whatever the byte order of the
    // machine.
    std::string s;
    for (uint16_t v : w) {
        s.push_back(char(v >> 8));
        s.push_back(char(v));
    }
    return s;
}

// The file has one glyph name per line, and the line's position from 0 is the glyph index. An
// empty line in the middle would take an index too and shift nothing after it.
inline otl::GlyphOrder orderFromFile(const std::string& path)
{
    std::list<std::string> names = lines(readFile(path));
    std::vector<uint16_t> indices;
    for (size_t i = 0; i < names.size(); ++i)
        indices.push_back(uint16_t(i));
    otl::GlyphOrder order;
    order.addIndices(names, indices);
    return order;
}

// One line of a subtable list file: tag, offset and type separated by white space, then optionally
// the lookup index.
struct SubtableRef {
    std::string tag;
    uint32_t offset = 0;
    int type = 0;
    int lookup = -1; // index in the lookup list, when the list file gives it
};

inline std::vector<SubtableRef> subtableRefs(const std::string& path)
{
    std::vector<SubtableRef> out;
    for (const std::string& l : lines(readFile(path))) {
        std::istringstream in(l);
        SubtableRef r;
        // A line that does not start with a word and two numbers is skipped. On a line of only
        // three fields the stream is already at its end, so the further read stores nothing and
        // lookup stays -1.
        if (in >> r.tag >> r.offset >> r.type) {
            in >> r.lookup;
            out.push_back(r);
        }
    }
    return out;
}

// Keeps an absent device ("-") apart from one that is present but has no records ("none"). Size
// records are joined by commas, so deltas 1, 0, -1 for sizes 11 to 13 give "11:1,12:0,13:-1"; a
// variation index is printed as "var(outer,inner)" and its records are not looked at.
inline std::string dev(const otl::DeviceTable* d)
{
    if (!d)
        return "-";
    if (d->variationIndex)
        return "var(" + std::to_string(d->outerIndex) + "," + std::to_string(d->innerIndex) + ")";
    std::string s;
    for (const otl::DeviceTableRecord& r : d->records)
        s += (s.empty() ? "" : ",") + std::to_string(r.size) + ":" + std::to_string(int(r.delta));
    return s.empty() ? "none" : s;
}

// Four numbers, then their devices in the same order. A value that only takes 20 off the advance
// width prints as "<0 0 -20 0 - - - ->".
inline std::string val(const otl::GPosValue& v)
{
    std::ostringstream o;
    o << '<' << v.xPlacement << ' ' << v.yPlacement << ' ' << v.xAdvance << ' ' << v.yAdvance << ' '
      << dev(v.xPlacementDevice) << ' ' << dev(v.yPlacementDevice) << ' ' << dev(v.xAdvanceDevice) << ' '
      << dev(v.yAdvanceDevice) << '>';
    return o.str();
}

// The id belongs to the global name table, not to a font: it is not a glyph index, and code that
// needs font order has to ask a GlyphOrder for it.
inline const std::string& nm(unsigned id) { return otl::_names.name(id); }

// A null anchor is "-". Within an anchor, contour point -1 means none and also prints "-": x 10, y
// 20 and point 4 without devices give "<10 20 4 - ->".
inline std::string anchor(const otl::AnchorTable* a)
{
    if (!a)
        return std::string("-");
    std::ostringstream t;
    t << '<' << a->x << ' ' << a->y << ' ' << (a->contourPoint == -1 ? std::string("-") : std::to_string(a->contourPoint))
      << ' ' << dev(a->xDevice) << ' ' << dev(a->yDevice) << '>';
    return t.str();
}

// The position in the text is the mark class, so a class without an anchor must still print its
// "-"; leaving it out would move the later anchors to the wrong class.
inline std::string anchors(const otl::MarkClassAnchors& slots)
{
    std::string s;
    for (const otl::AnchorTable* a : slots)
        s += (s.empty() ? "" : " ") + anchor(a);
    return s;
}

// Records are matched to marks by position in the coverage, so there must be at least one record
// per covered glyph. The anchor is held by value, which means a mark never prints the "-" of a
// missing one.
inline void dumpMarks(std::ostream& o, const otl::LpMarkTo& m)
{
    size_t i = 0;
    for (unsigned g : m.markCoverage.glyphs()) {
        const otl::MarkRecord& r = m.markRecords[i++];
        o << "mark " << nm(g) << ' ' << r.markClass << ' ' << anchor(&r.anchor) << "\n";
    }
}

// The canonical text of the fixture script, printed from our objects. `format` is the format word
// of the subtable in the binary.
inline std::string dump(const otl::LookupSubtable& st, uint16_t format, const otl::GlyphOrder& order,
                        bool withCoverage = true)
{
    // The branches try one subtable class after another and return from the first that fits. Glyph
    // lists that pair up with other data keep their stored order; lists that are only sets are
    // sorted by glyph index, so equal sets give equal text.
    std::ostringstream o;
    o << "--- subtable\n";
    if (auto* s = dynamic_cast<const otl::LsSingle*>(&st)) {
        o << "single format " << format << "\n";
        // Moves in step with the coverage, so the n-th substitute belongs to the n-th covered
        // glyph and both lists must be equally long.
        auto b = s->substitutes.glyphs().begin();
        for (unsigned a : s->coverage.glyphs())
            o << nm(a) << " -> " << nm(*b++) << "\n";
        return o.str();
    }
    if (auto* c = dynamic_cast<const otl::LpCursive*>(&st)) {
        o << "cursive format " << format << "\n";
        // Counts coverage positions, which index the records. A glyph with only an entry or only
        // an exit prints "-" for the other.
        size_t i = 0;
        for (unsigned g : c->coverage.glyphs()) {
            const otl::LpCursiveEntryExitRecord& r = c->records[i++];
            o << nm(g) << ' ' << anchor(r.entry) << ' ' << anchor(r.exit) << "\n";
        }
        return o.str();
    }
    if (auto* rv = dynamic_cast<const otl::LsReverseChainedContext*>(&st)) {
        // Prints each coverage as a bracketed set, such as "[a b] [c]", sorted by glyph index
        // because the order inside a coverage has no meaning. The order of the coverages is kept,
        // as each stands for one position in the text.
        auto seq = [&order](const otl::CoveragesList& l) {
            std::string s;
            for (const otl::Coverage* c : l.elements) {
                std::list<unsigned> ids = c->glyphs();
                ids.sort([&order](unsigned a, unsigned b) { return order.indexByGlyphID(a) < order.indexByGlyphID(b); });
                std::string g;
                for (unsigned id : ids)
                    g += (g.empty() ? "" : " ") + nm(id);
                s += (s.empty() ? "[" : " [") + g + "]";
            }
            return s;
        };
        // Input and substitutes correspond by position, so these lists are printed as stored;
        // sorting either would show wrong replacements.
        auto plain = [](const otl::GlyphIDsArr& a) {
            std::string s;
            for (unsigned id : a.glyphs())
                s += (s.empty() ? "" : " ") + nm(id);
            return s;
        };
        o << "reverse format " << format << "\n";
        o << "rule " << seq(rv->backtrack) << " | " << plain(rv->input) << " | " << seq(rv->lookahead) << " | "
          << plain(rv->substitutes) << "\n";
        return o.str();
    }
    if (auto* x = dynamic_cast<const otl::LsChainedContext*>(&st)) {
        // One class stands for plain and chained contexts of both tables; only the lookup type
        // tells which word to print.
        const bool chained = x->lookupType == otl::GSubChainedContext || x->lookupType == otl::GPosChainedContext;
        o << (chained ? "chain" : "context") << " format " << format << "\n";
        auto seq = [&order](const otl::CoveragesList& l) {
            std::string s;
            for (const otl::Coverage* c : l.elements) {
                std::list<unsigned> ids = c->glyphs();
                ids.sort([&order](unsigned a, unsigned b) { return order.indexByGlyphID(a) < order.indexByGlyphID(b); });
                // unique() removes only neighbouring equals, so it has to come after the sort.
                ids.unique();
                std::string g;
                for (unsigned id : ids)
                    g += (g.empty() ? "" : " ") + nm(id);
                s += (s.empty() ? "[" : " [") + g + "]";
            }
            return s;
        };
        // Each lookup record prints as "(sequence,lookup)": a record that applies lookup 4 at the
        // second input glyph is "(1,4)".
        for (const otl::Context* r : x->rules.elements) {
            std::string recs;
            for (const otl::SubstLookupRecord& rec : r->records)
                recs += (recs.empty() ? "(" : " (") + std::to_string(rec.sequenceIndex) + "," +
                        std::to_string(rec.lookupIndex) + ")";
            o << "rule " << seq(r->backtrack) << " | " << seq(r->input) << " | " << seq(r->lookahead) << " | " << recs
              << "\n";
        }
        return o.str();
    }
    // Mark-to-mark subtables take this branch as well, with the attached-to marks in the base
    // fields; the lookup type selects the heading.
    if (auto* b = dynamic_cast<const otl::LpMarkToBase*>(&st)) {
        o << (b->lookupType == otl::GPosMarkToMark ? "markmark" : "markbase") << " format " << format << " classes "
          << b->classCount << "\n";
        dumpMarks(o, *b);
        size_t i = 0;
        for (unsigned g : b->baseCoverage.glyphs())
            o << "base " << nm(g) << ' ' << anchors(b->baseRecords[i++]) << "\n";
        return o.str();
    }
    if (auto* m = dynamic_cast<const otl::LpMarkToLigature*>(&st)) {
        o << "markliga format " << format << " classes " << m->classCount << "\n";
        dumpMarks(o, *m);
        size_t i = 0;
        // Every component gets its own brackets, with one anchor per mark class inside. A
        // component with an anchor for class 0 of two classes reads "[<10 20 - - -> -]".
        for (unsigned g : m->ligatureCoverage.glyphs()) {
            o << "ligature " << nm(g);
            for (const otl::MarkClassAnchors& c : m->ligatureRecords[i])
                o << " [" << anchors(c) << ']';
            o << "\n";
            ++i;
        }
        return o.str();
    }
    if (auto* l = dynamic_cast<const otl::LsLigature*>(&st)) {
        o << "ligature format " << format << "\n";
        int i = 0;
        // Here a Coverage holds the components of a ligature, so its order is the spelling and
        // must not be sorted. The n-th sequence gives the n-th ligature glyph.
        for (const otl::Coverage* seq : l->ligatureSequences.elements) {
            std::string s;
            for (unsigned g : seq->glyphs())
                s += (s.empty() ? "" : " ") + nm(g);
            o << s << " -> " << nm(l->ligatureGlyphs.getGlyph(i++)) << "\n";
        }
        return o.str();
    }
    if (auto* m = dynamic_cast<const otl::LsMultiple*>(&st)) {
        // An alternate subtable also passes the LsMultiple cast, so the difference is settled
        // inside this branch.
        const bool alternate = dynamic_cast<const otl::LsAlternate*>(&st) != nullptr;
        o << (alternate ? "alternate" : "multiple") << " format " << format << "\n";
        auto q = m->sequences.elements.begin();
        for (unsigned g : m->coverage.glyphs()) {
            std::string seq;
            for (unsigned id : (*q++)->glyphs())
                seq += (seq.empty() ? "" : " ") + nm(id);
            o << nm(g) << (alternate ? " from " : " -> ") << seq << "\n";
        }
        return o.str();
    }
    if (auto* v = dynamic_cast<const otl::LpSingle*>(&st)) {
        o << "singlepos format " << format << "\n";
        // One value is consumed per covered glyph, so the list must be as long as the coverage
        // even where all glyphs share the same value.
        auto value = v->values.begin();
        for (unsigned g : v->coverage.glyphs())
            o << nm(g) << ' ' << val(*value++) << "\n";
        return o.str();
    }
    // The last kind tried; anything else ends as "type ?" and so shows up as a difference in a
    // comparison instead of crashing.
    auto* p = dynamic_cast<const otl::LpPair*>(&st);
    if (!p)
        return o.str() + "type ?\n";
    o << "pair format " << format << "\n";
    // Takes the list by value because sorting changes it.
    auto byIndex = [&order](std::list<unsigned> ids) {
        ids.sort([&order](unsigned a, unsigned b) { return order.indexByGlyphID(a) < order.indexByGlyphID(b); });
        std::string s;
        for (unsigned id : ids)
            s += (s.empty() ? "" : " ") + nm(id);
        return s;
    };
    if (p->format1) {
        // Each first glyph is compared only with the one noted last, so this relies on pairs with
        // the same first glyph standing next to each other.
        std::list<unsigned> firsts;
        for (const otl::GPosSpecificPair& q : p->format1->pairs)
            if (firsts.empty() || firsts.back() != q.first)
                firsts.push_back(q.first);
        if (withCoverage) {
            std::string s;
            for (unsigned id : firsts)
                s += (s.empty() ? "" : " ") + nm(id);
            o << "coverage " << s << "\n";
        }
        for (const otl::GPosSpecificPair& q : p->format1->pairs)
            o << nm(q.first) << ' ' << nm(q.second) << ' ' << val(q.left) << ' ' << val(q.right) << "\n";
        return o.str();
    }
    // Without format1 the subtable must have format2, which is dereferenced without a check.
    const otl::LpPairFormat2Impl& f = *p->format2;
    if (withCoverage) {
        std::list<unsigned> all;
        // Class 0 is included here, unlike in the class lines below: its glyphs are covered too,
        // although they have no class of their own to print.
        for (const auto& c : f.classesLeft.classes)
            c.second->addTo(all);
        o << "coverage " << byIndex(all) << "\n";
    }
    // The address of the table at hand tells left from right. Class 0 is not printed because in
    // OpenType it is what every unlisted glyph has.
    for (const auto* t : {&f.classesLeft, &f.classesRight})
        for (const auto& c : t->classes)
            if (c.first != 0 && !c.second->empty())
                o << (t == &f.classesLeft ? "left " : "right ") << c.first << ' ' << byIndex(c.second->glyphs()) << "\n";
    for (const otl::GPosClassPair& q : f.pairs)
        o << "class " << q.first << ' ' << q.second << ' ' << val(q.left) << ' ' << val(q.right) << "\n";
    return o.str();
}

// Drops the "coverage" lines, which real fonts need not agree on (class definitions may name
// glyphs outside the coverage).
inline std::string withoutCoverage(const std::string& text)
{
    std::string out;
    // The compared prefix includes the space, so only whole "coverage" words match. Each line kept
    // ends in a newline, even if the input's last one did not.
    for (const std::string& l : lines(text))
        if (l.compare(0, 9, "coverage ") != 0)
            out += l + "\n";
    return out;
}

// A GSUB or GPOS of one script, one feature and one lookup holding the given subtable bytes.
inline std::string wrapTable(bool gpos, const std::string& feature, uint16_t lookupType,
                             const std::vector<std::string>& subtables)
{
    std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&buf);
    // The header is 10 bytes: the version and three 16-bit list offsets. All parts up to the
    // lookup have fixed sizes, so their offsets are constants; changing one part means changing
    // those of the parts after it.
    s.ul(0x00010000);
    s.us(10); // script list
    s.us(30); // feature list
    s.us(44); // lookup list
    // script list at 10: one record DFLT -> script at 8 from the list
    s.write("\0\1", 2);
    s.write("DFLT", 4);
    s.us(8);
    // script at 18: default langsys at 4, no other langsys
    s.us(4);
    s.us(0);
    // langsys at 22: lookupOrder 0, required 0xFFFF, one feature index 0
    s.us(0);
    s.us(0xFFFF);
    s.us(1);
    s.us(0);
    // feature list at 30: one record, feature at 8 from the list
    s.us(1);
    // Exactly four bytes are taken, so the tag must have four characters, padded with spaces if
    // need be.
    s.write(feature.c_str(), 4);
    s.us(8);
    // feature at 38: no params, one lookup index 0
    s.us(0);
    s.us(1);
    s.us(0);
    // lookup list at 44: one lookup at 4
    s.us(1);
    s.us(4);
    // lookup at 48
    const uint32_t lookupStart = 48;
    s.us(lookupType);
    s.us(0);
    s.us(uint16_t(subtables.size()));
    // Offsets count from the start of the lookup: 6 bytes for type, flag and count, then 2 per
    // subtable offset. A single subtable therefore starts at 8.
    uint32_t at = 6 + 2 * uint32_t(subtables.size());
    // Subtables past 64 KB from the lookup go behind extension subtables.
    std::vector<uint32_t> offsets;
    for (const std::string& st : subtables) {
        offsets.push_back(at);
        at += uint32_t(st.size());
    }
    // After the loop, at is the end of the last subtable, so the test already switches when the
    // data ends past 64 KB, not just when a subtable starts there.
    const bool extension = at > 0xFFFF;
    if (extension) {
        // Goes back over the type already written and puts 9 (GPOS) or 7 (GSUB) in its place; flag
        // and count stay valid. The second seek continues behind the count, where the offsets
        // begin.
        buf.seekp(lookupStart);
        s.us(gpos ? 9 : 7);
        buf.seekp(lookupStart + 6);
        at = 6 + 2 * uint32_t(subtables.size());
        for (size_t i = 0; i < subtables.size(); ++i) {
            s.us(uint16_t(at + 8 * i));
        }
        // Each extension subtable takes 8 bytes, and the real data follows the last of them. With
        // two subtables of 40000 bytes, the extensions are at 10 and 18 and the data starts at 26.
        uint32_t data = at + 8 * uint32_t(subtables.size());
        for (size_t i = 0; i < subtables.size(); ++i) {
            s.us(1);
            s.us(lookupType);
            // This offset counts from its own extension subtable, not from the lookup: in the
            // example above, 26 - 10 = 16 for the first and 40026 - 18 = 40008 for the second.
            s.ul(data - uint32_t(at + 8 * i));
            data += uint32_t(subtables[i].size());
        }
        for (const std::string& st : subtables)
            s.write(st.data(), st.size());
        return buf.str();
    }
    for (uint32_t o : offsets)
        s.us(uint16_t(o));
    for (const std::string& st : subtables)
        s.write(st.data(), st.size());
    return buf.str();
}

// Lookup numbers 0 to 999 are lookup list positions 0 to 999.
inline const otl::LookupIndexMap& identityIndexMap()
{
    static const otl::LookupIndexMap m = [] {
        otl::LookupIndexMap r;
        for (uint16_t i = 0; i < 1000; ++i)
            r[i] = i;
        return r;
    }();
    return m;
}

// The same identity for the writing side: write() passes it on, so a lookup number below 1000
// appears in the bytes unchanged.
inline const otl::LookupNumberMap& identityNumberMap()
{
    static const otl::LookupNumberMap m = [] {
        otl::LookupNumberMap r;
        for (uint16_t i = 0; i < 1000; ++i)
            r[i] = i;
        return r;
    }();
    return m;
}

// Gives the bytes of the subtable alone, in the form wrapTable() and wrapLookups() accept as one
// of their subtables.
inline std::string write(const otl::LookupSubtable& st, const otl::GlyphOrder& order, uint16_t format = 0)
{
    std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&buf);
    st.dumpBin(&s, identityNumberMap(), order, format);
    return buf.str();
}

// A GSUB or GPOS of one script and one feature that calls the last of the lookups; each lookup is
// its raw type and subtable bytes.
inline std::string wrapLookups(const std::string& feature,
                               const std::vector<std::pair<uint16_t, std::vector<std::string>>>& lookups)
{
    std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&buf);
    s.ul(0x00010000);
    s.us(10);
    s.us(30);
    s.us(44);
    // The length is explicit because the literal starts with a zero byte; the two bytes are the
    // record count 1.
    s.write("\0\1", 2);
    s.write("DFLT", 4);
    s.us(8);
    s.us(4);
    s.us(0);
    s.us(0);
    s.us(0xFFFF);
    s.us(1);
    s.us(0);
    s.us(1);
    s.write(feature.c_str(), 4);
    s.us(8);
    s.us(0);
    s.us(1);
    // Earlier lookups are not called by the feature, so they can serve as targets of a contextual
    // last one. There must be at least one lookup.
    s.us(uint16_t(lookups.size() - 1));
    // lookup list at 44
    s.us(uint16_t(lookups.size()));
    // Lookup offsets count from the lookup list: 2 bytes for the count and 2 per offset come
    // first. This pass has to add up the same sizes that the next loop writes.
    uint32_t at = 2 + 2 * uint32_t(lookups.size());
    for (const auto& l : lookups) {
        s.us(uint16_t(at));
        at += 6 + 2 * uint32_t(l.second.size());
        for (const std::string& st : l.second)
            at += uint32_t(st.size());
    }
    for (const auto& l : lookups) {
        s.us(l.first);
        s.us(0);
        s.us(uint16_t(l.second.size()));
        // Starts anew for each lookup, as subtable offsets count from their own lookup. They are
        // plain 16-bit offsets with no extension, so the data has to stay small.
        uint32_t sub = 6 + 2 * uint32_t(l.second.size());
        for (const std::string& st : l.second) {
            s.us(uint16_t(sub));
            sub += uint32_t(st.size());
        }
        for (const std::string& st : l.second)
            s.write(st.data(), st.size());
    }
    return buf.str();
}

inline std::vector<uint16_t> words(const std::string& bytes)
{
    std::vector<uint16_t> w;
    // A single byte left over at the end is dropped. The casts to uint8_t matter where char is
    // signed: 01 FF must give 0x01FF, while a sign-extended FF would turn it into 0xFFFF.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        w.push_back(uint16_t((uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1])));
    return w;
}

} // namespace layouttest

#include "tessaron/opentype/GDefTableData.h"

namespace layouttest {

// The canonical GDEF text of the fixture script.
inline std::string dumpGdef(const otl::GDefTableData& d, const otl::GlyphOrder& order)
{
    std::ostringstream o;
    o << "gdef\n";
    // Collects the glyphs of all classes but 0 with their index in front, so that the sort orders
    // the lines by glyph index and not by class.
    auto classes = [&](const otl::ClassDefinitionTable& t, const char* word) {
        std::vector<std::pair<uint16_t, std::pair<unsigned, uint16_t>>> all;
        for (const auto& c : t.classes)
            if (c.first)
                for (unsigned g : c.second->glyphs())
                    all.push_back({order.indexByGlyphID(g), {g, c.first}});
        std::sort(all.begin(), all.end());
        for (const auto& e : all)
            o << word << ' ' << nm(e.second.first) << ' ' << e.second.second << "\n";
    };
    classes(d.glyphClassDef, "class");
    size_t i = 0;
    for (unsigned g : d.attachList.coverageGlyphs) {
        // Stops at the shorter of the two lists, so covered glyphs without point data are not
        // printed.
        if (i >= d.attachList.pointIndices.size())
            break;
        o << "attach " << nm(g);
        for (uint16_t p : d.attachList.pointIndices[i++])
            o << ' ' << p;
        o << "\n";
    }
    i = 0;
    for (unsigned g : d.ligCaretList.coverageGlyphs) {
        if (i >= d.ligCaretList.carets.size())
            break;
        o << "carets " << nm(g);
        for (const otl::CaretValue& c : d.ligCaretList.carets[i++]) {
            // A point index of 0xFFFF marks a caret given by coordinate. Point 5 prints " p5",
            // coordinate 250 prints " 250", and a device follows after a slash, as in " 250/11:1".
            // An empty device adds nothing.
            if (c.pointIndex != 0xFFFF)
                o << " p" << c.pointIndex;
            else
                o << ' ' << c.coordinate
                  << (c.device.records.empty() && !c.device.variationIndex ? std::string() : "/" + dev(&c.device));
        }
        o << "\n";
    }
    classes(d.markAttachClassDef, "markclass");
    // The sets are numbered by position, which is how a lookup's mark filtering set refers to
    // them.
    i = 0;
    for (const otl::Coverage* c : d.markGlyphSetsDef.sets.elements) {
        o << "markset " << i++;
        for (unsigned g : c->glyphs())
            o << ' ' << nm(g);
        o << "\n";
    }
    return o.str();
}

} // namespace layouttest
