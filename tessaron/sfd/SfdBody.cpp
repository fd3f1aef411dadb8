// The body of an SFD font record: its own keywords, the glyph loop, the trailer and the fix-ups.
#include "tessaron/sfd/SfdParser.h"
#include "tessaron/sfd/SfdAssignLookups.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace fontforge_sfd {

namespace {

// A CID-keyed font names its subfonts once; a file may not make it keep thousands of them.
constexpr int32_t kMaxSubfonts = 255;
// Entries of the old script and table-order lists that a file may give.
constexpr int32_t kMaxOldListEntries = 4096;

bool startsDigit(int c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Only grows the two tables, filling new entries with -1 for unmapped. A map of 256 slots asked
// for 100 keeps its 256, which lets several subfonts size the master's map one after another.
void SfdParserImpl::SFDSizeMap(EncMap* map, int glyph_count, int enc_count) {
    if (!map)
        return;
    if (map->back_max < glyph_count) {
        map->backmap.resize(size_t(glyph_count), -1);
        map->back_max = glyph_count;
    }
    if (map->enc_max < enc_count) {
        map->map.resize(size_t(enc_count), -1);
        map->enc_count = map->enc_max = enc_count;
    }
}

// Reads classes until no further quoted name follows. The new format has a name and a subtable
// name; the old one has a feature tag and up to three numbers. Either may end with a class type.
void SfdParserImpl::readAnchorClasses(SplineFont* font, bool newFormat) {
    for (;;) {
        auto name = SFDReadUTF7Str();
        if (!name)
            break;
        AnchorClass ac;
        ac.class_name = *name;
        if (newFormat) {
            // The lookups come before the anchor classes in the header.
            if (auto sub = SFDReadUTF7Str())
                ac.subtable = SFFindLookupSubtable(font, sub->c_str());
        } else {
            getname(token_buffer);
            if (std::strcmp(token_buffer, "0") == 0) {
                ac.feature_tag = 0;
            } else {
                // Short tags are padded with blanks and longer ones cut at four characters, then
                // packed with the first character highest: "ab" becomes 0x61622020.
                char tag[4] = {' ', ' ', ' ', ' '};
                for (int i = 0; i < 4 && token_buffer[i]; ++i)
                    tag[i] = token_buffer[i];
                ac.feature_tag = uint32_t(uint8_t(tag[0])) << 24 | uint32_t(uint8_t(tag[1])) << 16 |
                                 uint32_t(uint8_t(tag[2])) << 8 | uint32_t(uint8_t(tag[3]));
            }
            // These all-ones values mean "not given" and stay when the line stops early. Each
            // further number is read only if a digit comes next, so the name of the next class is
            // never taken for a number.
            ac.script_lang_index = int16_t(0xFFFF);
            ac.merge_with = 0xFFFF;
            skipBlanks();
            if (startsDigit(peek())) {
                int16_t v = 0;
                getsint(v);
                ac.class_flags = uint16_t(v);
                skipBlanks();
                if (startsDigit(peek())) {
                    getsint(ac.script_lang_index);
                    skipBlanks();
                    if (startsDigit(peek())) {
                        getsint(v);
                        ac.merge_with = uint16_t(v);
                    }
                }
            }
        }
        skipBlanks();
        if (startsDigit(peek())) {
            int32_t kind = 0;
            getint(kind);
            ac.class_type = uint8_t(kind);
        } else if (!newFormat) {
            // An old entry without a type gets it from its tag: 'mkmk' gives 1 and 'curs' gives 2.
            // Other tags keep the default of the record.
            if (ac.feature_tag == (uint32_t('m') << 24 | uint32_t('k') << 16 | uint32_t('m') << 8 | 'k'))
                ac.class_type = 1;
            else if (ac.feature_tag == (uint32_t('c') << 24 | uint32_t('u') << 16 | uint32_t('r') << 8 | 's'))
                ac.class_type = 2;
        }
        font->anchor_classes.push_back(std::move(ac));
    }
}

// Works in four stages: the header up to the keyword that opens the glyph data, then masters,
// subfonts or glyphs, then the trailer, then the fix-ups. It calls itself for each subfont with
// this font as cid_master; work that needs the whole tree is left to the call where cid_master is
// null.
int SfdParserImpl::SFD_GetFont(SplineFont* cid_master, float version, SplineFont& font) {
    orig_pos = 0;
    SplineFontEmpty(font);
    font.sfd_version = version;
    font.cid_master = cid_master;
    // Marks the interpretation as not given; the end of the method replaces a remaining -1 with a
    // value derived from the encoding.
    font.uni_interp = -1;
    SFD_GetFontMetaDataData meta;
    const Encoding* encoding = CustomEncoding();
    std::vector<RemapEntry> remap;
    int remapIndex = -1;
    // Version 0 does not count as old, so 1.0 is old while 0 and 3.0 are not. The flag admits the
    // old layout keywords and asks for SFD_AssignLookups at the end.
    const bool oldFile = version < 2 && version != 0;
    bool haveChars = false;
    bool haveSubfonts = false;

    MMReadState mmState;
    bool pendingToken = false;
    bool haveMasters = false;
    for (;;) {
        if (!pendingToken) {
            const int r = getname(token_buffer);
            if (r == -1)
                break;
            // The token could not be read as a name, so the rest of the line is dropped and
            // reading goes on with the next one.
            if (r != 1) {
                geteol(token_buffer);
                continue;
            }
        }
        pendingToken = false;
        if (const int mmResult = SFDParseMMKeyword(font, mmState)) {
            // Result 2 means token_buffer already holds the next keyword, and reading another here
            // would lose it. Result 3 means the masters follow, which ends the header. Any other
            // nonzero result means the keyword is dealt with.
            if (mmResult == 2)
                pendingToken = true;
            if (mmResult == 3) {
                haveMasters = true;
                break;
            }
            continue;
        }
        // Shared metadata keywords are taken here first; only those it declines reach the chain
        // below.
        if (SFD_GetFontMetaData(&font, &meta))
            continue;
        // This points at token_buffer and is no copy, so the comparisons hold only until a branch
        // reads something new into that buffer.
        const char* t = token_buffer;
        auto is = [t](const char* k) { return strcasecmp(t, k) == 0; };
        int32_t v = 0;
        // The value is read and dropped, because a number left behind would be taken for the next
        // keyword.
        if (is("DisplaySize:") || is("DisplayLayer:") || is("ExtremaBound:") || is("AntiAlias:") ||
            is("FitToEm:") || is("Compacted:")) {
            getint(v);
        } else if (is("WidthSeparation:")) {
            getint(font.width_separation);
        } else if (is("WinInfo:")) {
            getint(font.top_encoding);
            getint(v);
            getint(v);
        } else if (is("OnlyBitmaps:")) {
            getint(v);
            font.only_bitmaps = v != 0;
        } else if (is("Order2:")) {
            getint(v);
            // Covers the guide layer and at most the first two layers. "GridOrder2:" changes the
            // guide layer alone, so when both are present the later one decides for it.
            font.grid.quadratic = v != 0;
            for (size_t i = 0; i < 2 && i < font.layer_infos.size(); ++i)
                font.layer_infos[i].quadratic = v != 0;
        } else if (is("GridOrder2:")) {
            getint(v);
            font.grid.quadratic = v != 0;
        } else if (is("Encoding:")) {
            // Kept in a local as well, because the encoding map may not exist until "BeginChars:",
            // where this encoding sets the least number of slots.
            encoding = SFDGetEncoding();
            if (font.encoding_map)
                font.encoding_map->encoding = encoding;
        } else if (is("OldEncoding:")) {
            SFDGetEncoding();
        } else if (is("UnicodeInterp:")) {
            font.uni_interp = SFDGetUniInterp();
        } else if (is("NameList:")) {
            SFDGetNameList();
        } else if (is("Registry:")) {
            geteol(token_buffer);
            font.cid_registry = token_buffer;
        } else if (is("Ordering:")) {
            geteol(token_buffer);
            font.cid_ordering = token_buffer;
        } else if (is("Supplement:")) {
            getint(font.cid_supplement);
        } else if (is("CIDVersion:")) {
            double d = 0;
            getreal(d);
            font.cid_version = float(d);
        } else if (is("RemapN:")) {
            getint(v);
            if (v < 0 || v > 65536) {
                logwarning("RemapN: %d entries is out of range", int(v));
                v = 0;
            }
            // One entry more than announced, so that a default entry closes the list. The local
            // copy is needed because "BeginChars:" creates a new map and hands the list over
            // there.
            remap.assign(size_t(v) + 1, RemapEntry());
            remapIndex = 0;
            if (font.encoding_map)
                font.encoding_map->remap = remap;
        } else if (is("Remap:")) {
            RemapEntry e;
            gethex(e.firstenc);
            gethex(e.lastenc);
            getint(e.infont);
            // Keeps the closing entry out of reach: after "RemapN: 2" the vector holds 3 entries
            // and only indexes 0 and 1 can be filled. Without a "RemapN:" the index is -1 and the
            // entry is ignored.
            if (remapIndex >= 0 && size_t(remapIndex) + 1 < remap.size()) {
                remap[size_t(remapIndex++)] = e;
                if (font.encoding_map)
                    font.encoding_map->remap = remap;
            }
        } else if (is("Grid")) {
            // A repeated "Grid" replaces the first, whose contours are freed before the pointer is
            // overwritten. The curve order in force at this point is used, so "Order2:" or
            // "GridOrder2:" has to come earlier.
            SplinePointListsFree(font.grid.contours);
            font.grid.contours = SFDGetSplineSet(font.grid.quadratic);
        } else if (is("ScriptLang:")) {
            // Belongs to the old layout only. In a newer file the whole font is given up with 0,
            // without the glyphs or the fix-ups.
            if (!oldFile)
                return 0;
            getint(v);
            font.script_lang_table.clear();
            // All three nested counts come from the file, so each loop is also bounded by the list
            // limit and by the end of the data; a huge count in a short file ends with the input.
            for (int i = 0; i < v && i < kMaxOldListEntries && pos_ < size_; ++i) {
                std::vector<ScriptLangEntry> list;
                int32_t m = 0;
                getint(m);
                for (int j = 0; j < m && j < kMaxOldListEntries && pos_ < size_; ++j) {
                    ScriptLangEntry e;
                    e.script = gettag();
                    int32_t k = 0;
                    getint(k);
                    for (int l = 0; l < k && l < kMaxOldListEntries && pos_ < size_; ++l)
                        e.langs.push_back(gettag());
                    // Readers find the ends by sentinel: a 0 closes each language list, and an
                    // empty entry closes each script list.
                    e.langs.push_back(0);
                    list.push_back(std::move(e));
                }
                list.push_back(ScriptLangEntry());
                font.script_lang_table.push_back(std::move(list));
            }
            font.script_lang_count = int16_t(font.script_lang_table.size());
        } else if (is("TeXData:")) {
            getint(font.tex_type);
            getint(v);
            // Multiplies by 5 and divides by 2^19, with 2^18 added to round: 10485760 gives
            // 52690944 >> 19, which is 100. A design size that is already set is kept.
            if (font.design_size == 0)
                font.design_size = int16_t(int32_t(uint32_t(5 * v + (1 << 18))) >> 19);
            for (int32_t& p : font.tex_params)
                getint(p);
        } else if (strncasecmp(t, "AnchorClass", 11) == 0) {
            // The prefix match accepts either form of the keyword, and a '2' anywhere in it
            // selects the new format.
            readAnchorClasses(&font, std::strchr(t, '2') != nullptr);
        } else if (is("TableOrder:")) {
            if (!oldFile)
                return 0;
            table_ordering_elem order;
            order.table_tag = gettag();
            getint(v);
            for (int i = 0; i < v && i < kMaxOldListEntries && pos_ < size_; ++i) {
                skipWhite();
                const int c = nlgetc();
                uint32_t entry = 0;
                // An entry is either a pair in angle brackets or a quoted tag. The pair <1,2>
                // packs to 1 * 65536 + 2 = 65538, and the two bare reads step over the comma and
                // the closing bracket.
                if (c == '<') {
                    int32_t a = 0, b = 0;
                    getint(a);
                    nlgetc();
                    getint(b);
                    nlgetc();
                    entry = uint32_t(a) * 65536u + uint32_t(b);
                } else if (c == '\'') {
                    // The quote goes back into the input because gettag reads the tag together
                    // with its quotes.
                    ungetc(c);
                    entry = gettag();
                }
                order.feature_tags.push_back(entry);
            }
            order.feature_tags.push_back(0);
            font.table_order.push_back(std::move(order));
        } else if (is("BeginPrivate:")) {
            SFDGetPrivate(&font);
        } else if (is("BeginSubrs:")) {
            SFDGetSubrs();
        } else if (is("PickledData:") || is("PickledDataWithLists:")) {
            auto data = SFDUnPickle(0);
            font.script_data = data ? *data : std::string();
            font.script_data_has_lists = is("PickledDataWithLists:") ? 1 : 0;
        } else if (is("BeginSubFonts:")) {
            int32_t m = 0;
            getint(v);
            // Both numbers are read before the nesting check, so a refused keyword does not leave
            // its arguments to be read as keywords.
            getint(m);
            if (cid_master) {
                // A subfont cannot hold subfonts; reading them would nest without end.
                logwarning("BeginSubFonts: inside a subfont");
                continue;
            }
            if (v < 0)
                v = 0;
            if (v > kMaxSubfonts) {
                logwarning("BeginSubFonts: %d subfonts, only %d are read", int(v), int(kMaxSubfonts));
                v = kMaxSubfonts;
            }
            if (m < 0 || m > kMaxEncodingSlots)
                m = 0;
            font.subfont_count = v;
            font.subfonts.clear();
            for (int i = 0; i < v; ++i)
                font.subfonts.push_back(std::make_unique<SplineFont>());
            // The master owns one map for all its subfonts, starting as one to one; each subfont
            // enlarges it at its own "BeginChars:". A slot count out of range starts it at 0.
            font.encoding_map = EncMap1to1(m);
            haveSubfonts = true;
            break;
        } else if (is("BeginChars:")) {
            int32_t c = 0, g = -1;
            getint(c);
            skipBlanks();
            // The glyph number is optional, so the next character is checked first; without that,
            // a missing number could be sought on the following line.
            const bool haveG = startsDigit(peek()) || peek() == '-';
            if (haveG)
                getint(g);
            if (c < 0)
                c = 0;
            if (c > kMaxEncodingSlots) {
                logwarning("BeginChars: %d encoding slots, only %d are kept", int(c), int(kMaxEncodingSlots));
                c = kMaxEncodingSlots;
            }
            // The map must offer every slot of its encoding, even when the file announces fewer.
            if (c < encoding->char_cnt)
                c = encoding->char_cnt;
            // The second number is the highest glyph index, so 100 makes 101 records. If it is
            // absent or -1, there is one record per encoding slot.
            int32_t count = (!haveG || g == -1) ? c : g + 1;
            if (count < 0)
                count = 0;
            if (count > kMaxGlyphs) {
                logwarning("BeginChars: %d glyphs, only %d are kept", int(count), int(kMaxGlyphs));
                count = kMaxGlyphs;
            }
            font.glyph_count = font.glyph_max = count;
            font.glyphs.assign(size_t(count), nullptr);
            // A top-level font gets a new map, with the remap list read so far. A subfont only
            // enlarges the map of its master.
            if (!cid_master) {
                font.encoding_map = EncMapNew(c, count, encoding);
                font.encoding_map->remap = remap;
                SFDSizeMap(font.encoding_map.get(), count, c);
            } else {
                SFDSizeMap(cid_master->encoding_map.get(), count, c);
            }
            haveChars = true;
            break;
        } else {
            geteol(token_buffer);
        }
    }
    (void)haveChars;

    // Exactly one of the three sources is read. A subfont consumes its own end keyword in its
    // trailer loop, so the next one starts at its header.
    if (haveMasters) {
        SFDReadMMFonts(font, version);
    } else if (haveSubfonts) {
        for (auto& sub : font.subfonts)
            SFD_GetFont(&font, version, *sub);
    } else {
        for (;;) {
            ts::Glyph* glyph = nullptr;
            {
                // The lock covers only the construction of the glyph and is released before
                // SFDGetChar does the long work of reading.
                std::lock_guard<std::mutex> guard(glyphIdentityLock());
                glyph = new ts::Glyph;
            }
            if (!SFDGetChar(&font, *glyph, meta.had_layer_count)) {
                // False means there is no further glyph, so the spare one made for this round is
                // dropped. The others stay in converted_glyphs until SFD_2_TS moves them out.
                delete glyph;
                break;
            }
            font.converted_glyphs.push_back(glyph);
        }
        // Component names hold numbers until now, because a component may refer to a glyph that
        // comes later in the file; the name tables are complete only after the loop above.
        for (ts::Glyph* g : font.converted_glyphs) {
            ts::TessaronData* data = g->tsData();
            if (!data)
                continue;
            for (ts::Layer& layer : data->layers)
                for (ts::Component& comp : layer.components) {
                    const std::string& n = comp.name;
                    const size_t space = n.find(' ');
                    std::map<int32_t, std::string>* names = &glyph_names_by_encoding;
                    int32_t key = 0;
                    // Two numbers are a glyph index and a Unicode value: for "12 65" the name
                    // known for 65 is taken, or else that of index 12. A single number is an
                    // encoding slot.
                    if (space != std::string::npos) {
                        const int32_t a = int32_t(std::strtoul(n.substr(0, space).c_str(), nullptr, 10));
                        const int32_t b = int32_t(std::strtoul(n.substr(space + 1).c_str(), nullptr, 10));
                        // "Refer:" writes a missing Unicode value as the glyph index, which names
                        // no Unicode glyph; the index then finds it.
                        if (b > 0 && glyph_names_by_unicode.count(b)) {
                            names = &glyph_names_by_unicode;
                            key = b;
                        } else {
                            names = &glyph_names_by_index;
                            key = a;
                        }
                    } else {
                        key = int32_t(std::strtoul(n.c_str(), nullptr, 10));
                    }
                    // A number that is in no table adds an empty entry, and the component name
                    // becomes empty.
                    comp.name = (*names)[key];
                }
        }
    }

    bool dupEnc = false;
    for (;;) {
        if (getname(token_buffer) != 1)
            break;
        if (std::strcmp(token_buffer, "EndSplineFont") == 0 || std::strcmp(token_buffer, "EndSubSplineFont") == 0)
            break;
        if (std::strcmp(token_buffer, "BitmapFont:") == 0) {
            SFDGetBitmapFont(&font);
        } else if (strcasecmp(token_buffer, "DupEnc:") == 0) {
            int32_t slot = 0, gid = 0;
            const bool ok = getint(slot) == 1 && getint(gid) == 1;
            // Set even when the numbers cannot be read: the keyword alone shows that the file
            // lists its own double encodings, which turns off the derivation from alternate
            // Unicode values below.
            dupEnc = true;
            if (ok && font.encoding_map)
                SFDSetEncMap(&font, gid, slot);
        }
    }
    // References can cross subfonts, so they are resolved once, at the top, after every subfont
    // has been read.
    if (!cid_master)
        SFDFixupRefs(&font);
    if (!dupEnc && font.encoding_map && font.glyph_count > 0) {
        for (int i = 0; i < font.glyph_count && size_t(i) < font.glyphs.size(); ++i) {
            SplineChar* sc = font.glyphs[size_t(i)];
            if (!sc)
                continue;
            for (const altuni& a : sc->alt_unicodes) {
                // Only plain alternates get an extra slot; those with a variation selector or a
                // nonzero fid are passed over.
                if (a.variation_selector != -1 || a.fid != 0)
                    continue;
                // Only a Unicode map knows a slot for a Unicode value.
                const Encoding* e = font.encoding_map->encoding;
                if (e && e->is_unicode() && a.unicode >= 0 && a.unicode < e->char_cnt)
                    SFDSetEncMap(&font, sc->glyph_index, a.unicode);
            }
        }
    }
    // Comes after the glyphs and references are complete, and once for the whole font, not for
    // each subfont.
    if (oldFile && !cid_master)
        SFD_AssignLookups(&font);
    // The lines below read the encoding through the map, so a font that still has none gets a
    // custom one with a slot per glyph.
    if (!font.encoding_map)
        font.encoding_map = EncMapNew(font.glyph_count, font.glyph_count, CustomEncoding());
    if (font.uni_interp == -1) {
        const Encoding* e = font.encoding_map->encoding;
        // Japanese gives 3, Korean 6, traditional Chinese 4 and simplified Chinese 5; anything
        // else, including no encoding, gives 0. A value read from the file is not overruled.
        font.uni_interp = !e ? 0 : e->is_japanese() ? 3 : e->is_korean() ? 6 : e->is_trad_chinese() ? 4
                                                                     : e->is_simple_chinese() ? 5 : 0;
    }
    return 1;
}

} // namespace fontforge_sfd
