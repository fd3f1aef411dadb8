// The Type 1 font and private dictionaries: keys, subroutines, glyphs, seac components, style values.
#include "tessaron/t1/T1Parser.h"

#include "tessaron/core/BuiltinEncodings.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/sfnt/NumericLocale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace t1 {

namespace {

// go() passes a token to readKey only if it is listed here, slash and case included, so a new
// branch there needs its key in this list too. Listed keys without a branch are passed over.
char const* const kKeys[] = {
    "%%BeginData", "%ADOBeginFontDict", "%ADOBeginPrivateDict", "%ADOEndFontDict", "%ADOEndPrivateDict",
    "/-|", "/Blend", "/BlendAxisTypes", "/BlendDesignMap", "/BlendDesignPositions", "/BlueFuzz", "/BlueScale",
    "/BlueShift", "/BlueValues", "/CDevProc", "/CIDCount", "/CIDFontName", "/CIDFontType", "/CIDFontVersion",
    "/CIDMapOffset", "/CIDSystemInfo", "/CharStrings", "/Copyright", "/Encoding", "/Erode", "/ExpansionFactor",
    "/FDArray", "/FDBytes", "/FSType", "/FamilyBlues", "/FamilyName", "/FamilyOtherBlues", "/FontBBox",
    "/FontInfo", "/FontMatrix", "/FontName", "/FontType", "/ForceBold", "/ForceBoldThreshold", "/FullName",
    "/GDBytes", "/ItalicAngle", "/LanguageGroup", "/MinFeature", "/ND", "/NP", "/Notice", "/Ordering",
    "/OtherBlues", "/OtherSubrs", "/PaintType", "/ParaTypeSeac", "/Private", "/RD", "/Registry", "/RndStemUp",
    "/SDBytes", "/StdHW", "/StdVW", "/StemSnapH", "/StemSnapV", "/SubrCount", "/SubrMapOffset", "/Subrs",
    "/Supplement", "/UIDBase", "/UnderlinePosition", "/UnderlineThickness", "/UniqueID", "/Weight",
    "/WeightVector", "/XUID", "/isFixedPitch", "/lenIV", "/password", "/sfnts", "/version", "/|", "/|-",
    "Binary", "StartData", "begin", "cleartomark", "closefile", "currentdict", "def", "dict", "dup", "eexec",
    "end", "put"};

std::vector<std::string> const& keyTable()
{
    // Sorted on first use because code() searches by halving. The order of the list above is
    // therefore free, and the positions code() returns are those of the sorted copy.
    static std::vector<std::string> const keys = [] {
        std::vector<std::string> k(std::begin(kKeys), std::end(kKeys));
        std::sort(k.begin(), k.end());
        return k;
    }();
    return keys;
}

// Keys whose values a second /FontInfo no longer takes.
bool fontInfoKey(std::string const& k)
{
    static char const* const keys[] = {"/FontMatrix", "/StdHW",     "/StdVW",     "/StemSnapH",
                                       "/StemSnapV",  "/ForceBold", "/ForceBoldThreshold",
                                       "/UniqueID",   "/version",   "/ItalicAngle", "/Notice",
                                       "/Copyright",  "/FullName",  "/FamilyName", "/Weight",
                                       "/FontName",   "/UnderlinePosition", "/UnderlineThickness",
                                       "/FSType",     "/ParaTypeSeac"};
    return std::find(std::begin(keys), std::end(keys), k) != std::end(keys);
}

ts::Zone zone(double lower, double upper, bool top)
{
    ts::Zone z;
    // The position is the edge nearer the middle of the letter: 700 to 715 as a top zone gives
    // position 700 and width 15, while -220 to -205 as a bottom zone gives position -205 and width
    // 15.
    z.position = top ? lower : upper;
    z.width = upper - lower;
    z.top = top;
    return z;
}

} // namespace

