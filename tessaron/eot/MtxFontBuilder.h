// Turns a finished sfnt font into MicroType Express data: compact outline and control-value codings,
// the tables that are carried written as the rest block, and the three blocks packed.
#pragma once

#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Tag.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace eot {

struct MtxTable {
    ot::Tag tag;
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t checksum = 0;
    bool hasBytes = false;
    std::string bytes;
};

class MtxFontBuilder {
public:
    explicit MtxFontBuilder(ot::FontFile::Progress progress = nullptr) : progress_(progress) {}

    // Changes the file's name table in place; out is replaced only when everything succeeded.
    void compress(ot::FontFile& file, std::vector<char>& out);
    void build(ot::FontFile const& file, std::vector<char>& out);
    // Without bytes the entry stands in the directory with offset, length and checksum 0.
    void addTable(ot::Tag const& tag, std::string const* bytes);
    void addTableBytes(ot::Tag const& tag, std::vector<char> const& bytes);
    void writeMtxTable(MtxTable& table, std::string& out, uint32_t& offset);
    void writeMtxTableDirectory(std::string* out, ot::FontFile const& file);

    std::map<ot::Tag, MtxTable> const& tables() const { return tables_; }

    static bool compareTables(MtxTable const* a, MtxTable const* b);
    static bool compareTableTags(MtxTable const* a, MtxTable const* b);

    // The longest name text carried, in bytes of UTF-8.
    static size_t const kMaxNameLength = 5000;

private:
    void adjustNames(ot::FontFile& file);

    ot::FontFile::Progress progress_;
    std::map<ot::Tag, MtxTable> tables_;
};

} // namespace eot
