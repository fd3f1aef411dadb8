// Reader steps of the layout tables, the kerning and the tables kept byte for byte.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Guide.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/opentype/GDefTableData.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/opentype/LpPair.h"
#include "tessaron/opentype/VarDeltaInfo.h"
#include "tessaron/opentype/VoltTsivData.h"
#include "tessaron/sfnt/BinaryTable.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FeatureVariations.h"
#include "tessaron/sfnt/Kern.h"
#include "tessaron/sfnt/LayoutGlyphOrder.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/TableServer.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/variation/Fvar.h"

#include <memory>
#include <ostream>
#include <set>
#include <sstream>

namespace ot {

namespace {

// The bytes of a table held raw (layout, TSIV); empty when the table is absent or not raw.
std::string rawBytes(FontFile& file, char const* tag)
{
    auto* t = dynamic_cast<tBinary*>(file.getTable(Tag(tag), true));
    if (!t) return {};
    return std::string(t->bytes.begin(), t->bytes.end());
}

// Returns a reference to the argument itself when there is no new name, so the argument must
// outlive the result.
std::string const& renamed(std::map<unsigned, unsigned> const& renames, std::string const& name)
{
    auto it = renames.find(otl::_names.id(name));
    return it == renames.end() ? name : otl::_names.name(it->second);
}

} // namespace

LayoutGlyphOrder& Parser::layoutOrder(FontFile& file)
{
    // Built once, from the glyphs as they are at the first call, and shared by every later step.
    // Changes to glyph names after that do not reach it by themselves, which is why layoutTables
    // patches it after renaming.
    if (!file.glyphOrder) file.glyphOrder = new LayoutGlyphOrder(glyphs_, font);
    return *file.glyphOrder;
}

void Parser::layoutTables(FontFile& file)
{
    for (char const* tag : {"BASE", "GSUB", "GPOS", "GDEF", "JSTF"}) file.getTable(Tag(tag), true);
    otl::LayoutFea* fea = font->getLayoutFea();
    otl::GlyphOrder const& order = layoutOrder(file).order;

    std::string const tsiv = rawBytes(file, "TSIV");
    if (!tsiv.empty()) {
        std::istringstream in(tsiv);
        otl::FeaBinData& bin = fea->binData;
        // Groups are taken over only when the VOLT source loads and holds data; otherwise the
        // layout tables are read without them.
        if (bin.loadVoltTSIVTable(in, &order) && bin.voltData) {
            std::list<ts::GlyphGroupData> classes;
            bin.voltData->voltData.getOpenTypeClasses(classes, true);
            for (ts::GlyphGroupData const& c : classes) fea->addGroup(c.name, c.glyphs, c.mode);
        }
    }
    otl::_names.update(font->glyphs);

    // Cleared even when nothing is loaded below, so records of an earlier font cannot be carried
    // into this one.
    featureVariations_.clear();
    if (settings_.featuresDecompile || settings_.readKerningFromFeature) {
        char const* current = "GDEF";
        try {
            if (settings_.featuresDecompile) {
                struct Load {
                    char const* tag;
                    otl::TableType type;
                } const loads[] = {{"GDEF", otl::GDEF}, {"GSUB", otl::GSUB}, {"GPOS", otl::GPOS}};
                // GDEF goes first because the lookup flags in GSUB and GPOS refer to its glyph
                // classes. The try block surrounds the whole loop, so a failure in one table also
                // skips those after it.
                for (Load const& l : loads) {
                    current = l.tag;
                    std::string const bytes = rawBytes(file, l.tag);
                    if (bytes.empty()) continue;
                    std::istringstream in(bytes);
                    Stream s(&in);
                    fea->loadBinaryTable(&s, l.type, order);
                    // Copied, so that the renaming below can edit the records apart from the
                    // binary data.
                    if (l.type == otl::GSUB && fea->binData.gsub.featureVariations)
                        featureVariations_ = *fea->binData.gsub.featureVariations;
                }
            }
        } catch (Exception const& e) {
            // Code 34 passes through every handler for Exception in the layout and kerning steps
            // and ends the import; other errors are dropped or logged, and reading goes on with
            // what has been loaded.
            if (e.code == 34) throw;
            ts::eLog << "Layout exception: " << current << " --- " << e.code << std::endl;
        } catch (...) {
        }
    }

    // Runs before the check for binary data, so that lookups made from the Apple tables also go
    // through the renaming and the text generation below.
    aatLayout(file);

    if (font->hasFeaBinary()) {
        std::map<unsigned, unsigned> renames;
        fea->binData.gsub.generateGlyphNames(font, renames);
        // The new names must reach every holder of glyph names together: the features, the
        // kerning, the shared order and the feature variations. One left out would still refer to
        // names that are gone.
        if (!renames.empty()) {
            fea->renameGlyph(renames, true, true);
            font->kerning.renameGlyph(renames);
            // The kern table is read later through the same order: it must name the new glyphs.
            otl::GlyphOrder& o = layoutOrder(file).order;
            for (auto const& r : renames) {
                auto it = o.idToIndex.find(r.first);
                if (it == o.idToIndex.end()) continue;
                // The index is copied first because erasing invalidates the iterator. If id 50 at
                // index 7 becomes 90, idToIndex loses 50 and gains 90 with 7, and indexToId at 7
                // becomes 90.
                uint16_t const index = it->second;
                o.idToIndex.erase(it);
                o.idToIndex[r.second] = index;
                o.indexToId[index] = r.second;
            }
            for (otl::FeatureVariationsRecord& r : featureVariations_) {
                // Keys of a map cannot be changed in place, so a new map is built with both the
                // replaced glyph and its substitute renamed.
                std::map<std::string, otl::FeatureVariationDest> subs;
                for (auto& s : r.substitutions) {
                    otl::FeatureVariationDest d = s.second;
                    d.glyph = renamed(renames, d.glyph);
                    subs[renamed(renames, s.first)] = d;
                }
                r.substitutions = std::move(subs);
            }
        }
    }

    // Turns component numbers into glyph names and erases those that do not resolve. It must run
    // once per glyph set: a component that already has a name is no longer a number and would be
    // erased.
    resolveComponents(file);

    // Comes after the renaming, so the records handed over carry the new glyph names.
    if (settings_.featuresDecompile)
        loadFeatureVariations(font, dynamic_cast<tFvar*>(file.getTable(Tag("fvar"), false)), &featureVariations_);

    if (font->hasFeaBinary()) {
        try {
            fea->setParentStyle(style);
            if (settings_.featuresDecompile) fea->updateTextStorageFromBinary(&settings_.feaFile);
            fea->generateAnchors();
        } catch (Exception const& e) {
            if (e.code == 34) throw;
            ts::eLog << "Layout exception while making fea-text from binary: OT exception --- " << e.code
                     << std::endl;
        } catch (...) {
            ts::eLog << "Making fea-text from binary error: something is wrong." << std::endl;
        }
    }

    if (settings_.featuresStore)
        for (char const* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF"}) {
            // An absent or empty table leaves no entry in font->tables.
            std::string bytes = rawBytes(file, tag);
            if (!bytes.empty()) font->tables[tag] = std::move(bytes);
        }
}

void Parser::storedTables(FontFile& file)
{
    if (!settings_.decompileTables) return;
    std::set<std::string> excluded;
    for (auto const& e : settings_.excludeTables) excluded.insert(e.first);
    // A variable font's names are those of its instances and axes: they always stay.
    if (file.hasTable(Tag("fvar")) && !excluded.count("fvar")) excluded.erase("name");
    for (Table* t : file.tables) {
        std::string const tag = t->tag.text();
        if (excluded.count(tag)) continue;
        // With a table server the bytes come from it instead of the stream, and a table it cannot
        // supply is kept as an empty entry.
        if (file.server) {
            unsigned length = 0;
            char const* data = file.server->getTable(t->tag, length);
            font->tables[tag] = data ? std::string(data, length) : std::string();
            continue;
        }
        if (!file.in || !file.in->in) throw Exception(2);
        // The directory's lengths were checked against the file when it was read; the read itself
        // still fails rather than keeping a short copy.
        std::string bytes(t->length, '\0');
        // Offsets count from the start of the stream. An empty table skips the read, but the
        // stream state is still checked after the seek.
        file.in->seekg(t->offset);
        if (t->length) file.in->read(&bytes[0], t->length);
        if (!file.in->in->good()) throw Exception(2);
        font->tables[tag] = std::move(bytes);
    }
}

void Parser::featureOpticalBounds()
{
    otl::LayoutFea* fea = font->getLayoutFea();
    // Left and right bounds from the features are loaded only when the font has both binary and
    // text features and at least one of the two tags.
    if (font->hasFeaBinary() && font->hasFea() && (fea->hasFeature(Tag("lfbd")) || fea->hasFeature(Tag("rtbd"))))
        fea->binData.loadOpticalAlignmentFromFeature(font, style);
    ts::Color const red(168 / 255.0, 0, 1 / 255.0, 1);
    auto guide = [&](ts::Layer& l, double x, char const* name) {
        ts::Guide g;
        g.init(x, false);
        g.name = name;
        g.color = red;
        l.guides.push_back(g);
    };
    // Works on the font's own glyphs, not on the clones in glyphs_, so the guides end up in the
    // finished font.
    for (ts::Glyph* g : font->glyphs) {
        ts::TessaronData* d = g ? g->tsData() : nullptr;
        if (!d) continue;
        for (ts::Layer& l : d->layers) {
            // The features' bounds where they gave one, else the optical bounds table's.
            bool const left = l.opticalLeftSet || l.hasLeftGuideOffset;
            bool const right = l.opticalRightSet || l.hasRightGuideOffset;
            // The distance is measured inward from the left edge and its sign is turned: an offset
            // of -20 puts the guide at 20.
            if (left) guide(l, -(l.opticalLeftSet ? l.opticalLeft : l.leftGuideOffset), "ol");
            // The right guide is measured back from the advance width: a width of 600 and an
            // offset of 30 give 570. Without a width it counts from 0.
            if (right)
                guide(l, (l.hasAdvanceWidth ? l.advanceWidth : 0) -
                             (l.opticalRightSet ? l.opticalRight : l.rightGuideOffset),
                      "or");
        }
    }
}

void Parser::kerning(FontFile& file)
{
    otl::LayoutFea* fea = font->getLayoutFea();
    bool fromFeature = false;
    // The kern feature is tried first; the kern table is only read when the feature is absent,
    // unwanted or fails.
    if (settings_.readKerningFromFeature && font->hasFea() && fea->hasFeature(Tag("kern"))) {
        // Returns true only when the load ran to its end. A logged failure gives false, which lets
        // the next source be tried.
        auto guarded = [&](auto&& load) {
            try {
                load();
                return true;
            } catch (Exception const& e) {
                if (e.code == 34) throw;
                ts::eLog << "Layout exception file parsing 'kern' feature: OT exception --- " << e.code << std::endl;
            } catch (...) {
                ts::eLog << "'kern' feature parsing error: something is wrong." << std::endl;
            }
            return false;
        };
        ts::Axes const& axes = style->axes;
        ot::ItemVariationStore const* store = fea->binData.gdef ? fea->binData.gdef->itemVarStore : nullptr;
        // With masters and a variation store, kerning is read once per master, each at its own
        // place in the design space.
        if (!axes.masters.empty() && store) {
            std::vector<otl::VarDeltaInfo> deltas;
            font->masterKernings.clear();
            for (ts::Master const& m : axes.masters) {
                otl::VarDeltaInfo d;
                d.store = store;
                // If the position cannot be normalized, the master's stored normalized position is
                // used.
                if (!axes.normalizePosition(d.coordinates, m.position)) d.coordinates = m.normalizedPosition;
                deltas.push_back(d);
                font->masterKernings.emplace_back();
            }
            fromFeature = guarded([&] {
                std::vector<ts::Kerning*> kernings;
                std::vector<otl::VarDeltaInfo const*> infos;
                // Pointers are collected only after both containers are filled, since growing a
                // vector may move its elements. Entry i of both lists belongs to master i.
                for (size_t i = 0; i < deltas.size(); ++i) {
                    kernings.push_back(&font->masterKernings[i]);
                    infos.push_back(&deltas[i]);
                }
                fea->binData.loadKerningFromKernFeature(kernings, otl::KernConvByFormat, infos);
                // The first master's kerning also serves as the font's plain kerning.
                font->kerning = font->masterKernings.front();
            });
            // Half-read master kernings are thrown away before the plain load without variations
            // is tried.
            if (!fromFeature) font->masterKernings.clear();
        }
        if (!fromFeature)
            fromFeature = guarded([&] {
                fea->binData.loadKerningFromKernFeature(font->kerning, otl::KernConvByFormat, nullptr);
            });
    }
    if (fromFeature || !settings_.readKerningFromTable || !file.hasTable(Tag("kern"))) return;
    try {
        auto* kern = dynamic_cast<tKern*>(file.getTable(Tag("kern"), false));
        if (!kern) return;
        LayoutGlyphOrder const& order = layoutOrder(file);
        // The table needs the font and the glyph order before it is loaded, so init must come
        // before loadTheTable. The order already carries any names changed in layoutTables.
        kern->init(font, &order);
        // The loader reports a failed read itself and then refuses the table.
        file.loadTheTable(kern, true);
        kern->getFontKerning(order.order, font->kerning);
    } catch (Exception const& e) {
        if (e.code == 34) throw;
        ts::eLog << "[kern] table cannot be imported because of parsing error." << std::endl;
    } catch (...) {
        ts::eLog << "[kern] table cannot be imported because of parsing error." << std::endl;
    }
}

} // namespace ot
