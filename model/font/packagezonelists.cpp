// Every master's zones and stems at once, as the hinting panels edit them: listed and loaded back
// by master name, packed into and out of a clipboard block, and renamed in the glyphs' commands.
#include "model/font/ovpackage.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovhinting.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovnotices.h"
#include "model/package/packageimpl.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Glyph.h"

namespace {

constexpr int kTagClipboardData = 500;
// The zone tags and the stem tags have no number in common, so a block of stems cannot be read as
// zones: its entry tag 171 is neither 107 nor 108, and the reading ends with false.
constexpr int kTagFirstZones = 107, kTagSecondZones = 108;
constexpr int kTagFirstStems = 171, kTagSecondStems = 172;

// Gives a reference into the master itself, so the same accessor serves fillLists for copying and
// loadLists for assigning. Any type other than HintingPS gets the ttZones lists.
QList<ovZone>& zonesOf(PackageMaster& m, int type, bool top)
{
    if (type == ovPackage::HintingPS)
        return top ? m.fontZonesT : m.fontZonesB;
    return top ? m.ttZonesT : m.ttZonesB;
}

// The stem counterpart of zonesOf; here the flag for the first list means horizontal instead of
// top.
QList<ovStem>& stemsOf(PackageMaster& m, int type, bool horizontal)
{
    if (type == ovPackage::HintingPS)
        return horizontal ? m.fontStemsH : m.fontStemsV;
    return horizontal ? m.ttStemsH : m.ttStemsV;
}

template <class T, class Lists>
void fillLists(PackageImpl* p, Lists lists, QList<QPair<QString, QList<T>>>& first,
               QList<QPair<QString, QList<T>>>& second)
{
    // Cleared before the test for a package, so without one the caller gets empty lists and not
    // what they held before.
    first.clear();
    second.clear();
    if (!p)
        return;
    // Each master gets an entry in both lists, even when it has no zones or stems, so the two
    // lists have the same length and the same order of names.
    for (PackageMaster& m : p->masters) {
        first.append({m.name, lists(m, true)});
        second.append({m.name, lists(m, false)});
    }
}

// Replaces the lists of the whole font: a master that a list does not name ends with that list
// empty. With masters Light and Bold and only Bold in first, Light loses its first list. A master
// is reached by making it current, so the current master changes while this runs.
template <class T, class Lists>
void loadLists(PackageImpl* p, Lists lists, const QList<QPair<QString, QList<T>>>& first,
               const QList<QPair<QString, QList<T>>>& second)
{
    if (!p)
        return;
    const QString current = p->currentMasterName;
    // setKeyLayer works on p during the loop below, so the loop goes over a copy of the names and
    // not over p->masters.
    QStringList names;
    for (const PackageMaster& m : p->masters)
        names << m.name;
    // All masters are emptied before anything is assigned; clearing in the two loops below instead
    // would miss the masters that first or second leaves out.
    for (const QString& name : names) {
        p->setKeyLayer(name, false);
        PackageMaster& m = p->currentMaster();
        lists(m, true).clear();
        lists(m, false).clear();
    }
    for (const auto& pair : first) {
        p->setKeyLayer(pair.first, false);
        lists(p->currentMaster(), true) = pair.second;
    }
    for (const auto& pair : second) {
        p->setKeyLayer(pair.first, false);
        lists(p->currentMaster(), false) = pair.second;
    }
    // Callers find the same master current as before the load.
    p->setKeyLayer(current, false);
}

// The clipboard dictionary holding the two lists, each under its own tag; the buffer is replaced.
template <class T>
void writeClipboard(QByteArray& bytes, void (*write)(int, const QList<T>&, BlockWriter&), int firstTag,
                    const QList<T>& first, int secondTag, const QList<T>& second)
{
    bytes.clear();
    // The same mode as in readClipboard, and as kClipboardStorage in glyphblocks.cpp.
    StorageInfo storage(4);
    BlockWriterYKC w(&bytes, &storage, nullptr);
    w.dictCreate(kTagClipboardData);
    write(firstTag, first, w);
    write(secondTag, second, w);
    w.dictClose();
}

// Reads the clipboard dictionary; each of its entries goes through read(tag), which answers
// false for a tag it does not take.
template <class Read>
bool readClipboard(const QByteArray& bytes, Read read)
{
    // The reader takes a pointer to a non-const buffer, while bytes is const; the copy shares its
    // data until one of the two is written to.
    QByteArray copy = bytes;
    StorageInfo storage(4);
    BlockReaderYKC r(&copy, &storage);
    int tag = 0;
    // Bytes with another first tag are refused before read is called, so the caller's lists are
    // still untouched then.
    if (!r.readTag(tag) || tag != kTagClipboardData || !r.dictOpen())
        return false;
    while (!r.hasErrorMsg() && r.readTag(tag))
        if (!read(r, tag))
            return false;
    // The loop above ends both at the end of the dictionary and at an error; only the error
    // message tells the two apart.
    const bool ok = !r.hasErrorMsg();
    r.dictClose();
    return ok;
}

// Every glyph's active layer that has an application glyph, completed first.
template <class Rename>
bool renameInGlyphs(PackageImpl* p, Rename rename)
{
    if (!p || !p->package || !p->package->font)
        return false;
    bool changed = false;
    // Copying the pointers keeps the loop independent of the font's own glyph list while glyphs
    // are completed and layers renamed.
    const std::vector<ts::Glyph*> glyphs(p->package->font->glyphs.begin(), p->package->font->glyphs.end());
    for (ts::Glyph* g : glyphs) {
        if (!g || !ovGlyph::hasInstance(g))
            continue;
        ovGlyph glyph = ovGlyph::instance(g->id);
        if (!glyph.isValid())
            continue;
        glyph.ensureComplete(true);
        const ovLayer layer = glyph.activeLayer(true);
        // rename runs for each glyph that gets this far, also after changed is set; the flag only
        // gathers the results.
        if (layer.isValid() && layer.isLive() && rename(glyph, layer))
            changed = true;
    }
    return changed;
}

} // namespace

