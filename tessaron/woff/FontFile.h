// A WOFF file seen as an sfnt file object: its directory and its tables, inflated when first asked for.
#pragma once

#include "tessaron/sfnt/FontFile.h"

#include <cstdint>
#include <map>

namespace woff {

class FontFile : public ot::FontFile {
public:
    using ot::FontFile::FontFile;

    // Whether the input is a WOFF file: longer than its header, signature "wOFF", reserved 0.
    bool validate() override;
    int loadTableDirectory() override;
    void loadTable(ot::Table* t, ot::Stream* s) override;
    // The number of stored bytes of the directory entry the table was made from.
    uint32_t getPackedLength(ot::Table const* t) const;

private:
    // Stored lengths by tag: with duplicate tags the kept table is the later one, and so is its length.
    std::map<uint32_t, uint32_t> packed_;
};

} // namespace woff
