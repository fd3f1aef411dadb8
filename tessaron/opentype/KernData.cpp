/*
 * Loads a font's kerning into class and pair maps and turns finished lookups into feature text or
 * back into plain glyph pairs. The constructor reads the glyph order and the classes; pairs come
 * later, when import knows which classes to drop and passes their names in. Classes and glyphs
 * travel as identifiers from the one name engine, so group names are brought to one class id
 * before classes and pairs meet. Once import has filled the lookups, source class names can be put
 * back and then the text written. The dump and compare functions serve to check a run.
 */
#include "tessaron/opentype/KernData.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/opentype/GlyphIDsSet.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/variation/layout_kerning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace mkf {

int32_t kernValue(double value)
{
    // Out-of-range and NaN values would make the conversion undefined; they saturate instead.
    if (std::isnan(value))
        return 0;
    // 2147483647.0 is exact in a double, so a value that passes both range tests fits after
    // truncation: -12.7 becomes -12.
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void list_add_if_missing(kernClassList& list, const kernClass& item)
{
    for (const kernClass& c : list)
        if (c.first == item.first && c.second.ids == item.second.ids)
            return;
    list.push_back(item);
}

// Each side is looked up once by its old id, so mappings do not chain: with 1 to 2 and 2 to 3, an
// item of 1 and 2 ends as 2 and 3.
void replaceIds(kernSubtables& subtables, const std::map<uint32_t, uint32_t>& map)
{
    for (kernSubtable& subtable : subtables)
        for (kerningItem& item : subtable) {
            auto f = map.find(item.first);
            if (f != map.end())
                item.first = f->second;
            auto s = map.find(item.second);
            if (s != map.end())
                item.second = s->second;
        }
}

bool replace(std::string& text, const std::string& search, const std::string& replacement)
{
    // An empty search text would match everywhere without end.
    if (search.empty())
        return false;
    bool any = false;
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at)) {
        text.replace(at, search.size(), replacement);
        // Steps over the text just put in, so a replacement that contains the search text, such as
        // "aa" for "a", still comes to an end.
        at += replacement.size();
        any = true;
    }
    return any;
}

std::list<std::string> str_split_local(const std::string& text, char delimiter)
{
    std::list<std::string> out;
    std::istringstream in(text);
    std::string piece;
    // "a,,b," gives "a", an empty piece and "b"; an empty text gives no piece at all.
    while (std::getline(in, piece, delimiter))
        out.push_back(piece);
    return out;
}

namespace {

// A group's class name: "@_" before a name that lacks the "@".
uint32_t classIdOfGroup(uint32_t groupId)
{
    const std::string& name = otl::_names.name(groupId);
    if (name.empty() || name[0] == '@')
        return groupId;
    // Registers the prefixed name on first use. Class import and pair import both go through here,
    // so a group "A" gets the id of "@_A" in both and the two can be matched.
    return otl::_names.id("@_" + name);
}

} // namespace

kernData::kernData(const ts::Font* font, const ts::Kerning* kerning, const ts::Options::ZEMBmakeKernFeature* o)
    : options(o ? o : &ZEMB_defaultOptions), kerning_(kerning)
{
    if (!kerning_ && font)
        kerning_ = font->layout.getKerningConst();
    import_ts_glyphsorder(font, glyphOrder, glyphOrderMap);
    import_ts_data_classes(font, kerning_);
}

void kernData::import_ts_data_classes(const ts::Font* font, const ts::Kerning* kerning)
{
    if (!kerning && font)
        kerning = font->layout.getKerningConst();
    if (kerning) {
        for (const ts::KerningGlyphGroup& g : kerning->groups) {
            namesList& entry = kernClasses[classIdOfGroup(g.nameId)];
            // The group's set is ascending by id already.
            entry.ids.insert(entry.ids.end(), g.glyphSet.begin(), g.glyphSet.end());
            entry.firstSide = g.mode == ts::KerningLeft || g.mode == ts::KerningBoth;
            entry.secondSide = g.mode == ts::KerningRight || g.mode == ts::KerningBoth;
        }
    }
    if (font && font->hasFea()) {
        for (const ts::FeaClass& c : font->getLayoutFeaConst()->classes) {
            namesList& entry = feaClasses[otl::_names.id(c.name())];
            entry.ids.insert(entry.ids.end(), c.glyphList.begin(), c.glyphList.end());
        }
    }
}

