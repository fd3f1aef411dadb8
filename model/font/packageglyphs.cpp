// The glyphs of a font object: adding, deleting, replacing and renaming them with their component
// references, and finding them by identifier, name, Unicode value or smart name.
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"

#include <algorithm>

namespace {

// The byte count is passed along, so names with a zero character keep their full length.
std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// A non-null result also proves that the implementation object and its package exist; the find
// methods below rely on this when they use them after checking the font alone.
ts::Font* fontOf(const ovPackage& p)
{
    PackageImpl* impl = packageImplOf(p);
    return impl && impl->package ? impl->package->font : nullptr;
}

// A search that found nothing arrives here as null and becomes an invalid ovGlyph, which callers
// test with isValid().
ovGlyph glyphOf(PackageImpl* p, ts::Glyph* g) { return g ? ovGlyph(g, p->package) : ovGlyph(); }

// The preferred mode moves to the front and the others keep their order: a preference of 3 gives
// 3, 0, 1, 2, 4. A preference outside 0 to 4 is not in the list, so removeOne fails and the plain
// order stays.
QList<int> smartModes()
{
    QList<int> modes{0, 1, 2, 3, 4};
    const int preferred = ovPreferences::niceNameMode();
    if (modes.removeOne(preferred))
        modes.prepend(preferred);
    return modes;
}

// Component references of the glyphs: the builders of application glyphs, and the font-data
// components of glyphs that have none, which would otherwise keep naming the old glyph.
void renameReferences(PackageImpl* p, const std::string& from, const std::string& to, QSet<objId>* changedIds)
{
    // Equal names end here, so nothing is reported as changed when there is nothing to rename.
    if (!p->package || !p->package->font || from == to)
        return;
    const QString qfrom = QString::fromStdString(from);
    const QString qto = QString::fromStdString(to);
    for (ts::Glyph* g : p->package->font->glyphs) {
        if (!g)
            continue;
        // An application glyph still waiting for its complete import is passed over; its
        // references live in the font data, which is renamed further down.
        ovGlyph app = ovGlyph::hasInstance(g) ? ovGlyph::instance(g->id) : ovGlyph();
        if (app.isValid() && !app.needCompleteImport()) {
            bool touched = false;
            for (const ovLayer& l : *app.layers(false)) {
                if (!l.isValid())
                    continue;
                for (const ovShape& s : l.shapes()) {
                    if (!s.isValid() || !s.isComponent())
                        continue;
                    // A shape without live data gets a builder made from an empty object, which
                    // the test of b.c() then rejects.
                    ovCompositeShapesBuilder b(s.shapeData().live() ? s.shapeData().live()->builder : ovObject());
                    if (b.c() && b.glyphName() == qfrom) {
                        b.setGlyphName(qto);
                        touched = true;
                    }
                }
                // Components held in the layer's remaining font data have no shape of their own in
                // the loop above, so they need a separate pass.
                if (ts::Layer* rest = l.tsRestEdit())
                    for (ts::Component& c : rest->components)
                        if (c.name == from) {
                            c.name = to;
                            touched = true;
                        }
            }
            // The set collects identities, so a glyph with several matching components in several
            // layers is reported once.
            if (touched && changedIds)
                changedIds->insert(app.identity());
        }
        // The font-data copies are renamed for application glyphs too, so both forms agree on the
        // name. These changes are not reported in changedIds.
        for (ts::Component& c : g->components)
            if (c.name == from)
                c.name = to;
        if (ts::TessaronData* record = g->tsData())
            for (ts::Layer& l : record->layers)
                for (ts::Component& c : l.components)
                    if (c.name == from)
                        c.name = to;
    }
}

// Changes one glyph and does not look for another with the same name, nor rebuild the font's maps;
// renameGlyph handles both around this call.
void setGlyphName(PackageImpl* p, ts::Glyph* g, const std::string& name, bool references)
{
    if (g->name == name)
        return;
    const std::string old = g->name;
    // The references are moved while the old name is still known; g->name is overwritten just
    // below.
    if (references)
        renameReferences(p, old, name, nullptr);
    g->setName(name);
    if (p->package && p->package->font) {
        // The code point follows the name; a name without one leaves the glyph's as they are.
        if (g->unicodes.empty())
            p->package->font->generateUnicode(g);
        else if (uint32_t u = ts::Nametable::T.unc(name); u != 0 && u != 0xFFFFFFFFu && !g->hasUnicode(u))
            g->setUnicode(u);
    }
    ovGlyph::syncName(g);
}

// A glyph leaving the font for good: its application glyph is released, or the font-data glyph
// freed when it has none.
void dropGlyph(ts::Glyph* g)
{
    // The glyph must already be out of the font's list when this runs, since the list would
    // otherwise keep a pointer to a glyph given up here.
    if (ovGlyph::hasInstance(g)) {
        ovGlyph app = ovGlyph::instance(g->id);
        if (app.isValid()) {
            app.release();
            return;
        }
    }
    g->remove();
}

} // namespace

