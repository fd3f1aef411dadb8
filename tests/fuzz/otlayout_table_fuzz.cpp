// Reads arbitrary bytes as a whole GSUB or GPOS table into compiled layout data, writes the data
// back and reads that again, or writes it as feature text: the reader keeps what it can of a damaged table and never reads
// outside it, and the writer copes with whatever the reader let in.
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutBinWriter.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

const otl::GlyphOrder& order()
{
    static const otl::GlyphOrder o = [] {
        std::list<std::string> names;
        std::vector<uint16_t> indices;
        for (unsigned i = 0; i < 300; ++i) {
            names.push_back("tz" + std::to_string(i));
            indices.push_back(uint16_t(i));
        }
        otl::GlyphOrder g;
        g.addIndices(names, indices);
        return g;
    }();
    return o;
}

bool load(otl::FeaBinData& data, const std::string& bytes, otl::TableType type)
{
    std::stringstream in(bytes, std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    try {
        return data.loadBinaryTable(&s, type, order());
    } catch (const ot::Exception&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        ts::eLog.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const otl::TableType type = (data[0] & 1) ? otl::GPOS : otl::GSUB;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    otl::FeaBinData first(nullptr, nullptr);
    if (!load(first, bytes, type))
        return 0;
    // The naming pass of feature-text output walks every subtable kind the reader let in; every
    // other input is also checked and written whole as feature text.
    if (data[0] & 2) {
        std::ostringstream text;
        first.writeFea(ts::Options::OTExportFeaFile(), text);
    } else {
        first.namingCoverages(otl::FeaBinData::NamingForVolt);
    }
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream w(&out);
    bool written = false;
    try {
        written = first.writeBinaryTable(&w, type, order(), true);
    } catch (const ot::Exception&) {
    } catch (const otl::ot_bin_layout::SubtableOffsetException&) {
    }
    if (written) {
        otl::FeaBinData second(nullptr, nullptr);
        load(second, out.str(), type);
    }
    return 0;
}
