// One glyph block of an SFD file, read into a glyph record and straight into a font-model glyph.
#include "tessaron/sfd/SfdParser.h"
#include "tessaron/sfd/ScriptFromUnicode.h"
#include "tessaron/sfd/SfdScriptLang.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/Utf.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace fontforge_sfd {

namespace {

// Limit on the counter masks read for one glyph, each of 12 bytes; a larger count in the file is
// cut down to it with a warning.
constexpr int32_t kMaxCounterMasks = 96;

bool startsDigit(int c) {
    return c >= '0' && c <= '9';
}

// The result ends with an extra 0. A code point takes at least one byte, so a buffer of size() + 1
// entries is enough: "aé" is three bytes and becomes 0x61, 0xE9, 0, and an empty string becomes a
// lone 0.
std::vector<uint32_t> utf8ToUtf32(const std::string& s) {
    std::vector<UTF32> out(s.size() + 1);
    const UTF8* src = reinterpret_cast<const UTF8*>(s.data());
    UTF32* dst = out.data();
    ConvertUTF8toUTF32(&src, src + s.size(), &dst, out.data() + out.size(), lenientConversion);
    out.resize(size_t(dst - out.data()));
    out.push_back(0);
    return std::vector<uint32_t>(out.begin(), out.end());
}

} // namespace

// Maps a layer number of the file to a named layer of the font model: 0 is "mask", 1 is "Body",
// and a higher one uses its number as the name. These are not the SfdLayer records in SplineChar;
// finishGlyph carries those over using the same numbers.
ts::Layer* SfdParserImpl::getLayer(int index, ts::Glyph& glyph) {
    ts::TessaronData* data = glyph.tsDataCreate();
    if (!data || index < 0)
        return nullptr;
    if (index == 0) {
        ts::Layer* mask = data->layerStrict("mask", true);
        // The flags are set on every call, so layer 0 is marked whichever record happens to ask
        // for it first.
        mask->service = true;
        mask->wireframe = true;
        return mask;
    }
    if (index == 1)
        return data->layerStrict("Body", true);
    return data->layerStrict(std::to_string(index), true);
}

// Keeps both directions of the encoding, backmap from glyph to slot and map from slot to glyph. A
// glyph keeps the first slot it was given, while a slot keeps the last glyph. Glyph 5 set at slot
// 65 and then at 97 leaves backmap[5] at 65, and both map[65] and map[97] at 5.
void SfdParserImpl::SFDSetEncMap(SplineFont* font, int glyph, int slot) {
    EncMap* map = font ? font->encoding_map.get() : nullptr;
    if (!map)
        return;
    if (glyph >= 0 && glyph < kMaxGlyphs + 10) {
        // Ten spare entries save a resize for each new glyph, and -1 marks an unused one. With
        // back_max at 20, glyph 20 grows the vector to 30 entries.
        if (glyph >= map->back_max) {
            map->backmap.resize(size_t(glyph) + 10, -1);
            map->back_max = glyph + 10;
        }
        if (map->backmap[size_t(glyph)] == -1)
            map->backmap[size_t(glyph)] = slot;
    }
    // A slot of -1 leaves the glyph's back entry at -1, so a later call can still fill it, and
    // ends here because it has no place in the forward map.
    if (slot < 0 || slot >= kMaxEncodingSlots)
        return;
    if (slot >= map->enc_max) {
        map->map.resize(size_t(slot) + 10, -1);
        map->enc_max = slot + 10;
    }
    // enc_count is one past the highest slot in use, while enc_max also counts the spare entries.
    // Loops and range checks over real slots want enc_count.
    if (slot >= map->enc_count)
        map->enc_count = slot + 1;
    map->map[size_t(slot)] = glyph;
}

// Ignores -1, the glyph's own code and a plain code already listed. An entry with the same code
// but a variation selector does not count as a duplicate.
void SfdParserImpl::AltUniAdd(SplineChar* sc, int unicode) {
    if (!sc || unicode == -1 || unicode == sc->unicode)
        return;
    for (const altuni& a : sc->alt_unicodes)
        if (a.unicode == unicode && a.variation_selector == -1 && a.fid == 0)
            return;
    altuni a;
    a.unicode = unicode;
    sc->alt_unicodes.push_front(a);
}

// Marks points that carry their own point number although SPInterpolate holds for them. Without
// instructions nothing refers to point numbers, so such glyphs are left alone, as are those
// without a layer 1.
void SfdParserImpl::SCDefaultInterpolation(SplineChar* sc) {
    if (!sc || sc->tt_instructions.empty() || sc->layers.size() < 2)
        return;
    for (SplinePointList* c = sc->layers[1].contours; c; c = c->next_list) {
        SplinePoint* first = c->first_point;
        for (SplinePoint* p = first; p;) {
            if (p->tt_point_index != -1 && SPInterpolate(p))
                p->not_interpolated = true;
            // An open contour ends at a point with no next spline, a closed one when the walk is
            // back at its first point. Without the second test below, a closed contour would never
            // end.
            if (!p->next_spline)
                break;
            p = p->next_spline->to_point;
            if (p == first)
                break;
        }
    }
}