void PackageImpl::setGlyphName(ts::Glyph* glyph, const QString& name, bool renameComponents)
{
    // The leading :: selects the function of this file; without it the member of the same name
    // would be found first and the call would not match.
    if (glyph)
        ::setGlyphName(this, glyph, toStd(name), renameComponents);
}

void ovPackage::addGlyph(ts::Glyph* glyph) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !glyph)
        return;
    ts::Package* data = tsPackage();
    // An existing application glyph has to be told its package as well, or it would still belong
    // to the one it came from.
    if (ovGlyph::hasInstance(glyph))
        ovGlyph::instance(glyph->id).setTsPackage(data);
    data->font->addGlyph(glyph);
    // glyphIds is derived from the font's glyphs, so the methods here that add, delete, replace or
    // rename a glyph clear it when done.
    p->glyphIds.clear();
}

// A glyph that is already in the font is not added a second time, though its package is still set.
void ovPackage::addGlyph(const ovGlyph& glyph) const
{
    if (!packageImplOf(*this) || !glyph.isValid())
        return;
    glyph.setTsPackage(tsPackage());
    ts::Glyph* g = glyph.tsGlyph(false, 7);
    // The font takes a reference of its own; the application glyph keeps its one.
    if (g && fontOf(*this)->findGlyph(g) == fontOf(*this)->glyphs.end()) {
        g->clone();
        addGlyph(g);
    }
}

// Having nothing to delete counts as success, so a null glyph or a font without data also answers
// true.
bool ovPackage::deleteGlyph(ts::Glyph* glyph) const
{
    PackageImpl* p = packageImplOf(*this);
    ts::Font* font = fontOf(*this);
    if (!p || !font || !glyph)
        return true;
    // Repeats until nothing is removed, so a glyph listed more than once disappears completely.
    while (font->removeGlyph(glyph, false)) {
    }
    // Layout tables and maps may still refer to the glyph just removed, so they are discarded with
    // it.
    font->dropLayoutTables();
    font->clearMaps();
    p->glyphIds.clear();
    return true;
}

bool ovPackage::deleteGlyph(const ovGlyph& glyph) const
{
    if (!glyph.isValid())
        return false;
    // The font-data glyph is fetched before the application glyph is detached from its package,
    // because the deletion below still needs it.
    ts::Glyph* g = glyph.tsGlyph(false, 7);
    glyph.setTsPackage(nullptr);
    return deleteGlyph(g);
}