void ovPackage::fillZones(int type, QList<ZonesPair>& top, QList<ZonesPair>& bottom) const
{
    fillLists<ovZone>(packageImplOf(*this), [type](PackageMaster& m, bool t) -> QList<ovZone>& { return zonesOf(m, type, t); },
                      top, bottom);
}

void ovPackage::fillStems(int type, QList<StemsPair>& horizontal, QList<StemsPair>& vertical) const
{
    fillLists<ovStem>(packageImplOf(*this),
                      [type](PackageMaster& m, bool h) -> QList<ovStem>& { return stemsOf(m, type, h); }, horizontal,
                      vertical);
}

void ovPackage::loadZones(int type, const QList<ZonesPair>& top, const QList<ZonesPair>& bottom) const
{
    // The lambda has to spell out its reference return type: with a deduced one it would return a
    // copy, and loadLists would clear and assign temporaries while the masters kept their old
    // zones.
    loadLists<ovZone>(packageImplOf(*this), [type](PackageMaster& m, bool t) -> QList<ovZone>& { return zonesOf(m, type, t); },
                      top, bottom);
}

void ovPackage::loadStems(int type, const QList<StemsPair>& horizontal, const QList<StemsPair>& vertical) const
{
    loadLists<ovStem>(packageImplOf(*this),
                      [type](PackageMaster& m, bool h) -> QList<ovStem>& { return stemsOf(m, type, h); }, horizontal,
                      vertical);
}

// Without a package bytes keeps its old content, because the clearing happens inside
// writeClipboard.
void ovPackage::writeZonesToArray(const QList<ovZone>& first, const QList<ovZone>& second, QByteArray& bytes) const
{
    if (packageImplOf(*this))
        writeClipboard(bytes, &writeZones, kTagFirstZones, first, kTagSecondZones, second);
}

void ovPackage::writeStemsToArray(const QList<ovStem>& first, const QList<ovStem>& second, QByteArray& bytes) const
{
    if (packageImplOf(*this))
        writeClipboard(bytes, &writeStems, kTagFirstStems, first, kTagSecondStems, second);
}

bool ovPackage::readZonesFromArray(QList<ovZone>& first, QList<ovZone>& second, const QByteArray& bytes) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return false;
    return readClipboard(bytes, [&](BlockReader& r, int tag) {
        if (tag != kTagFirstZones && tag != kTagSecondZones)
            return false;
        // Both lists are passed along with a flag saying which tag was read, so the entries are
        // told apart by tag and not by their order.
        return p->readZonesData(r, first, second, tag == kTagFirstZones);
    });
}

bool ovPackage::readStemsFromArray(QList<ovStem>& first, QList<ovStem>& second, const QByteArray& bytes) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return false;
    return readClipboard(bytes, [&](BlockReader& r, int tag) {
        if (tag != kTagFirstStems && tag != kTagSecondStems)
            return false;
        return p->readStemsData(r, first, second, tag == kTagFirstStems ? 1 : 0);
    });
}

// True when the rename reported a change in at least one active layer.
bool ovPackage::tthRenameZones(const QMap<QString, QString>& top, const QMap<QString, QString>& bottom) const
{
    return renameInGlyphs(packageImplOf(*this),
                          [&](const ovGlyph&, const ovLayer& layer) { return layer.tthRenameZones(top, bottom); });
}

bool ovPackage::tthRenameStems(const QMap<QString, QString>& horizontal, const QMap<QString, QString>& vertical) const
{
    return renameInGlyphs(packageImplOf(*this), [&](const ovGlyph& glyph, const ovLayer& layer) {
        // A glyph whose layer reports no renamed stem gets no notice, so no history state is asked
        // for it.
        if (!layer.tthRenameStems(horizontal, vertical))
            return false;
        // The hub makes the glyph's history state and tells the views.
        if (ovNotices::hasInstance())
            ovNotices::instance()->noticeChangesApplied(QStringLiteral("Rename stems"), glyph, false);
        return true;
    });
}
