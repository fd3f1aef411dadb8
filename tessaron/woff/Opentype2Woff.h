// Wraps a finished sfnt file as a WOFF 1.0 file, with optional extended metadata and private data.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace ot {
class Stream;
} // namespace ot

namespace woff {

class OpentypeHeader;
class OpentypeTableRecord;
class WoffHeader;
class WoffTableRecord;
struct WoffMetaData;

class Opentype2Woff {
public:
    explicit Opentype2Woff(std::istream* sfnt);
    virtual ~Opentype2Woff();
    Opentype2Woff(Opentype2Woff const&) = delete;
    Opentype2Woff& operator=(Opentype2Woff const&) = delete;

    // Whether the input is an sfnt font the sfnt reader accepts.
    bool validate() const;
    // False, writing nothing, for a missing or failed output or an input validate refuses; true when
    // written; woff::Exception 1 and ot::Exception 2 or 6 for what goes wrong on the way.
    bool go(std::ostream* out, WoffMetaData const* meta, char const* priv, uint32_t privLength);

    static void opentype2WoffHeader(OpentypeHeader const& sfnt, WoffHeader& woff);
    void writeTable(OpentypeTableRecord const* rec, WoffTableRecord* entry, ot::Stream* out);
    void writeMetaData(WoffMetaData const* meta, uint32_t& origLength, ot::Stream* out);
    void writePrivateData(char const* bytes, uint32_t length, ot::Stream* out);

private:
    std::istream* input_;
    ot::Stream* in_; // owned
};

} // namespace woff
