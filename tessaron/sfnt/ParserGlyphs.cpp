// Reader steps: the glyph set, Unicode values and variation sequences from cmap, and glyph names.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Cmap.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/support/Codepages.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace ot {

namespace {

// Fills glyphs_ with clones of the font file's glyphs, gives them Unicode values and variation
// pairs from cmap, and then settles a name for each. A glyph's position in glyphs_ is its index in
// the file, so empty places stay as null entries. The order matters: nameGlyphs builds names from
// the Unicode values that applyUnicodes sets, and it ends with variationNames, which needs the
// variation pairs. While naming, usedNames_ maps each taken name to the index of its glyph.
char const* const kFirstChars = "._abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
char const* const kLaterChars = "._-1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string cleanName(std::string const& name)
{
    std::string in = name;
    // Digits are not in kFirstChars, so a leading one would be dropped: "1abc" becomes "_1abc"
    // here rather than "abc".
    if (!in.empty() && std::isdigit(static_cast<unsigned char>(in[0]))) in.insert(in.begin(), '_');
    std::string out;
    out.reserve(in.size());
    for (char ch : in) {
        // strchr also finds a string's closing zero, so a zero character would otherwise count as
        // allowed.
        if (ch == 0) continue;
        // The set depends on what has been kept so far, not on the position in the input: in "-a"
        // the hyphen is dropped and "a" becomes the first character.
        char const* set = out.empty() ? kFirstChars : kLaterChars;
        if (std::strchr(set, ch)) out.push_back(ch);
    }
    return out;
}

std::string indexName(char const* format, unsigned i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, i);
    return buf;
}

// True for "_12", "_-3" and "_+3"; false for "_", "_-" and "_1a", because at least one digit must
// follow the optional sign and nothing else may.
bool isIndexPlaceholder(std::string const& n)
{
    if (n.size() < 2 || n[0] != '_') return false;
    size_t i = 1;
    if (n[i] == '-' || n[i] == '+') ++i;
    if (i >= n.size()) return false;
    for (; i < n.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
    return true;
}

} // namespace

void Parser::takeGlyphs(FontFile& file)
{
    // Clearing a vector of raw pointers releases nothing, so each glyph is removed first.
    for (ts::Glyph* g : glyphs_)
        if (g) g->remove();
    glyphs_.clear();
    // The sbix reader puts its images into the outline table's glyphs before they are taken.
    if (file.hasTable(Tag("sbix"))) file.getTable(Tag("sbix"), true);
    std::vector<ts::Glyph*>* list = file.glyphs();
    if (!list) {
        // Bitmap-only fonts are built from their strikes; without them there is no glyph set.
        bitmapGlyphs(file);
        return;
    }
    glyphs_.reserve(list->size());
    // Null entries are copied too: cmap, components and later steps address glyphs by index, and
    // closing a gap would shift all that follow.
    for (ts::Glyph* g : *list) glyphs_.push_back(g ? static_cast<ts::Glyph*>(g->clone()) : nullptr);
}