int T1Parser::code(std::string const& token)
{
    // The longest key has 21 characters, so longer tokens are turned away without a search. A key
    // of more than 24 would need a higher limit.
    if (token.size() > 24) return -1;
    auto const& keys = keyTable();
    auto const it = std::lower_bound(keys.begin(), keys.end(), token);
    return it != keys.end() && *it == token ? int(it - keys.begin()) : -1;
}

// A null package is accepted here and leaves font_ and style_ null, which go() reports with code
// 4002.
T1Parser::T1Parser(ts::Package* package, std::istream* in)
    : font_(package ? package->font : nullptr), style_(package ? package->style : nullptr), in_(in)
{
}

T1Parser::~T1Parser()
{
    // Gives back the parser's own references, also when go() ended with an exception or returned
    // false.
    for (ts::Glyph* g : glyphs_) g->remove();
}

bool T1Parser::go(ts::Options::T1Import const& options)
{
    if (!in_) throw Exception(4001);
    if (!font_ || !style_) throw Exception(4002);
    // Lives for the whole read because strtod in masterValue follows the numeric locale; under a
    // decimal comma "0.5" would end at the 0.
    ot::NumericLocale c;
    options_ = options;
    unsigned char head[2] = {0, 0};
    in_->read(reinterpret_cast<char*>(head), 2);
    pfb_ = in_->gcount() == 2 && head[0] == 0x80 && head[1] == 0x01;
    // A file shorter than two bytes leaves the stream in a failed state, in which seekg would do
    // nothing. Rewinding lets the input layer meet the PFB segment header itself.
    in_->clear();
    in_->seekg(0);
    pos_ = 0;
    segmentEnd_ = 0;
    if (!in_->good()) return false;

    std::string token;
    for (;;) {
        // Leaving with false skips finish(), so no glyphs or metrics reach the font, though keys
        // read so far have already written hinting, flags and names.
        if (!readToken(token)) return false;
        // Inside braces tokens merely pass by, so a key named in a procedure is not taken for a
        // dictionary entry. A surplus closing brace cannot take the depth below 0.
        if (token[0] == '{') {
            ++braceDepth_;
        } else if (token[0] == '%' || braceDepth_ > 0) {
            if (token == "}") braceDepth_ = std::max(0, braceDepth_ - 1);
        } else if (token == "cleartomark") {
            break;
        } else if (code(token) >= 0) {
            // Reading ends with the glyphs, and what follows them is not looked at. With
            // ignoreGlyphs the dictionary values gathered so far still go through finish().
            if (token == "/CharStrings") {
                if (!options_.ignoreGlyphs && !readCharStrings()) return false;
                break;
            }
            readKey(token);
        }
        if (ended_) break;
    }
    finish();
    return true;
}

