/*
 * Steers four walks over object trees. Each walk hands visit() one object at a time, and the
 * visitor answers through skipChildren, which keeps the walk out of that object's children, and
 * stop, which asks it to end. Results gather in public fields for the caller to read afterwards.
 * Creating, finding and accumulating states work downwards, while the glyph collector climbs from
 * element data through its owners to layers and their glyphs.
 */
#include "model/object/historyvisitors.h"

#include "model/object/histobjectimpl.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"

#include <algorithm>

namespace {

constexpr int kContour = 47;
constexpr int kElementData = 60;
constexpr int kLayer = 61;
constexpr int kGlyph = 62;
constexpr int kMastersContainer = 410;

// Shape builders keep their own generated content, which has no history of its own.
bool isBuilder(int type) { return type >= 72 && type <= 83; }

} // namespace

bool isHistoryClass(int type)
{
    switch (type) {
    case 51:
    case 59:
    case 60:
    case 61:
    case 62:
    case 66:
    case kMastersContainer:
        return true;
    default:
        return false;
    }
}

void CreateHistoryState::visit(ovObject* object)
{
    if (!object || !object->impl())
        return;
    const int type = object->type();
    if (isHistoryClass(type)) {
        if (HistObjectImpl* h = HistObjectImpl::cast(*object)) {
            // State 0 has to exist before the new state is added, so that undo has something to
            // return to.
            if (h->states().isEmpty())
                h->checkInitHistoryState(0);
            if (h->hasHistoryState(index)) {
                h->appendGlyphIfExistsState(index, glyphKey);
            } else {
                h->createHistoryState(index, glyphKey, true);
                objects.append(*object);
            }
        } else {
            objects.append(*object);
        }
    }
    if (type == kContour || isBuilder(type))
        skipChildren = true;
}

void FindHistoryState::visit(ovObject* object)
{
    if (!object || !object->impl())
        return;
    const int type = object->type();
    if (isHistoryClass(type)) {
        HistObjectImpl* h = HistObjectImpl::cast(*object);
        if (h && h->hasHistoryState(index)) {
            found = true;
            stop = true;
            return;
        }
    }
    if (type == kContour || isBuilder(type))
        skipChildren = true;
}

void StatesAccumulator::visit(ovObject* object)
{
    HistObjectImpl* h = object ? HistObjectImpl::cast(*object) : nullptr;
    if (!h) {
        skipChildren = true;
        return;
    }
    const int type = h->type();
    // At package level a glyph still adds its own states below; only its children are left out.
    if ((level == LevelPackage && type == kGlyph) || isBuilder(type))
        skipChildren = true;
    if (h->states().isEmpty()) {
        // Returns without setting skipChildren, so the children are still walked.
        if (!createMissing)
            return;
        h->checkInitHistoryState(0);
    }
    h->extendHistoryStates(indexes, upToCurrent);
    highestIndex = std::max(highestIndex, h->currentHistoryIndex());
}

void CollectIntersectedGlyphs::visit(ovObject* object)
{
    if (!object || !object->impl() || object->type() != kElementData)
        return;
    const ovShapeData data(*object);
    // Content met before is not climbed again, which also ends the recursion when included content
    // leads back to itself. The set lasts as long as the visitor, across several walks.
    if (visitedData.contains(data.identity())) {
        skipChildren = true;
        return;
    }
    visitedData.insert(data.identity());
    const std::set<objId>* owners = data.owners_id_set();
    if (!owners)
        return;
    // A copy: climbing may reach code that touches the owner records.
    const std::set<objId> ids = *owners;
    for (objId id : ids) {
        const ovShape element(ovObject{id});
        if (!element.isLive())
            continue;
        ovObject owner = element.owner();
        if (!owner.isLive())
            continue;
        if (owner.type() == kLayer) {
            const ovGlyph glyph = ovLayer(owner).glyph();
            if (!glyph.isLive())
                continue;
            if (onlyNew) {
                const HistObjectImpl* h = HistObjectImpl::cast(glyph);
                if (h && !h->states().isEmpty())
                    continue;
            }
            glyphs.insert(glyph.glyphKey());
        } else {
            // The climb must not change whether the walk descends into the object visited first.
            const bool skip = skipChildren;
            // Goes further up only when the owner is itself element data; for other types the
            // nested call returns at once. With data A included in data B, whose element sits in a
            // layer, A leads to B and B to that layer's glyph.
            visit(&owner);
            skipChildren = skip;
        }
    }
}
