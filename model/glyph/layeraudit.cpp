/*
 * Holds audit findings in one static table keyed by layer identity, which update() fills through
 * the registered runner and the other functions read or clear; an invalid layer has no findings.
 */
#include "model/glyph/layeraudit.h"

#include "model/layer/ovlayer.h"

#include <QHash>

namespace {

LayerAudit::Runner*& runner()
{
    static LayerAudit::Runner* r = nullptr;
    return r;
}

// By the layer's run-unique identity: a dead layer's results are never found again, and are
// dropped at the next run.
QHash<objId, QList<ovObject>>& results()
{
    static QHash<objId, QList<ovObject>> r;
    return r;
}

} // namespace

void LayerAudit::setRunner(Runner* r) { runner() = r; }

bool LayerAudit::update(const ovLayer& layer, const QList<int>& tests)
{
    if (!runner() || !layer.isValid())
        return false;
    // erase() returns the next entry, so the iterator is advanced in only one of the two branches.
    for (auto it = results().begin(); it != results().end();)
        it = ovObject::haveObject(it.key()) ? std::next(it) : results().erase(it);
    const objId id = layer.identity();
    QList<ovObject> found = runner()->run(layer, tests, results().value(id));
    // An empty list is removed instead of stored, because has() tests only for the key and would
    // otherwise report findings for a layer that has none.
    if (found.isEmpty())
        results().remove(id);
    else
        results().insert(id, found);
    return true;
}

void LayerAudit::clear(const ovLayer& layer)
{
    if (layer.isValid())
        results().remove(layer.identity());
}

QList<ovObject> LayerAudit::info(const ovLayer& layer)
{
    return layer.isValid() ? results().value(layer.identity()) : QList<ovObject>();
}

bool LayerAudit::has(const ovLayer& layer) { return layer.isValid() && results().contains(layer.identity()); }

bool LayerAudit::hasId(const ovLayer& layer, objId id)
{
    for (const ovObject& o : info(layer))
        if (o.identity() == id)
            return true;
    return false;
}
