/*
 * Keeps one application font per font-data package in a process-wide registry keyed by the package
 * identifier, and attaches the undo state, the live flags and the background save to it. The
 * accessors first resolve the implementation through implOf, so an empty, released or foreign
 * handle gets a neutral answer. The registry holds a handle of its own, so a font outlives its
 * users' handles until release takes it out. A constructor call with a package only looks up;
 * create is what adds an entry.
 */
#include "model/ovpackage.h"

#include "model/historystorage.h"
#include "model/ovglyph.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

#include <QHash>

namespace {

constexpr int kPackageType = 66;
// The longest a history step waits for a background save to stop.
constexpr int kQuickSaveStopMs = 10000;

class PackageImpl : public HistObjectImpl {
public:
    explicit PackageImpl(ts::Package* package) : package(package) {}
    int type() const override { return kPackageType; }
    void release() override;

    ts::Package* package;
    ovObject historyStack;
    QMap<unsigned int, HistoryStorage> historyStorages;
    std::set<unsigned int> historyGlyphs;
    bool liveMetrics = false;
    bool liveAutoLayers = false;
    bool closing = false;
    ovQuickSave* quickSave = nullptr;
};

// One application font per font-data package identifier; main thread only.
QHash<unsigned int, ovObject>& packages()
{
    static QHash<unsigned int, ovObject> registry;
    return registry;
}

// Any ovObject can be wrapped as an ovPackage, so the type number is checked before the static
// cast.
PackageImpl* implOf(const ovPackage& p)
{
    return p.isLive() && p.type() == kPackageType ? static_cast<PackageImpl*>(p.impl()) : nullptr;
}

void PackageImpl::release()
{
    // Only an entry that is this very object is removed, so another font registered under the same
    // identifier stays. The identifier is read from the data package, which must therefore still
    // exist here.
    if (package && packages().value(package->id).impl() == this)
        packages().remove(package->id);
    // Handles kept elsewhere can hold the released object in memory, so its history is dropped now
    // and not at destruction.
    historyStack = ovObject();
    historyStorages.clear();
    HistObjectImpl::release();
}

} // namespace

ovPackage::ovPackage(ts::Package* package) : ovObject(package ? packages().value(package->id) : ovObject()) {}

ovPackage ovPackage::create(ts::Package* package)
{
    if (!package)
        return ovPackage();
    // The identifier is the registry key: without one, all such packages would meet under key 0.
    if (!package->id)
        package->generateID();
    ovPackage existing(package);
    if (existing.isValid())
        return existing;
    ovPackage made{ovObject(new PackageImpl(package))};
    packages().insert(package->id, made);
    return made;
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
    return p ? p->package : nullptr;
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

// The pointer leads into the implementation, so it must not be kept longer than a handle on the
// font.
QMap<unsigned int, HistoryStorage>* ovPackage::historyStorages() const
{
    PackageImpl* p = implOf(*this);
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
    // The instance lookup is not limited to this font, so the owner is compared: a glyph of
    // another package gives an empty handle.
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

// A font that is gone counts as closing, so a caller needs no separate test for it.
bool ovPackage::isClosing() const
{
    PackageImpl* p = implOf(*this);
    return !p || p->closing;
}

void ovPackage::setClosing(bool on) const
{
    if (PackageImpl* p = implOf(*this))
        p->closing = on;
}

// Only the bare pointer is kept. The owner of the save must set null here before destroying it,
// because breakQuickSave calls through the pointer.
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
    if (!p->quickSave || !p->quickSave->isRunning())
        return true;
    // The stop flag goes first, as the wait would otherwise last until the save finished by itself
    // or the time ran out. The calling thread is blocked meanwhile.
    p->quickSave->requestStop();
    return p->quickSave->waitStopped(kQuickSaveStopMs);
}