// If another glyph already has the wanted name, "rename" decides its fate: true moves it to a
// fresh name together with its references, false removes it from the font. "references" covers the
// components that name the renamed glyph itself. "changed" receives the glyph, then either the
// renamed clashing glyph or, after a removal, the font.
bool ovPackage::renameGlyph(ts::Glyph* glyph, const QString& name, bool rename, bool references,
                            QList<ovObject>* changed) const
{
    PackageImpl* p = packageImplOf(*this);
    ts::Font* font = fontOf(*this);
    if (!p || !font || !glyph || name.isEmpty())
        return false;
    if (changed && ovGlyph::hasInstance(glyph))
        changed->append(ovGlyph::instance(glyph->id));
    const std::string wanted = toStd(name);
    ts::Glyph* clash = font->findName(wanted);
    // The clashing glyph's references are those that name it before this rename moves any.
    const std::string clashOld = clash ? clash->name : std::string();
    QSet<objId> clashUsers;
    // Parking keeps two groups of references apart. When A becomes B and B exists, references to B
    // first go to the parked name, then those to A become B, and last the parked ones take B's
    // fresh name. Without the detour, the references moved from A to B would be swept along to the
    // fresh name.
    if (clash && clash != glyph && rename) {
        const std::string parked = "\x01__renaming__";
        renameReferences(p, clashOld, parked, nullptr);
    }
    setGlyphName(p, glyph, wanted, references);
    if (clash && clash != glyph) {
        // The clashing glyph's code points are taken over only if the new name produced none; this
        // must happen before they are cleared or the glyph is dropped.
        if (glyph->unicodes.empty())
            glyph->unicodes = clash->unicodes;
        if (rename) {
            // The fresh name is chosen after the first glyph has taken the wanted one, so the
            // search sees both names in use.
            const std::string fresh = _findNewName(p->package, clashOld);
            renameReferences(p, "\x01__renaming__", fresh, nullptr);
            clash->setName(fresh);
            ovGlyph::syncName(clash);
            clash->unicodes.clear();
            if (changed && ovGlyph::hasInstance(clash))
                changed->append(ovGlyph::instance(clash->id));
        } else {
            // The clashing glyph leaves the list before it is dropped, so the font holds no
            // pointer to it afterwards.
            while (font->removeGlyph(clash, false)) {
            }
            dropGlyph(clash);
            if (changed)
                changed->append(*this);
        }
    }
    // The maps are rebuilt once, when both names and the code points have reached their final
    // state.
    font->rebuildMaps();
    p->glyphIds.clear();
    return true;
}

// Renames references alone; a glyph called oldName keeps its name. The list, if given, comes back
// as the union of its former content and the touched glyphs, without duplicates. Its order is not
// kept, because it is read back from a hash.
void ovPackage::renameComponents(const QString& oldName, const QString& newName, QList<ovObject>* changed) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return;
    QSet<objId> ids;
    QHash<objId, ovObject> objects;
    if (changed)
        for (const ovObject& o : *changed) {
            ids.insert(o.identity());
            objects.insert(o.identity(), o);
        }
    QSet<objId> touched;
    renameReferences(p, toStd(oldName), toStd(newName), &touched);
    if (!changed)
        return;
    for (objId id : touched)
        if (!objects.contains(id))
            objects.insert(id, ovObject(id));
    changed->clear();
    for (const ovObject& o : objects)
        changed->append(o);
}

// The replacement takes the target's place in the glyph order. With "rename" the target survives
// under a fresh name at the end of the list, its references following it; otherwise it is dropped.
// A null target, or one not in the font, makes this a plain addition.
bool ovPackage::replaceGlyph(ts::Glyph* target, ts::Glyph* replacement, bool rename) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || target == replacement || !replacement)
        return false;
    ts::Font* font = tsPackage()->font;
    if (!target) {
        font->addGlyph(replacement);
    } else {
        auto it = std::find(font->glyphs.begin(), font->glyphs.end(), target);
        if (it == font->glyphs.end()) {
            font->addGlyph(replacement);
        } else if (rename) {
            // The code points are cleared so that the old glyph no longer competes with the
            // replacement for them.
            target->unicodes.clear();
            const std::string fresh = _findNewName(p->package, target->name);
            renameReferences(p, target->name, fresh, nullptr);
            target->setName(fresh);
            ovGlyph::syncName(target);
            *it = replacement;
            // Appending comes after the write through the iterator, since growing the list may
            // invalidate it.
            font->glyphs.push_back(target);
        } else {
            *it = replacement;
            dropGlyph(target);
        }
    }
    font->dropLayoutTables();
    font->rebuildMaps();
    p->glyphIds.clear();
    return true;
}

ovGlyph ovPackage::findNameId(unsigned int id) const
{
    PackageImpl* p = packageImplOf(*this);
    ts::Font* font = fontOf(*this);
    return font ? glyphOf(p, font->findNameID(id)) : ovGlyph();
}

// 0xFFFFFFFF stands for no code point and is answered without a search.
ovGlyph ovPackage::findUnicode(unsigned int code) const
{
    PackageImpl* p = packageImplOf(*this);
    ts::Font* font = fontOf(*this);
    if (!font || code == 0xFFFFFFFFu)
        return ovGlyph();
    return glyphOf(p, font->findUnicode(code));
}

