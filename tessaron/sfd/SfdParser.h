// The SFD reader: turns one SFD font source into the font and style of a package.
#pragma once

#include "tessaron/sfd/MMSet.h"
#include "tessaron/sfd/SfdRecords.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ts {
struct Brush;
class Contour;
class Font;
class Glyph;
class Layer;
class Package;
class Shape;
class Style;
} // namespace ts

namespace fontforge_sfd {

class SfdParserImpl;

// The reader's failure exception; no reader raises it on outside input, which is only ever refused.
class SfdParserAssertException {
public:
    std::string message;
    int32_t line = -1;

    SfdParserAssertException(std::string m, int32_t l) : message(std::move(m)), line(l) {}
    void say() const;
};

class SfdParser {
public:
    SfdParser();
    ~SfdParser();
    SfdParser(const SfdParser&) = delete;
    SfdParser& operator=(const SfdParser&) = delete;

    bool go(std::istream* in, ts::Package* package);
    bool validate() const { return true; }
    // What the read refused or cut short, each naming its line.
    const std::vector<std::string>& messages() const;

private:
    std::unique_ptr<SfdParserImpl> impl_;
};

// Running state of one font header.
struct SFD_GetFontMetaDataData {
    bool had_layer_count = false;
    // The BASE axis of the last "BaseHoriz:" or "BaseVert:", and its last script.
    Base* current_base = nullptr;
    basescript* last_base_script = nullptr;
};
void SFD_GetFontMetaDataData_Init(SFD_GetFontMetaDataData* d);

struct enc85 {
    uint32_t value = 0;
    int32_t position = -1;
};

// One read of one file. Every piece of running state is a member, so that files read on
// different threads never share anything but the immutable encoding tables.
class SfdParserImpl {
public:
    SfdParserImpl() = default;

    bool go(std::istream* in, ts::Package* package);
    // The same over text already in memory; the text is not copied and must outlive the call.
    bool goText(const char* data, size_t size, ts::Package* package);

    // Makes a copy of `text` the input of the readers below, for callers that read piece by piece.
    void setInput(std::string text);

    int SFDRead(SplineFont& font);
    double SFDStartsCorrectly();

    // Character input.
    int getc();
    int nlgetc();
    void ungetc(int c);
    bool PeekMatch(const char* text);
    size_t fread(char* buffer, size_t size, size_t count);
    // Line of the next byte to be read, counted from 1.
    int currentLine() const;

    // Diagnostics are collected, never shown: the dispatcher decides what a user sees.
    void logwarning(const char* format, ...);
    const std::vector<std::string>& messages() const { return messages_; }

    // Values.
    int getname(char* buf);
    int getprotectedname(char* buf);
    uint32_t gettag();
    int getint(int32_t& value);
    int getlonglong(int64_t& value);
    int getsint(int16_t& value);
    int getusint(uint16_t& value);
    int getusint32(uint32_t& value);
    int gethex(uint32_t& value);
    int gethexints(uint32_t* values, int count);
    int getreal(double& value);
    int geteol(char* buf);
    std::string getquotedeol();
    std::unique_ptr<std::string> SFDReadUTF7Str();
    std::string SFDReadUTF7StrS();
    std::unique_ptr<std::string> SFDUnPickle(int);
    int Dec85(enc85* state);
    bool SFDGetImage2MIME();
    static bool setstring(std::string& out, const std::string* text);
    static bool setstring(std::string& out, const std::list<otfname>& list);

    // Font header and body.
    bool SFD_GetFontMetaData(SplineFont* font, SFD_GetFontMetaDataData* state);
    void SFDGetLangName(std::list<ttflangname>& list);
    void SFDGetGasp(SplineFont* font);
    void SFDGetDesignSize(SplineFont* font);
    void SFDGetOtfFeatName(SplineFont* font);
    void SFDGetPrivate(SplineFont* font);
    void SFDGetSubrs();
    const Encoding* SFDGetEncoding();
    int SFDGetUniInterp();
    void SFDGetNameList();
    int SFD_GetFont(SplineFont* cid_master, float version, SplineFont& font);
    static void SFDSizeMap(EncMap* map, int glyph_count, int enc_count);

