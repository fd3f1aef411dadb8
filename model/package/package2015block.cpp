// The font's data in the older binary layout of package files (format versions 1 to 6): its
// glyph list and its font-level guidelines; every other part of the font came from the property
// lists the file carries beside it.
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/hinting/TtInterpreter.h"

namespace {

// Each section tag is paired with the one entry tag accepted inside it; the type numbers check the
// objects that the entries yield.
constexpr int kTagGlyphList = 17, kTagGlyphEntry = 9;
constexpr int kTagGuidelineList = 35, kTagGuidelineEntry = 10;
constexpr int kGlyphType = 62, kGuidelineType = 51;

} // namespace

// Lets a font be read that has no data package yet: an empty one is made and entered under its
// identifier. A font that already has a package keeps it.
void PackageImpl::ensureFontData()
{
    if (package)
        return;
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    package = new ts::Package(style, font);
    style->remove();
    font->remove();
    ownsPackage = true;
    enter(package->id, this);
}

bool PackageImpl::readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    ensureFontData();
    ts::Font* font = package->font;
    if (!font)
        return false;
    // The old glyphs go before the first tag is read, so a second read replaces them. A refused
    // block does not bring them back.
    glyphIds.clear();
    font->source.kind = 20;
    font->clearGlyphs();
    // The style takes its copy after the kind is set, so both carry the same source.
    if (package->style)
        package->style->source = font->source;
    currentMaster().clear(false);
    int glyphsRead = 0;
    const bool complete = !deferCompletion;
    QList<ovGlyph> read;
    // Records the reason in the reader and yields false, so that each failing check can leave in
    // one statement.
    const auto refuse = [&](const QString& why) {
        r.addError(why);
        return false;
    };
    int tag = 0;
    // Sections nest: tag 17 opens the glyph list, each 9 inside it precedes one object, and a
    // false from readTag ends the level. A failure can end a level the same way, so it is tested
    // inside the loops and once more after the outer one.
    while (r.readTag(tag, nullptr)) {
        if (r.failed())
            return refuse(QStringLiteral("The font ends in the middle of its data"));
        if (tag == kTagGlyphList) {
            int inner = 0;
            while (r.readTag(inner, nullptr)) {
                if (r.failed())
                    return refuse(QStringLiteral("The font ends in the middle of its glyph list"));
                if (inner != kTagGlyphEntry)
                    return refuse(QStringLiteral("The glyph list holds an entry %1 that is no glyph").arg(inner));
                // A glyph handle can wrap any object, so the type number is compared before the
                // object is used as a glyph.
                ovGlyph g(r.readObject());
                if (r.failed() || r.hasErrorMsg() || !g.isLive() || g.type() != kGlyphType)
                    return refuse(QStringLiteral("The glyph list holds a damaged glyph"));
                // An object that comes up again in the list joins the font only once.
                if (read.contains(g))
                    continue;
                read.append(g);
                if (!_append_readed_glyph(g, glyphsRead, font, complete))
                    return refuse(QStringLiteral("The glyph \"%1\" cannot join the font").arg(g.name()));
            }
        } else if (tag == kTagGuidelineList) {
            // The list belongs to the current master and is filled in place, so guidelines read
            // before a refusal stay in it.
            QList<ovObject>& list = currentMaster().guidelines;
            int inner = 0;
            while (r.readTag(inner, nullptr)) {
                if (r.failed())
                    return refuse(QStringLiteral("The font ends in the middle of its guidelines"));
                if (inner != kTagGuidelineEntry)
                    return refuse(QStringLiteral("The guideline list holds an entry %1 that is no guideline").arg(inner));
                ovGuideLine g(r.readObject());
                if (r.failed() || !g.isLive() || g.type() != kGuidelineType)
                    return refuse(QStringLiteral("The guideline list holds a damaged guideline"));
                if (list.contains(g))
                    continue;
                g.setOwner(ovObject(this));
                list.append(g);
            }
            // The counter is set from the whole list, not from the entries of this section alone.
            guidelineCounter = list.size();
        } else if (tag < 0) {
            // A value entry carries no length: one the font does not know cannot be stepped over.
            return refuse(QStringLiteral("The font holds an entry %1 of no known kind").arg(tag));
        }
        // A section the font does not know: its entries follow in place and are read as the
        // font's own.
    }
    if (r.failed())
        return refuse(QStringLiteral("The font ends in the middle of its data"));
    // The maps are rebuilt once, after the last glyph has joined, and not for each glyph.
    font->rebuildMaps();
    const PackageMaster& m = currentMaster();
    // Zone numbers can only be resolved once the glyphs and their layers are there, hence after
    // the reading. A master without zones has nothing to resolve them against, and the pass is
    // skipped.
    if (!m.ttZonesT.isEmpty() || !m.ttZonesB.isEmpty()) {
        // Hinting commands of this layout name their zones by number.
        ts::ttInterpreter interpreter;
        const ovPackage self{ovObject(this)};
        // The interpreter is set up from the font once and then shared by all layers.
        self.initItr(&interpreter);
        for (const ovGlyph& g : read)
            if (const QList<ovLayer>* layers = g.layers(false))
                for (const ovLayer& l : *layers)
                    if (l.isValid())
                        l.tthFixZones(&interpreter);
    }
    _update_guidelines();
    return true;
}