void T1Parser::readKey(std::string const& key)
{
    // From the second /FontInfo on, these keys keep the values read before. The value is not
    // consumed here, so its tokens go by in go().
    if (fontInfoCount_ > 1 && fontInfoKey(key)) return;
    int32_t counts[16];
    std::vector<double> reals;
    std::vector<int32_t> ints;
    ts::Font::Hinting& h = font_->hinting;
    std::string text;
    if (key == "/Private") {
        // Counts only within the decrypted part. private_ also decides whether a later /Blend
        // switches on the values per master.
        if (decrypting_) {
            private_ = true;
            skipTo("begin");
        }
    } else if (key == "/FontInfo") {
        ++fontInfoCount_;
        private_ = false;
        blend_ = false;
        skipTo("begin");
    } else if (key == "/FontMatrix") {
        readArray(nullptr, &reals, counts);
        // [0.001 0 0.0002 0.001 0 0] gives 1000 units per em and a skew of 0.2, which finish()
        // applies to the outlines. A short array or a zero fourth value keeps the defaults and
        // avoids dividing by zero.
        if (reals.size() >= 4 && reals[3] != 0) {
            upm_ = std::round(1 / reals[3]);
            if (reals[2] != 0) skew_ = reals[2] / reals[3];
        }
        skipTo("def");
    } else if (key == "/Encoding") {
        std::string first, second;
        readToken(first);
        readToken(second);
        // "StandardEncoding def" ends with the second token, whereas a custom encoding goes on
        // with "256 array" and its entries.
        if (second == "def") {
            if (first == "StandardEncoding") style_->coding.encodingType = 1;
        } else {
            readEncoding();
        }
    } else if (key == "/BlueValues" || key == "/FamilyBlues") {
        readMasterArray(nullptr, &reals);
        auto& list = key == "/BlueValues" ? h.t1zones : h.familyZones;
        // The first pair is the baseline zone and the rest are top zones: -15 0 700 715 gives a
        // bottom zone at 0 and a top zone at 700. An odd last value is dropped.
        for (size_t i = 0; i + 1 < reals.size(); i += 2) list.push_back(zone(reals[i], reals[i + 1], i > 0));
        skipToEOL();
    } else if (key == "/OtherBlues" || key == "/FamilyOtherBlues") {
        readMasterArray(nullptr, &reals);
        auto& list = key == "/OtherBlues" ? h.t1zones : h.familyZones;
        // These pairs are bottom zones without exception, appended to the same list as those of
        // /BlueValues or /FamilyBlues.
        for (size_t i = 0; i + 1 < reals.size(); i += 2) list.push_back(zone(reals[i], reals[i + 1], false));
        skipToEOL();
    } else if (key == "/BlueScale") {
        h.blueScale = blend_ ? masterValue(false) : readDouble();
        skipToEOL();
    } else if (key == "/BlueShift" || key == "/BlueFuzz") {
        int32_t const v = blend_ ? int32_t(masterValue(false)) : readInteger();
        (key == "/BlueShift" ? h.blueShift : h.blueFuzz) = unsigned(v);
        skipToEOL();
    } else if (key == "/StdHW" || key == "/StdVW") {
        readArray(&ints, nullptr, counts);
        // In blend mode the array holds one width per master. A missing value becomes 0, which
        // finish() takes as no standard width.
        size_t const at = blend_ ? selected() : 0;
        (key == "/StdHW" ? stdHW_ : stdVW_) = at < ints.size() ? ints[at] : 0;
        skipToEOL();
    } else if (key == "/StemSnapH" || key == "/StemSnapV") {
        readMasterArray(&ints, nullptr);
        // The stems stay unnamed here; finish() names the one that equals the standard width.
        for (int32_t v : ints) {
            ts::Stem s;
            s.value = v;
            (key == "/StemSnapH" ? h.t1stemsH : h.t1stemsV).push_back(s);
        }
        skipToEOL();
    } else if (key == "/ForceBold") {
        h.forceBold = blend_ ? masterValue(true) != 0 : readBool();
        skipToEOL();
    } else if (key == "/ForceBoldThreshold") {
        h.forceBoldTreshold = readDouble();
        skipToEOL();
    } else if (key == "/lenIV") {
        // Has to be read before the glyphs, since readCharStrings measures the shortest usable
        // entry by it.
        lenIV_ = uint16_t(readInteger());
        skipToEOL();
    } else if (key == "/UniqueID") {
        style_->values["postscriptUniqueID"] = readInteger();
        skipTo("def");
    } else if (key == "/Subrs") {
        if (!readSubrs()) throw Exception(4012);
    } else if (key == "/OtherSubrs") {
        skipOtherSubrs();
    } else if (key == "/FontBBox") {
        readArray(&ints, nullptr, counts);
        if (ints.size() >= 4) {
            // The bottom is kept as a depth below the baseline: a lowest y of -250 gives 250, and
            // a box that starts above the baseline gives 0.
            safeTop_ = ints[3];
            safeBottom_ = std::max(0, -ints[1]);
        }
        skipToEOL();
    } else if (key == "/version") {
        readString(text);
        style_->names.version = text;
        skipTo("def");
    } else if (key == "/ItalicAngle") {
        data_.italicAngle = readDouble();
        skipTo("def");
    } else if (key == "/Notice" || key == "/Copyright") {
        readString(text);
        if (key == "/Notice") {
            notice_ = text;
        } else {
            copyright_ = text;
            hasCopyright_ = true;
        }
        skipTo("def");
    } else if (key == "/FullName" || key == "/FamilyName" || key == "/Weight") {
        readString(text);
        (key == "/FullName" ? data_.fullName : key == "/FamilyName" ? data_.familyName : data_.weight) = text;
        skipTo("def");
    } else if (key == "/FontName") {
        readToken(text);
        // The name is stored without its slash, "/Foo-Bold" as "Foo-Bold"; a token that is not a
        // name leaves the old value.
        if (!text.empty() && text[0] == '/') data_.fontName = text.substr(1);
        skipTo("def");
    } else if (key == "/isFixedPitch") {
        data_.fixedPitch = readBool();
        style_->flags.monospaced = data_.fixedPitch;
        skipTo("def");
    } else if (key == "/UnderlinePosition") {
        underlinePosition_ = readInteger();
        skipTo("def");
    } else if (key == "/UnderlineThickness") {
        underlineThickness_ = readInteger();
        skipTo("def");
    } else if (key == "/XUID") {
        readArray(&ints, nullptr, counts);
        style_->flags.xuid.assign(ints.begin(), ints.end());
        skipTo("def");
    } else if (key == "/FSType") {
        style_->flags.embedding.setFsType(static_cast<unsigned short>(readInteger()));
        skipTo("def");
    } else if (key == "/ParaTypeSeac") {
        paraTypeSeac_ = readBool();
        skipTo("def");
    } else if (key == "eexec") {
        enterEexec();
    } else if (key == "closefile") {
        leaveEexec();
    } else if (key == "/BlendDesignPositions" || key == "/BlendDesignMap" || key == "/BlendAxisTypes" ||
               key == "/Blend") {
        // With this option the first multiple-master key ends the read, before any master is
        // chosen.
        if (options_.singleMasterOnly) throw Exception(4025);
        readBlendKey(key);
    } else if (key == "/WeightVector") {
        readArray(nullptr, &reals, counts);
        // The weights are read past and dropped, because values are picked from one selected
        // master and not mixed.
        skipTo("def");
    } else if (key == "/PaintType") {
        skipTo("def");
    } else if (key == "/LanguageGroup" || key == "/RndStemUp" || key == "/MinFeature" || key == "/password" ||
               key == "/ExpansionFactor" || key == "/Erode") {
        skipToEOL();
    } else if (key == "/ND" || key == "/|-" || key == "/RD" || key == "/-|" || key == "/NP" || key == "/|") {
        // A font may define its closing operator under either name; the one seen here replaces the
        // default "|-".
        if (key == "/ND") defineName_ = "ND";
        if (key == "/|-") defineName_ = "|-";
        skipTo("def");
    }
}