// Settles the glyph's index and enters its name, code and slot in the lookup tables. The record
// itself goes into font->glyphs only in finishGlyph, so until then the index is merely reserved by
// the raised glyph_count.
bool SfdParserImpl::readGlyphIndex(SplineFont* font, SplineChar* sc, ts::Glyph& glyph) {
    int32_t slot = 0, uni = 0, index = 0;
    getint(slot);
    getint(uni);
    sc->unicode = uni;
    glyph.addUnicode(unsigned(uni));
    skipBlanks();
    const int c = peek();
    // The third number may be missing. A font with a cid_master then uses the slot as index, while
    // others take the running number orig_pos, which the value 0xffff below also asks for.
    if (c == '\n' || c == '\r' || c < 0) {
        index = font->cid_master ? slot : orig_pos++;
    } else {
        getint(index);
        if (index == 0xffff)
            index = orig_pos++;
    }
    // A glyph index indexes the glyph vector: one outside it, or past the largest font, is
    // refused and the glyph takes the next free place at the end, like a colliding index.
    if (index < 0 || index >= kMaxGlyphs) {
        logwarning("glyph index %d is out of range", int(index));
        index = font->glyph_count;
    }
    // A taken index sends the glyph to the end: a second glyph with index 7 in a font whose
    // glyph_count is 300 gets 300, and the next block raises the count to 301.
    if (index < font->glyph_count && size_t(index) < font->glyphs.size() && font->glyphs[size_t(index)])
        index = font->glyph_count;
    if (index >= font->glyph_count && index < kMaxGlyphs) {
        if (index >= font->glyph_max) {
            // Growth adds ten spare places but stops at kMaxGlyphs, so index can never lie past
            // the end of the resized vector.
            font->glyph_max = index + 10 < kMaxGlyphs ? index + 10 : kMaxGlyphs;
            font->glyphs.resize(size_t(font->glyph_max), nullptr);
        }
        font->glyph_count = index + 1;
    }
    // Keeps the running number above every index handed out, so a later glyph without one gets a
    // fresh place: index 40 moves orig_pos to at least 41.
    if (orig_pos < index + 1)
        orig_pos = index + 1;
    sc->glyph_index = index;
    glyph.index = index;
    // Assignment overwrites, so when two glyphs share a slot or a code, these tables name the
    // later one.
    glyph_names_by_index[index] = sc->name;
    glyph_names_by_encoding[slot] = sc->name;
    glyph_names_by_unicode[uni] = sc->name;
    SFDSetEncMap(font, index, slot);
    return true;
}

// The fields have no labels and are told apart by their order alone, so each must be read even
// where its value does not matter. SFDGetChar calls this only for multilayer fonts.
void SfdParserImpl::readLayerFill(SfdLayer& layer) {
    int32_t v = 0;
    getint(v);
    layer.fill_enabled = v != 0;
    getint(v);
    layer.stroke_enabled = v != 0;
    getint(v);
    layer.fill_first = v != 0;
    gethex(layer.fill_brush.color);
    double d = 0;
    getreal(d);
    layer.fill_brush.opacity = float(d);
    gethex(layer.stroke_pen.brush.color);
    getreal(d);
    layer.stroke_pen.brush.opacity = float(d);
    getreal(d);
    layer.stroke_pen.stroke_width = float(d);
    getname(token_buffer);
    const std::string join = token_buffer;
    // The number 3 stands for any word other than the three listed, both for the join and for the
    // cap below.
    layer.stroke_pen.line_join = join == "miter" ? 0 : join == "round" ? 1 : join == "bevel" ? 2 : 3;
    getname(token_buffer);
    const std::string cap = token_buffer;
    layer.stroke_pen.line_cap = cap == "butt" ? 0 : cap == "round" ? 1 : cap == "square" ? 2 : 3;
    int c;
    // The transform stands in brackets. This loop eats blanks and the opening bracket, then gives
    // back the first character of the first number; the loop after the transform does the same
    // with the closing one and leaves a second "[" that would open the dash list.
    do
        c = nlgetc();
    while (c == ' ' || c == '\t' || c == '[');
    ungetc(c);
    for (double& t : layer.stroke_pen.transform)
        getreal(t);
    do
        c = nlgetc();
    while (c == ' ' || c == '\t' || c == ']');
    ungetc(c);
    std::memset(layer.stroke_pen.dash_pattern, 0, sizeof layer.stroke_pen.dash_pattern);
    if (peek() == '[') {
        nlgetc();
        int i = 0;
        // Numbers past the eighth are still read, though not stored, so the input moves on to the
        // end of the list. Unused places keep the 0 from memset.
        while (getint(v) == 1) {
            if (i < 8)
                layer.stroke_pen.dash_pattern[i++] = static_cast<unsigned char>(v);
        }
    }
}

