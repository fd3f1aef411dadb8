// Arbitrary glyph recipes (stored in fonts and given by scripts) through recipe generation and the
// dependency walk over a small font: no recipe crashes, reads past its text or gives a value that
// is not finite.
#include "model/font/fontmetrics.h"
#include "model/layer/glyphcomponent.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/package/packageimpl.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Builds a ten-glyph font once and runs each input against it as a recipe. Every glyph gets one
// "Regular" layer with an outline, an advance width and two anchors, so a recipe that names it has
// real geometry to work on. The target then generates from the recipe in four variants, checks the
// numbers that come out, and finishes with the dependency walk and recipe preparation.
struct Font {
    ts::Package* package = new ts::Package(new ts::Style, new ts::Font);
    ovPackage font;
    ts::Glyph* lastGlyph = nullptr;

    Font()
    {
        // Types, factory and static glyph data are set up before the first ovGlyph and ovLayer are
        // made below.
        TagTypes::init();
        ovObjectFactory::registerModelTypes();
        ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        ovGlyph::initStaticData();
        package->style->remove();
        package->font->remove();
        package->style->metrics.upm = 1000;
        font = ovPackage(package);
        // Varies the measurements so that glyphs can be told apart: "acute" has k = 2, so its
        // advance is 400, its stem runs from (20, 0) to (20, 540) and its anchors sit at x = 10.
        int k = 0;
        for (const char* name : {"A", "a", "acute", "f", "i", "f_i", "Aacute", "a.sc", "x+y", "space"}) {
            auto* g = new ts::Glyph(name);
            g->advanceWidth = 300 + 50 * k;
            package->font->addGlyph(g);
            ovGlyph app(g, package);
            ovLayer l = ovLayer::createInstance();
            l.setName(QStringLiteral("Regular"));
            ts::Contour c;
            c.addNode(ts::Node::Move, ts::Point(10 * k, 0));
            c.addNode(ts::Node::On, ts::Point(10 * k, 500 + 20 * k));
            c.addNode(ts::Node::On, ts::Point(200, 500 + 20 * k));
            l.addShape(ovShape(ts::Shape(c)));
            l.setAdvanceWidth(g->advanceWidth);
            for (const char* anchor : {"#entry", "#exit"}) {
                ovPinPoint pin(QPointF(5 * k, 10), FreePosition);
                pin.setName(QLatin1String(anchor));
                pin.setAnchor(true);
                l.addAnchor(pin);
            }
            app.addLayer(l, false, false, true);
            app.d()->needImport = false;
            // Overwritten on each turn, so it ends up as "space", the last name in the list.
            lastGlyph = g;
            ++k;
        }
        package->font->rebuildMaps();
        packageImplOf(font)->currentMaster().italicAngle = 12;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // Shared by all inputs of the process, so anything a recipe changed in the font would still be
    // there for the next one.
    static Font f;
    // The size is passed because the input has no terminating zero.
    const QString recipe = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const FontMetrics metrics(f.font, QStringLiteral("Regular"));
    QList<GlyphComponent> out;
    QStringList missing;
    QMap<QString, QVariant> properties;
    double advance = 0;
    // The results are declared outside the loops and not reset here, so each later variant is
    // handed the lists, properties and advance the one before it left.
    for (bool reference : {false, true})
        for (bool rtl : {false, true}) {
            f.font.generateGlyph(reference ? f.lastGlyph : nullptr, out, advance, reference, recipe,
                                 QStringLiteral("Regular"), metrics, rtl, missing, properties);
            if (!std::isfinite(advance))
                abort();
            // Checks both offsets and the horizontal scale of each component; the other matrix
            // terms are not looked at.
            for (const GlyphComponent& c : out)
                if (!std::isfinite(c.transform.dx()) || !std::isfinite(c.transform.dy()) ||
                    !std::isfinite(c.transform.m11()))
                    abort();
        }
    f.font.collectGenerateDependences(nullptr, out, true, recipe, QStringLiteral("Regular"), metrics, missing);
    f.font.prepareRecipe(recipe, 0xFFFFFFFFu, true);
    return 0;
}
