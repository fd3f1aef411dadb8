/*
 * Turns the anchors of a font's glyphs into the text of the mark and mkmk features.
 * makeMarkMkmkFeature gathers records by glyph name, drops anchors that lack a partner, writes the
 * mark class definitions and sorts the records into six lists by role and direction.
 * separateLookups then divides each list into lookups, and printLookups passes them down through
 * printLookup and printRules to the rule writers. Anchors and mark classes are tied together by
 * the name without its leading underscore, which is what className gives.
 */
#include "tessaron/opentype/MarkData.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <cctype>

namespace mkf {

namespace {

// What stands before this in an anchor's name is its key, so top_ligComponent_1 and
// top_ligComponent_2 both gather under top. One such anchor also makes its glyph a ligature when
// the glyph's name does not.
const char* const kLigComponent = "_ligComponent_";

SAnchorCoord coord(const ts::Anchor& a)
{
    // Truncated toward zero: the generated code has always written anchors that way.
    return SAnchorCoord{static_cast<int32_t>(a.x.value), static_cast<int32_t>(a.y.value)};
}

std::string className(const std::string& key) { return ts::str_lstrip(key, '_'); }

std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string beforeDot(const std::string& s) { return s.substr(0, s.find('.')); }

// The component count of a ligature by name; 0 for a glyph that is none.
int ligatureComponents(const std::string& name)
{
    // Outer underscores join nothing: _acute is stripped to acute and counts 0, while f_f_i.alt
    // has two inner ones and counts 3. The part before the dot is stripped again below, so
    // f_i_.alt counts 2.
    const std::string stripped = ts::str_strip(name, '_');
    if (stripped.empty())
        return 0;
    const std::string base = beforeDot(stripped);
    if (base.empty() || base.find('_') == std::string::npos)
        return 0;
    const std::string part = ts::str_strip(beforeDot(name), '_');
    return 1 + static_cast<int>(std::count(part.begin(), part.end(), '_'));
}

void writeAnchor(std::ostream& out, const SAnchorCoord& c) { out << "<anchor " << c.x << " " << c.y << ">"; }

} // namespace

// Keeps the pointer and not a copy, so a record passed in has to outlive this object.
markData::markData(const ts::Options::ZEMBmakeKernFeature* o) : options(o ? o : &ZEMB_defaultOptions) {}

bool markData::makeMarkMkmkFeature(const ts::Font* font, std::ostringstream& markOut, std::ostringstream& mkmkOut)
{
    logStream.str(std::string());
    logStream.clear();
    consoleMsg("... compiling 'mark' and 'mkmk' feature in AFDKO syntax ...");
    markOut.clear();
    mkmkOut.clear();
    if (!font) {
        markOut.str(std::string());
        mkmkOut.str(std::string());
        return false;
    }

    namesList order;
    namesMap orderMap;
    import_ts_glyphsorder(font, order, orderMap);

    std::set<uint32_t> rtl;
    std::list<unsigned> groupIds;
    font->getGroupIDs(groupIds);
    // The first group that passes either test settles the direction for the font; later groups are
    // not read.
    for (unsigned gid : groupIds) {
        const std::string name = upper(otl::_names.name(gid));
        if (KERN_isRTL(name)) {
            std::list<unsigned> members;
            font->getGroupGlyphs(gid, members);
            rtl.insert(members.begin(), members.end());
            break;
        }
        if (KERN_isRTLall(name)) {
            rtl.insert(order.ids.begin(), order.ids.end());
            break;
        }
    }

    std::vector<uint32_t> fontGlyphs;
    std::map<uint32_t, SAnchorsRec> records;
    std::map<uint32_t, std::pair<bool, bool>> anchorUse; // seen as attachment, seen as mark
    MarkClassMap markClasses;
    for (const ts::Glyph* g : font->glyphs) {
        if (!g || g->name.empty())
            continue;
        const uint32_t id = otl::_names.id(g->name);
        fontGlyphs.push_back(id);
        const int components = ligatureComponents(g->name);
        const ts::TessaronData* data = g->tsData();
        const ts::Layer* layer = data ? data->activeLayer() : nullptr;
        bool ligature = components > 0;
        if (!ligature && layer)
            for (const ts::Anchor& a : layer->anchors)
                if (a.name.find(kLigComponent) != std::string::npos)
                    ligature = true;
        auto inserted = records.emplace(id, SAnchorsRec());
        SAnchorsRec& rec = inserted.first->second;
        if (inserted.second) {
            rec.isRTL = rtl.count(id) != 0;
            rec.isLigature = ligature;
        }
        if (!layer || layer->anchors.empty()) {
            rec.isBase = true;
            continue;
        }
        bool hasMarkAnchor = false;
        // This pass runs first because the ligature branch below is only for glyphs without a mark
        // anchor. _top and top are counted under one id, so that the two sides can be matched up
        // later.
        for (const ts::Anchor& a : layer->anchors) {
            if (!a.name.empty() && a.name[0] == '_') {
                anchorUse[otl::_names.id(a.name.substr(1))].second = true;
                hasMarkAnchor = true;
            } else {
                anchorUse[otl::_names.id(a.name)].first = true;
            }
        }
        if (ligature && !hasMarkAnchor) {
            // Anchors with the same key gather in layer order, one per component: two anchors
            // named top on f_i give top two positions.
            std::map<std::string, std::vector<SAnchorCoord>> positions;
            for (const ts::Anchor& a : layer->anchors)
                positions[a.name.substr(0, a.name.find(kLigComponent))].push_back(coord(a));
            for (auto& p : positions) {
                // A glyph that is a ligature only by its anchors has no count to check. Otherwise
                // too few or too many positions drop this key alone, and the glyph's other keys
                // stay.
                if (components > 0 && static_cast<int>(p.second.size()) != components) {
                    consoleMsg("WARNING: Glyph " + g->name + ": Not enough '" + p.first +
                               "' anchors for this ligature of " + std::to_string(components) +
                               " ligature components.");
                    continue;
                }
                // Ligature rules list components in logical order, so positions p1, p2 of a
                // right-to-left glyph are stored as p2, p1.
                if (rec.isRTL)
                    std::reverse(p.second.begin(), p.second.end());
                rec.baseAnchors[p.first] = p.second;
            }
        } else {
            // Here a key holds one position, and a repeated name overwrites the earlier one.
            for (const ts::Anchor& a : layer->anchors) {
                if (!a.name.empty() && a.name[0] == '_') {
                    rec.markAnchors[a.name] = {coord(a)};
                    markClasses[className(a.name)].insert(id);
                } else {
                    rec.baseAnchors[a.name] = {coord(a)};
                }
            }
        }
        // A glyph with no mark anchor is a base, one with mark anchors only is a mark, and one
        // with both is a mark that takes further marks. The roles are set before unpaired anchors
        // are erased, so losing an anchor does not change them.
        rec.isBase = rec.markAnchors.empty();
        rec.isMark = !rec.markAnchors.empty() && rec.baseAnchors.empty();
        rec.isMarkBase = !rec.markAnchors.empty() && !rec.baseAnchors.empty();
    }

    // An attachment anchor without marks would name a class that no markClass line defines, and a
    // mark anchor without bases could never attach. The name is erased in both spellings; where a
    // record lacks one, erase does nothing.
    for (const auto& use : anchorUse) {
        const std::string& name = otl::_names.name(use.first);
        if (!use.second.first)
            consoleMsg("WARNING: Anchor '" + name + "' not used on any base.");
        else if (!use.second.second)
            consoleMsg("WARNING: Anchor '" + name + "' not used on any mark.");
        else
            continue;
        for (auto& r : records) {
            r.second.baseAnchors.erase(name);
            r.second.markAnchors.erase("_" + name);
        }
    }

    std::set<std::string> markSet, mkmkSet;
    for (uint32_t id : fontGlyphs) {
        const SAnchorsRec& rec = records[id];
        if (rec.baseAnchors.empty())
            continue;
        for (const auto& b : rec.baseAnchors) {
            if (rec.isBase)
                markSet.insert(className(b.first));
            if (rec.isMarkBase)
                mkmkSet.insert(className(b.first));
        }
    }

    std::ostringstream markClassText, mkmkClassText;
    for (uint32_t id : fontGlyphs) {
        const SAnchorsRec& rec = records[id];
        for (const auto& m : rec.markAnchors) {
            const std::string cls = className(m.first);
            std::ostringstream line;
            line << "    markClass " << otl::dumpFeaGlyphName(id) << " ";
            writeAnchor(line, m.second.front());
            line << " @" << cls << ";\n";
            if (markSet.count(cls))
                markClassText << line.str();
            // A mark class definition holds for the whole feature file, so a class that both
            // features use is defined by the mark text, and its copy here is commented out with
            // '#'. The mark text therefore has to stand before the mkmk text.
            if (mkmkSet.count(cls))
                mkmkClassText << (markSet.count(cls) ? "#" : "") << line.str();
        }
    }

    AnchorsRecList lists[6]; // bases, ligatures, mark bases; left-to-right then right-to-left
    for (uint32_t id : fontGlyphs) {
        const SAnchorsRec& rec = records[id];
        if (rec.baseAnchors.empty())
            continue;
        // Even indexes are left-to-right: a right-to-left ligature goes to 2 + 1 = 3 and a
        // right-to-left mark base to 4 + 1 = 5.
        const int dir = rec.isRTL ? 1 : 0;
        if (rec.isBase)
            lists[(rec.isLigature ? 2 : 0) + dir].emplace_back(id, rec);
        if (rec.isMarkBase)
            lists[4 + dir].emplace_back(id, rec);
    }
    AnchorsLookupList lookups[6];
    for (int i = 0; i < 6; ++i)
        separateLookups(markClasses, lists[i], lookups[i]);

    std::list<std::string> markNames;
    markOut << "feature mark {\n# GPOS feature : Mark Positioning\n" << markClassText.str() << "\n";
    printLookups(markOut, "markLTR", false, lookups[0], markNames);
    printLookups(markOut, "markRTL", true, lookups[1], markNames);
    printLookups(markOut, "markligaLTR", false, lookups[2], markNames);
    printLookups(markOut, "markligaRTL", true, lookups[3], markNames);
    for (const std::string& n : markNames)
        markOut << "  lookup " << n << ";\n";
    markOut << "} mark;\n";
    // An empty name list means that no lookup was written, so the opening and closing lines
    // already in the stream have to go too.
    if (markNames.empty()) {
        markOut.str(std::string());
        markOut.clear();
        mkmkOut.str(std::string());
        mkmkOut.clear();
        return false;
    }

    std::list<std::string> mkmkNames;
    mkmkOut << "feature mkmk {\n# GPOS feature : Mark to Mark Positioning\n" << mkmkClassText.str() << "\n";
    printLookups(mkmkOut, "mkmkLTR", false, lookups[4], mkmkNames);
    printLookups(mkmkOut, "mkmkRTL", true, lookups[5], mkmkNames);
    for (const std::string& n : mkmkNames)
        mkmkOut << "  lookup " << n << ";\n";
    mkmkOut << "} mkmk;\n";
    if (mkmkNames.empty()) {
        mkmkOut.str(std::string());
        mkmkOut.clear();
    }
    return true;
}

// Places each anchor key, in order of first appearance, in the first lookup whose glyphs share
// none of its class's marks, and opens a new lookup if there is none. With top {acute, dot},
// bottom {cedilla, dot} and horn {hook} met in that order, top takes lookup 0, bottom shares dot
// and takes lookup 1, and horn goes back into lookup 0.
void markData::separateLookups(const MarkClassMap& markClasses, const AnchorsRecList& records,
                               AnchorsLookupList& lookups)
{
    if (records.empty())
        return;
    std::vector<std::set<uint32_t>> lookupGlyphs;
    std::map<std::string, int> assigned;
    for (const auto& r : records)
        for (const auto& b : r.second.baseAnchors) {
            // A key is placed once for all records, so that glyphs with the same key find it in
            // the same lookup.
            if (assigned.count(b.first))
                continue;
            auto cls = markClasses.find(className(b.first));
            if (cls == markClasses.end()) {
                consoleMsg("WARNING: Strange mismatching.\n");
                continue;
            }
            int taken = -1;
            for (size_t i = 0; i < lookupGlyphs.size() && taken < 0; ++i) {
                const std::set<uint32_t>& in = lookupGlyphs[i];
                const bool disjoint = std::none_of(cls->second.begin(), cls->second.end(),
                                                   [&in](uint32_t g) { return in.count(g) != 0; });
                if (disjoint) {
                    lookupGlyphs[i].insert(cls->second.begin(), cls->second.end());
                    taken = static_cast<int>(i);
                }
            }
            if (taken < 0) {
                lookupGlyphs.push_back(cls->second);
                taken = static_cast<int>(lookupGlyphs.size()) - 1;
            }
            assigned[b.first] = taken;
        }
    if (lookupGlyphs.empty()) {
        consoleMsg("WARNING: Strange Anchors mismatching. Mark classes list is empty.\n");
        return;
    }
    if (lookupGlyphs.size() == 1) {
        lookups.push_back(records);
        return;
    }
    lookups.assign(lookupGlyphs.size(), AnchorsRecList());
    // A glyph with top in lookup 0 and bottom in lookup 1 gets a part in both. Keys of one glyph
    // that share a lookup join the part already there, which keeps one record per glyph in a
    // lookup.
    for (const auto& r : records)
        for (const auto& b : r.second.baseAnchors) {
            auto a = assigned.find(b.first);
            AnchorsRecList& lookup = lookups[a == assigned.end() ? 0 : size_t(a->second)];
            auto held = std::find_if(lookup.begin(), lookup.end(),
                                     [&r](const std::pair<uint32_t, SAnchorsRec>& x) { return x.first == r.first; });
            if (held != lookup.end()) {
                auto& positions = held->second.baseAnchors[b.first];
                positions.insert(positions.end(), b.second.begin(), b.second.end());
                continue;
            }
            // The flags are copied because printRules picks the rule type from them. The mark
            // anchors stay behind, as the rule writers read only baseAnchors.
            SAnchorsRec part;
            part.isRTL = r.second.isRTL;
            part.isBase = r.second.isBase;
            part.isMark = r.second.isMark;
            part.isMarkBase = r.second.isMarkBase;
            part.isLigature = r.second.isLigature;
            part.baseAnchors[b.first] = b.second;
            lookup.emplace_back(r.first, part);
        }
}

// A single lookup takes the plain name and several are numbered from 1: markLTR, or markLTR1 and
// markLTR2. Only a lookup that was really written enters names, so the caller can tell an empty
// feature by an empty list.
void markData::printLookups(std::ostream& out, const std::string& baseName, bool rightToLeft,
                            const AnchorsLookupList& lookups, std::list<std::string>& names) const
{
    for (size_t i = 0; i < lookups.size(); ++i) {
        const std::string name = lookups.size() == 1 ? baseName : baseName + std::to_string(i + 1);
        if (printLookup(out, name, rightToLeft, lookups[i]))
            names.push_back(name);
    }
}

bool markData::printLookup(std::ostream& out, const std::string& name, bool rightToLeft,
                           const AnchorsRecList& records) const
{
    if (records.empty())
        return false;
    out << "  lookup " << name << " {\n";
    if (rightToLeft)
        out << "    lookupflag RightToLeft;\n";
    for (const auto& r : records)
        printRules(out, r);
    if (rightToLeft)
        out << "    lookupflag 0;\n";
    out << "  } " << name << ";\n\n";
    return true;
}

// The ligature flag counts only for a base. A ligature that carries mark anchors has one position
// per key and is written as a mark.
void markData::printRules(std::ostream& out, const std::pair<uint32_t, SAnchorsRec>& record) const
{
    if (record.second.isBase) {
        if (record.second.isLigature)
            printPosLigature(out, record);
        else
            printPosBase(out, record);
    }
    if (record.second.isMarkBase)
        printPosMark(out, record);
}

namespace {

// Writes one rule per record, its attachments in the map's key order, so bottom comes before top.
// Only the first position is used, since a base or mark base stores one per key.
void printAttachments(std::ostream& out, const char* head, const std::pair<uint32_t, SAnchorsRec>& record)
{
    out << head << otl::dumpFeaGlyphName(record.first);
    for (const auto& b : record.second.baseAnchors) {
        out << "\n          ";
        writeAnchor(out, b.second.front());
        out << " mark @" << className(b.first);
    }
    out << ";\n";
}

} // namespace

void markData::printPosBase(std::ostream& out, const std::pair<uint32_t, SAnchorsRec>& record) const
{
    printAttachments(out, "      pos base ", record);
}

void markData::printPosMark(std::ostream& out, const std::pair<uint32_t, SAnchorsRec>& record) const
{
    printAttachments(out, "      pos mark ", record);
}

// Writes a separate rule for each key. Two positions give an anchor line, ligComponent and a
// second anchor line that ends in the semicolon; a single one gets the semicolon at once.
void markData::printPosLigature(std::ostream& out, const std::pair<uint32_t, SAnchorsRec>& record) const
{
    const std::string glyph = otl::dumpFeaGlyphName(otl::_names.name(record.first));
    for (const auto& b : record.second.baseAnchors) {
        out << "      pos ligature " << glyph << "\n";
        const std::string cls = className(b.first);
        for (size_t i = 0; i < b.second.size(); ++i) {
            out << "        ";
            writeAnchor(out, b.second[i]);
            out << " mark @" << cls;
            out << (i + 1 < b.second.size() ? "\n        ligComponent\n" : ";\n");
        }
    }
}

} // namespace mkf