// Turns kerning pairs into id pairs, a group side becoming its class id. A pair that names a group
// the kerning does not have is dropped. A side whose class the caller removed is replaced by the
// members of that class. An entry already in the map for the same two ids is overwritten.
void kernData::import_ts_data_kerning_pairs(const ts::Kerning* kerning, const std::set<std::string>& removedClasses)
{
    if (!kerning)
        return;
    for (const auto& [key, v] : kerning->pairs) {
        uint32_t ids[2];
        bool removed[2] = {false, false};
        bool resolved = true;
        const ts::KerningObject* sides[2] = {&key.left, &key.right};
        for (int i = 0; i < 2 && resolved; ++i) {
            ids[i] = sides[i]->id;
            if (!sides[i]->isGroup())
                continue;
            if (!kerning->groups.contains(otl::_names.name(sides[i]->id))) {
                resolved = false;
                break;
            }
            ids[i] = classIdOfGroup(sides[i]->id);
            // Removed classes are listed under their class names, prefix included, so the test
            // uses the converted id and not the group's own name.
            removed[i] = removedClasses.count(otl::_names.name(ids[i])) != 0;
        }
        if (!resolved)
            continue;
        const int32_t value = kernValue(v);
        if (!removed[0] && !removed[1]) {
            pairs[{ids[0], ids[1]}] = value;
            continue;
        }
        // A kept side contributes just itself: a removed class of 2 glyphs against a kept class
        // gives 2 pairs, and a removed class without glyphs gives none.
        std::list<uint32_t> expanded[2];
        for (int i = 0; i < 2; ++i) {
            if (!removed[i]) {
                expanded[i].push_back(ids[i]);
                continue;
            }
            auto c = kernClasses.find(ids[i]);
            if (c != kernClasses.end())
                expanded[i] = c->second.ids;
        }
        for (uint32_t a : expanded[0])
            for (uint32_t b : expanded[1])
                pairs[{a, b}] = value;
    }
}

// Positions are looked up once per item before the sort, so the comparison needs no map access. An
// id that is not in the map gets -1 and moves to the front; items with equal positions keep the
// order they came in.
void kernData::sortKerningByGlyphorder(std::list<kerningItem>& items, const namesMap& map)
{
    auto at = [&](uint32_t id) {
        auto p = map.find(id);
        return p == map.end() ? int32_t(-1) : p->second;
    };
    std::vector<std::pair<std::pair<int32_t, int32_t>, kerningItem>> keyed;
    keyed.reserve(items.size());
    for (const kerningItem& item : items)
        keyed.push_back({{at(item.first), at(item.second)}, item});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    items.clear();
    for (const auto& k : keyed)
        items.push_back(k.second);
}

// An id without an entry in the classes stands for a glyph and expands to itself. Pairs already in
// the target are overwritten, which dumpLookups relies on.
void kernData::dumpKernSubtables(const kernSubtables& subtables, const std::map<uint32_t, namesList>& classes,
                                 glyphPairValues& glyphPairs)
{
    auto sideIds = [&](uint32_t id) {
        auto c = classes.find(id);
        return c == classes.end() ? std::list<uint32_t>{id} : c->second.ids;
    };
    // Walked back to front: the earliest subtable that holds a pair is the one a lookup applies.
    for (auto s = subtables.rbegin(); s != subtables.rend(); ++s)
        for (const kerningItem& item : *s)
            for (uint32_t a : sideIds(item.first))
                for (uint32_t b : sideIds(item.second))
                    glyphPairs[{a, b}] = item.value;
}

