// The font-wide header keywords of an SFD file.
#include "tessaron/sfd/SfdParser.h"

#include <cstring>
#include <strings.h>

namespace fontforge_sfd {

namespace {

// Counts read from a file size nothing before their entries are read; these cap the entries kept.
constexpr int32_t kMaxPrivateEntries = 4096;
// The gasp count is read as a signed 16-bit number, so without this cap a file could ask for up to
// 32767 ranges.
constexpr int32_t kMaxGaspRanges = 1024;

} // namespace

// Compares the keyword already in token_buffer with one name after another and reads its value
// from the stream. True means the keyword was handled here, even if its value was rejected; the
// MATH and lookup branches pass on the result of their own parser. The state argument carries the
// current BASE axis from one call to the next, because a base script arrives as a separate
// keyword.
bool SfdParserImpl::SFD_GetFontMetaData(SplineFont* font, SFD_GetFontMetaDataData* state) {
    // Both t and buf point at token_buffer, so once geteol(buf) has stored a value there the
    // keyword is gone. Any test on the keyword has to come before such a read.
    const char* t = token_buffer;
    auto is = [t](const char* k) { return strcasecmp(t, k) == 0; };
    int32_t i32 = 0;
    int16_t i16 = 0;
    double real = 0;
    char* buf = token_buffer;
    auto eol = [this, buf](std::string& out) {
        geteol(buf);
        out = buf;
    };
    // Keeps the low 16 bits of the number, so a value written as unsigned still fits the signed
    // field: 65535 is stored as -1 and 40000 as -25536.
    auto int16Field = [this](int16_t& field) {
        int32_t v = 0;
        getint(v);
        field = int16_t(uint16_t(uint32_t(v)));
    };
    auto boolField = [this](bool& field) {
        int32_t v = 0;
        getint(v);
        field = v != 0;
    };

    if (is("FontName:")) {
        eol(font->font_name);
    } else if (is("FullName:")) {
        eol(font->full_name);
    } else if (is("FamilyName:")) {
        eol(font->family_name);
    } else if (is("DefaultBaseFilename:")) {
        eol(font->default_base_filename);
    } else if (is("Weight:")) {
        getprotectedname(buf);
        font->weight = buf;
    } else if (is("Copyright:")) {
        font->copyright = getquotedeol();
    } else if (is("Comments:")) {
        font->comments = getquotedeol();
    } else if (is("UComments:")) {
        font->comments = SFDReadUTF7StrS();
    } else if (is("FontLog:")) {
        // The text is read only to move the stream past it; nothing is stored in the font.
        SFDReadUTF7Str();
    } else if (is("Version:")) {
        eol(font->version);
    } else if (is("StyleMapFamilyName:") || (is("OS2FamilyName:") && !font->has_style_map_family_name)) {
        // OS2FamilyName: gets here only while no family name has been stored, so it cannot replace
        // one, whereas StyleMapFamilyName: replaces whatever is there. The flag below tells a
        // missing string from an empty one, since both leave style_map_family_name empty.
        auto s = SFDReadUTF7Str();
        font->has_style_map_family_name = s != nullptr;
        font->style_map_family_name = s ? *s : std::string();
    } else if (is("FONDName:")) {
        eol(font->fond_name);
    } else if (is("ItalicAngle:")) {
        getreal(font->italic_angle);
    } else if (is("StrokeWidth:")) {
        getreal(font->stroke_width);
    } else if (is("UnderlinePosition:")) {
        getreal(font->underline_position);
    } else if (is("UnderlineWidth:")) {
        getreal(font->underline_width);
    } else if (is("ModificationTime:") || is("CreationTime:")) {
        int64_t v = 0;
        getlonglong(v);
        // A zero or negative time leaves the field as it was.
        if (v > 0)
            (is("CreationTime:") ? font->creation_time : font->modification_time) = v;
    } else if (is("PfmFamily:")) {
        getint(i32);
        font->pfm_family = uint8_t(i32);
        font->pfm_set = true;
    } else if (is("PfmWeight:") || is("TTFWeight:")) {
        // Both keywords fill the same field, so the later one in the file wins.
        int16Field(font->os2_weight);
        font->pfm_set = true;
    } else if (is("TTFWidth:")) {
        int16Field(font->os2_width);
        font->pfm_set = true;
    } else if (is("Panose:")) {
        for (uint8_t& p : font->panose) {
            // Cleared for each byte so that the number read for the previous one cannot carry
            // over.
            i32 = 0;
            getint(i32);
            p = uint8_t(i32);
        }
        font->panose_set = true;
    } else if (is("LineGap:")) {
        int16Field(font->line_gap);
        font->pfm_set = true;
    } else if (is("VLineGap:")) {
        int16Field(font->vline_gap);
        font->pfm_set = true;
    } else if (is("HheadAscent:")) {
        int16Field(font->hhead_ascent);
    } else if (is("HheadDescent:")) {
        int16Field(font->hhead_descent);
    } else if (is("HheadAOffset:")) {
        boolField(font->hhead_ascent_is_offset);
    } else if (is("HheadDOffset:")) {
        boolField(font->hhead_descent_is_offset);
    } else if (is("OS2TypoLinegap:")) {
        int16Field(font->os2_typo_linegap);
    } else if (is("OS2TypoAscent:")) {
        int16Field(font->os2_typo_ascent);
    } else if (is("OS2TypoDescent:")) {
        int16Field(font->os2_typo_descent);
    } else if (is("OS2TypoAOffset:")) {
        boolField(font->typo_ascent_is_offset);
    } else if (is("OS2TypoDOffset:")) {
        boolField(font->typo_descent_is_offset);
    } else if (is("OS2WinAscent:")) {
        int16Field(font->os2_win_ascent);
    } else if (is("OS2WinDescent:")) {
        int16Field(font->os2_win_descent);
    } else if (is("OS2WinAOffset:")) {
        boolField(font->win_ascent_is_offset);
    } else if (is("OS2WinDOffset:")) {
        boolField(font->win_descent_is_offset);
    } else if (is("MacStyle:")) {
        int16Field(font->mac_style);
    } else if (is("OS2SubXSize:")) {
        int16Field(font->os2_subxsize);
        // Of the subscript and superscript keywords, only this one marks the group as set; the
        // others just store their own number.
        font->subsuper_set = true;
    } else if (is("OS2SubYSize:")) {
        int16Field(font->os2_subysize);
    } else if (is("OS2SubXOff:")) {
        int16Field(font->os2_subxoff);
    } else if (is("OS2SubYOff:")) {
        int16Field(font->os2_subyoff);
    } else if (is("OS2SupXSize:")) {
        int16Field(font->os2_supxsize);
    } else if (is("OS2SupYSize:")) {
        int16Field(font->os2_supysize);
    } else if (is("OS2SupXOff:")) {
        int16Field(font->os2_supxoff);
    } else if (is("OS2SupYOff:")) {
        int16Field(font->os2_supyoff);
    } else if (is("OS2StrikeYSize:")) {
        int16Field(font->os2_strikeysize);
    } else if (is("OS2StrikeYPos:")) {
        int16Field(font->os2_strikeypos);
    } else if (is("OS2CapHeight:")) {
        int16Field(font->os2_capheight);
    } else if (is("OS2XHeight:")) {
        int16Field(font->os2_xheight);
    } else if (is("OS2FamilyClass:")) {
        int16Field(font->os2_family_class);
    } else if (is("OS2Vendor:")) {
        // The value stands between quotes. The first nlgetc drops the opening quote, the loop
        // fills the vendor characters one by one, with 0 for those past the end of input, and the
        // last nlgetc drops the closing quote.
        skipWhite();
        nlgetc();
        for (char& v : font->os2_vendor) {
            const int c = nlgetc();
            v = char(c < 0 ? 0 : c);
        }
        nlgetc();
    } else if (is("OS2CodePages:")) {
        gethexints(font->codepages, 2);
        font->codepages_set = true;
    } else if (is("OS2UnicodeRanges:")) {
        gethexints(font->unicode_ranges, 4);
        font->unicode_ranges_set = true;
    } else if (is("TopEncoding:")) {
        getint(font->top_encoding);
    } else if (is("Ascent:")) {
        getint(font->ascent);
    } else if (is("Descent:")) {
        getint(font->descent);
    } else if (is("InvalidEm:")) {
        getint(font->invalid_em);
    } else if (is("woffMajor:")) {
        getint(font->woff_major);
    } else if (is("woffMinor:")) {
        getint(font->woff_minor);
    } else if (is("UniqueID:")) {
        getint(font->unique_id);
    } else if (is("woffMetadata:")) {
        font->woff_metadata = SFDReadUTF7StrS();
    } else if (is("UFOAscent:")) {
        getreal(font->ufo_ascent);
    } else if (is("UFODescent:")) {
        getreal(font->ufo_descent);
    } else if (is("sfntRevision:")) {
        gethex(font->sfnt_revision);
    } else if (is("PreferredKerning:")) {
        getint(font->preferred_kerning);
    } else if (is("StrokedFont:")) {
        boolField(font->stroked_font);
    } else if (is("MultiLayer:")) {
        boolField(font->multilayer);
    } else if (is("HasVMetrics:")) {
        boolField(font->has_vmetrics);
    } else if (is("OS2_WeightWidthSlopeOnly:")) {
        boolField(font->weight_width_slope_only);
    } else if (is("OS2_UseTypoMetrics:")) {
        boolField(font->use_typo_metrics);
    } else if (is("UseUniqueID:")) {
        boolField(font->use_unique_id);
    } else if (is("UseXUID:")) {
        boolField(font->use_xuid);
    } else if (is("VerticalOrigin:")) {
        // The number itself is dropped; the presence of the keyword is what turns vertical metrics
        // on.
        getint(i32);
        font->has_vmetrics = true;
    } else if (is("NeedsXUIDChange:")) {
        // Read only to take the number off the stream.
        getint(i32);
    } else if (is("StyleMap:")) {
        uint32_t v = 0;
        gethex(v);
        // Narrowing through uint16_t turns ffff into -1, the value that the OS2StyleName: branch
        // takes to mean that no style has been chosen.
        font->style_map = int16_t(uint16_t(v));
    } else if (is("OS2StyleName:")) {
        auto s = SFDReadUTF7Str();
        // A style name counts only while style_map is still -1, so it never overrides an explicit
        // StyleMap: read earlier. The match is exact and in lower case. The results are OS/2
        // fsSelection bits: 0x20 for bold, 1 for italic, both together as 0x21, and 0x40 for
        // regular. Any other name leaves -1 in place.
        if (s && font->style_map == -1) {
            if (*s == "bold italic")
                font->style_map = 0x21;
            else if (*s == "bold")
                font->style_map = 0x20;
            else if (*s == "italic")
                font->style_map = 1;
            else if (*s == "regular")
                font->style_map = 0x40;
        }
    } else if (is("FSType:")) {
        int16Field(font->fs_type);
    } else if (is("OS2Version:")) {
        int16Field(font->os2_version);
    } else if (is("XUID:")) {
        eol(font->xuid);
    } else if (is("LangName:")) {
        SFDGetLangName(font->lang_names);
    } else if (is("GaspTable:")) {
        SFDGetGasp(font);
    } else if (is("DesignSize:")) {
        SFDGetDesignSize(font);
    } else if (is("OtfFeatName:")) {
        SFDGetOtfFeatName(font);
    } else if (is("LayerCount:")) {
        // Set even when the count turns out to be too small to be used below.
        state->had_layer_count = true;
        getint(i32);
        // A count below 3 changes neither layer_count nor layer_infos.
        if (i32 >= 3) {
            // A file may not make every glyph carry thousands of empty layers.
            if (i32 > kMaxLayers) {
                logwarning("LayerCount: %d is more than %d layers", int(i32), int(kMaxLayers));
                i32 = kMaxLayers;
            }
            font->layer_count = i32;
            font->layer_infos.resize(size_t(i32));
        }
    } else if (is("Layer:")) {
        // Reads the layer number, the quadratic flag, an optional background flag, the quoted
        // name, then an optional second background flag and an optional second string. For
        // example, 2 1 0 "Ink" describes layer 2 as quadratic and not background, with the name
        // Ink.
        getint(i32);
        if (i32 < 0 || i32 >= kMaxLayers) {
            logwarning("Layer: %d is not a layer number from 0 to %d", int(i32), int(kMaxLayers - 1));
            // The rest of the line is dropped so that its flags and name are not taken for
            // keywords by the next read.
            geteol(buf);
            return true;
        }
        // A layer number past the current count extends the font: layer 5 in a font of 2 layers
        // gives 6. The count and layer_infos must grow together, because the access below relies
        // on the count to keep the index in range.
        if (i32 >= font->layer_count) {
            font->layer_infos.resize(size_t(i32) + 1);
            font->layer_count = i32 + 1;
        }
        LayerInfo& info = font->layer_infos[size_t(i32)];
        int32_t flag = 0;
        getint(flag);
        info.quadratic = flag != 0;
        // Layer 0 is the background unless one of the optional flags says otherwise.
        info.background = i32 == 0;
        skipBlanks();
        // A quote here means that the name follows at once and the background flag was left out.
        if (peek() != '"') {
            getint(flag);
            info.background = flag != 0;
        }
        info.name = SFDReadUTF7StrS();
        skipBlanks();
        if (peek() != '\n' && peek() >= 0) {
            // Only a number that was really read may change the background setting.
            if (getint(flag) == 1)
                info.background = flag != 0;
        }
        skipBlanks();
        if (peek() != '\n' && peek() >= 0)
            info.second = SFDReadUTF7StrS();
    } else if (is("TtfTable:")) {
        SFDGetTtfTable(font);
    } else if (is("TtTable:")) {
        SFDGetTtTable(font);
    } else if (is("BaseHoriz:") || is("BaseVert:")) {
        std::unique_ptr<Base>& axis = is("BaseHoriz:") ? font->horiz_base : font->vert_base;
        axis = SFDParseBase();
        // The font owns the axis and the state merely borrows it, so the pointer must be renewed
        // whenever the axis is replaced. The last script belonged to the previous axis and is
        // forgotten with it.
        state->current_base = axis.get();
        state->last_base_script = nullptr;
    } else if (is("BaseScript:")) {
        // A script needs an axis to belong to; without one the keyword is reported as not handled.
        if (!state->current_base)
            return false;
        state->last_base_script = SFDParseBaseScript(state->current_base);
    } else if (std::strcmp(t, "Justify:") == 0) {
        SFDParseJustify(font);
    } else if (std::strncmp(t, "MATH:", 5) == 0) {
        // Only the first five characters are compared, with case, so a token that goes on after
        // the colon also comes here and the item parser decides on the rest.
        return SFDParseMathItem(font);
    } else if (is("ShortTable:")) {
        SFDGetShortTable(font);
        // The end line of the table is skipped as an unknown word by the body.
    } else {
        (void)i16;
        (void)real;
        // Every keyword not matched above ends up here, and the lookup parser's answer becomes the
        // answer of this call.
        return SFDParseLookupKeyword(font, t);
    }
    return true;
}

// Reads a language number and then strings up to the end of the line. A string's place on the line
// decides its slot in rec.names, so a short line leaves the later slots unset. The record is added
// even when no string follows.
void SfdParserImpl::SFDGetLangName(std::list<ttflangname>& list) {
    ttflangname rec;
    getint(rec.lang);
    for (auto& name : rec.names) {
        skipBlanks();
        const int c = peek();
        if (c == '\n' || c == '\r' || c < 0)
            break;
        name = SFDReadUTF7Str();
    }
    list.push_back(std::move(rec));
}

// Replaces the font's ranges with the ppem and flags pairs from the file. Reading stops at the
// first missing ppem, and gasp_count is taken from the pairs kept, not from the count given. The
// version comes after the pairs, so it must be read last.
void SfdParserImpl::SFDGetGasp(SplineFont* font) {
    int16_t n = 0;
    getsint(n);
    font->gasp.clear();
    for (int i = 0; i < n && i < kMaxGaspRanges; ++i) {
        SfdGaspElem e;
        if (getusint(e.ppem) != 1)
            break;
        getusint(e.flags);
        font->gasp.push_back(e);
    }
    font->gasp_count = int16_t(font->gasp.size());
    getsint(font->gasp_version);
}

// Reads a size, optionally followed by a range, a style number and names: 100 80-120 3 1033 "Text"
// gives size 100, range 80 to 120, style 3 and one name for language 1033.
void SfdParserImpl::SFDGetDesignSize(SplineFont* font) {
    getsint(font->design_size);
    skipBlanks();
    // Without a digit here the line holds the size alone, and the range, style number and names
    // stay untouched.
    if (!(peek() >= '0' && peek() <= '9'))
        return;
    getusint(font->design_range_bottom);
    skipBlanks();
    if (peek() == '-')
        nlgetc();
    getusint(font->design_range_top);
    getsint(font->fontstyle_id);
    for (;;) {
        skipBlanks();
        if (!(peek() >= '0' && peek() <= '9'))
            break;
        otfname n;
        getusint(n.lang);
        n.name = SFDReadUTF7StrS();
        // Adding at the front reverses the file's order: languages 1033, 1031 end up as 1031,
        // 1033.
        font->fontstyle_names.push_front(std::move(n));
    }
}

void SfdParserImpl::SFDGetOtfFeatName(SplineFont* font) {
    otffeatname f;
    f.tag = gettag();
    for (;;) {
        skipBlanks();
        // Each pair starts with a language number, so anything but a digit ends the list.
        if (!(peek() >= '0' && peek() <= '9'))
            break;
        otfname n;
        getusint(n.lang);
        n.name = SFDReadUTF7StrS();
        f.names.push_front(std::move(n));
    }
    font->feature_names.push_front(std::move(f));
}

// Each entry is a key, a length, one separator and then that many characters of value. The length
// decides where a value ends, so spaces and line ends inside it are kept as data.
void SfdParserImpl::SFDGetPrivate(SplineFont* font) {
    auto dict = std::make_unique<psdict>();
    int32_t n = 0;
    getint(n);
    if (n < 0)
        n = 0;
    if (n > kMaxPrivateEntries) {
        logwarning("BeginPrivate: %d entries, only %d are read", int(n), int(kMaxPrivateEntries));
        n = kMaxPrivateEntries;
    }
    for (int i = 0; i < n; ++i) {
        if (getname(token_buffer) != 1)
            break;
        int32_t length = 0;
        getint(length);
        // The separator; a continuation pair before it does not count as one.
        nlgetc();
        std::string value;
        int c = 0;
        for (int32_t k = 0; k < length; ++k) {
            c = getc();
            if (c < 0)
                break;
            if (c == '\\') {
                const int next = getc();
                if (next == '\n') {
                    // A backslash before a line end only folds the line and does not count towards
                    // the length. Stepping k back cancels the loop's increment, so a length of 4
                    // still yields [12] when the line is folded after the 1.
                    --k;
                    continue;
                }
                ungetc(next);
            }
            value += char(c);
        }
        // token_buffer must still hold the key read by getname, so nothing in between may write to
        // it. If the input ends inside a value, the part read so far is kept and the loop stops
        // afterwards.
        dict->keys.push_back(token_buffer);
        dict->values.push_back(std::move(value));
        if (c < 0)
            break;
    }
    // Keys and values are added in pairs, so one count serves both lists.
    dict->count = dict->capacity = int32_t(dict->keys.size());
    font->private_dict = std::move(dict);
}

// Adds up the lengths and then decodes that many bytes just to move past them; nothing is stored.
// The sum is 64 bits wide because 65536 lengths of up to 2147483647 would overflow 32 bits.
void SfdParserImpl::SFDGetSubrs() {
    int32_t n = 0;
    getint(n);
    int64_t total = 0;
    for (int i = 0; i < n && i < 65536; ++i) {
        int32_t l = 0;
        if (getint(l) != 1)
            break;
        if (l > 0)
            total += l;
    }
    // One decoder runs across all the entries, since it carries its state from one byte to the
    // next.
    enc85 dec;
    for (int64_t i = 0; i < total && pos_ < size_; ++i)
        Dec85(&dec);
}

const Encoding* SfdParserImpl::SFDGetEncoding() {
    // The file stores an index into this table, so the order is part of the format. There is no
    // iso8859-12 entry, which makes 11 mean iso8859-11 but 12 mean iso8859-13.
    static const char* const names[] = {
        "custom",     "iso8859-1",  "iso8859-2",  "iso8859-3",  "iso8859-4", "iso8859-5",     "iso8859-6",
        "iso8859-7",  "iso8859-8",  "iso8859-9",  "iso8859-10", "iso8859-11", "iso8859-13",   "iso8859-14",
        "iso8859-15", "iso8859-16", "koi8-r",     "jis201",     "win",       "mac",           "symbol",
        "zapfding",   "adobestandard", "jis208",  "jis212",     "ksc5601",   "gb2312",        "big5",
        "big5hkscs",  "johab",      "unicode",    "unicode4",   "sjis",      "wansung",       "gb2312pk"};
    int32_t n = 0;
    const Encoding* e = nullptr;
    if (getint(n) == 1) {
        // A number outside the table leaves e null and ends in the custom encoding below.
        if (n >= 0 && n <= 34)
            e = FindOrMakeEncoding(names[n]);
    } else {
        geteol(token_buffer);
        // Files saved with CR LF line ends, or with blanks after the name, still name their encoding.
        std::string name = token_buffer;
        const size_t first = name.find_first_not_of(" \t");
        const size_t last = name.find_last_not_of(" \t\r");
        // A blank line has no first character, and substr would throw on npos, so it is looked up
        // as an empty name. Otherwise the surrounding blanks and the CR are cut off.
        e = FindOrMakeEncoding(first == std::string::npos ? std::string() : name.substr(first, last - first + 1));
    }
    return e ? e : CustomEncoding();
}

// The rest of the line must match one of the four names exactly, including case; any other text
// gives 0.
int SfdParserImpl::SFDGetUniInterp() {
    geteol(token_buffer);
    const std::string t = token_buffer;
    if (t == "japanese")
        return 3;
    if (t == "tradchinese")
        return 4;
    if (t == "simpchinese")
        return 5;
    if (t == "korean")
        return 6;
    return 0;
}

// The name is read to move past the line and is not kept.
void SfdParserImpl::SFDGetNameList() {
    geteol(token_buffer);
}

} // namespace fontforge_sfd