// Splits a record whose components hold several ligatures parted by semicolons, working from the
// back. "a;b;c" leaves "a" in the first record and inserts "c" and then "b" after it, so the list
// reads a, c, b. The result points to the last record inserted, or to the first when there was
// nothing to split. List iterators survive the insertions, so first stays usable.
PST* LigaCreateFromOldStyleMultiple(std::list<PST>& list, std::list<PST>::iterator first) {
    auto last = first;
    size_t cut;
    while ((cut = first->components.rfind(';')) != std::string::npos) {
        // The fields are carried over one by one. One newly needed by ligatures has to be added
        // here as well, or only the first of the split records will have it.
        PST copy;
        copy.kind = first->kind;
        copy.subtable_name = first->subtable_name;
        copy.subtable = first->subtable;
        copy.lig_glyph = first->lig_glyph;
        copy.macfeature = first->macfeature;
        copy.old_flags = first->old_flags;
        copy.script_lang_index = first->script_lang_index;
        copy.feature_tag = first->feature_tag;
        copy.components = first->components.substr(cut + 1);
        first->components.resize(cut);
        last = list.insert(std::next(last), std::move(copy));
    }
    return &*last;
}

void SfdParserImpl::readPst(SplineChar* sc, const char* keyword) {
    // The copy matters: SFDGetChar passes token_buffer itself as keyword, and the reads below
    // overwrite it.
    std::string k = keyword;
    for (char& c : k)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // A 2 in the keyword marks records that name their lookup subtable. Those without it carry a
    // feature tag instead, with optional flags and a script-language index.
    const bool newFormat = k.find('2') != std::string::npos;
    PST pst;
    pst.kind = k.rfind("position", 0) == 0       ? pst_position
               : k.rfind("pairpos", 0) == 0      ? pst_pair
               : k.rfind("lcarets", 0) == 0      ? pst_lcaret
               : k.rfind("ligature", 0) == 0     ? pst_ligature
               : k.rfind("substitution", 0) == 0 ? pst_substitution
               : k.rfind("multiplesubs", 0) == 0 ? pst_multiple
                                                 : pst_alternate;
    // Caret lists belong to no lookup, with or without the 2, so they get the script-language
    // index 0xffff and a tag of four spaces.
    if (pst.kind == pst_lcaret) {
        pst.script_lang_index = 0xffff;
        pst.feature_tag = 0x20202020;
    } else if (newFormat) {
        pst.subtable_name = SFDReadUTF7StrS();
        pst.subtable = SFFindLookupSubtable(sc->parent_font, pst.subtable_name.c_str());
    } else {
        // Which script-language entry an old record without one belongs to is settled with the
        // old lookups; the record keeps "none".
        pst.feature_tag = uint32_t('l') << 24 | uint32_t('i') << 16 | uint32_t('g') << 8 | 'a';
        skipBlanks();
        // Both numbers are optional and told apart by order: a single one is the flags, and only a
        // second one sets the script-language index.
        if (peek() >= '0' && peek() <= '9') {
            int32_t v = 0;
            getint(v);
            pst.old_flags = int16_t(v);
            skipBlanks();
            if (peek() >= '0' && peek() <= '9') {
                getint(v);
                pst.script_lang_index = uint16_t(v);
            }
        }
        skipBlanks();
        if (peek() == '<') {
            nlgetc();
            int32_t a = 0, b = 0;
            getint(a);
            nlgetc();
            getint(b);
            nlgetc();
            // The two numbers in angle brackets share the tag, the first in the upper half: <1,2>
            // gives 0x00010002. The macfeature mark keeps such a value from being read as four
            // letters.
            pst.feature_tag = uint32_t(a) << 16 | uint32_t(b & 0xffff);
            pst.macfeature = true;
        } else if (peek() == '\'') {
            pst.feature_tag = gettag();
        }
    }
    // Reads four tokens in fixed order, then an optional device table. "dx=10 dy=0 dh=20 dv=0"
    // sets x_placement to 10 and x_advance to 20. A token that does not fit its format still takes
    // up its turn, but sscanf leaves the field as it was.
    auto values = [this](PSTValues& v) {
        static const char* const formats[] = {"dx=%hd", "dy=%hd", "dh=%hd", "dv=%hd"};
        int16_t* fields[] = {&v.x_placement, &v.y_placement, &v.x_advance, &v.y_advance};
        for (int i = 0; i < 4; ++i) {
            getname(token_buffer);
            std::sscanf(token_buffer, formats[i], fields[i]);
        }
        v.value_devices = SFDReadValDevTab();
    };
    switch (pst.kind) {
    case pst_position:
        values(pst.position);
        nlgetc();
        break;
    case pst_pair:
        getname(token_buffer);
        pst.pair_glyph = token_buffer;
        values(pst.pair_values[0]);
        values(pst.pair_values[1]);
        nlgetc();
        break;
    case pst_lcaret: {
        getint(pst.caret_count);
        const int32_t n = pst.caret_count < 0 ? 0 : pst.caret_count > 1024 ? 1024 : pst.caret_count;
        for (int32_t i = 0; i < n; ++i) {
            int16_t c = 0;
            if (getsint(c) != 1)
                break;
            pst.carets.push_back(c);
        }
        // The count written in the file is replaced by the number of carets really read, so
        // caret_count and carets always agree; surplus values go with the rest of the line.
        pst.caret_count = int32_t(pst.carets.size());
        geteol(token_buffer);
        break;
    }
    // The other kinds keep the rest of the line as one text, whose place depends on the kind:
    // ligatures and multiple substitutions both use components.
    default:
        geteol(token_buffer);
        (pst.kind == pst_substitution ? pst.variant : pst.kind == pst_alternate ? pst.alternates : pst.components) =
            token_buffer;
        break;
    }
    if (pst.kind == pst_ligature)
        pst.lig_glyph = sc;
    sc->pst_list.push_back(std::move(pst));
    // pst has been moved from, so the kind is asked of the stored record. The split has to wait
    // until the record is in the list, since it inserts the new ones right behind it.
    if (sc->pst_list.back().kind == pst_ligature && !newFormat)
        LigaCreateFromOldStyleMultiple(sc->pst_list, std::prev(sc->pst_list.end()));
}

