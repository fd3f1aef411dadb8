/*
 * Ties each font-data package to one application font object and gives handles access to that
 * object's state. A registry maps package identifiers to object identities, so asking twice for
 * the same package finds the same object; identifier 0 means unregistered. Handles reach the
 * object through a checked conversion, and the accessors answer with a neutral value when that
 * fails. Construction goes from registry lookup to handle to init(), while release() undoes it:
 * glyphs, masters and history objects go first, then the registry entry and the package data. The
 * setters are const because they change the shared object, not the handle.
 */
#include "model/font/ovpackage.h"

#include "model/object/historystorage.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

#include <QHash>

#include "model/package/packageimpl.h"
#include "model/object/storageinfokeeper.h"

#include "tessaron/core/Style.h"

#include <cmath>

namespace {

// The longest a history step waits for a background save to stop.
constexpr int kQuickSaveStopMs = 10000;


} // namespace

// --- PackageImpl -----------------------------------------------------------------------------

std::map<unsigned int, unsigned long long>& PackageImpl::_packages_impl()
{
    // Built on the first call, so a font object made during static initialisation still finds a
    // constructed map.
    static std::map<unsigned int, unsigned long long> registry;
    return registry;
}

// A package without an identifier is held but not registered, which is why create() generates one
// beforehand.
PackageImpl::PackageImpl(ts::Package* p) : package(p)
{
    if (package && package->id)
        enter(package->id, this);
}

PackageImpl::~PackageImpl()
{
    // Unregistering reads the package's identifier, so it has to precede the delete. After
    // release() the pointer is null and ownership is cleared, and nothing is left to do here.
    if (package)
        leave(package->id, this);
    if (ownsPackage)
        delete package;
}

PackageImpl* PackageImpl::registered(unsigned int id)
{
    if (id == 0)
        return nullptr;
    auto it = _packages_impl().find(id);
    if (it == _packages_impl().end())
        return nullptr;
    // The lookup's reference lasts only while the object is checked: the registry lends the
    // pointer and never keeps a font alive (a caller that keeps it takes a handle of its own).
    const ovObject held(it->second);
    ObjectImpl* o = held.impl();
    // The type test is what makes the static_cast below valid. A released object counts as absent,
    // so instanceAt() makes a fresh one for the package.
    if (!o || o->type() != kType || o->isReleased())
        return nullptr;
    return static_cast<PackageImpl*>(o);
}

void PackageImpl::enter(unsigned int id, PackageImpl* impl)
{
    if (id != 0 && impl)
        _packages_impl()[id] = impl->identity();
}

void PackageImpl::leave(unsigned int id, const PackageImpl* impl)
{
    auto it = _packages_impl().find(id);
    // The entry goes only if it still names this object. If a second object has taken over the
    // identifier, the first one's departure must not unregister it.
    if (it != _packages_impl().end() && impl && it->second == impl->identity())
        _packages_impl().erase(it);
}

// A new object comes back without a handle and uninitialised; the caller wraps it and then calls
// init(). It does not own the package, since ownsPackage is set only where tsPackage() makes the
// data itself.
PackageImpl* PackageImpl::instanceAt(ts::Package* p)
{
    if (!p || p->id == 0)
        return nullptr;
    if (PackageImpl* known = registered(p->id))
        return known;
    return new PackageImpl(p);
}

void PackageImpl::release()
{
    glyphIds.clear();
    // Kept in a local because package is null by the time clearStorages() needs the identifier.
    const unsigned int id = package ? package->id : 0;
    if (package && package->font) {
        ts::Font* font = package->font;
        // Glyphs only the font still holds are deleted with its list: their identifiers can
        // never be asked for again, so their registry entries go too.
        QVector<unsigned int> gone;
        // The identifiers are gathered before clearGlyphs(), since a glyph held by the list alone
        // is gone afterwards. The reference count is read after the application glyph's release,
        // so a reference given up there no longer counts.
        for (ts::Glyph* g : font->glyphs) {
            if (g && ovGlyph::hasInstance(g->id)) {
                ovGlyph app = ovGlyph::instance(g->id);
                if (app.isLive())
                    app.release();
            }
            if (g && g->refCount() <= 1)
                gone.append(g->id);
        }
        font->clearGlyphs();
        for (unsigned int id : gone)
            ovGlyph::forgetInstance(id);
    }
    for (PackageMaster& m : masters)
        m.clear(true);
    masters.clear();
    currentMasterCache = nullptr;
    // Snapshots may hold other fonts' packages (variation packages): those stay theirs to close.
    for (HistoryStorage& h : historyStorages) {
        auto drop = [](ovObject& o) {
            if (o.isLive() && o.type() != kType)
                o.release();
        };
        drop(h.object);
        for (ovObject& o : h.objects)
            drop(o);
    }
    if (package) {
        // The entry is removed while the package still exists, because its identifier is the key.
        leave(package->id, this);
        // A package handed in by its maker stays the maker's to delete.
        if (ownsPackage)
            delete package;
        package = nullptr;
        ownsPackage = false;
    }
    releaseContainers();
    HistObjectImpl::release();
    if (id)
        StorageInfoKeeper::instance()->clearStorages(id);
    historyStorages.clear();
    if (historyStack.isLive())
        historyStack.release();
    historyStack = ovObject();
}

