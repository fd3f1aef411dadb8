/*
 * Adds a master to a font and changes or clears glyphs' Unicode values, each as an undoable
 * command. The master command leaves the work to the font and remembers the name it was given,
 * which undo needs for the removal. The Unicode commands hold plain glyph pointers and copy the
 * old values when they are constructed, so they must be made before the values change. Each write
 * first checks that the glyph is still in the font, and the font's maps are rebuilt before notices
 * go out.
 */
#include "model/commands/commmasters.h"

#include "model/glyph/ovglyph.h"
#include "model/object/ovnotices.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

#include <algorithm>

namespace {

// Whether the glyph is still one of the font's.
bool inFont(ts::Package* package, ts::Glyph* glyph)
{
    // The search compares addresses and does not read the glyph. It walks the whole list, so a
    // command on many glyphs costs one walk for each of them.
    if (!package || !package->font || !glyph)
        return false;
    const auto& list = package->font->glyphs;
    return std::find(list.begin(), list.end(), glyph) != list.end();
}

// Called from the constructors, while the glyph still has its old values; a glyph without a
// history object is passed over.
void ensureFirstState(ts::Glyph* glyph, ts::Package* package)
{
    const ovGlyph app(glyph, package);
    if (HistObjectImpl* h = HistObjectImpl::cast(app))
        h->checkInitHistoryState(0);
}

} // namespace

// --- master --------------------------------------------------------------------------------------

commPackageAddMasterImpl::commPackageAddMasterImpl(const ovObject& f, const QString& n, const ovObject& s,
                                                   const QString& sm, const AddMasterOptions& o)
    : font(f), source(s), name(n), sourceMaster(sm), options(o)
{
}

void commPackageAddMasterImpl::redo() { addedName = font.addMaster(name, source, sourceMaster, options, nullptr, nullptr); }

void commPackageAddMasterImpl::undo()
{
    // No name means that the last redo added no master, so there is nothing to remove.
    if (addedName.isEmpty())
        return;
    QList<ovObject> changed;
    font.removeMaster(addedName, changed, true);
}

commPackageAddMaster::commPackageAddMaster(const ovObject& font, const QString& name, const ovObject& source,
                                           const QString& sourceMaster, const AddMasterOptions& options)
    : ovCommand(new commPackageAddMasterImpl(font, name, source, sourceMaster, options))
{
}

QString commPackageAddMaster::newName() const
{
    // Empty before the first redo has run, because only redo sets the name.
    auto* d = dynamic_cast<commPackageAddMasterImpl*>(impl());
    return d ? d->addedName : QString();
}

// --- one glyph's values --------------------------------------------------------------------------

commChangedUnicodeImpl::commChangedUnicodeImpl(ts::Package* p, ts::Glyph* g, const QList<unsigned int>& values)
    : package(p), glyph(g), newValues(values.begin(), values.end())
{
    // With a null glyph nothing is saved, and redo and undo later stop at the inFont check.
    if (!glyph)
        return;
    ensureFirstState(glyph, package);
    oldValues = glyph->unicodes;
}

void commChangedUnicodeImpl::apply(const std::vector<unsigned int>& values)
{
    // Passing this check also proves that package and its font are there, which the lines below
    // rely on.
    if (!inFont(package, glyph))
        return;
    glyph->unicodes = values;
    package->font->rebuildMaps();
    if (ovNotices* h = ovNotices::instance()) {
        h->noticeGlyphChanged(glyph->id);
        h->noticePackageContentUpdated(package->id, glyph->id);
    }
}

void commChangedUnicodeImpl::redo() { apply(newValues); }
void commChangedUnicodeImpl::undo() { apply(oldValues); }

commChangedUnicode::commChangedUnicode(ts::Package* package, ts::Glyph* glyph, const QList<unsigned int>& values)
    : ovCommand(new commChangedUnicodeImpl(package, glyph, values))
{
}

// --- several glyphs cleared ----------------------------------------------------------------------

commClearUnicodesImpl::commClearUnicodesImpl(ts::Package* p, const QList<ts::Glyph*>& g) : package(p), glyphs(g)
{
    for (ts::Glyph* glyph : glyphs) {
        if (!glyph)
            continue;
        // Null entries are skipped, and a glyph listed twice just saves the same values again. The
        // values are keyed by identifier, so undo depends on a glyph keeping its identifier.
        ensureFirstState(glyph, package);
        saved[glyph->id] = glyph->unicodes;
        ids.insert(glyph->id);
    }
}

void commClearUnicodesImpl::announce() const
{
    // The identifiers are those gathered at construction, so the notice also names a glyph that
    // has since left the font.
    if (ovNotices* h = ovNotices::instance())
        h->noticeGlyphsUpdated(package ? package->id : 0, ids);
}

void commClearUnicodesImpl::redo()
{
    for (ts::Glyph* glyph : glyphs)
        if (inFont(package, glyph))
            glyph->unicodes.clear();
    // One rebuild after the loop serves all the glyphs.
    if (package && package->font)
        package->font->rebuildMaps();
    announce();
}

void commClearUnicodesImpl::undo()
{
    for (ts::Glyph* glyph : glyphs)
        if (inFont(package, glyph))
            glyph->unicodes = saved.value(glyph->id);
    // The restored code points can be found through the font's maps only after they are rebuilt.
    if (package && package->font)
        package->font->rebuildMaps();
    announce();
}

commClearUnicodes::commClearUnicodes(ts::Package* package, const QList<ts::Glyph*>& glyphs)
    : ovCommand(new commClearUnicodesImpl(package, glyphs))
{
}