void T1Parser::readBlendKey(std::string const& key)
{
    int32_t counts[16];
    std::vector<double> reals;
    std::string t;
    if (key == "/BlendDesignPositions") {
        readArray(nullptr, &reals, counts);
        // [[0 0] [1 0] [0 1] [1 1]] gives 4 masters, 2 axes and 8 values. The size test makes the
        // indexing below stay inside the list.
        int32_t const masters = counts[0];
        int32_t const axes = counts[1];
        // A weight vector, and so the charstring blends, holds at most 16 masters.
        if (masters < 1 || masters > 16 || axes < 1 || reals.size() != size_t(masters) * size_t(axes))
            throw Exception(4018);
        // A fractional position such as 0.5, a master between the corners of the design space, is
        // refused.
        for (double v : reals)
            if (v != std::floor(v)) throw Exception(4026);
        // Set before selected(), which clamps to it: with 4 masters and layer_ 7 master 3 is
        // chosen, and with 2 axes its position is reals[6] and reals[7].
        layers_ = masters;
        axes_ = axes;
        font_->location.points.clear();
        size_t const chosen = selected();
        for (int32_t a = 0; a < axes; ++a) {
            double const v = reals[chosen * size_t(axes) + size_t(a)];
            font_->location.points.emplace_back(v, v);
        }
        skipTo("def");
    } else if (key == "/BlendDesignMap") {
        // The outer bracket is taken by hand so that readArray gets one axis at a time, a list of
        // pairs such as [[200 0] [900 1]]. The number of axes must be known from
        // /BlendDesignPositions; the pairs are checked, then dropped.
        if (!readToken(t) || t != "[") throw Exception(4019);
        if (axes_ <= 0) throw Exception(4017);
        for (int32_t a = 0; a < axes_; ++a) {
            if (!readArray(nullptr, &reals, counts) || counts[1] != 2 || reals.size() != size_t(counts[0]) * 2)
                throw Exception(4016);
        }
        skipTo("def");
    } else if (key == "/BlendAxisTypes") {
        if (!readToken(t) || t != "[") throw Exception(4019);
        while (readToken(t) && t != "]") {
        }
        skipTo("def");
    } else if (private_) {
        // From here until the next /FontInfo, private values are read as one per master.
        blend_ = true;
        skipTo("begin");
    } else {
        // Outside the private dictionary the entries are skipped up to the first "end", so they
        // are not taken for the font's own keys.
        skipTo("begin");
        skipTo("end");
    }
}

