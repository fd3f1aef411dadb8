// The Type 1 font reader: PFA and PFB input, eexec and charstring decryption, the tokenizer, the
// font and private dictionaries, and the charstring interpreter that builds the glyphs.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/t1/T1Data.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace ts {
class Contour;
class Font;
class Glyph;
class Layer;
class Package;
class Style;
struct Hint;
} // namespace ts

namespace t1 {

// The codes of a Type 1 font that cannot be read; see say().
class Exception {
public:
    int32_t code = 0;

    explicit Exception(int32_t c) : code(c) {}
    // "Error while opening T1 font: <code>" to the library's error log.
    void say() const;
};

struct Subroutine {
    int32_t number = 0;
    std::vector<uint8_t> bytes; // both decryptions done, the lenIV bytes still in front
};

struct ComponentRecord {
    bool seac = false;
    int32_t base = 0;
    int32_t accent = 0;
    double adx = 0;
    double ady = 0;
    double asb = 0;
    double sbx = 0;
};

// The charstring operand stack. With several masters, blended values keep one value per master
// beside the slot that holds the first master's.
class T1Stack {
public:
    static constexpr int kSize = 24;
    static constexpr int kMasters = 16;

    struct BlendEntry {
        int32_t slot = 0;
        double values[kMasters] = {};
    };

    int32_t top = 0;
    int32_t blends = 0;
    int32_t error = 0;
    int32_t masters = 1;
    double values[kSize] = {};
    BlendEntry blend[kSize];

    void reset();
    void push(double v);
    double pop();
    // The i-th value from the top, 0 being the top.
    double get(int i);
    // True, with error 4008, when fewer than n values are held.
    bool empty(int n);
    void drop(int n);
    // Turns the arguments of a blend into `count` blended values (error 4018 for a wrong count).
    void fillMM(int count);
    // The value of `master` in the slot `depth` places below the top.
    double getMM(int master, int depth);
    void dropMM(int count) { drop(count); }

private:
    // Blend entries of slots that no longer hold values are gone with them.
    void forget();
};

class T1Parser {
public:
    T1Parser(ts::Package* package, std::istream* in);
    ~T1Parser();
    T1Parser(T1Parser const&) = delete;
    T1Parser& operator=(T1Parser const&) = delete;

    bool go(ts::Options::T1Import const& options);
    T1Data const& getT1Data() const { return data_; }
    void setLayer(int32_t n) { layer_ = n; }
    // The selected master, kept inside the masters the font declares.
    size_t selected() const { return size_t(std::min(std::max(layer_, 0), std::max(layers_, 1) - 1)); }
    int32_t layersNum() const { return layers_; }

    // Input layer.
    signed char get();
    void read(std::vector<uint8_t>& buffer, uint32_t count);
    static uint8_t decryptByte(uint8_t cipher, uint16_t& key);
    static void decryptArray(std::vector<uint8_t>& bytes, uint16_t key);
    void decryptGlyph(std::vector<uint8_t>& bytes) const;
    void enterEexec();
    void leaveEexec();

    // Tokenizer and values.
    bool readToken(std::string& token);
    int32_t readInteger();
    double readDouble();
    bool readBool();
    bool readString(std::string& text);
    // Values of a flat or nested array; counts[0] and counts[1] as described at the definition.
    bool readArray(std::vector<int32_t>* integers, std::vector<double>* reals, int32_t counts[16]);
    bool skipTo(std::string const& word);
    bool skipToEOL();
    // The key's position in the key table, -1 when it is not a key.
    static int code(std::string const& token);

    // Charstrings.
    ts::Glyph* decompileGlyph(std::vector<uint8_t> const& bytes, size_t position);

private:
    int rawByte();
    void nextSegment();
    bool isDefine(std::string const& token) const;

    void readKey(std::string const& key);
    void readEncoding();
    bool readSubrs();
    bool readCharStrings();
    void skipOtherSubrs();
    // Multiple-master keys, and values that come once per master in blend mode.
    void readBlendKey(std::string const& key);
    void readMasterArray(std::vector<int32_t>* integers, std::vector<double>* reals);
    double masterValue(bool boolean);
    void buildSeac();
    void finish();

    void localDecompile(std::vector<uint8_t> const& bytes, int depth);
    void closepath();
    void addNode(int type);
    void stem(bool horizontal, double pos, double width);
    int findHint(ts::Hint const& hint) const;
    int getSubrNum(int32_t n) const;

    // Input.
    ts::Font* font_ = nullptr;
    ts::Style* style_ = nullptr;
    std::istream* in_ = nullptr;
    bool pfb_ = false;
    uint64_t segmentEnd_ = 0;
    uint64_t pos_ = 0;
    bool binarySegment_ = false;
    bool ended_ = false;
    bool decrypting_ = false;
    bool hex_ = false;
    uint16_t key_ = 55665;
    char pending_ = 0;
    bool hasPending_ = false;
    int32_t braceDepth_ = 0;
    uint16_t lenIV_ = 4;
    std::string defineName_ = "|-";

    // Dictionaries.
    ts::Options::T1Import options_;
    int32_t layers_ = 1;
    int32_t layer_ = 0;
    int32_t axes_ = 0;
    bool blend_ = false;
    bool private_ = false;
    int fontInfoCount_ = 0;
    bool paraTypeSeac_ = false;
    double upm_ = 1000;
    double skew_ = 0;
    double stdHW_ = 0;
    double stdVW_ = 0;
    bool hasCopyright_ = false;
    std::string notice_;
    std::string copyright_;
    double safeTop_ = 750;
    double safeBottom_ = 250;
    double underlinePosition_ = -100;
    double underlineThickness_ = 50;
    std::vector<ts::Glyph*> glyphs_; // one reference each
    std::vector<ComponentRecord> components_;
    std::vector<Subroutine> subrs_;
    T1Data data_;

    // Interpreter, reset for every glyph.
    T1Stack stack_;
    ts::Glyph* glyph_ = nullptr;
    ts::Layer* layer0_ = nullptr;
    ts::Contour* contour_ = nullptr;
    int nodes_ = 0;
    size_t position_ = 0;
    double sbx_ = 0, sby_ = 0, x_ = 0, y_ = 0;
    bool flex_ = false;
    int flexCount_ = 0;
    double flexX_[7] = {}, flexY_[7] = {};
    long operators_ = 0;
    bool stop_ = false;
};

} // namespace t1