// Fills two things at once: a SplineChar record that lives in the SFD font, and the font-model
// glyph. Names, codes, widths, hints and references go straight into the glyph, while contours,
// anchors, guidelines and images wait in the record for finishGlyph. Returns false when no glyph
// starts here or the input ends before EndChar; the glyph may then be partly filled.
bool SfdParserImpl::SFDGetChar(SplineFont* font, ts::Glyph& glyph, bool header_has_layer_count) {
    if (getname(token_buffer) != 1 || std::strcmp(token_buffer, "StartChar:") != 0)
        return false;
    skipBlanks();
    std::string name;
    if (peek() == '"') {
        auto n = SFDReadUTF7Str();
        name = n ? *n : std::string();
        // The lock covers setting the name, not the rest of the glyph, since the guard ends with
        // this block.
        std::lock_guard<std::mutex> guard(glyphIdentityLock());
        glyph.setName(name);
        if (glyph.name.empty())
            return false;
    } else {
        if (getname(token_buffer) != 1)
            return false;
        name = token_buffer;
        std::lock_guard<std::mutex> guard(glyphIdentityLock());
        glyph.setName(name);
    }
    SplineChar* sc = SFSplineCharCreate(font);
    sc->name = name;
    // Stands until a VWidth: line replaces it. An ascent of 800 and a descent of 200 give 1000.
    sc->vertical_advance = int16_t(font->ascent + font->descent);
    sc->parent_font = font;
    int current = 1;
    bool backContours = false;

    // Creates missing layers on demand. Growing the vector moves its elements, so a pointer from
    // an earlier call must not be used after another one.
    auto layerAt = [&](int index) -> SfdLayer* {
        if (index < 0)
            return nullptr;
        if (size_t(index) >= sc->layers.size())
            sc->layers.resize(size_t(index) + 1);
        return &sc->layers[size_t(index)];
    };
    // Contours may follow Fore or Back directly, without a SplineSet line. When a keyword follows
    // instead, only white space is consumed and the main loop reads that word next. Contours found
    // here replace those of the layer, whereas SplineSet adds to them.
    auto directContours = [&](int index) {
        skipWhite();
        static const char* const stops[] = {"Pickled", "EndChar", "Fore", "Back", "Layer"};
        const int c = peek();
        if (c == 'R' || c == 'S' || c == 'I' || c == 'V' || c < 0)
            return false;
        for (const char* s : stops)
            if (PeekMatch(s))
                return false;
        SfdLayer* layer = layerAt(index);
        SplinePointList* contours = SFDGetSplineSet(layer->quadratic);
        SplinePointListsFree(layer->contours);
        layer->contours = contours;
        return true;
    };

    for (;;) {
        const int r = getname(token_buffer);
        if (r == -1) {
            SplineCharFree(sc);
            return false;
        }
        const char* t = token_buffer;
        // t points into token_buffer, so once a read refills the buffer this compares the new text
        // and no longer the keyword. That is why Ref: copies the keyword before it reads on.
        auto is = [t](const char* k) { return strcasecmp(t, k) == 0; };
        int32_t v = 0;
        double d = 0;
        if (is("EndChar")) {
            // finishGlyph takes over sc and either stores or frees it, so it must not be touched
            // afterwards.
            finishGlyph(font, sc, glyph);
            return true;
        } else if (is("Encoding:")) {
            readGlyphIndex(font, sc, glyph);
        } else if (is("AltUni:")) {
            while (getint(v) == 1) {
                glyph.addUnicode(unsigned(v));
                altuni a;
                a.unicode = v;
                sc->alt_unicodes.push_front(a);
            }
        } else if (is("AltUni2:")) {
            uint32_t vals[3];
            while (gethexints(vals, 3) == 1) {
                glyph.addUnicode(vals[0]);
                altuni a;
                a.unicode = int32_t(vals[0]);
                a.variation_selector = int32_t(vals[1]);
                a.fid = int32_t(vals[2]);
                sc->alt_unicodes.push_front(a);
                skipBlanks();
                // Another triple of code, variation selector and fid is tried only when a hex
                // digit comes next.
                if (!startsDigit(peek()) && !(peek() >= 'a' && peek() <= 'f') && !(peek() >= 'A' && peek() <= 'F'))
                    break;
            }
        } else if (is("OldEncoding:")) {
            getint(v);
        } else if (is("Script:")) {
            skipBlanks();
            if (peek() != '\n' && peek() != '\r' && peek() >= 0)
                gettag();
        } else if (is("GlifName:")) {
            skipBlanks();
            if (peek() == '"') {
                sc->glif_name = SFDReadUTF7StrS();
            } else {
                getname(token_buffer);
                sc->glif_name = token_buffer;
            }
        } else if (is("Width:")) {
            getint(v);
            // Only the low 16 bits count, read as a signed number: 40000 becomes -25536. The glyph
            // gets 0 in place of a negative width.
            sc->advance_width = int16_t(uint16_t(uint32_t(v)));
            glyph.advanceWidth = sc->advance_width < 0 ? 0 : sc->advance_width;
        } else if (is("VWidth:")) {
            getint(v);
            sc->vertical_advance = int16_t(uint16_t(uint32_t(v)));
            if (sc->vertical_advance != 0)
                glyph.advanceHeight = sc->vertical_advance < 0 ? 0 : sc->vertical_advance;
        } else if (is("GlyphClass:")) {
            getint(sc->glyph_class);
            // The file counts classes one higher than the glyph does, so 2 is stored as 1 and 0
            // becomes -1.
            glyph.otGlyphClass = sc->glyph_class - 1;
        } else if (is("UnlinkRmOvrlpSave:") || is("LigCaretCntFixed:") || is("Validated:")) {
            getint(v);
        } else if (is("InSpiro:")) {
            getint(v);
            sc->in_spiro = v != 0;
        } else if (is("Flags:")) {
            geteol(token_buffer);
            if (std::strchr(token_buffer, 'W'))
                sc->width_set = true;
        } else if (is("TeX:")) {
            getsint(sc->tex_height);
            getsint(sc->tex_depth);
            skipBlanks();
            if (startsDigit(peek()) || peek() == '-') {
                int32_t a = 0, b = 0;
                // With four numbers on the line and the first two both 0, height and depth become
                // 0x7fff, which sets them apart from a real 0. The third and fourth values are not
                // kept.
                if (getint(a) == 1 && getint(b) == 1 && sc->tex_height == 0 && sc->tex_depth == 0)
                    sc->tex_height = sc->tex_depth = 0x7fff;
            }
        } else if (is("ItalicCorrection:")) {
            SFDParseMathValueRecord(sc->italic_correction, sc->italic_correction_device);
        } else if (is("TopAccentHorizontal:")) {
            SFDParseMathValueRecord(sc->top_accent_x, sc->top_accent_device);
        } else if (is("GlyphCompositionVerticalIC:") || is("GlyphCompositionHorizontalIC:")) {
            // Three kinds of line fill the same glyphvariants object for a direction. Whichever
            // comes first creates it, so their order in the file does not matter.
            auto& gv = is("GlyphCompositionVerticalIC:") ? sc->vertical_variants : sc->horizontal_variants;
            if (!gv)
                gv = std::make_unique<glyphvariants>();
            SFDParseMathValueRecord(gv->italic_correction, gv->italic_correction_device);
        } else if (is("IsExtendedShape:")) {
            getsint(sc->is_extended_shape);
        } else if (is("GlyphVariantsVertical:") || is("GlyphVariantsHorizontal:")) {
            auto& gv = is("GlyphVariantsVertical:") ? sc->vertical_variants : sc->horizontal_variants;
            if (!gv)
                gv = std::make_unique<glyphvariants>();
            geteol(token_buffer);
            gv->variants = token_buffer;
        } else if (is("GlyphCompositionVertical:") || is("GlyphCompositionHorizontal:")) {
            auto& gv = is("GlyphCompositionVertical:") ? sc->vertical_variants : sc->horizontal_variants;
            if (!gv)
                gv = std::make_unique<glyphvariants>();
            SFDParseGlyphComposition(gv.get());
        } else if (is("TopRightVertex:") || is("TopLeftVertex:") || is("BottomRightVertex:") ||
                   is("BottomLeftVertex:")) {
            // The corner numbers index mathkern::corners: top right 0, top left 1, bottom right 2,
            // bottom left 3.
            const int corner = is("TopRightVertex:") ? 0 : is("TopLeftVertex:") ? 1 : is("BottomRightVertex:") ? 2 : 3;
            if (!sc->math_kern)
                sc->math_kern = std::make_unique<mathkern>();
            SFDParseVertexKern(&sc->math_kern->corners[corner]);
        } else if (is("CompositionUnit:")) {
            getint(v);
            getint(v);
            sc->composition_unit = true;
        } else if (is("HStem:") || is("VStem:")) {
            ts::Layer* layer = getLayer(current, glyph);
            if (layer)
                SFDReadHints(*layer, is("HStem:"));
        } else if (is("DStem:") || is("DStem2:")) {
            sc->diagonal_stems = SFDReadDHints(font, is("DStem:"));
        } else if (is("CounterMasks:")) {
            getsint(sc->counter_mask_count);
            int n = sc->counter_mask_count;
            if (n < 0)
                n = 0;
            if (n > kMaxCounterMasks) {
                logwarning("CounterMasks: %d masks, only %d are read", n, int(kMaxCounterMasks));
                n = kMaxCounterMasks;
            }
            sc->counter_masks.assign(size_t(n), std::array<unsigned char, 12>{});
            for (auto& m : sc->counter_masks) {
                skipBlanks();
                SFDGetHintMask(reinterpret_cast<unsigned char(*)[12]>(m.data()));
            }
            // After clamping, the count is written back so that it equals the size of
            // counter_masks.
            sc->counter_mask_count = int16_t(n);
        } else if (is("AnchorPoint:")) {
            SFDReadAnchorPoints(sc, font);
        } else if (is("Fore")) {
            current = 1;
            directContours(1);
        } else if (is("Back")) {
            current = 0;
            // Only contours directly after Back set the flag. A bare Back merely switches the
            // current layer, but the flag redirects later references to layer 1.
            if (directContours(0))
                backContours = true;
        } else if (is("MinimumDistance:")) {
            SFDGetMinimumDistances(sc);
        } else if (is("LayerCount:")) {
            getint(v);
            if (v < 0 || v > kMaxLayers) {
                logwarning("LayerCount: %d is not a count from 0 to %d", int(v), int(kMaxLayers));
                v = v < 0 ? sc->layer_count : kMaxLayers;
            }
            // The vector only grows, so layers already filled are not lost to a smaller count. A
            // negative count keeps the present one.
            if (v > int32_t(sc->layers.size()))
                sc->layers.resize(size_t(v));
            sc->layer_count = v;
            current = 1;
        } else if (is("Layer:")) {
            getint(v);
            // The layer number indexes the layer vector: it is refused outside the font's range.
            if (v < 0 || v >= kMaxLayers) {
                logwarning("Layer: %d is not a layer number from 0 to %d", int(v), int(kMaxLayers - 1));
                geteol(token_buffer);
                continue;
            }
            // Since negative numbers were refused above, current is never negative. The branches
            // below rely on that when they use the result of layerAt(current) without a null
            // check.
            current = v;
            SfdLayer* layer = layerAt(v);
            if (font->multilayer)
                readLayerFill(*layer);
        } else if (is("FillGradient:") || is("StrokeGradient:")) {
            SfdLayer* layer = layerAt(current);
            SFDParseGradient(is("FillGradient:") ? layer->fill_brush.gradient : layer->stroke_pen.brush.gradient);
        } else if (is("FillPattern:") || is("StrokePattern:")) {
            SfdLayer* layer = layerAt(current);
            SFDParsePattern(is("FillPattern:") ? layer->fill_brush.pattern : layer->stroke_pen.brush.pattern);
        } else if (is("UndoRedoHistory")) {
            static const char* const end[] = {"EndUndoRedoHistory", nullptr};
            SFDConsumeUntil(const_cast<const char**>(end));
        } else if (is("SplineSet")) {
            SfdLayer* layer = layerAt(current);
            SplinePointList* contours = SFDGetSplineSet(layer->quadratic);
            // Several sets in one layer append to each other.
            if (!layer->contours) {
                layer->contours = contours;
            } else {
                SplinePointList* last = layer->contours;
                while (last->next_list)
                    last = last->next_list;
                last->next_list = contours;
            }
        } else if (is("Guideline:")) {
            SFDReadGuideline(&layerAt(current)->guidelines);
        } else if (is("Ref:") || is("Refer:")) {
            // Without a layer count in the header, or once Back brought contours of its own,
            // references belong to the foreground whatever layer is current. The switch lasts:
            // records after the reference go to layer 1 too.
            const int target = (!header_has_layer_count || backContours) ? 1 : current;
            current = target;
            const std::string keyword = token_buffer;
            SFDGetRef(getLayer(target, glyph), keyword);
        } else if (is("Image:") || is("Image2:")) {
            int target = current;
            // In a font that is not multilayer, images go to layer 0 unless the current layer is
            // itself marked as background.
            if (!font->multilayer && !(size_t(current) < sc->layers.size() && sc->layers[size_t(current)].background))
                target = 0;
            SfdLayer* layer = layerAt(target);
            if (is("Image:")) {
                SFDGetImage(layer->images);
            } else if (SFDGetImage2MIME()) {
                SFDGetImagePNG(layer->images);
            } else {
                // Data that SFDGetImage2MIME does not accept is skipped up to and including the
                // EndImage2 line, so its text is not mistaken for keywords.
                static const char* const end[] = {"EndImage2", nullptr};
                SFDConsumeUntil(const_cast<const char**>(end));
            }
        } else if ((is("PickledData:") || is("PickledDataWithLists:")) && current < sc->layer_count) {
            auto data = SFDUnPickle(0);
            SfdLayer* layer = layerAt(current);
            layer->script_data = data ? *data : std::string();
            layer->script_data_has_lists = is("PickledDataWithLists:") ? 1 : 0;
        } else if (is("OrigType1:")) {
            SFDGetType1();
        } else if (is("TtfInstrs:")) {
            SFDGetTtfInstrs(sc);
        } else if (is("TtInstrs:")) {
            SFDGetTtInstrs(sc);
        } else if (is("Colour:")) {
            gethex(sc->color);
        } else if (is("Comment:")) {
            sc->comment = SFDReadUTF7StrS();
        } else if (is("Decomposition:")) {
            auto s = SFDReadUTF7Str();
            if (s)
                sc->decomposition = utf8ToUtf32(*s);
        } else if (is("TileMargin:")) {
            getreal(d);
        } else if (is("TileBounds:")) {
            for (int i = 0; i < 4; ++i)
                getreal(d);
        } else if (is("Position:") || is("Position2:") || is("PairPos:") || is("PairPos2:") || is("LCarets:") ||
                   is("LCarets2:") || is("Ligature:") || is("Ligature2:") || is("Substitution:") ||
                   is("Substitution2:") || is("MultipleSubs:") || is("MultipleSubs2:") || is("AlternateSubs:") ||
                   is("AlternateSubs2:")) {
            readPst(sc, token_buffer);
        } else if (is("Kerns2:") || is("VKerns2:")) {
            std::list<KernPair>& pairs = is("Kerns2:") ? sc->kern_pairs : sc->vkern_pairs;
            int32_t index = 0;
            // Each pair is a glyph index, an offset, a subtable name and an optional device table.
            // Pairs read before an unknown subtable name stay in the list.
            while (getint(index) == 1) {
                KernPair kp;
                kp.target_index = index;
                int16_t off = 0;
                if (getsint(off) != 1)
                    break;
                kp.offset = off;
                auto sub = SFDReadUTF7Str();
                kp.subtable = sub ? SFFindLookupSubtable(font, sub->c_str()) : nullptr;
                if (!kp.subtable) {
                    // The rest of the line is no kerning.
                    geteol(token_buffer);
                    break;
                }
                kp.adjust = SFDReadDeviceTable();
                pairs.push_back(std::move(kp));
            }
        } else if (is("Kerns:") || is("KernsSLI:") || is("KernsSLIF:") || is("VKernsSLIF:") || is("KernsSLIFO:") ||
                   is("VKernsSLIFO:")) {
            const bool vertical = t[0] == 'V' || t[0] == 'v';
            const bool glyphIndexes = is("KernsSLIFO:") || is("VKernsSLIFO:");
            // Counts the numbers of each pair: index and offset, then the script-language index,
            // then flags. "KernsSLIF: 5 -40 0 1" gives target 5, offset -40, record 0 and flags 1.
            // The forms ending in O name the target by glyph index, the others by encoding slot,
            // which SFDFixupRefs translates.
            const int columns = is("Kerns:") ? 2 : is("KernsSLI:") ? 3 : 4;
            std::list<KernPair>& pairs = vertical ? sc->vkern_pairs : sc->kern_pairs;
            int32_t index = 0, off = 0, sli = 0, flags = 0;
            while (getint(index) == 1 && getint(off) == 1) {
                if (columns >= 3 && getint(sli) != 1)
                    break;
                if (columns >= 4 && getint(flags) != 1)
                    break;
                KernPair kp;
                kp.target_index = index;
                kp.is_glyph_index = glyphIndexes;
                kp.offset = int16_t(off);
                kp.kern_flags = uint16_t(flags);
                // Pairs without an index, or with one the font has no record for, take the
                // biggest record of the glyph's script.
                if (columns == 2 || (uint16_t(sli) != 0xfffe && sli >= font->script_lang_count))
                    sli = SFFindBiggestScriptLangIndex(font, SCScriptFromUnicode(sc), uint32_t('d') << 24 |
                                                       uint32_t('f') << 16 | uint32_t('l') << 8 | 't');
                kp.script_lang_index = uint16_t(sli);
                kp.adjust = SFDReadDeviceTable();
                pairs.push_back(std::move(kp));
            }
        } else {
            // Any other word is skipped with the rest of its line.
            geteol(token_buffer);
        }
    }
}