void T1Parser::readMasterArray(std::vector<int32_t>* integers, std::vector<double>* reals)
{
    int32_t counts[16];
    std::vector<double> all;
    readArray(nullptr, &all, counts);
    if (integers) integers->clear();
    if (reals) reals->clear();
    // Outside blend mode, and for a plain array inside it, the values are the font's own.
    bool const perMaster = blend_ && counts[1] > 0;
    // An inner array must hold one value per master, or the stride below would drift from one
    // master to another.
    if (perMaster && (counts[1] != layers_ || all.size() != size_t(counts[0]) * size_t(layers_)))
        throw Exception(4018);
    // Steps down the selected master's column: [[-15 -20] [0 0]] with the second of two masters
    // reads indexes 1 and 3, giving -20 and 0.
    for (size_t i = perMaster ? selected() : 0; i < all.size(); i += perMaster ? size_t(layers_) : 1) {
        if (integers) integers->push_back(int32_t(all[i]));
        if (reals) reals->push_back(all[i]);
    }
}

double T1Parser::masterValue(bool boolean)
{
    std::string t;
    if (!readToken(t)) return 0;
    // A value without brackets holds for every master. Booleans come back as 1 or 0, and anything
    // but "true" is 0.
    if (t != "[") return boolean ? (t == "true" ? 1 : 0) : std::strtod(t.c_str(), nullptr);
    std::vector<double> values;
    while (readToken(t) && t != "]")
        values.push_back(boolean ? (t == "true" ? 1 : 0) : std::strtod(t.c_str(), nullptr));
    // With a full set of values, selected() is a valid index.
    if (values.size() != size_t(layers_)) throw Exception(4018);
    return values[selected()];
}

void T1Parser::skipOtherSubrs()
{
    std::string t;
    if (!readToken(t) || t != "[") return;
    // Brackets and braces share one depth, so the array's own closing bracket brings it to 0
    // whatever procedures stand inside. One token after the array is read as well.
    int depth = 1;
    while (depth > 0 && readToken(t)) {
        if (t == "[" || t == "{") ++depth;
        else if (t == "]" || t == "}") --depth;
    }
    readToken(t);
}

void T1Parser::readEncoding()
{
    style_->coding.encoding.clear();
    std::string t;
    // Passes over what stands before the first entry, such as the loop that fills the array with
    // /.notdef. A "def" met first leaves the encoding empty.
    for (;;) {
        if (!readToken(t)) return;
        if (t == "def") return;
        if (t.size() == 3 && (t == "dup" || t == "DUP" || t == "Dup")) break;
    }
    for (;;) {
        style_->coding.encodingType = 2;
        int32_t const code = readInteger();
        std::string name;
        if (!readToken(name)) return;
        // "dup 65 /A put" stores "A" under 65, and a code given twice keeps the later name.
        if (!name.empty()) style_->coding.encoding[code] = name.substr(1);
        for (;;) {
            if (!readToken(t) || t == "def") return;
            if (t == "dup") break;
        }
    }
}

