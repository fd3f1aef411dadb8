/*
 * Translates object type numbers to names and back, and holds the one model object, which owns the
 * object factory. Number to name scans the row table on each call. Name to number uses a hash that
 * the model's constructor fills, so strToType() calls instance() before it looks anything up.
 * Copying an object is left to that object's own clone().
 */
#include "model/object/ovmodel.h"

#include "model/object/ovobject.h"
#include "model/storage/objectfactory.h"

#include <atomic>

namespace {

struct TypeRow {
    int number;
    const char* name;
    const char* further;
};

#include "model/object/ovmodel_types.inc"

bool isUnregistered(int n)
{
    // These have a name that typeToStr gives, but strToType does not know them.
    switch (n) {
    case 11: case 100: case 101: case 102: case 421: case 422: case 423: case 65536: return true;
    default: return false;
    }
}

} // namespace

QHash<QString, int> ovModel::_types_hash;

ovModel::ovModel() : QObject(nullptr) { registerClasses(); }
ovModel::~ovModel() = default;

namespace {
std::atomic<bool> g_modelMade{false};
}

ovModel* ovModel::instance()
{
    static ovModel* model = [] {
        auto* m = new ovModel;
        // Set after the constructor has returned; exists() reads this flag and so can ask without
        // making the model.
        g_modelMade = true;
        return m;
    }();
    return model;
}

bool ovModel::exists() { return g_modelMade; }

void ovModel::registerObjectFactory(IObjectFactory* factory) { m_factory.reset(factory); }

void ovModel::registerClasses()
{
    for (const TypeRow& r : kTypeRows) {
        if (isUnregistered(r.number))
            continue;
        if (r.name)
            _types_hash.insert(QString::fromLatin1(r.name), r.number);
        if (r.further) {
            // Only the unnamed rows' texts carry the number; the other further names are plain.
            const QString further = QString::fromLatin1(r.further);
            // A text with "%1" in row 7 is entered with 7 in that place. arg() is called only
            // then, since Qt warns when the marker is missing.
            _types_hash.insert(further.contains(QLatin1String("%1")) ? further.arg(r.number) : further, r.number);
        }
    }
}

QString ovModel::typeToStr(int type)
{
    // Rows without a name are passed over, so a number that has only such rows gives "undef: 7"
    // like an unknown one.
    for (const TypeRow& r : kTypeRows)
        if (r.number == type && r.name)
            return QString::fromLatin1(r.name);
    return QStringLiteral("undef: %1").arg(type);
}

QString ovModel::typeToStr(const ovObject& object) { return typeToStr(object.isNull() ? -1 : object.type()); }

int ovModel::strToType(const QString& name, int def)
{
    instance();
    auto it = _types_hash.constFind(name);
    return it == _types_hash.constEnd() ? def : it.value();
}

ovObject ovModel::cloneObject(const ovObject& object)
{
    if (!object.isLive())
        return ovObject();
    return object.impl()->clone();
}