// Turns the collected record into font-model layers and then gives it to the font. It needs the
// whole glyph: anchors, comment, contours and instructions may come in any order before EndChar.
void SfdParserImpl::finishGlyph(SplineFont* font, SplineChar* sc, ts::Glyph& glyph) {
    if (!sc->layers.empty() && sc->layers.size() > 1 && sc->layers[1].quadratic)
        SCDefaultInterpolation(sc);
    if (!sc->anchor_points.empty()) {
        // Anchors are kept per glyph, not per layer, so they all go to Body.
        ts::Layer* body = getLayer(1, glyph);
        for (const AnchorPoint& ap : sc->anchor_points) {
            ts::Anchor a;
            a.name = ap.anchor_class ? ap.anchor_class->class_name : std::string();
            a.x.value = ap.position.x;
            a.y.value = ap.position.y;
            a.data = 0;
            a.mark = 0;
            if (body)
                body->anchors.push_back(a);
        }
    }
    for (size_t i = 0; i < sc->layers.size(); ++i) {
        SfdLayer& l = sc->layers[i];
        // The record's layer number decides the target through getLayer, so record layer 0 lands
        // in "mask" and 1 in "Body".
        ts::Layer* layer = getLayer(int(i), glyph);
        if (!layer)
            continue;
        if (i == 1)
            layer->note = sc->comment;
        if (l.contours) {
            // All contours of a layer share one shape and so one fill and stroke. The reference is
            // used only until the next emplace_back, which may move the shapes.
            layer->shapes.emplace_back();
            ts::Shape& shape = layer->shapes.back();
            if (l.fill_enabled)
                dumpfill(l.fill_brush, shape, shape.body);
            if (l.stroke_enabled)
                dumpstroke(l.stroke_pen, shape, shape.pen);
            for (const SplinePointList* c = l.contours; c; c = c->next_list) {
                ts::Contour contour;
                makeContour(c, contour, l.quadratic);
                if (contour.nodes.empty())
                    continue;
                UfoGlyphParser_finishContourUp(contour);
                shape.addContour(contour);
            }
        }
        for (const GuidelineSetElem& g : l.guidelines) {
            ts::Guide guide;
            guide.name = g.name;
            guide.color.setHue(double(uint32_t(g.color)), 1, 0.5, 1);
            // A guide is held as two points, the second 100 units along the angle in degrees: x
            // 50, y 0 and angle 90 give the points (50, 0) and (50, 100).
            const double a = g.angle * M_PI / 180;
            guide.p0 = ts::Point(g.x, g.y);
            guide.p1 = ts::Point(g.x + 100 * std::cos(a), g.y + 100 * std::sin(a));
            layer->guides.push_back(guide);
        }
        for (ImageListElem& img : l.images) {
            layer->shapes.emplace_back();
            ts::Shape& shape = layer->shapes.back();
            shape.picture = img.bitmap;
            // Picture rows count downwards while font coordinates grow upwards, hence the negated
            // y scale.
            shape.matrix = ts::Matrix(img.x_scale, 0, 0, -img.y_scale, img.x_offset, img.y_offset);
        }
        l.images.clear();
    }
    // Instructions already present in the glyph are not replaced. The loop is held by both the
    // stated length and the real size, so it ends at the smaller.
    if (sc->tt_instructions_length > 0 && !glyph.ttData()) {
        ts::TrueTypeData* tt = glyph.ttDataCreate();
        tt->init(true);
        for (int i = 0; i < sc->tt_instructions_length && size_t(i) < sc->tt_instructions.size(); ++i)
            tt->instructions.push_back(char(sc->tt_instructions[size_t(i)]));
    }
    const int index = sc->glyph_index;
    // Only a free place below glyph_count takes the record. Otherwise it is freed here, while the
    // font-model glyph keeps everything already written to it.
    if (index >= 0 && index < font->glyph_count && size_t(index) < font->glyphs.size() && !font->glyphs[size_t(index)])
        font->glyphs[size_t(index)] = sc;
    else
        SplineCharFree(sc);
}

