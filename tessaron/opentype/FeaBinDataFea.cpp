// Compiled data seen from the feature-text side: its feature list, its consistency report and
// its writing as feature-file text.
#include "tessaron/opentype/FeaBinData.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaChecker.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutFeaWriter.h"
#include "tessaron/support/FileSystem.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace otl {

// Presents compiled layout as feature text and reports on its consistency. Writing first logs the
// report, then stores the export settings and names the glyph sets, and only then hands GSUB, GPOS
// and GDEF to the writer. Tables whose mark attachment lookups need splitting are replaced by
// temporary copies that share the same store, so the held lookups keep their structure. The
// feature list is gathered from GSUB before GPOS, and a tag found in both appears once, at its
// first position.
int FeaBinData::features(std::list<std::string>& list) const
{
    for (const FeaturesData* t : {&gsub, &gpos})
        for (const auto& s : t->scripts)
            for (const auto& l : s.second.languages)
                for (const auto& f : l.second.features) {
                    const std::string text = f.first.getText();
                    if (std::find(list.begin(), list.end(), text) == list.end())
                        list.push_back(text);
                }
    return int(list.size());
}

bool FeaturesData::needToRedesignForWriteFea() const
{
    for (const auto& entry : lookupsTable.lookups) {
        const Lookup* l = entry.second;
        // The test is a cautious one: it does not compare mark classes, so any mark attachment
        // lookup with two or more subtables asks for the split, even if its classes agree. A
        // single subtable cannot disagree with itself and passes.
        if (l && l->tableType == GPOS && l->subtables.size() > 1 &&
            (l->lookupType == GPosMarkToBase || l->lookupType == GPosMarkToLigature ||
             l->lookupType == GPosMarkToMark))
            return true;
    }
    return false;
}

// Splits the lookups of this very object, which is why writeFea() calls it on a copy.
void FeaturesData::redesignForWriteFea() { ot_fea_layout::splitMarkAttachmentLookups(*this); }

bool FeaBinData::checkConsistency(LayoutErrors& errors) const { return FeaChecker(this).checkBinConsistency(errors); }

void FeaBinData::checkConsistency(std::ostream& out) const
{
    LayoutErrors errors;
    // The returned flag is not needed, as the two lists decide what is printed. When both are
    // empty nothing is written, even if rule problems were found.
    checkConsistency(errors);
    if (!errors.absentGlyphs.empty()) {
        out << "Missing glyphs:\n";
        for (const std::string& n : errors.absentGlyphs)
            out << n << "\n";
        out << "\n";
    }
    if (!errors.wrongGlyphNames.empty()) {
        out << "[Warning!] Incorrect fea-syntax of glyph name: \n";
        for (const std::string& n : errors.wrongGlyphNames)
            out << n << "\n";
        out << "\n";
    }
}

void FeaBinData::namingLookups() const
{
    // The writer stores the names in the lookups; nothing else of the layout changes.
    ot_fea_layout::LayoutFeaWriter writer;
    writer.namingLookups(const_cast<FeaBinData&>(*this));
}

bool FeaBinData::writeFea(const ts::Options::OTExportFeaFile& options, std::ostream& out) const
{
    checkConsistency(ts::eLog);
    try {
        // The export options decide which sets print as named classes.
        const_cast<NamedCoverages&>(namedCoverages).settings = options;
        // Has to follow the settings assignment, because those options steer the naming, and to
        // precede the copies and the writer, which work with the named sets.
        namingCoverages(NamingForFea);
        std::vector<ts::Glyph*> glyphs;
        if (font)
            for (ts::Glyph* g : font->glyphs)
                if (g)
                    glyphs.push_back(g);
        const GlyphOrder order(glyphs, font);
        // Gives null when the table can be written as it stands, and the caller then falls back on
        // the original. The store is linked before the assignment because copying does not carry
        // that pointer over.
        auto redesigned = [](const FeaturesData& source) {
            std::unique_ptr<FeaturesData> copy;
            if (source.needToRedesignForWriteFea()) {
                copy.reset(new FeaturesData);
                copy->setNamedCoverages(source.namedCoverages);
                *copy = source;
                copy->redesignForWriteFea();
            }
            return copy;
        };
        // These owners must live until go() returns, since the writer receives only raw pointers
        // to the copies.
        const std::unique_ptr<FeaturesData> gsubCopy = redesigned(gsub), gposCopy = redesigned(gpos);
        ot_fea_layout::FontHeaderToFeaData header;
        if (font)
            header.fontPath = font->source.path;
        if (style) {
            header.postScriptName = style->names.psn;
            header.version = style->names.getName("version");
            header.copyright = style->names.getName("copyright");
        }
        ot_fea_layout::LayoutFeaWriter writer;
        // Without a font or style the matching header fields keep their defaults and writing still
        // goes ahead.
        return writer.go(&header, &order, gsubCopy ? gsubCopy.get() : &gsub, gposCopy ? gposCopy.get() : &gpos, gdef,
                         &options, font, out);
    } catch (const std::exception& e) {
        ts::eLog << "Layout exception: " << e.what() << " --- " << 0 << std::endl;
        // Failure is reported through the result only; the stream may already hold part of the
        // text, so the caller should discard it.
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace otl
