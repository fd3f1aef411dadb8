/*
 * Provides the process-wide model object, whose factory ovObject::createObject() uses to make
 * objects, and turns type numbers into names.
 */
#include "model/ovmodel.h"

#include "model/ovobject.h"
#include "model/storage/objectfactory.h"

ovModel* ovModel::instance()
{
    // Built on the first call; C++ makes that initialisation thread-safe.
    static ovModel model;
    return &model;
}

// reset() deletes the previous factory, so pointers obtained earlier from objectFactory() become
// invalid.
void ovModel::registerObjectFactory(IObjectFactory* factory) { m_factory.reset(factory); }

QString ovModel::typeToStr(const ovObject& object) { return typeToStr(object.type()); }

QString ovModel::typeToStr(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Transform");
    case 6: return QStringLiteral("State");
    case 16: return QStringLiteral("Objects");
    case 21: return QStringLiteral("Node");
    case 27: return QStringLiteral("PinPoint");
    case 47: return QStringLiteral("Contour");
    case 49: return QStringLiteral("Sticker");
    case 51: return QStringLiteral("GuideLine");
    case 53: return QStringLiteral("MarkerPoint");
    case 59: return QStringLiteral("Element");
    case 60: return QStringLiteral("ElementData");
    case 61: return QStringLiteral("Layer");
    case 62: return QStringLiteral("Glyph");
    case 63: return QStringLiteral("Font");
    case 64: return QStringLiteral("TextBlock");
    case 66: return QStringLiteral("Package");
    // A null string marks an unknown number, so callers can test the result with isEmpty().
    default: return QString();
    }
}