uint32_t kernData::dumpLookups(const kernLookups& lookups, const kernClassList& classes,
                               std::vector<ts::KerningIDPair>& out)
{
    std::map<uint32_t, namesList> byId;
    for (const kernClass& c : classes)
        byId.emplace(c.first, c.second);
    glyphPairValues all;
    for (const auto& [name, lists] : lookups) {
        (void)name;
        glyphPairValues one;
        // Class pairs go in first so that glyph pairs overwrite them, as the glyph-pair subtables
        // stand ahead of the class ones in the written lookup.
        dumpKernSubtables(lists.second, byId, one);
        dumpKernSubtables(lists.first, byId, one);
        for (const auto& p : one)
            all[p.first] = p.second;
    }
    for (const auto& p : all)
        out.push_back(ts::KerningIDPair{p.first.first, p.first.second, double(p.second)});
    // Counts what the caller's vector held before as well, since the pairs are appended.
    return uint32_t(out.size());
}

namespace {

bool pairLess(const ts::KerningIDPair& a, const ts::KerningIDPair& b)
{
    // Value is part of the order and of equality, so one glyph pair with two values stays as two
    // entries after sortUnique.
    if (a.left != b.left)
        return a.left < b.left;
    if (a.right != b.right)
        return a.right < b.right;
    return a.value < b.value;
}

bool pairEqual(const ts::KerningIDPair& a, const ts::KerningIDPair& b)
{
    return a.left == b.left && a.right == b.right && a.value == b.value;
}

void sortUnique(std::vector<ts::KerningIDPair>& v)
{
    std::sort(v.begin(), v.end(), pairLess);
    v.erase(std::unique(v.begin(), v.end(), pairEqual), v.end());
}

} // namespace

// Sorts both callers' lists and drops repeats in place, then walks them like a merge: the smaller
// front entry is missing from the other list. A changed value counts twice: with -20 new and -30
// old for one pair, -30 is reported as deleted and then -20 as added, so 2 mismatches. Without a
// report the result is the same.
bool kernData::comparePairs(std::vector<ts::KerningIDPair>& newPairs, std::vector<ts::KerningIDPair>& oldPairs,
                            std::ostringstream* report)
{
    sortUnique(newPairs);
    sortUnique(oldPairs);
    size_t mismatches = 0;
    auto line = [&](const char* what, const ts::KerningIDPair& p) {
        ++mismatches;
        if (report)
            *report << what << "((" << otl::_names.name(p.left) << ", " << otl::_names.name(p.right) << "), "
                    << std::to_string(p.value) << std::endl;
    };
    size_t n = 0, o = 0;
    while (n < newPairs.size() && o < oldPairs.size()) {
        if (pairEqual(newPairs[n], oldPairs[o])) {
            ++n;
            ++o;
        } else if (pairLess(newPairs[n], oldPairs[o])) {
            line("Added pair: ", newPairs[n++]);
        } else {
            line("Deleted pair: ", oldPairs[o++]);
        }
    }
    for (; n < newPairs.size(); ++n)
        line("Added pair: ", newPairs[n]);
    for (; o < oldPairs.size(); ++o)
        line("Deleted pair: ", oldPairs[o]);
    if (mismatches && report)
        *report << "Pair lists are not equal! Old size: " << oldPairs.size() << ", new size: " << newPairs.size()
                << ". " << mismatches << " mismatches found!" << std::endl;
    return mismatches == 0;
}

// A lookup may be present with no subtables, as import leaves it when there is no kerning, so a
// map with entries is not proof enough.
bool kernData::anySubtablesThere(const kernLookups& lookups)
{
    for (const auto& l : lookups)
        if (!l.second.first.empty() || !l.second.second.empty())
            return true;
    return false;
}

// Needs the map from generated to source class ids that import fills. Classes and lookup items are
// renamed together; otherwise writePair would take a class side for a glyph, because its id would
// be missing from the class set.
void kernData::assignSmartClassNames(kernLookups& lookups, kernClassList& classes) const
{
    for (kernClass& c : classes) {
        auto r = sourceClassIds.find(c.first);
        if (r != sourceClassIds.end())
            c.first = r->second;
    }
    for (auto& l : lookups) {
        replaceIds(l.second.first, sourceClassIds);
        replaceIds(l.second.second, sourceClassIds);
    }
}

