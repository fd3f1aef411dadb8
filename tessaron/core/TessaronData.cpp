// The outline record: layer naming conventions, lookups, the companion-layer sort and closing-point repair.
#include "tessaron/core/TessaronData.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Node.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ts {

namespace {

// Holds a glyph outline as an ordered list of named layers and answers questions about it. Counts,
// colors, pictures and hints come from the one layer that activeOf picks, while hasBody and hasSvg
// look through the whole list. Lookups return pointers into the std::list, which survive the
// adding of other layers, but sortMaskLayers rebuilds the list mostly from copies and so ends
// them. checkClosepaths repairs compatible non-service layers in step. The Glyph methods fetch the
// record by its type tag and pass the work on.
bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool nameMatches(const std::string& a, const std::string& b, bool exact)
{
    return exact ? a == b : iequals(a, b);
}

// A layer has a body when it shows (visible or active), is not an inactive service layer,
// and holds a node or a picture.
bool layerHasBody(const Layer& l)
{
    if (!l.visible && !l.active)
        return false;
    if (l.service && !l.active)
        return false;
    return l.countNodes() > 0 || l.hasPictures(true);
}

// An empty name yields begin(), which on an empty list equals end(), so one comparison with end()
// tells callers about failure in both cases.
template <class Layers>
auto firstNamed(Layers& layers, const std::string& name, bool exact) -> decltype(layers.begin())
{
    if (name.empty())
        return layers.begin();
    return std::find_if(layers.begin(), layers.end(),
                        [&](const Layer& l) { return nameMatches(l.name, name, exact); });
}

// Tries three passes in falling priority: a non-service layer flagged active, a layer named
// exactly "Body", then the first non-service layer. With "Light" and "Body" and no flag set the
// result is "Body"; once "Light" is flagged, it wins. Null comes back when the list is empty or
// holds just service layers, none of them named "Body".
template <class Layers>
auto activeOf(Layers& layers) -> decltype(&*layers.begin())
{
    using Ptr = decltype(&*layers.begin());
    if (layers.empty())
        return Ptr();
    for (auto& l : layers)
        if (l.active && !l.service)
            return &l;
    for (auto& l : layers)
        if (l.name == "Body")
            return &l;
    for (auto& l : layers)
        if (!l.service)
            return &l;
    return Ptr();
}

// Ignores the active flag, so activating another layer does not change the result.
template <class Layers>
auto bodyOf(Layers& layers) -> decltype(&*layers.begin())
{
    using Ptr = decltype(&*layers.begin());
    for (auto& l : layers)
        if (l.name == "Body")
            return &l;
    for (auto& l : layers)
        if (!l.service)
            return &l;
    return Ptr();
}

// Strict order of the layer sort: pixel-size layers first (larger sizes first), then by the order
// map, then names in descending byte order.
struct CompareLayerSortHelper {
    // Null leaves out the map step; names then decide right after the pixel sizes.
    const std::map<std::string, int>* order;

    bool operator()(const Layer& a, const Layer& b) const
    {
        const bool ppmA = startsWith(a.name, "ppm."), ppmB = startsWith(b.name, "ppm.");
        // Sizes are compared as numbers, so "ppm.20" comes before "ppm.9", where descending text
        // order would put "ppm.9" first.
        if (ppmA && ppmB)
            return std::atoi(a.name.c_str() + 4) > std::atoi(b.name.c_str() + 4);
        if (ppmA != ppmB)
            return ppmA;
        if (order) {
            // Names in the map go before names outside it, lower values first. Two mapped names
            // with equal values count as equivalent, and the stable sort leaves them in their
            // former order.
            auto ia = order->find(a.name), ib = order->find(b.name);
            const bool inA = ia != order->end(), inB = ib != order->end();
            if (inA && !inB)
                return true;
            if (inB && !inA)
                return false;
            if (inA && inB)
                return ia->second < ib->second;
        }
        return a.name > b.name;
    }
};

} // namespace

std::string _short_layer_name(const std::string& name)
{
    // Searching from index 1 keeps a leading separator as part of the name. A colon wins even over
    // a hash that stands before it: "A#1:2" gives "A#1", while "A#1" gives "A".
    const size_t colon = name.find(':', 1);
    if (colon != std::string::npos)
        return name.substr(0, colon);
    const size_t hash = name.find('#', 1);
    if (hash != std::string::npos)
        return name.substr(0, hash);
    return name;
}

// A source of another type than dtTrueType adds no layers. The import works on the source itself
// and may clear its instructions, so the source is not left untouched.
TessaronData::TessaronData(GlyphData* source, void*)
{
    if (!source) {
        status = gdsInvalid;
        return;
    }
    if (source->getType() == dtTrueType)
        importTrueTypeData(static_cast<TrueTypeData*>(source), false, false);
}

