// The state and output primitives of one Type 1 font program write.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tessaron/core/FontHinting.h"
#include "tessaron/core/Options.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Rect.h"
#include "tessaron/t1/Charstring.h"
#include "tessaron/t1/Outline.h"

namespace ts {
class Font;
class Glyph;
class GlyphsR;
class Package;
class Style;
}  // namespace ts

namespace ts {
class Autostems;
class AutohintGlyph;
}

namespace t1 {

// Keyword codes of the Type 1 dictionaries, shared with the Type 1 reader.
enum T1code : int {
    T1_Private = 1, T1_FontInfo, T1_CharStrings, T1_FontMatrix, T1_Encoding, T1_BlueValues, T1_OtherBlues,
    T1_FamilyBlues, T1_FamilyOtherBlues, T1_BlueScale, T1_BlueShift, T1_BlueFuzz, T1_StdHW, T1_StdVW, T1_StemSnapH,
    T1_StemSnapV, T1_ForceBold, T1_LanguageGroup, T1_RndStemUp, T1_lenIV, T1_MinFeature, T1_password,
    T1_ExpansionFactor, T1_UniqueID, T1_OtherSubrs, T1_Subrs, T1_Erode, T1_RD, T1_ND, T1_NP, T1_RDalt, T1_NDalt,
    T1_NPalt, T1_FontBBox, T1_version, T1_ItalicAngle, T1_Notice, T1_FullName, T1_FamilyName, T1_Weight,
    T1_isFixedPitch, T1_UnderlinePosition, T1_UnderlineThickness, T1_PaintType, T1_FontName, T1_end, T1_eexec,
    T1_def, T1_BlendDesignPositions, T1_BlendDesignMap, T1_BlendAxisTypes, T1_WeightVector, T1_Blend,
    T1_ForceBoldThreshold, T1_CDevProc, T1_CIDCount, T1_CIDFontName, T1_CIDFontType, T1_CIDFontVersion,
    T1_CIDMapOffset, T1_CIDSystemInfo, T1_Registry, T1_Ordering, T1_Supplement, T1_FDArray, T1_FDBytes, T1_GDBytes,
    T1_UIDBase, T1_XUID, T1_StartData, T1_BeginData, T1_ADOBeginFontDict, T1_Binary, T1_ADOEndFontDict,
    T1_ADOBeginPrivateDict, T1_ADOEndPrivateDict, T1_SubrMapOffset, T1_SDBytes, T1_SubrCount, T1_Copyright, T1_put,
    T1_currentdict, T1_dict, T1_begin, T1_FontType, T1_dup, T1_closefile, T1_ParaTypeSeac, T1_sfnts, T1_FSType,
};

struct T1String {
    char const* text;
    int code;
};
// The keyword table, in its own order; keywordIndex maps a code to its entry.
extern T1String const t1strings[90];

class T1Writer {
public:
    T1Writer(ts::Package& package, std::ostream* output);
    ~T1Writer();

    bool go(ts::Options::T1Export& options);

    ts::Options::T1Export* runOptions = nullptr;
    bool (*progress)(int, int) = nullptr;
    ts::Rect fontBBox;
    double avgNodes = 0, avgContours = 0;
    int32_t maxNodes = 0, maxContours = 0;
    std::ostream* output = nullptr;
    ts::Font* font = nullptr;
    ts::Style* style = nullptr;
    std::set<std::string> usedNames;
    int32_t keywordIndex[91];
    uint16_t eexecKey = 55665;
    static constexpr uint16_t c1 = 52845, c2 = 22719, charKey = 4330;
    bool encrypting = false, pfaOutput = false, hexOutput = false;
    bool useFlex = false;
    ts::Matrix scaleMatrix;
    std::vector<ts::Glyph*> glyphCopies;
    ps::Charstring charstring;
    ps::Outline outline;
    std::vector<std::vector<char>> subroutines;
    int32_t hexColumn = 0;
    int64_t segmentStart = 0;

    // Output primitives; each answers whether the stream is still good.
    bool write(char const* bytes, int length);
    bool write(std::string const& text) { return write(text.data(), static_cast<int>(text.size())); }
    bool write(std::vector<char> const& bytes, int length = -1);
    bool put(char c) { return write(&c, 1); }
    bool endl() { return put('\n'); }
    bool writeWord(uint16_t v);
    bool writeString(std::string const& text, bool stringMode);
    bool writeToken(std::string const& text, bool newline);
    bool writeCommand(int code, bool newline);
    bool writeInteger(double v, bool newline);
    bool writeIntegerLimit(double v, int low, int high, bool newline);
    bool writeDouble(double v, char const* format, bool newline);
    bool writeBool(bool b, bool newline);
    bool writeStringData(std::string const& s);
    bool writeName(int code, std::string const& s, bool asString, bool newline);
    bool writeText(std::vector<char const*> const& lines);
    bool writeIntegerArray(int code, std::vector<double> const& values, char const* suffix, double scale);
    int findSubr(std::vector<char> const& bytes) const;
    static uint8_t encryptByte(uint8_t c, uint16_t& key);
    static void encryptArray(std::vector<char>& bytes, uint16_t& key);
    static void encryptArray(char* p, size_t length, uint16_t& key);
    static void encryptGlyph(std::vector<char>& bytes);

    bool writeEncoding();
    bool writeGlyph(ts::Glyph* glyph, ts::GlyphsR const& glyphs);
    bool canSeac(ts::Glyph const* glyph, ts::GlyphsR const& glyphs) const;
    void prepareHR();

    static std::string processString(std::string const& text, bool stringMode);
    std::string glyphName(ts::Glyph const* glyph);

private:
    friend class T1WriterTest;
    ts::FontHinting hinting; // the working copy of the font's hinting record
    // Standard stems found from the glyphs when the font has none.
    std::shared_ptr<ts::Autostems> stemFinder;
    std::shared_ptr<ts::AutohintGlyph> stemHinter;
    ts::Options::T1Autohint stemOptions;
    bool complexFont = false, noStems = false, collecting = false, stemsCollected = false;
    int stemGlyphs = 0;
    int prefixLength() const;
    bool writeCleartext();
    bool writePrivateStart();
    bool writePrivateHinting();
    double writtenBlueScale(double scale) const;
    bool writeSubrsAndGlyphs();
    bool writeTrailer();
    bool openSegment(int type);
    bool closeSegment();
    bool prepareGlyphs();
    void prepareHintingFirst();
    void prepareHintingSecond();
    void verifyZones(std::vector<ts::Zone> const& zones, std::string const& prefix);
    void autohintGlyphs();
    void collectStems(ts::Glyph const* glyph, ts::Layer* layer);
    void removeVerticalHints();
    double stdWidth(bool horizontal) const;
};

}  // namespace t1