void PackageImpl::init()
{
    // The constructor from a package calls init() even when the registry returned a known object;
    // this flag keeps that from resetting the font's state.
    if (initialised)
        return;
    currentMasterCache = nullptr;
    colorFlag = 0;
    if (package && package->style) {
        const ts::Style& style = *package->style;
        // Both ranges exclude their ends: weight 400 with width 5 marks a key font, weight 350 or
        // 450 does not.
        keyFont = style.metrics.weight > 350 && style.metrics.weight < 450 && style.metrics.width > 4.5 &&
                  style.metrics.width < 5.5;
    }
    _update_axes(true);
    _update_masters();
    _update_guidelines();
    if (package && package->style) {
        const ts::Style& style = *package->style;
        // A stored 1 gives 1 and any other stored value gives 2; without the entry the member
        // keeps its value.
        auto round = style.values.find("__round_coordinates");
        if (round != style.values.end())
            roundCoordinates = round->second == 1 ? 1 : 2;
        // The cases test masters.size(), so the masters must have been updated above.
        // Interpolation flags are cleared only for the listed kinds and only with more than one
        // master.
        switch (style.source.kind) {
        case 0:
        case 19:
        case 20:
        case 21:
            break;
        case 18:
        case 25:
            if (masters.size() > 1)
                interpolationFlags = 0;
            break;
        case 4:
        case 6:
        case 7:
            _update_default_master();
            if (masters.size() > 1)
                interpolationFlags = 0;
            break;
        default:
            _update_default_master();
            break;
        }
        const int kind = style.source.kind;
        if ((kind >= 4 && kind <= 7) || kind == 24)
            if (package->font)
                customTables = ovCustomTable::decompileAll(package->font->tables);
    }
    glyphIds.clear();
    initialised = true;
}

// --- ovPackage -------------------------------------------------------------------------------

PackageImpl* packageImplOf(const ovPackage& p)
{
    // A handle can refer to any kind of object, so the type is checked before the cast. Callers
    // get null for an empty handle, a dead object or one of another type.
    return p.isLive() && p.type() == PackageImpl::kType ? static_cast<PackageImpl*>(p.impl()) : nullptr;
}

namespace {
PackageImpl* implOf(const ovPackage& p) { return packageImplOf(p); }
} // namespace

ovPackage::ovPackage(ts::Package* package)
{
    // Null for a null package or one with identifier 0, which leaves this handle empty. Otherwise
    // the handle is taken before init() runs, so a new object already has a holder by then.
    PackageImpl* impl = PackageImpl::instanceAt(package);
    if (!impl)
        return;
    *this = ovPackage(ovObject(impl));
    impl->init();
}

ovPackage ovPackage::create(ts::Package* package)
{
    if (!package)
        return ovPackage();
    if (!package->id)
        package->generateID();
    return ovPackage(package);
}

ovPackage ovPackage::existing(ts::Package* package)
{
    PackageImpl* impl = package ? PackageImpl::registered(package->id) : nullptr;
    return impl ? ovPackage(ovObject(impl)) : ovPackage();
}

ovPackage ovPackage::createInstance()
{
    // With no package there is nothing to register yet; tsPackage() enters the object once it has
    // made the data.
    auto* impl = new PackageImpl(nullptr);
    ovPackage made{ovObject(impl)};
    impl->init();
    return made;
}

bool ovPackage::hasInstaceFor(ts::Package* package)
{
    return package && PackageImpl::registered(package->id) != nullptr;
}

bool ovPackage::isValid() const { return implOf(*this) != nullptr; }

unsigned int ovPackage::tsId() const
{
    PackageImpl* p = implOf(*this);
    return p && p->package ? p->package->id : 0;
}

ts::Package* ovPackage::tsPackage() const
{
    PackageImpl* p = implOf(*this);
    if (!p)
        return nullptr;
    // Creates data despite being const; getTsPackage() is the query without that effect. The new
    // package is marked as owned, so release() or the destructor deletes it, and it is registered
    // here because the constructor ran without a package.
    if (!p->package) {
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        p->package = new ts::Package(style, font);
        style->remove();
        font->remove();
        p->ownsPackage = true;
        PackageImpl::enter(p->package->id, p);
    }
    return p->package;
}