TessaronData::~TessaronData() = default;

// The caller owns the result. Building it without a source marks it gdsInvalid, hence the explicit
// gdsOK; the cached box, matrix and flags are not carried over.
TessaronData* TessaronData::copy() const
{
    TessaronData* c = new TessaronData(nullptr);
    c->status = gdsOK;
    c->layers = layers;
    return c;
}

bool TessaronData::hasBody(bool) const
{
    return std::any_of(layers.begin(), layers.end(), layerHasBody);
}

bool TessaronData::hasPictures(bool withSvg) const
{
    const Layer* a = activeLayer();
    return a && a->countShapes() > 0 && a->hasPictures(withSvg);
}

bool TessaronData::hasSvg() const
{
    return std::any_of(layers.begin(), layers.end(), [](const Layer& l) { return l.hasSvg(); });
}

bool TessaronData::hasColors() const
{
    const Layer* a = activeLayer();
    return a && a->countShapes() > 0 && a->hasColors();
}

// Hints count only on an active layer that also has a shape; a layer with hints alone gives false.
bool TessaronData::hasHints() const
{
    const Layer* a = activeLayer();
    return a && a->countShapes() > 0 && !a->hints.empty();
}

unsigned TessaronData::countPictures() const
{
    const Layer* a = activeLayer();
    return a && a->countShapes() > 0 ? static_cast<unsigned>(a->countPictures()) : 0;
}

unsigned TessaronData::countShapes() const
{
    const Layer* a = activeLayer();
    return a ? static_cast<unsigned>(a->countShapes()) : 0;
}

unsigned TessaronData::countNodesContours(unsigned int& contours) const
{
    // Set before the early return, so the caller gets a defined value even without an active
    // layer.
    contours = 0;
    const Layer* a = activeLayer();
    if (!a || a->countShapes() == 0)
        return 0;
    contours = static_cast<unsigned>(a->countContours());
    return static_cast<unsigned>(a->countNodes());
}

Layer* TessaronData::findLayer(const std::string& name, bool exact)
{
    auto it = firstNamed(layers, name, exact);
    return it == layers.end() ? nullptr : &*it;
}

const Layer* TessaronData::findLayer(const std::string& name, bool exact) const
{
    auto it = firstNamed(layers, name, exact);
    return it == layers.end() ? nullptr : &*it;
}

TessaronData::Layers::iterator TessaronData::findLayerIterator(const std::string& name, bool exact)
{
    return firstNamed(layers, name, exact);
}

TessaronData::Layers::const_iterator TessaronData::findLayerIterator(const std::string& name, bool exact) const
{
    return firstNamed(layers, name, exact);
}

// The lookup is exact, but an empty name still finds the first layer, so an unnamed layer is
// created only in an empty list. atEnd matters just for a layer that has to be created.
Layer* TessaronData::layerStrict(const std::string& name, bool atEnd)
{
    if (Layer* l = findLayer(name, true))
        return l;
    if (atEnd) {
        layers.emplace_back(name);
        return &layers.back();
    }
    layers.emplace_front(name);
    return &layers.front();
}

Layer* TessaronData::bodyLayer()
{
    return bodyOf(layers);
}

const Layer* TessaronData::bodyLayer() const
{
    return bodyOf(layers);
}

// Has no fallback to another layer, unlike bodyLayer: addShape, addContour and the TrueType import
// write to "Body" itself, which is appended if missing.
Layer* TessaronData::bodyLayerStrict()
{
    for (Layer& l : layers)
        if (l.name == "Body")
            return &l;
    layers.emplace_back("Body");
    return &layers.back();
}

Layer* TessaronData::activeLayer()
{
    return activeOf(layers);
}

const Layer* TessaronData::activeLayer() const
{
    return activeOf(layers);
}

// Prefers the mask whose name after "mask." equals the active layer's name, ignoring case.
// Otherwise the last layer that begins with "mask" is returned: with "Light" active, the list
// "mask.Bold", "mask" gives "mask". A new layer is made only when there is no such name at all.
Layer* TessaronData::maskLayer(bool create)
{
    const Layer* active = activeLayer();
    Layer* remembered = nullptr;
    for (Layer& l : layers) {
        if (l.name.size() < 4 || !iequals(l.name.substr(0, 4), "mask"))
            continue;
        // The length test has to come first, since substr(5) throws on the four-character name
        // "mask".
        if (l.name.size() >= 6 && active && iequals(l.name.substr(5), active->name))
            return &l;
        remembered = &l;
    }
    if (remembered || !create)
        return remembered;
    Layer mask("mask");
    // The service flag keeps this layer, although first in the list, from being taken by activeOf
    // as the first ordinary layer.
    mask.service = true;
    mask.wireframe = true;
    layers.push_front(mask);
    return &layers.front();
}

