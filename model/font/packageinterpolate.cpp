// Fonts interpolated at a design location: a new master inside this font, or a new font.
#include "model/font/ovpackage.h"
#include "model/variations/variations.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"

#include <cmath>

namespace {

double roundHalf(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// Whole-number coordinates and advances in every outline layer of the font data.
void roundOutlines(ts::Package* package)
{
    for (ts::Glyph* g : package->font->glyphs) {
        if (!g)
            continue;
        g->advanceWidth = roundHalf(g->advanceWidth);
        if (ts::TessaronData* data = g->tsData())
            for (ts::Layer& l : data->layers) {
                l.advanceWidth = roundHalf(l.advanceWidth);
                for (ts::Shape& s : l.shapes)
                    for (ts::Contour& c : s.contours)
                        for (ts::Node& n : c.nodes)
                            n.point = ts::Point(roundHalf(n.point.x), roundHalf(n.point.y));
            }
    }
}

} // namespace

bool ovPackage::interpolateMaster(const ovLocation& location, const QString& name) const
{
    ovPackage self(*this);
    QString created;
    if (!Variations::createPackageInstance(QList<ovPackage>{self}, self, location, false, created))
        return false;
    QSet<unsigned int> changed;
    updateComposites(created, false, QSet<unsigned int>(), changed, true);
    if (!name.isEmpty() && name != created)
        renameLayer(created, name);
    return true;
}

ovPackage ovPackage::interpolateInstance(const ovLocation& location, bool round) const
{
    ts::Package* package = Variations::createInstancePackage(QList<ovPackage>{*this}, location, true);
    if (!package)
        return ovPackage();
    // Rounding is the main window's command in the application; the font data is rounded here.
    if (round)
        roundOutlines(package);
    const ovPackage font = ovPackage::create(package);
    if (round)
        font.setRoundCoordinates(true);
    return font;
}
