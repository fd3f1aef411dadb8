// The font object's own records as blocks: the axes, instances and masters arrays, and the
// completion of glyph data that was read lazily.
#include "model/variations/ovaxis.h"
#include "model/glyph/ovglyph.h"
#include "model/variations/ovinstance.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/storage/datablock.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

namespace {

// Moves the font's records between memory and tagged blocks, mostly by handing the block to the
// font's PackageImpl. Axes and instances are static and work on a caller's list through a
// temporary PackageImpl built without a package, with readArray as their common loop. Masters,
// features and kerning need the font's own object and do nothing, or return false, without it.
// completeData walks the glyphs instead and fills in those whose data is still pending.
constexpr int kTagAxes = 207;
constexpr int kTagInstances = 212;

// An array of records read by one reader each; a record that does not read ends the array, so a
// hostile text can never hold the loop on one spot.
template <typename T, typename Read>
void readArray(BlockReader& r, QList<T>& out, Read read)
{
    // Emptied before the array is opened, so a block that does not open leaves an empty list and
    // not the old records.
    out.clear();
    if (!r.arrayOpen())
        return;
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        T item;
        if (!read(item))
            break;
        out.append(item);
    }
    r.arrayClose();
}

} // namespace

// Returns true whatever was read. A record that fails leaves the ones before it in the list, so
// the result alone does not show that the array was complete.
bool ovPackage::readAxes(BlockReader& r, QList<ovAxis>& axes)
{
    PackageImpl reader(nullptr);
    readArray(r, axes, [&](ovAxis& a) { return reader.readAxis(r, a); });
    return true;
}

void ovPackage::writeAxes(BlockWriter& w, const QList<ovAxis>& axes)
{
    if (!w.arrayCreate(kTagAxes, axes.size()))
        return;
    PackageImpl writer(nullptr);
    for (const ovAxis& a : axes)
        writer.writeAxis(a, w, false);
    w.arrayClose();
}

bool ovPackage::readInstances(BlockReader& r, QList<ovInstance>& instances)
{
    PackageImpl reader(nullptr);
    readArray(r, instances, [&](ovInstance& i) { return reader.readInstance(r, i); });
    return true;
}

void ovPackage::writeInstances(BlockWriter& w, const QList<ovInstance>& instances)
{
    if (!w.arrayCreate(kTagInstances, instances.size()))
        return;
    PackageImpl writer(nullptr);
    for (const ovInstance& i : instances)
        writer.writeInstance(w, i, false);
    w.arrayClose();
}

void ovPackage::writeMasters(BlockWriter& w) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->writePackageMasters(w, (w.flags & 0x100) != 0);
}

bool ovPackage::readMasters(BlockReader& r) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return false;
    for (PackageMaster& m : p->masters)
        m.clear(true);
    // The old masters and the cached current one go together, before the block is opened. A read
    // that fails after this point does not bring them back.
    p->masters.clear();
    p->currentMasterCache = nullptr;
    if (!r.dictOpen())
        return false;
    int tag = 0;
    // Only tag 1020 is handed on; a dictionary that starts with another tag is closed and reported
    // as read, with no masters.
    if (r.readTag(tag) && tag == 1020 && !p->readPackageMasters(r, tag))
        return false;
    r.dictClose();
    return true;
}

void ovPackage::writeFeatures(BlockWriter& w) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->writeFeatures(w);
}

bool ovPackage::readFeatures(BlockReader& r) const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->readFeatures(r);
}

void ovPackage::writeKerningInfo(BlockWriter& w, const ts::Kerning* kerning) const
{
    PackageImpl* p = packageImplOf(*this);
    if (p && kerning)
        p->writeKerningInfo(w, kerning, w.storage());
}

bool ovPackage::readKerningInfo(BlockReader& r, ts::Kerning* kerning) const
{
    PackageImpl* p = packageImplOf(*this);
    return p && kerning && p->readKerningInfo(r, kerning);
}

void ovPackage::completeData(bool flag) const
{
    ts::Package* package = getTsPackage();
    if (!package || !package->font)
        return;
    // Walks a copy of the pointers, so the loop does not depend on the font's own list while
    // glyphs are being completed.
    const std::vector<ts::Glyph*> glyphs(package->font->glyphs.begin(), package->font->glyphs.end());
    for (ts::Glyph* g : glyphs) {
        if (!g)
            continue;
        ovGlyph app(g, package);
        if (app.isValid() && app.needCompleteData())
            app.completeData(flag, false);
    }
}

// The result refers to the set inside the font object, so changing it changes the font. The font
// must have its object, as there is no other set to return.
QSet<int>& ovPackage::supportedScripts() const { return packageImplOf(*this)->supportedScripts; }

void ovPackage::setSupportedScripts(const QSet<int>& scripts) const
{
    PackageImpl* p = packageImplOf(*this);
    // supportedScripts() hands out this same set, so a caller may pass it straight back; then
    // there is nothing to copy.
    if (p && &scripts != &p->supportedScripts)
        p->supportedScripts = scripts;
}