// Gives the "bw" layer when forced or when the active layer has colors or pictures. Without a "bw"
// layer the active one is returned, which may be null.
Layer* TessaronData::blackLayer(bool force)
{
    Layer* active = activeLayer();
    if (force || (active && (active->hasColors() || active->hasPictures(true)))) {
        for (Layer& l : layers)
            if (iequals(l.name, "bw"))
                return &l;
    }
    return active;
}

Shape* TessaronData::addShape(const Shape& shape)
{
    Layer* body = bodyLayerStrict();
    body->shapes.push_back(shape);
    return &body->shapes.back();
}

Contour* TessaronData::addContour(const Contour& contour)
{
    return &bodyLayerStrict()->addContour(contour);
}

void TessaronData::checkContours()
{
    for (Layer& l : layers)
        l.checkContours();
}

bool TessaronData::checkClosepaths()
{
    return checkClosepaths(layers);
}

namespace {

// The call stands to the left of the "or" so that it runs for each contour; the other way round,
// the first repair would short-circuit the rest.
bool repairLayer(Layer& l)
{
    bool any = false;
    for (Shape& s : l.shapes)
        for (Contour& c : s.contours)
            any = c.checkClosepath(true) || any;
    return any;
}

} // namespace

// Service layers are repaired one by one. The others are treated as a group if there are at least
// two and each is compatible with the first; if not, they too are repaired singly. The result
// tells whether a repair took place.
bool TessaronData::checkClosepaths(Layers& all)
{
    if (all.empty())
        return false;
    bool any = false;
    std::vector<Layer*> masters;
    for (Layer& l : all) {
        if (l.service)
            any = repairLayer(l) || any;
        else
            masters.push_back(&l);
    }
    if (masters.empty())
        return any;
    bool compatible = masters.size() > 1;
    for (size_t i = 1; i < masters.size() && compatible; ++i)
        compatible = masters[i]->isCompatible(*masters[0], false) != 0;
    if (!compatible) {
        for (Layer* l : masters)
            any = repairLayer(*l) || any;
        return any;
    }

    // The names are stored before the walk and restored after it from the same list per layer, so
    // both calls must stay around the repairs.
    std::vector<std::list<Node>> names(masters.size());
    for (size_t i = 0; i < masters.size(); ++i)
        masters[i]->storeNodeNames(names[i]);
    // Compatible layers have the same shape and contour counts, so they can be walked in step.
    std::vector<std::list<Shape>::iterator> shapes;
    for (Layer* l : masters)
        shapes.push_back(l->shapes.begin());
    while (shapes[0] != masters[0]->shapes.end()) {
        std::vector<Contours::iterator> contours;
        for (auto& s : shapes)
            contours.push_back(s->contours.begin());
        while (contours[0] != shapes[0]->contours.end()) {
            // Asks first with false and repairs with true only after the matching contour in each
            // layer has agreed. If two of three layers agree, none is changed, because repairing
            // just those two would make their node counts drift apart. This flag hides the
            // parameter of the same name inside the loop.
            bool all = true;
            for (size_t i = 0; i < contours.size() && all; ++i)
                all = contours[i] != shapes[i]->contours.end() && contours[i]->checkClosepath(false);
            if (all) {
                for (auto& c : contours)
                    c->checkClosepath(true);
                any = true;
            }
            for (size_t i = 0; i < contours.size(); ++i)
                if (contours[i] != shapes[i]->contours.end())
                    ++contours[i];
        }
        for (size_t i = 0; i < shapes.size(); ++i)
            if (shapes[i] != masters[i]->shapes.end())
                ++shapes[i];
    }
    for (size_t i = 0; i < masters.size(); ++i)
        masters[i]->restoreNodeNames(names[i], 1.0);
    return any;
}

// Cuts at the first dot and compares with short names, so "Bold.alt" finds "Bold" as well as
// "Bold:2". A name without a dot, or with a leading one, has no root and gives end().
TessaronData::Layers::const_iterator TessaronData::findRootLayer(const Layers& layers, const std::string& name)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0)
        return layers.end();
    const std::string root = name.substr(0, dot);
    return std::find_if(layers.begin(), layers.end(),
                        [&](const Layer& l) { return _short_layer_name(l.name) == root; });
}