void SfdParserImpl::SFDFixupRefs(SplineFont* font) {
    // References reach the font model as components while the glyphs are read, so no reference
    // list remains to be resolved; only the trailing empty slots go.
    if (font->cid_master)
        return;
    // Kerning pairs name their second glyph by its index, known only once every glyph is read.
    for (SplineChar* sc : font->glyphs) {
        if (!sc)
            continue;
        for (std::list<KernPair>* pairs : {&sc->kern_pairs, &sc->vkern_pairs})
            for (KernPair& kp : *pairs)
            {
                // A pair that is not marked as a glyph index holds an encoding slot and goes
                // through the map: with map[66] at 35, target index 66 leads to glyphs[35].
                int32_t gid = kp.target_index;
                if (!kp.is_glyph_index) {
                    const EncMap* map = font->encoding_map.get();
                    gid = map && gid >= 0 && gid < map->enc_count && size_t(gid) < map->map.size()
                              ? map->map[size_t(gid)]
                              : -1;
                }
                // An unmapped or out-of-range index gives a null target; the pair stays in its
                // list, so its users have to expect that.
                kp.target = gid >= 0 && size_t(gid) < font->glyphs.size() ? font->glyphs[size_t(gid)] : nullptr;
            }
    }
    // Trims only the end. With a count of 12, glyph 8 as the last one and place 5 empty, the count
    // becomes 9 and the gap at 5 remains. With no glyphs at all it becomes 0.
    int last = -1;
    for (int i = 0; i < font->glyph_count && size_t(i) < font->glyphs.size(); ++i)
        if (font->glyphs[size_t(i)])
            last = i;
    font->glyph_count = last + 1;
}

} // namespace fontforge_sfd