    // Glyphs.
    bool SFDGetChar(SplineFont* font, ts::Glyph& glyph, bool header_has_layer_count);
    static ts::Layer* getLayer(int index, ts::Glyph& glyph);
    static void SFDSetEncMap(SplineFont* font, int glyph, int slot);
    static void AltUniAdd(SplineChar* sc, int unicode);
    static void SCDefaultInterpolation(SplineChar* sc);
    void SFDFixupRefs(SplineFont* font);

    // Outlines.
    SplinePointList* SFDGetSplineSet(bool quadratic);
    void SFDGetSpiros(SplinePointList* contour);
    void SFDParseGradient(SfdGradient& gradient);
    void SFDParsePattern(SfdPattern& pattern);

    // Hints and instructions.
    void SFDGetHintMask(unsigned char (*mask)[12]);
    void SFDReadHints(ts::Layer& layer, bool horizontal);
    std::vector<HintInterval> SFDReadHintInstances();
    std::vector<DStemInfo> SFDReadDHints(SplineFont* font, bool old_format);
    void SFDGetMinimumDistances(SplineChar* sc);
    void SFDGetTtfInstrs(SplineChar* sc);
    void SFDGetTtInstrs(SplineChar* sc);
    void SFDGetTtfTable(SplineFont* font);
    void SFDGetTtTable(SplineFont* font);
    void SFDGetShortTable(SplineFont* font);

    // Anchors, references, guidelines, images, device tables, MATH values.
    void SFDReadAnchorPoints(SplineChar* sc, SplineFont* font);
    void SFDReadGuideline(std::list<GuidelineSetElem>* list);
    void SFDGetRef(ts::Layer* layer, const std::string& keyword);
    std::unique_ptr<DeviceTable> SFDReadDeviceTable();
    std::unique_ptr<ValDevTab> SFDReadValDevTab();
    void SFDParseMathValueRecord(int16_t& value, std::unique_ptr<DeviceTable>& device);
    void SFDParseGlyphComposition(glyphvariants* gv);
    void SFDParseVertexKern(mathkernvertex* vertex);
    // One "MATH:<constant>:" keyword of the header; false when it names no constant.
    bool SFDParseMathItem(SplineFont* font);
    // Baseline and justification sections.
    std::unique_ptr<Base> SFDParseBase();
    basescript* SFDParseBaseScript(Base* axis);
    bool ParseBaseLang(baselangextent& out, int depth);
    int SFDParseJustify(SplineFont* font);
    std::vector<std::string> SFDLookupList();
    static int jstfListField(const char* keyword);
    void SFDGetImage(std::vector<ImageListElem>& images);
    void SFDGetImagePNG(std::vector<ImageListElem>& images);
    void SFDGetType1();
    void SFDConsumeUntil(const char** terminators);

    // Lookups, class kerning, contextual rules, state machines and Apple features.
    bool atEnd();
    // An integer length, one separator byte, then that many bytes as they stand.
    std::string SFDReadCountedList();
    // False when the keyword is none of the lookup declarations.
    bool SFDParseLookupKeyword(SplineFont* font, const char* keyword);
    void SFDParseLookup(OTLookup* lookup);
    // In old-format files a rule names its lookup by a feature tag, returned through old_tag.
    OTLookup* SFD_ParseNestedLookup(SplineFont* font, int old_format, uint32_t* old_tag = nullptr);
    void SFDParseKernClass(SplineFont* font, int format, bool vertical);
    void SFDParseChainContext(SplineFont* font, FPST_Elem* set, int old_format);
    void SFDParseStateMachine(SplineFont* font, ASM* machine, int old_format);
    void SFDParseMacFeatures(std::list<MacFeatElem>& features);

    // Multiple-master sets: the axis map or named instance that "MacName:" lines go to.
    struct MMReadState {
        axismap* axis_map = nullptr;
        named_instance* instance = nullptr;
    };
    void SFDParseMacNames(std::list<MacNameElem>& names);
    std::string SFDParseMMSubroutine();
    // 0: not a keyword of the set; 1: read; 2: read, and the next keyword is already in the token
    // buffer; 3: the masters follow.
    int SFDParseMMKeyword(SplineFont& font, MMReadState& state);
    void SFDReadMMFonts(SplineFont& font, float version);