std::string writePair(const kerningItem& item, bool rightToLeft, const std::set<uint32_t>& classIds)
{
    auto side = [&](uint32_t id) {
        if (!classIds.count(id))
            return otl::dumpFeaGlyphName(id);
        const std::string& name = otl::_names.name(id);
        return !name.empty() && name[0] != '@' ? "@_" + name : name;
    };
    const std::string first = side(item.first);
    const std::string second = side(item.second);
    char buf[1024];
    // In a right-to-left lookup the value shifts the placement as well as the advance: -50 gives
    // <-50 0 -50 0>, where left-to-right text gets the plain -50.
    if (rightToLeft)
        std::snprintf(buf, sizeof buf, "    pos %s %s <%d 0 %d 0>;", first.c_str(), second.c_str(), int(item.value),
                      int(item.value));
    else
        std::snprintf(buf, sizeof buf, "    pos %s %s %d;", first.c_str(), second.c_str(), int(item.value));
    return buf;
}

std::string kernData::generateAFDKOKernFeature(ts::FeaClasses& feaClasses, const kernLookups& lookups,
                                               const kernClassList& classes, bool useExtension, bool writeOpening,
                                               bool writeClosing, bool forceRightToLeft) const
{
    consoleMsg("... compiling 'kern' feature in AFDKO syntax ...");
    const std::string extension = useExtension ? "useExtension" : "";
    std::ostringstream out;
    if (writeOpening)
        out << "feature kern {\n";
    feaClasses.kernFeatureClasses.clear();
    std::set<uint32_t> classIds;
    for (const kernClass& c : classes) {
        const std::string& name = otl::_names.name(c.first);
        std::list<uint32_t> sorted = c.second.ids;
        sorted.sort(lex_compare);
        out << "  " << name << " = [";
        bool first = true;
        for (uint32_t id : sorted) {
            out << (first ? "" : " ") << otl::dumpFeaGlyphName(id);
            first = false;
        }
        out << "];\n";
        if (ts::FeaClass* present = feaClasses.getGroup(name)) {
            present->set(sorted);
        } else {
            ts::FeaClass g;
            g.nameId = c.first;
            g.set(sorted);
            feaClasses.kernFeatureClasses.push_back(g);
        }
        // Collected before any lookup is written, since writePair tells classes from glyphs by
        // this set alone.
        classIds.insert(c.first);
    }
    out << "\n";
    // The map keeps its names in byte order, so "KERN_LTR" comes before "KERN_RTL".
    for (const auto& [name, lists] : lookups) {
        kernSubtables all = lookups.at(name).first;
        all.insert(all.end(), lists.second.begin(), lists.second.end());
        out << "  lookup " << name << " " << extension << " {\n";
        // Any lookup whose name lacks KERN_LTR is written right to left, even without the force
        // switch.
        const bool rtl = forceRightToLeft || name.find("KERN_LTR") == std::string::npos;
        out << (rtl ? "  lookupflag RightToLeft IgnoreMarks;\n" : "  lookupflag IgnoreMarks;\n");
        // The compiler builds glyph pairs apart from class pairs and ignores breaks between them,
        // but a break ahead of the first class pair splits the pairs of that pair's first class
        // over two subtables, where the first one's coverage hides the second. So breaks stand
        // only between class-pair subtables.
        const size_t glyphSubtables = lists.first.size();
        for (size_t i = 0; i < all.size(); ++i) {
            for (const kerningItem& item : all[i])
                out << writePair(item, rtl, classIds) << "\n";
            // With 2 glyph-pair and 3 class-pair subtables, breaks follow i = 2 and i = 3 only;
            // none follows the last subtable.
            if (i + 1 < all.size() && i >= glyphSubtables)
                out << "  subtable;\n";
        }
        out << "  } " << name << ";\n\n";
    }
    if (writeClosing)
        out << "} kern;\n";
    return out.str();
}

void kernData::addAFDKOFeatureToVMRFont(void*, const std::string&, const std::string&, const std::list<std::string>&,
                                        const std::list<std::string>&, bool) const
{
    consoleMsg("... adding 'kern' feature to font ...");
}

} // namespace mkf
