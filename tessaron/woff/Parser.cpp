// Web font readers: a WOFF or WOFF2 file is unpacked into its sfnt font and read by the sfnt reader.
#include "tessaron/woff/Parser.h"

#include "tessaron/sfnt/Exception.h"

#include <woff2/decode.h>
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <sstream>

namespace {

// Unpacked fonts larger than this are refused rather than allocated.
const uint64_t kMaxSfntSize = 256u * 1024u * 1024u;

uint32_t be32(const std::string& d, size_t at) {
  return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
         (uint32_t(uint8_t(d[at + 2])) << 8) | uint32_t(uint8_t(d[at + 3]));
}
uint16_t be16(const std::string& d, size_t at) {
  return uint16_t((uint8_t(d[at]) << 8) | uint8_t(d[at + 1]));
}
void put32(std::string& d, size_t at, uint32_t v) {
  d[at] = char(v >> 24);
  d[at + 1] = char(v >> 16);
  d[at + 2] = char(v >> 8);
  d[at + 3] = char(v);
}
void put16(std::string& d, size_t at, uint16_t v) {
  d[at] = char(v >> 8);
  d[at + 1] = char(v);
}

} // namespace

namespace woff {

Parser::Parser(ts::Package& package, std::istream* in) : package_(package), in_(in) {}

bool Parser::validate() {
  if (valid_)
    return true;
  if (!in_)
    return false;
  std::string data((std::istreambuf_iterator<char>(*in_)), std::istreambuf_iterator<char>());
  std::string out;
  if (!unpack(data, out))
    return false;
  sfnt_.swap(out);
  valid_ = true;
  return true;
}

bool Parser::go(ot::Parser::Settings const& options) {
  if (!validate())
    return false;
  std::istringstream is(sfnt_);
  ot::Parser parser(package_, &is, 0, 0);
  parser.progress = progress;
  if (!parser.validate() || !parser.go(options))
    return false;
  cff_ = parser.cff();
  return true;
}

bool Parser::unpack(const std::string& d, std::string& out) {
  if (d.size() < 44 || d.compare(0, 4, "wOFF") != 0)
    return false;
  const uint32_t flavor = be32(d, 4);
  const uint16_t numTables = be16(d, 12);
  if (numTables == 0 || 44 + uint64_t(numTables) * 20 > d.size())
    return false;
  uint16_t searchRange = 1, entrySelector = 0;
  while (searchRange * 2u <= numTables) {
    searchRange = uint16_t(searchRange * 2);
    ++entrySelector;
  }
  searchRange = uint16_t(searchRange * 16);
  uint64_t total = 12 + uint64_t(numTables) * 16;
  for (uint16_t i = 0; i < numTables; ++i) {
    const uint32_t orig = be32(d, 44 + i * 20 + 12);
    total += (uint64_t(orig) + 3) & ~uint64_t(3);
  }
  if (total > kMaxSfntSize)
    return false;
  out.assign(12 + size_t(numTables) * 16, '\0');
  out.reserve(size_t(total));
  put32(out, 0, flavor);
  put16(out, 4, numTables);
  put16(out, 6, searchRange);
  put16(out, 8, entrySelector);
  put16(out, 10, uint16_t(numTables * 16 - searchRange));
  for (uint16_t i = 0; i < numTables; ++i) {
    const size_t e = 44 + size_t(i) * 20;
    const uint32_t offset = be32(d, e + 4), comp = be32(d, e + 8), orig = be32(d, e + 12);
    if (uint64_t(offset) + comp > d.size() || comp > orig)
      return false;
    const size_t at = out.size();
    const size_t rec = 12 + size_t(i) * 16;
    out.replace(rec, 4, d, e, 4);
    put32(out, rec + 4, be32(d, e + 16));
    put32(out, rec + 8, uint32_t(at));
    put32(out, rec + 12, orig);
    if (comp == orig) {
      out.append(d, offset, comp);
    } else {
      out.resize(at + orig);
      uLongf len = orig;
      if (uncompress(reinterpret_cast<Bytef*>(&out[at]), &len, reinterpret_cast<const Bytef*>(d.data() + offset),
                     comp) != Z_OK ||
          len != orig)
        return false;
    }
    out.resize((out.size() + 3) & ~size_t(3), '\0');
  }
  return true;
}

} // namespace woff

namespace woff2 {

bool Parser::unpack(const std::string& d, std::string& out) {
  if (d.size() < 48 || d.compare(0, 4, "wOF2") != 0)
    return false;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(d.data());
  const size_t size = std::min<size_t>(woff2::ComputeWOFF2FinalSize(data, d.size()), kMaxSfntSize);
  if (size == 0)
    return false;
  out.assign(size, '\0');
  woff2::WOFF2StringOut sink(&out);
  sink.SetMaxSize(kMaxSfntSize);
  if (!woff2::ConvertWOFF2ToTTF(data, d.size(), &sink))
    return false;
  out.resize(sink.Size());
  // A collection unpacks into a collection; the font reader takes single fonts.
  return out.size() >= 12 && out.compare(0, 4, "ttcf") != 0;
}

} // namespace woff2