ovGlyph ovPackage::findName(const QString& name, bool relaxed) const
{
    PackageImpl* p = packageImplOf(*this);
    ts::Font* font = fontOf(*this);
    if (!font || name.isEmpty())
        return ovGlyph();
    const std::string n = toStd(name);
    return glyphOf(p, relaxed ? font->findNameRelaxed(n) : font->findName(n));
}

// Tries the spellings of the name one mode after another, the preferred one first, and returns the
// first glyph found. If two spellings exist in the font, the preference therefore decides which
// one wins.
ovGlyph ovPackage::findSmartName(const QString& name, bool relaxed) const
{
    if (!fontOf(*this))
        return ovGlyph();
    for (int mode : smartModes()) {
        const QString s = QString::fromStdString(ts::Nametable::T.smartName(toStd(name), mode));
        ovGlyph g = findName(s, relaxed);
        if (g.isValid())
            return g;
    }
    return ovGlyph();
}

bool ovPackage::hasSmartName(const QString& name, bool relaxed) const
{
    for (int mode : smartModes())
        if (hasName(QString::fromStdString(ts::Nametable::T.smartName(toStd(name), mode)), relaxed))
            return true;
    return false;
}

int ovPackage::glyphsCount() const
{
    ts::Font* font = fontOf(*this);
    return font ? int(font->glyphs.size()) : 0;
}

// A fully imported application glyph is counted by its live layers, the rest by their font-data
// records. A glyph with neither adds nothing.
int ovPackage::layersCount() const
{
    ts::Font* font = fontOf(*this);
    if (!font)
        return 0;
    int n = 0;
    for (ts::Glyph* g : font->glyphs) {
        if (!g)
            continue;
        ovGlyph app = ovGlyph::hasInstance(g) ? ovGlyph::instance(g->id) : ovGlyph();
        if (app.isValid() && !app.needCompleteImport())
            n += app.layers(false)->size();
        else if (const ts::TessaronData* record = g->tsData())
            n += int(record->layers.size());
    }
    return n;
}

// Counts uses, not glyphs: the same shape data placed in two layers of one glyph counts twice.
// Glyphs without an application glyph are not searched.
int ovPackage::referencesCount(unsigned long long shapeDataId) const
{
    ts::Font* font = fontOf(*this);
    if (!font)
        return 0;
    int n = 0;
    for (ts::Glyph* g : font->glyphs) {
        if (!g || !ovGlyph::hasInstance(g))
            continue;
        ovGlyph app = ovGlyph::instance(g->id);
        if (!app.isValid())
            continue;
        for (const ovLayer& l : *app.layers(true))
            if (l.isValid())
                for (const ovShape& s : l.shapes())
                    if (s.shapeData().identity() == shapeDataId)
                        ++n;
    }
    return n;
}

void ovPackage::setCurrentSearch(const QByteArray& text) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->currentSearch = text;
}

// The reference points into the implementation object, so the font must have one, and a later
// setCurrentSearch changes what the caller sees.
const QByteArray& ovPackage::getCurrentSearch() const { return packageImplOf(*this)->currentSearch; }

// Unlike the loops above, this does not skip glyphs without an application glyph: it constructs
// one for each entry and ties it to the package.
void ovPackage::ensureQuenariData() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !p->package || !p->package->font)
        return;
    for (ts::Glyph* g : p->package->font->glyphs) {
        ovGlyph app(g, p->package);
        if (app.isValid())
            app.setTsPackage(p->package);
    }
}

// Sorts by tfn, then upright before italic, then by width and weight. A font without style data is
// not less than another, while one that has it comes before a font without an implementation
// object.
bool ovPackage::operator<(const ovPackage& other) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !p->package || !p->package->style)
        return false;
    if (!packageImplOf(other))
        return true;
    const ts::Style& a = *p->package->style;
    const ts::Style& b = *other.tsPackage()->style;
    if (a.names.tfn != b.names.tfn)
        return a.names.tfn < b.names.tfn;
    if (a.flags.italic != b.flags.italic)
        return b.flags.italic;
    // Comparisons with a value that is not a number fall through as unequal and answer false.
    if (a.metrics.width != b.metrics.width)
        return a.metrics.width < b.metrics.width;
    return a.metrics.weight < b.metrics.weight;
}