// Sorts, sets "img" and "bw" aside, collects the root layers, then puts each companion in front of
// its root. Sorted "mask.Bold" (service), "Light", "Bold.alt", "Bold" has the roots "Light" and
// "Bold" and ends as "Light", "mask.Bold", "Bold.alt", "Bold". Pointers to layers taken before the
// call must be looked up again.
void TessaronData::sortMaskLayers(TessaronData* record, bool activate, const std::map<std::string, int>* order)
{
    if (!record || record->layers.size() < 2)
        return;
    Layers& layers = record->layers;
    layers.sort(CompareLayerSortHelper{order}); // std::list::sort is stable

    // Splicing moves the list node itself, so these two layers are not copied.
    auto takeOut = [&layers](const char* n, Layers& into) {
        auto it = std::find_if(layers.begin(), layers.end(), [n](const Layer& l) { return l.name == n; });
        if (it != layers.end())
            into.splice(into.end(), layers, it);
    };
    Layers img, bw;
    takeOut("img", img);
    takeOut("bw", bw);

    auto existsNamed = [&layers](const std::string& n) {
        return n.empty() || std::any_of(layers.begin(), layers.end(), [&](const Layer& l) { return l.name == n; });
    };

    Layers result;
    std::string lastRoot;
    // Keeps the sorted order of the roots and leaves the last one's name in lastRoot for the
    // activation below. A "bw." layer whose partner does not exist can count as a root itself.
    for (const Layer& l : layers) {
        if (l.service)
            continue;
        if (startsWith(l.name, "mask"))
            continue;
        if (startsWith(l.name, "bw.") && existsNamed(l.name.substr(3)))
            continue;
        if (findRootLayer(layers, l.name) != layers.end())
            continue;
        result.push_back(l);
        lastRoot = l.name;
    }

    auto inResult = [&result](const std::string& n) {
        return std::any_of(result.begin(), result.end(), [&](const Layer& l) { return l.name == n; });
    };
    auto beforeShortName = [&result](const std::string& shortName) {
        return std::find_if(result.begin(), result.end(),
                            [&](const Layer& l) { return _short_layer_name(l.name) == shortName; });
    };
    for (const Layer& l : layers) {
        if (inResult(l.name))
            continue;
        Layers::iterator at;
        if (l.service && startsWith(l.name, "mask.")) {
            // Drops the "mask." prefix and then any suffix: "mask.Bold:2" looks for the first
            // layer with the short name "Bold".
            at = beforeShortName(_short_layer_name(l.name.substr(5)));
        } else if (startsWith(l.name, "bw.")) {
            at = beforeShortName(_short_layer_name(l.name.substr(3)));
        } else {
            auto root = findRootLayer(result, l.name);
            // findRootLayer returns a const_iterator, so the position is carried over to a mutable
            // iterator by its distance from the start.
            at = root == result.cend() ? result.end() : std::next(result.begin(), std::distance(result.cbegin(), root));
        }
        // A companion without a root in the result goes to the front, not to the end.
        if (at == result.end())
            at = result.begin();
        result.insert(at, l);
    }
    // "bw" is put in front first and "img" second, which gives the order "img", "bw", then the
    // rest.
    result.splice(result.begin(), bw);
    result.splice(result.begin(), img);
    layers.swap(result);

    // Without a root the flags stay as they were. Service layers keep theirs in either case.
    if (activate && !lastRoot.empty())
        for (Layer& l : layers)
            if (!l.service)
                l.active = l.name == lastRoot;
}

void TessaronData::send(Transfer& t) const
{
    for (const Layer& l : layers)
        l.send(t);
}

// Glyph operations on the outline record.

TessaronData* Glyph::tsData()
{
    return static_cast<TessaronData*>(getData(dtTessaron));
}

const TessaronData* Glyph::tsData() const
{
    return static_cast<const TessaronData*>(getData(dtTessaron));
}

TessaronData* Glyph::tsDataCreate()
{
    return static_cast<TessaronData*>(createData(dtTessaron));
}

// Ignores case and takes an empty name as the first layer, whereas setActiveLayer compares
// exactly.
Layer* Glyph::findLayer(const std::string& layerName)
{
    TessaronData* d = tsData();
    return d ? d->findLayer(layerName, false) : nullptr;
}

const Layer* Glyph::findLayer(const std::string& layerName) const
{
    const TessaronData* d = tsData();
    return d ? d->findLayer(layerName, false) : nullptr;
}

bool Glyph::setActiveLayer(const std::string& layerName)
{
    TessaronData* d = tsData();
    if (!d)
        return false;
    // An unknown name clears the flag on all layers and still returns true; activeOf then falls
    // back to "Body" or the first ordinary layer.
    for (Layer& l : d->layers)
        l.active = l.name == layerName;
    return true;
}

// A glyph without an outline record passes null, which the static method accepts.
void Glyph::sortMaskLayers(bool activate, const std::map<std::string, int>* order)
{
    TessaronData::sortMaskLayers(tsData(), activate, order);
}

std::list<Layer>::const_iterator Glyph::findRootLayer(const std::list<Layer>& layers, const std::string& layerName)
{
    return TessaronData::findRootLayer(layers, layerName);
}

bool Glyph::checkClosepaths()
{
    TessaronData* d = tsData();
    return d ? TessaronData::checkClosepaths(d->layers) : false;
}

} // namespace ts
