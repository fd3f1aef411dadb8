/*
 * Turns a type number into a new object through one table of creator functions shared by the whole
 * process. Layers fill the table with registerCreator, which checks each number against a fixed
 * list; registerModelTypes adds the model's own classes. The first createObject seals the table,
 * so registration has to be finished before then. After that lookups take no lock.
 */
#include "model/storage/objectfactory.h"

#include "model/object/objectlistimpl.h"
#include "model/shapes/ovanchor.h"
#include "model/shapes/ovexpression.h"
#include "model/shapes/ovguideline.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovpropertydouble.h"
#include "model/glyph/ovsticker.h"
#include "model/object/ovfont.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/object/ovstate.h"

#include <QHash>
#include <algorithm>
#include <atomic>

namespace {

// This list is wider than what registerModelTypes fills in: 1 and 20, for example, get no creator
// there. A new class needs its number here as well, or its registration is refused, and
// registerModelTypes does not look at the result.
const int kFactoryTypes[] = {1,  6,  16, 20, 21, 22, 23, 24, 26, 27, 47, 49, 51,  53,  59,  60,  61,
                             62, 63, 64, 66, 67, 70, 72, 73, 76, 78, 79, 80, 81,  82,  83,  84,  85,
                             86, 87, 88, 89, 90, 100, 101, 102, 180, 181, 182, 183, 184, 187, 210, 211};

// Set by the first creation: from then on readers may run on any thread, so the table is sealed.
std::atomic<bool> sealed{false};

// A local static is built on first use, so a registration that runs during static initialisation
// still finds a constructed table.
QHash<int, ovObjectFactory::Creator>& creators()
{
    static QHash<int, ovObjectFactory::Creator> table;
    return table;
}

} // namespace

bool ovObjectFactory::isFactoryType(int type)
{
    return std::find(std::begin(kFactoryTypes), std::end(kFactoryTypes), type) != std::end(kFactoryTypes);
}

bool ovObjectFactory::registerCreator(int type, Creator creator)
{
    // The acquire load pairs with the release store in createObject.
    if (!creator || !isFactoryType(type) || sealed.load(std::memory_order_acquire))
        return false;
    // A second registration of the same number before sealing replaces the first creator and also
    // returns true.
    creators().insert(type, creator);
    return true;
}

void ovObjectFactory::registerModelTypes()
{
    // The lambdas capture nothing and name ovObject as their return type, which lets them convert
    // to the plain function pointer Creator.
    registerCreator(6, []() -> ovObject { return ovState(0); });
    registerCreator(16, []() -> ovObject { return ovObjects(); });
    registerCreator(63, []() -> ovObject { return ovFont::createInstance(); });
    registerCreator(21, []() -> ovObject { return ovNode::createInstance(); });
    registerCreator(47, []() -> ovObject { return ovContour::createInstance(); });
    registerCreator(59, []() -> ovObject { return ovShape::createEmptyInstance(); });
    registerCreator(60, []() -> ovObject { return ovShapeData(); });
    registerCreator(61, []() -> ovObject { return ovLayer::createInstance(); });
    // Each local time taken reads the time zone again; a read glyph takes its time from its block.
    registerCreator(62, []() -> ovObject { return ovGlyph(new GlyphImpl(QString(), 0, QDateTime())); });
    registerCreator(66, []() -> ovObject { return ovPackage::createInstance(); });
    registerCreator(80, []() -> ovObject { return ovGroupShapesBuilder(); });
    registerCreator(85, []() -> ovObject { return ovCompositeShapesBuilder(); });
    registerCreator(27, []() -> ovObject { return ovPinPoint(QPointF(), FreePosition); });
    registerCreator(51, []() -> ovObject { return ovGuideLine::createInstance(); });
    registerCreator(187, []() -> ovObject { return ovNodeToGuidelineCoordsAnchor(ovNode()); });
    registerCreator(49, []() -> ovObject { return ovSticker(QString()); });
    registerCreator(84, []() -> ovObject { return ovExpression::createInstance(); });
    registerCreator(210, []() -> ovObject { return ovPropertyDouble::createInstance(); });
}

ovObject ovObjectFactory::createObject(int type, bool* ok)
{
    // Sealing comes before the lookup, so even a request for an unknown number closes the table to
    // later registrations.
    sealed.store(true, std::memory_order_release);
    auto it = creators().constFind(type);
    bool found = it != creators().constEnd();
    if (ok)
        *ok = found;
    // An unregistered number gives ovNull and sets ok to false. A caller may pass a null ok and go
    // by the object alone.
    return found ? it.value()() : ovNull();
}