void Parser::applyUnicodes(FontFile& file)
{
    auto* cmap = dynamic_cast<tCmap*>(file.getTable(Tag("cmap"), true));
    if (!cmap) return;
    // Windows platform subtables: encoding 1 in format 4 covers the Basic Multilingual Plane,
    // encoding 10 in format 12 the full Unicode range.
    CmapSubtable* bmp = cmap->getSubtable(3, 1, 4, -1);
    CmapSubtable* full = cmap->getSubtable(3, 10, 12, -1);
    if (bmp) bmp->apply(glyphs_);
    if (full) full->apply(glyphs_);
    // Either Windows Unicode subtable settles the encoding. The Unicode platform, symbol and
    // Macintosh subtables below are fallbacks, and variation sequences are read only in this
    // branch.
    if (bmp || full) {
        style->coding.encodingFlag = false;
        CmapSubtable* uvs = cmap->getSubtable(0, 5, 14, -1);
        if (!uvs) return;
        // Default sequences list characters without glyphs, so the glyph is found through its
        // Unicode value. If two glyphs share a value, the one with the higher index wins.
        std::unordered_map<uint32_t, size_t> byValue;
        for (size_t i = 0; i < glyphs_.size(); ++i)
            if (glyphs_[i])
                for (unsigned u : glyphs_[i]->unicodes) byValue[u] = i;
        for (auto const& vs : uvs->variationSelectors) {
            // A range includes its start: 0x4E00 with an additional count of 2 covers 0x4E00 to
            // 0x4E02. The 64-bit counter keeps a start near the 32-bit limit from wrapping round.
            for (auto const& r : vs.defaultUVS) {
                // The additional count is at most 255 in the format; the loop stays bounded anyway.
                for (uint64_t u = r.startUnicodeValue; u <= uint64_t(r.startUnicodeValue) + r.additionalCount; ++u) {
                    auto it = byValue.find(static_cast<uint32_t>(u));
                    if (it == byValue.end()) continue;
                    ts::VariationPair p;
                    p.base = static_cast<unsigned>(u);
                    p.selector = vs.varSelector;
                    p.isDefault = true;
                    glyphs_[it->second]->variations.push_back(p);
                }
            }
            for (auto const& m : vs.nonDefaultUVS) {
                // Here the sequence names its glyph directly, so the index comes from the font and
                // may lie outside the list or on an empty place.
                if (m.glyphID >= glyphs_.size() || !glyphs_[m.glyphID]) continue;
                ts::VariationPair p;
                p.base = m.unicodeValue;
                p.selector = vs.varSelector;
                p.isDefault = false;
                glyphs_[m.glyphID]->variations.push_back(p);
            }
        }
        return;
    }
    CmapSubtable* uni = cmap->getSubtable(0, -1, -1, -1);
    style->coding.encodingFlag = false;
    // A format 14 subtable holds only variation sequences and maps no plain characters, so the
    // search goes on to the symbol subtable.
    if (uni && uni->format != 14) {
        uni->apply(glyphs_);
        return;
    }
    if (CmapSubtable* sym = cmap->getSubtable(3, 0, -1, -1)) {
        style->coding.encodingFlag = true;
        sym->apply(glyphs_);
        return;
    }
    // The last resort reads the 256 Macintosh codes and translates each to Unicode through the
    // Roman code page. Glyph 0 stands for a missing character and takes no value.
    if (CmapSubtable* mac = cmap->getSubtable(1, 0, -1, -1)) {
        unsigned const* roman = ts::Codepages::getFixedCodepage(ts::Codepages::cp10000);
        for (unsigned code = 0; code < 256; ++code) {
            uint32_t gi = mac->value(code);
            if (gi == 0 || gi >= glyphs_.size() || !glyphs_[gi]) continue;
            unsigned u = ts::Codepages::getUnc(roman, static_cast<unsigned short>(code));
            // Neither value is a Unicode character, so such a code adds nothing.
            if (u != 0xFFFFFFFFu && u != 0xFFFF) glyphs_[gi]->addUnicode(u);
        }
    }
}

