// Writes a WoffMetaData record as metadata XML, and zlib-compressed into a WOFF file.
#pragma once

#include "tessaron/woff/WoffMetaData.h"

#include <cstdint>
#include <ostream>
#include <sstream>

namespace ot {
class Stream;
} // namespace ot

namespace woff {

class MetaDataWriter {
public:
    virtual ~MetaDataWriter() = default;

    // The XML text; length is its byte count, all bits set when the stream failed.
    void writeMetaDataXML(WoffMetaData const& data, uint32_t& length, std::ostringstream& out) const;
    // The compressed XML into the stream; origLength is the XML's length, 0 when nothing was written.
    void writeMetaData(WoffMetaData const* data, uint32_t& origLength, ot::Stream* s) const;

    void writeMetaText(std::ostream& out, Text const& t) const;
    void writeMetaName(std::ostream& out, Name const& n) const;
    void writeMetaValue(std::ostream& out, Value const& v) const;
    void writeMetaItem(std::ostream& out, Item const& i) const;
    void writeMetaExtension(std::ostream& out, Extension const& e) const;
};

} // namespace woff