bool T1Parser::readSubrs()
{
    int32_t const count = readInteger();
    if (!skipTo("array")) return false;
    // Once subroutines are held, a further /Subrs does not replace them, but it is still read
    // through so that its binary data is not taken for tokens.
    bool const keep = subrs_.empty();
    std::vector<Subroutine> read;
    std::string t;
    for (int32_t i = 0; i < count; ++i) {
        if (!readToken(t)) return false;
        // A declared count above the number of entries is no error: the first token other than
        // "dup" ends the list.
        if (t != "dup") break;
        Subroutine s;
        s.number = readInteger();
        int32_t const length = readInteger();
        // This token is the read operator, such as RD or -|. The binary bytes come right after it,
        // so nothing may be read in between.
        if (length <= 0 || !readToken(t)) return false;
        this->read(s.bytes, uint32_t(length));
        if (s.bytes.size() != size_t(length)) return false;
        decryptGlyph(s.bytes);
        if (!readToken(t)) return false;
        // An entry closes with one operator or with "noaccess put", which takes a second token.
        if (t == "noaccess" && !readToken(t)) return false;
        read.push_back(std::move(s));
    }
    if (keep) subrs_ = std::move(read);
    return true;
}

bool T1Parser::readCharStrings()
{
    for (ts::Glyph* g : glyphs_) g->remove();
    glyphs_.clear();
    int32_t const count = readInteger();
    if (!skipTo("begin")) return false;
    if (count <= 0) return true;
    // Records are made per entry read, so a count the file inflates costs nothing.
    components_.clear();
    std::string name, t;
    for (int32_t i = 0; i < count; ++i) {
        if (!readToken(name)) return false;
        if (name == "end" || name == "END" || name == "End") return true;
        int32_t const length = readInteger();
        if (!readToken(t)) return false;
        std::vector<uint8_t> bytes;
        // The bytes are consumed even when the entry is then passed over, so that the next token
        // is found in the right place.
        if (length > 0) read(bytes, uint32_t(length));
        // With lenIV 4 an entry needs at least 6 bytes; a shorter one yields no glyph.
        if (length > int32_t(lenIV_) + 1 && bytes.size() == size_t(length)) {
            decryptGlyph(bytes);
            size_t const position = glyphs_.size();
            if (components_.size() <= position) components_.resize(position + 1);
            if (ts::Glyph* g = decompileGlyph(bytes, position)) {
                g->setName(name.size() > 1 ? name.substr(1) : name);
                uint32_t const u = ts::Nametable::T.unc(g->name);
                if (u != ts::Nametable::kNoCode) g->unicodes.push_back(u);
                glyphs_.push_back(g);
            }
        }
        if (!readToken(t)) return false;
    }
    return true;
}