ts::Package* ovPackage::getTsPackage() const
{
    PackageImpl* p = implOf(*this);
    return p ? p->package : nullptr;
}

void ovPackage::setTsPackage(ts::Package* package) const
{
    PackageImpl* p = implOf(*this);
    if (!p)
        return;
    // The previous package stays registered and alive: its owner decides about it.
    if (p->ownsPackage && p->package != package)
        p->ownsPackage = false;
    p->package = package;
    // Everything derived from the old data is rebuilt in the order init() uses, and changed() is
    // called last, when the new state is complete.
    p->_update_axes(true);
    p->_update_masters();
    p->_update_guidelines();
    p->_update_default_master();
    p->glyphIds.clear();
    p->changed();
}

int ovPackage::counterGuides() const
{
    PackageImpl* p = implOf(*this);
    // Each call advances the counter and returns the new value, so two calls in a row differ by
    // one; 0 comes from an empty handle.
    return p ? ++p->guidelineCounter : 0;
}

int ovPackage::counterAnchors() const
{
    PackageImpl* p = implOf(*this);
    return p ? ++p->anchorCounter : 0;
}

ovLayer ovPackage::mask() const
{
    PackageImpl* p = implOf(*this);
    return p ? p->currentMaster().mask : ovLayer();
}

void ovPackage::setMask(const ovLayer& layer) const
{
    if (PackageImpl* p = implOf(*this))
        p->currentMaster().mask = layer;
}

ovObject ovPackage::historyStack() const
{
    PackageImpl* p = implOf(*this);
    return p ? p->historyStack : ovObject();
}

void ovPackage::setHistoryStack(const ovObject& stack) const
{
    if (PackageImpl* p = implOf(*this))
        p->historyStack = stack;
}

QMap<unsigned int, HistoryStorage>* ovPackage::historyStorages() const
{
    PackageImpl* p = implOf(*this);
    // Points into the font object itself, so it is usable only while that object lives; callers
    // must check for null.
    return p ? &p->historyStorages : nullptr;
}

std::set<unsigned int>* ovPackage::historyGlyphs() const
{
    PackageImpl* p = implOf(*this);
    return p ? &p->historyGlyphs : nullptr;
}

ovGlyph ovPackage::findTsId(unsigned int id) const
{
    PackageImpl* p = implOf(*this);
    if (!p || id == 0 || !p->package)
        return ovGlyph();
    ovGlyph known = ovGlyph::instance(id);
    // An existing application glyph decides the answer without a look at the font's list. One that
    // belongs to another package gives an empty glyph, so an identifier cannot pull in another
    // font's glyph.
    if (known.isValid())
        return known.tsPackage() == p->package ? known : ovGlyph();
    if (!p->package->font)
        return ovGlyph();
    ts::Glyph* g = p->package->font->findID(id);
    return g ? ovGlyph(g, p->package) : ovGlyph();
}

QList<ovGlyph> ovPackage::applicationGlyphs() const
{
    PackageImpl* p = implOf(*this);
    return p ? ovGlyph::instancesOf(p->package) : QList<ovGlyph>();
}

bool ovPackage::liveMetrics() const
{
    PackageImpl* p = implOf(*this);
    return p && p->liveMetrics;
}

bool ovPackage::liveAutoLayers() const
{
    PackageImpl* p = implOf(*this);
    return p && p->liveAutoLayers;
}

void ovPackage::setLiveMetrics(bool on) const
{
    if (PackageImpl* p = implOf(*this))
        p->liveMetrics = on;
}

void ovPackage::setLiveAutoLayers(bool on) const
{
    if (PackageImpl* p = implOf(*this))
        p->liveAutoLayers = on;
}

bool ovPackage::isClosing() const
{
    PackageImpl* p = implOf(*this);
    // An empty handle counts as closing, unlike the other flags here, which read as false.
    return !p || p->closing;
}

void ovPackage::setClosing(bool on) const
{
    if (PackageImpl* p = implOf(*this))
        p->closing = on;
}

void ovPackage::setQuickSave(ovQuickSave* save) const
{
    if (PackageImpl* p = implOf(*this))
        p->quickSave = save;
}

bool ovPackage::breakQuickSave() const
{
    PackageImpl* p = implOf(*this);
    if (!p)
        return false;
    // No writer, or one that has finished, already meets the caller's need.
    if (!p->quickSave || !p->quickSave->isRunning())
        return true;
    // The request has to come before the wait, or the writer would have no reason to stop early
    // and the wait could use up its full 10000 ms.
    p->quickSave->requestStop();
    return p->quickSave->waitStopped(kQuickSaveStopMs);
}