    // Bitmap strikes.
    bool SFDGetBitmapFont(SplineFont* font);
    bool SFDGetBitmapProps(BDFFont* strike, char* buffer);
    bool SFDGetBitmapChar(BDFFont* strike);

    // Conversion into the font model.
    void SFD_2_TS(SplineFont* sf, ts::Font* font, ts::Style* style);
    void loadMM(MMSet* mm, ts::Font* font, ts::Style* style);
    void SFD_2_TS_FontInfo(SplineFont* sf, ts::Font* font, ts::Style* style);

    char number_buffer[99] = {0};
    char token_buffer[2000] = {0};
    std::map<int32_t, std::string> glyph_names_by_index;
    std::map<int32_t, std::string> glyph_names_by_encoding;
    std::map<int32_t, std::string> glyph_names_by_unicode;
    // Running glyph number of the font record being read.
    int32_t orig_pos = 0;
    // Masters of a multiple-master set are plain fonts; a set inside one is not read.
    bool reading_masters = false;

private:
    void skipBlanks();
    void skipWhite();
    int peek();
    void readLayerFill(SfdLayer& layer);
    // Instruction text up to "EndTTInstrs", which is consumed and cut off.
    std::string readInstructionText();
    void readPst(SplineChar* sc, const char* keyword);
    void finishGlyph(SplineFont* font, SplineChar* sc, ts::Glyph& glyph);
    bool readGlyphIndex(SplineFont* font, SplineChar* sc, ts::Glyph& glyph);
    void readAnchorClasses(SplineFont* font, bool newFormat);

    std::string owned_;
    const char* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool haveInput_ = false;
    std::vector<std::string> messages_;
};

// New glyphs take their identifier and name identifier from process-wide counters of the font
// model that have no lock of their own; readers on several threads take this lock around them.
std::mutex& glyphIdentityLock();
// The four-letter tag of a multiple-master axis name.
std::string makeAxisTag(const std::string& name);

// Assembles TrueType instruction text into bytecode; false (with the message and its position
// passed to `report`) when the text cannot be assembled.
bool _IVParse(SplineFont* font, const std::string& text, std::vector<uint8_t>& out,
              void (*report)(void*, const char*, int), void* data);
int TTF__getcvtval(SplineFont* font, int value);

// Outline conversion.
Spline* SplineMake(SplinePoint* from, SplinePoint* to, int order2);
void SplineRefigure2(Spline* spline);
void SplineRefigure3(Spline* spline);
bool SplineIsLinear(Spline* spline);
bool MinMaxWithin(Spline* spline);
void SplineFindExtrema(const Spline1D* sp, double* t1, double* t2);
bool SPInterpolate(const SplinePoint* sp);
bool SFDCloseCheck(SplinePointList* contour, int quadratic);
bool makeContour(const SplinePointList* contour, ts::Contour& out, bool quadratic);
void UfoGlyphParser_finishContourUp(ts::Contour& contour);
void dumpfill(const SfdBrush& brush, ts::Shape& shape, ts::Brush& out);
void dumpstroke(const SfdPen& pen, ts::Shape& shape, ts::Brush& out);

PST* LigaCreateFromOldStyleMultiple(std::list<PST>& list, std::list<PST>::iterator first);

bool RealNear(double a, double b);
bool RealNearish(double a, double b);
bool RealApprox(double a, double b);
bool RealWithin(double a, double b, double fudge);
bool Within16RoundingErrors(double a, double b);

// Private dictionary and guides.
const std::string* PSDictHasEntry(const psdict* dict, const char* key);
bool PListAddPrivateArray(const char* key, const psdict* dict, std::vector<double>& out);
bool PListAddPrivateThing(const psdict* dict, const char* key, std::string& out);
double AngleFromPoints(BasePoint from, BasePoint to);
bool SplineToGuideline(SplineFont* sf, SplinePointList* contour, GuidelineSetElem& guide);
const std::string* PListAddNameString(const char* key, const SplineFont* sf, int nameId);
void extractNumericVersion(const char* text, int* major, int* minor);

} // namespace fontforge_sfd
