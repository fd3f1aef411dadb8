// The "name" table block of feature text in its normal form: its custom records compiled and
// written back sorted by name id, with the style's own custom records added.
#include "tessaron/opentype/FeaTextStorage.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaCompiler.h"
#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/Stream.h"

#include <vector>

namespace otl {

namespace {

// Rebuilds the feature text's name block as one sorted list of records. dumpTablesData compiles
// the block already stored, reads the resulting bytes back as a binary name table, merges in the
// style's records and prints the union; updateTablesData then stores that text as the new block.
// The merge runs through a multimap keyed by name id, and a record is compared only with those of
// the same id to keep exact duplicates out.
bool holds(const std::multimap<uint16_t, ot::NameTableRecordData>& records, const ot::NameTableRecordData& r)
{
    auto range = records.equal_range(r.nameID);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == r)
            return true;
    return false;
}

} // namespace

bool FeaTextStorage::dumpTablesData(std::ostream& out, const ts::Style* style) const
{
    const std::multimap<uint16_t, ot::NameTableRecordData>* styleNames = style ? &style->names.records : nullptr;
    std::multimap<uint16_t, ot::NameTableRecordData> records;
    std::stringstream block;
    dumpTableText("name", block);
    // With no stored block the compile is skipped, and the style's records alone make up the
    // result.
    if (!block.str().empty()) {
        std::vector<ts::Glyph*> glyphs;
        if (font)
            for (ts::Glyph* g : font->glyphs)
                if (g)
                    glyphs.push_back(g);
        try {
            FeaCompiler compiler("");
            compiler.compile(0, &glyphs, &block, nullptr, true, 0);
            if (!compiler.NAME().empty()) {
                std::istringstream bytes(compiler.NAME());
                ot::Stream s(&bytes);
                ot::tName table;
                table.offset = 0;
                table.length = static_cast<uint32_t>(compiler.NAME().size());
                table.get(&s);
                for (const ot::NameRecord& n : table.names) {
                    // Ids 0 to 255 belong to predefined names, so 255 is dropped here and 256 is
                    // kept.
                    if (n.nameID < 256)
                        continue;
                    const ot::NameTableRecordData r(n.platformID, n.encodingID, n.languageID, n.nameID, n.text);
                    if (!holds(records, r))
                        records.emplace(r.nameID, r);
                }
            }
        } catch (...) {
            // Nothing has gone to the stream yet, so a failed compile leaves no half-written block
            // behind.
            return false;
        }
    }
    // The style's records come second: within one id a multimap keeps insertion order, so the
    // compiled ones stay ahead.
    if (styleNames)
        for (const auto& entry : *styleNames)
            if (!holds(records, entry.second))
                records.emplace(entry.second.nameID, entry.second);
    if (records.empty())
        return true;
    out << "table name {\n";
    for (const auto& entry : records) {
        const ot::NameTableRecordData& r = entry.second;
        std::string escaped;
        // Platform 3 strings take four-digit escapes, the others two-digit ones.
        makeOTNameString(r.text, escaped, r.platformID == 3);
        out << "  nameid " << r.nameID << ' ' << r.platformID << ' ' << r.encodingID << ' ' << r.languageID << " \""
            << escaped << "\";\n";
    }
    out << "} name;\n\n";
    return true;
}

bool FeaTextStorage::updateTablesData(const ts::Style* style)
{
    std::stringstream text;
    // On failure the stored block stays as it was.
    if (!dumpTablesData(text, style))
        return false;
    putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock("name", text.str().c_str())), TaggedTextType::Table,
                 true);
    return true;
}

} // namespace otl