void T1Parser::buildSeac()
{
    std::map<std::string, size_t> byName;
    // Of several glyphs with one name the first is kept, since emplace does not overwrite.
    for (size_t i = 0; i < glyphs_.size(); ++i) byName.emplace(glyphs_[i]->name, i);
    auto find = [&](int32_t code) -> long {
        // ParaType fonts give glyph indexes, other fonts StandardEncoding codes that lead to a
        // glyph by name. An index out of range or an unknown name gives -1, and the composite then
        // gets no components.
        if (paraTypeSeac_) return code >= 0 && size_t(code) < glyphs_.size() ? code : -1;
        std::string const n = ts::StandardEncoding::T.name(code);
        auto const it = byName.find(n);
        return n.empty() || it == byName.end() ? -1 : long(it->second);
    };
    for (size_t i = 0; i < glyphs_.size() && i < components_.size(); ++i) {
        ComponentRecord const& r = components_[i];
        if (!r.seac) continue;
        long const b = find(r.base), a = find(r.accent);
        if (b < 0 || a < 0) continue;
        ts::Glyph* g = glyphs_[i];
        if (!paraTypeSeac_) {
            g->components.emplace_back(glyphs_[size_t(b)]->name, ts::Matrix());
            // Code 32 is the space in StandardEncoding, so there is nothing to place. Otherwise
            // the accent moves by its offset corrected for side bearings: adx 120, sbx 50 and asb
            // 40 give 130.
            if (r.accent != 32)
                g->components.emplace_back(glyphs_[size_t(a)]->name,
                                           ts::Matrix(1, 0, 0, 1, r.adx + r.sbx - r.asb, r.ady));
        } else {
            double const sbxBase = size_t(b) < components_.size() ? components_[size_t(b)].sbx : 0;
            double const sbxAccent = size_t(a) < components_.size() ? components_[size_t(a)].sbx : 0;
            // The shift d goes to both parts, so their relative place does not depend on it. With
            // sbx 50, a base bearing of 40 and adx -20 it is 30; an accent bearing of 10 then puts
            // the accent at 40 - 20 - 10 + 30 = 40.
            double const d = r.sbx - sbxBase - std::min(r.adx, 0.0);
            g->components.emplace_back(glyphs_[size_t(b)]->name, ts::Matrix(1, 0, 0, 1, d, 0));
            g->components.emplace_back(glyphs_[size_t(a)]->name,
                                       ts::Matrix(1, 0, 0, 1, sbxBase + r.adx - sbxAccent + d, r.ady));
        }
    }
}

void T1Parser::finish()
{
    // Type 1 gives the middle of the underline; half the thickness turns it into the top edge,
    // -100 and 50 giving -75. A second run would shift it again.
    underlinePosition_ += underlineThickness_ / 2;
    if (hasCopyright_) {
        style_->names.dict["copyright"] = copyright_;
        if (!notice_.empty()) style_->names.dict["trademark"] = notice_;
    } else if (!notice_.empty()) {
        style_->names.dict["copyright"] = notice_;
    }
    if (!options_.ignoreGlyphs) {
        // Needs the complete glyph list, as a composite may come before its parts, and runs before
        // checkUniqueNames because components refer to glyphs by name.
        buildSeac();
        ts::Matrix const slant(1, 0, skew_, 1, 0, 0);
        for (ts::Glyph* g : glyphs_) {
            g->generateID();
            g->transform(slant, true);
            // The result is not used: g itself goes to the font, while glyphs_ keeps the reference
            // that the destructor gives back.
            g->clone();
            font_->addGlyph(g);
        }
        std::map<std::string, int> names;
        font_->checkUniqueNames(names);
    }
    // A width of 0 means none was given. An empty list gets one stem under the first name;
    // otherwise the first stem of equal value takes the second name, and without a match the list
    // stays as it is.
    auto standard = [](std::vector<ts::Stem>& stems, double width, char const* added, char const* renamed) {
        if (width == 0) return;
        if (stems.empty()) {
            ts::Stem s;
            s.name = added;
            s.value = width;
            stems.push_back(s);
            return;
        }
        for (ts::Stem& s : stems)
            if (s.value == width) {
                s.name = renamed;
                return;
            }
    };
    standard(font_->hinting.t1stemsH, stdHW_, "std.Hstem", "Hstem");
    standard(font_->hinting.t1stemsV, stdVW_, "std.Vstem", "Vstem");
    // Comes before the assignments below, so that the values read from the font are the last ones
    // written.
    style_->metrics.init(1000);
    style_->metrics.setUPM(upm_);
    style_->metrics.underlinePosition = underlinePosition_;
    style_->metrics.underlineThickness = underlineThickness_;
    style_->metrics.safeTop = safeTop_;
    style_->metrics.safeBottom = safeBottom_;
    style_->metrics.italicAngle = data_.italicAngle;
}

} // namespace t1
