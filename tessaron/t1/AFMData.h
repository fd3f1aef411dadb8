// Metrics of a Type 1 font as its AFM, PFM and INF files carry them, in a 1000-unit em.
#pragma once

#include <cstdint>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "tessaron/core/KerningValues.h"
#include "tessaron/core/Options.h"
#include "tessaron/geometry/Rect.h"

namespace ts {
class Package;
class Style;
}  // namespace ts

namespace t1 {

struct MetricsRecord {
    std::string name;
    int code = -1; // -1: unencoded
    double width = 0;
    ts::Rect bbox;

    // Encoded records first, by code, then by name; unencoded ones keep their order.
    bool operator<(MetricsRecord const& o) const;
};

struct AFMData {
    uint32_t uniqueID = 0;
    std::string notice;
    std::string copyright;
    std::string fontName;
    std::string fullName;
    std::string familyName;
    std::string weight;
    std::string version;
    std::string menuName;
    std::string appleName;
    std::string panose;
    ts::Rect boundingBox;
    double italicAngle = 0;
    bool monospaced = false;
    bool serif = false;
    bool bold = false;
    bool italic = false;
    int underlinePosition = -100;
    int underlineThickness = 50;
    int capsHeight = 700;
    int xHeight = 500;
    int windowsAscent = 900;
    int descender = -200;
    int ascender = 700;
    int lineGap = 0;
    int windowsCharSet = 0;
    uint32_t appleFondId = 0;
    std::map<int, std::string> const* encoding = nullptr; // borrowed from a style
    int defaultChar = 0;
    int weightClass = 400;
    int stdHW = 0;
    int stdVW = 0;
    std::list<MetricsRecord> records;
    std::list<ts::Pair> pairs;
    int encodingType = 0; // 0 standard, 2 font-specific

    AFMData() = default;
    AFMData(ts::Package* package, ts::Options::OptionsExport* options);

    void init();
    void scaleKerning(double factor);
    void uploadMetrics(ts::Style* style) const;
    // Writes each file whose stream is given: AFM first, since the PFM writer re-encodes the records.
    bool write(std::ostream* afm, std::ostream* pfm, std::ostream* inf);
    void dump(std::ostream& out) const;
};

// The context of one read or write of a metrics file.
class AFMProcess {
public:
    AFMProcess(AFMData& d, std::istream* in, std::ostream* out) : data(&d), input(in), output(out) {}

    AFMData* data;
    std::istream* input;
    std::ostream* output;
    std::string newline = "\n";
    int precision = 2;

    void writeAFM(std::ostream* out);
    bool loadAFM();
    void writePFM(std::ostream* out);
    bool loadPFM();
    std::ostream& writeINF(std::ostream& out);
    bool loadINF();

    std::string line();
    static int getCommandCode(char const* word);
    static std::string stripParents(char const* word);

    // Little-endian fields of PFM files; a read past the end leaves the value 0 and fails the stream.
    int16_t s();
    uint16_t us();
    uint32_t ul();
    uint8_t b();
    void skip(int n);
    void s(std::ostream& out, int v);
    void us(std::ostream& out, int v);
    void ul(std::ostream& out, uint32_t v);
    void b(std::ostream& out, int v);
};

class T1Parser;
struct T1Data;

// The Type 1 font reader's handle, which also owns the readers of the metrics files beside a font.
class Parser {
public:
    // Without package or stream: for the metrics loaders only; go throws 4001.
    Parser();
    Parser(ts::Package& package, std::istream* stream);
    ~Parser();
    Parser(Parser const&) = delete;
    Parser& operator=(Parser const&) = delete;

    // True when the font was read; false when the font program ends before it is complete.
    // Throws t1::Exception. Numbers are read in the "C" locale.
    bool go(ts::Options::T1Import const& options);
    bool validate() const { return true; }
    T1Data const& getT1Data() const;
    void setLayer(int32_t n);
    int32_t layersNum() const;

    static bool loadAFM(std::istream* in, AFMData& data);
    static bool loadPFM(std::istream* in, AFMData& data);
    static bool loadINF(std::istream* in, AFMData& data);

private:
    std::unique_ptr<T1Parser> reader_;
};

// The code of the first entry (in code order) naming the glyph; -1 when there is none.
int encodingCode(std::string const& name, std::map<int, std::string> const* map);

}  // namespace t1