void Parser::nameGlyphs(FontFile& file)
{
    usedNames_.clear();
    usedNames_.reserve(2 * glyphs_.size() + 16);
    // Even an empty set gets a glyph 0, so .notdef exists and the passes below can start from it.
    if (glyphs_.empty()) glyphs_.push_back(nullptr);
    if (!glyphs_[0]) {
        glyphs_[0] = new ts::Glyph;
        glyphs_[0]->index = 0;
    }
    glyphs_[0]->setName(".notdef");
    usedNames_[".notdef"] = 0;
    // Names are only added to usedNames_ below, so the per-stem counters stay valid throughout.
    std::unordered_map<std::string, int> nextFree;
    size_t const n = glyphs_.size();

    if (settings_.convertNames != 0 && n > 1) {
        for (size_t i = 1; i < n; ++i) {
            ts::Glyph* g = glyphs_[i];
            if (!g) continue;
            if (!g->name.empty() || !g->unicodes.empty()) {
                uint32_t code = g->unicodes.empty() ? ts::Nametable::kNoCode : g->unicodes.front();
                g->setName(ts::Nametable::T.niceName(g->name, code, settings_.convertNames, false));
            } else {
                // A glyph with neither name nor character gets a placeholder, such as "_12" for
                // index 12. It is not empty, so the last pass will not build a name from
                // components for it.
                g->setName(indexName("_%u", unsigned(i)));
            }
        }
    }
    if (n > 1) {
        for (size_t i = 1; i < n; ++i) {
            ts::Glyph* g = glyphs_[i];
            if (!g) continue;
            // A bare underscore counts as no name; the last pass then generates one.
            if (g->name == "_") g->setName(std::string());
            if (g->name.empty()) continue;
            // The lowest index keeps a shared name and later glyphs get a new one. A second
            // ".notdef" is renamed as well.
            if (usedNames_.count(g->name)) g->setName(ts::Nametable::makeUniqueName(usedNames_, g->name, nextFree));
            usedNames_[g->name] = static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        ts::Glyph* g = glyphs_[i];
        if (!g || g->name.empty()) continue;
        std::string clean = cleanName(g->name);
        if (clean == g->name) continue;
        auto it = usedNames_.find(clean);
        // An entry under the glyph's own index is no clash. A name with no allowed character comes
        // out empty and is left for the last pass.
        if (!clean.empty() && it != usedNames_.end() && it->second != int(i))
            clean = ts::Nametable::makeUniqueName(usedNames_, clean, nextFree);
        g->setName(clean);
        if (!clean.empty()) usedNames_[clean] = static_cast<int>(i);
    }
    for (size_t i = 0; i < n; ++i) {
        ts::Glyph* g = glyphs_[i];
        if (!g) continue;
        bool generate = g->name.empty();
        // With renameCID set, "cid" followed by a digit is replaced like a missing name: "cid0123"
        // goes, "cider" stays.
        if (!generate && settings_.renameCID && g->name.size() > 3 && g->name.compare(0, 3, "cid") == 0 &&
            std::isdigit(static_cast<unsigned char>(g->name[3])))
            generate = true;
        if (!generate) continue;
        std::string name;
        if (!g->unicodes.empty()) {
            for (unsigned u : g->unicodes) {
                std::string c = ts::Font::uniName(u, true);
                auto it = usedNames_.find(c);
                // Takes the first of the glyph's characters whose name is free or already its own.
                // If all are taken, the first one is used and made unique below.
                if (it == usedNames_.end() || it->second == int(i)) {
                    name = c;
                    break;
                }
            }
            if (name.empty()) name = ts::Font::uniName(g->unicodes.front(), true);
        } else if (!g->components.empty()) {
            // Joins the component names, so "A" and "acute" give "A_acute". Component names are
            // still index numbers at this stage.
            for (auto const& c : g->components) {
                std::string part;
                unsigned long idx = std::strtoul(c.name.c_str(), nullptr, 10);
                if (file.cff != FontFile::Cff && idx < n && glyphs_[idx]) part = glyphs_[idx]->name;
                // Glyphs are named in index order, so a component further on may still be
                // nameless. That, or a name starting with an underscore, drops the whole attempt
                // in favour of the index.
                if (part.empty() || part[0] == '_') {
                    name.clear();
                    break;
                }
                if (!name.empty()) name += "_";
                name += part;
                // The limit is tested after appending: the name may run past 21 characters, but no
                // further component is added.
                if (name.size() >= 21) break;
            }
        }
        // Padded to three digits: index 7 gives "_007", index 1234 gives "_1234".
        if (name.empty()) name = indexName("_%.03u", unsigned(i));
        auto it = usedNames_.find(name);
        if (it != usedNames_.end() && it->second != int(i))
            name = ts::Nametable::makeUniqueName(usedNames_, name, nextFree);
        g->setName(name);
        usedNames_[name] = static_cast<int>(i);
    }
    variationNames();
}

void Parser::variationNames()
{
    for (ts::Glyph* g : glyphs_) {
        if (!g || g->variations.empty()) continue;
        std::string lines;
        char buf[64];
        for (size_t k = 0; k < g->variations.size(); ++k) {
            ts::VariationPair const& p = g->variations[k];
            // Each pair becomes one line of the note, such as "4E00 : 01 d" for index 1 of a
            // default sequence; bases above 0xFFFF take six digits.
            std::snprintf(buf, sizeof buf, p.base > 0xFFFF ? "%.6X" : "%.4X", p.base);
            lines += buf;
            std::snprintf(buf, sizeof buf, " : %.2d", p.getIndex());
            lines += buf;
            if (p.isDefault) lines += " d";
            lines += "\n";
            // Only the first pair may name the glyph, and only where there is no real name yet.
            // Index 1 gives the ending ".uv001".
            if (k == 0 && (g->name.empty() || isIndexPlaceholder(g->name))) {
                std::snprintf(buf, sizeof buf, ".uv%.3d", p.getIndex());
                g->setName(ts::Nametable::T.uniName(p.base, true) + buf);
            }
        }
        if (ts::TessaronData* d = g->tsData())
            if (ts::Layer* l = d->activeLayer()) l->note += lines;
    }
}

} // namespace ot
