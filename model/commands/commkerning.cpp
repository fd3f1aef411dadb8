/*
 * Edits the kerning of a font's masters undoably: single pairs, lists of pairs, all pairs of a
 * master, or the whole kerning of one or more masters. The commands share a pattern: the
 * constructor reads what undo will need before anything changes, and redo and undo then call one
 * common method with opposite arguments. That method clears the font's kerning cache, fetches the
 * kerning afresh, edits it, empties its flat cache and tells the views through the notice hub.
 * Commands must run in history order, because undo restores the state seen at construction.
 */
#include "model/commands/commkerning.h"

#include "model/object/ovnotices.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"

namespace {

// Removals of this many pairs or more tell the views once, about the whole kerning.
constexpr int kManyPairs = 50;

// Can be null, so each notice below tests it; the edit itself goes ahead without a hub.
ovNotices* hub() { return ovNotices::instance(); }

} // namespace

// The result points into the package's own data. Commands keep the master's name and look the
// pointer up again for each edit instead of storing it.
ts::Kerning* kerningOfMaster(const ovPackage& font, const QString& master)
{
    PackageImpl* p = packageImplOf(font);
    if (!p)
        return nullptr;
    if (PackageMaster* m = p->findMaster(master))
        return &m->kerning;
    return &p->currentMaster().kerning;
}

// Null both for a font without a package and for a package without font data, so one test by the
// caller covers both.
ts::Font* fontDataOf(const ovPackage& font)
{
    ts::Package* p = font.getTsPackage();
    return p ? p->font : nullptr;
}

// The flat cache is emptied, not copied, because what it held was built from the pairs just
// overwritten.
void replaceKerningMembers(ts::Kerning& target, const ts::Kerning& source)
{
    target.pairs = source.pairs;
    target.marks = source.marks;
    target.groups = source.groups;
    target.exceptions = source.exceptions;
    target.flatCache.clear();
}

// --- KerningCommandImpl --------------------------------------------------------------------------

KerningCommandImpl::KerningCommandImpl(const ovObject& f, const QString& m) : font(f), master(m)
{
    flags = 1;
    // An empty name is resolved now, not at redo. A command made while "Bold" is current still
    // edits Bold after the user moves to "Light"; masterIsCurrent() is then false.
    if (master.isEmpty())
        master = font.master();
}

ts::Kerning* KerningCommandImpl::kerning() const { return kerningOfMaster(font, master); }

// A font that is no longer valid counts as not showing the master, which silences the notices that
// depend on this test.
bool KerningCommandImpl::masterIsCurrent() const { return font.isValid() && font.master() == master; }

void KerningCommandImpl::clearKerningCache() const { font.clearKerningCache(); }

ts::Kerning* KerningCommandImpl::beginEdit() const
{
    // Cleared before the caller changes anything, and also when there turns out to be no kerning;
    // callers must still test the result for null.
    clearKerningCache();
    return kerning();
}

void KerningCommandImpl::updateKerningInfo() const
{
    // Passes the kerning of the command's master, current or not. The assigning and replacing
    // commands therefore check first that this master is the one shown.
    if (ts::Font* data = fontData())
        data->updateKerningInfo(kerning());
}

unsigned int KerningCommandImpl::fontId() const { return font.tsId(); }

ts::Font* KerningCommandImpl::fontData() const { return fontDataOf(font); }

// A null pair with value 0 stands for a change to the kerning as a whole; the bulk commands use it
// in place of a notice per pair.
void KerningCommandImpl::noticeChanged(const ts::KerningObjectPair* pair, double value) const
{
    if (ovNotices* h = hub())
        h->noticeKerningChanged(fontId(), pair, value);
}

void KerningCommandImpl::noticeDeleted(const ts::KerningObjectPair& pair) const
{
    if (ovNotices* h = hub())
        h->noticeKerningDeleted(fontId(), pair);
}

void KerningCommandImpl::noticePairsChanged(const ts::KerningIDPairs& pairs) const
{
    if (ovNotices* h = hub())
        h->noticeKerningPairsChanged(fontId(), pairs);
}

// Names the master, so it makes sense for a master that is not shown as well.
void KerningCommandImpl::noticeFontKerningChanged() const
{
    if (ovNotices* h = hub())
        h->noticeFontKerningChanged(fontId(), master);
}

void KerningCommandImpl::noticeGroupUpdated() const
{
    if (ovNotices* h = hub())
        h->noticeKerningGroupUpdated(fontId());
}

void KerningCommandImpl::noticePackageUpdate() const
{
    if (ovNotices* h = hub())
        h->noticeKerningPackageUpdate(fontId());
}

// --- one pair --------------------------------------------------------------------------------------

commSetKerningValueImpl::commSetKerningValueImpl(const ovObject& f, const ts::KerningObjectPair& p, double v)
    : KerningCommandImpl(f, QString()), pair(p), value(v)
{
    // The return value keeps a pair without kerning apart from one whose value is 0; undo deletes
    // the first and writes 0 back to the second.
    if (ts::Kerning* k = kerning())
        hadValue = k->getKerningValue(pair.left, pair.right, oldValue);
}

// Serves both directions. With an old value of -20 and a new one of -35, redo calls put(true, -35)
// and undo put(true, -20); with no old value, undo calls put(false, 0) and the pair goes.
void commSetKerningValueImpl::put(bool present, double v)
{
    ts::Kerning* k = beginEdit();
    if (!k)
        return;
    if (present)
        k->setKerningValue(pair.left, pair.right, v, false);
    else
        k->deleteKerningValue(pair.left, pair.right);
    // The flat cache may still hold the old value, so it is dropped whether or not the views are
    // told.
    k->flatCache.clear();
    if (!masterIsCurrent())
        return;
    if (present)
        noticeChanged(&pair, v);
    else
        noticeDeleted(pair);
}

void commSetKerningValueImpl::redo() { put(true, value); }
void commSetKerningValueImpl::undo() { put(hadValue, oldValue); }

// --- pairs with a mark ---------------------------------------------------------------------------

commSetKerningPairsImpl::commSetKerningPairsImpl(const ovObject& f, const ts::KerningIDPairs& p, int m)
    : KerningCommandImpl(f, QString()), pairs(p), mark(m)
{
    ts::Kerning* k = kerning();
    if (!k)
        return;
    for (const auto& [pair, v] : pairs) {
        double old = 0;
        // Pairs without a value get no entry, and that absence is what tells undo to delete them.
        if (k->getKerningValue(pair.left, pair.right, old))
            oldValues[pair] = old;
        // Old marks are read only when the command sets one, and just the non-zero ones are kept.
        if (mark > 0)
            if (const unsigned was = k->getMark(pair))
                oldMarks[pair] = was;
    }
}

// Walks the same pairs both ways: forward writes the new values, backward writes the old value or
// deletes the pair if there was none.
void commSetKerningPairsImpl::apply(bool forward)
{
    ts::Kerning* k = beginEdit();
    if (!k)
        return;
    for (const auto& [pair, v] : pairs) {
        const auto old = oldValues.find(pair);
        if (forward)
            k->setKerningValue(pair.left, pair.right, v, true);
        else if (old != oldValues.end())
            k->setKerningValue(pair.left, pair.right, old->second, true);
        else
            k->deleteKerningValue(pair.left, pair.right);
        // A mark of 0 or less leaves the marks untouched.
        if (mark > 0) {
            const auto m = oldMarks.find(pair);
            // A pair missing from oldMarks had no mark, so undo writes 0. With mark 3 on a pair
            // that had 2, redo sets 3 and undo 2.
            k->setMark(pair, forward ? unsigned(mark) : m != oldMarks.end() ? m->second : 0);
        }
    }
    k->flatCache.clear();
    if (masterIsCurrent())
        noticePairsChanged(pairs);
}

void commSetKerningPairsImpl::redo() { apply(true); }
void commSetKerningPairsImpl::undo() { apply(false); }

// --- removal -------------------------------------------------------------------------------------

commRemoveKerningImpl::commRemoveKerningImpl(const ovObject& f, const QList<QPair<ts::KerningObjectPair, double>>& p)
    : KerningCommandImpl(f, QString())
{
    ts::Kerning* k = kerning();
    if (!k)
        return;
    // The value that came with a pair may be stale; the one the master holds is what undo restores.
    for (const auto& entry : p) {
        double v = 0;
        // Pairs the master does not hold are left out; otherwise undo would give them a value they
        // never had.
        if (k->getKerningValue(entry.first.left, entry.first.right, v))
            removed.append(qMakePair(entry.first, v));
    }
}

// Saves the whole pair map, since this form clears it. Marks and groups are not saved because
// apply leaves them alone.
commRemoveKerningImpl::commRemoveKerningImpl(const ovObject& f) : KerningCommandImpl(f, QString()), allPairs(true)
{
    flags = 0;
    if (ts::Kerning* k = kerning())
        saved = k->pairs;
}

void commRemoveKerningImpl::apply(bool remove)
{
    ts::Kerning* k = beginEdit();
    if (!k)
        return;
    k->flatCache.clear();
    if (allPairs) {
        if (remove)
            k->pairs.clear();
        else
            k->pairs = saved;
        updateKerningInfo();
        noticeChanged(nullptr, 0);
    } else {
        // Decides between a notice per pair and a single one: 49 pairs send 49 notices, 50 pairs
        // send one with a null pair after the loop.
        const bool each = removed.size() < kManyPairs;
        for (const auto& entry : removed) {
            if (remove)
                k->deleteKerningValue(entry.first.left, entry.first.right);
            else
                k->setKerningValue(entry.first.left, entry.first.right, entry.second, true);
            if (!each)
                continue;
            if (remove)
                noticeDeleted(entry.first);
            else
                noticeChanged(&entry.first, entry.second);
        }
        if (!each)
            noticeChanged(nullptr, 0);
    }
    // A look-up made during the loop, for instance in answer to a notice, could have rebuilt the
    // flat cache from a half-finished edit; this drops it.
    k->flatCache.clear();
}

void commRemoveKerningImpl::redo() { apply(true); }
void commRemoveKerningImpl::undo() { apply(false); }

// --- assignment ----------------------------------------------------------------------------------

commAssignKerningImpl::commAssignKerningImpl(const ovObject& f, const ts::KerningIDPairs& p)
    : KerningCommandImpl(f, QString()), pairs(p)
{
    // The whole map is kept, not just the assigned pairs, so undo also removes pairs that the
    // assignment introduced.
    if (ts::Kerning* k = kerning())
        saved = k->pairs;
}

// Forward merges, backward replaces. If the master holds A V at -40 and T o at -30 is assigned,
// redo leaves both and undo leaves A V alone.
void commAssignKerningImpl::apply(bool forward)
{
    ts::Kerning* k = beginEdit();
    if (!k)
        return;
    k->flatCache.clear();
    if (forward)
        for (const auto& [pair, v] : pairs)
            k->setKerningValue(pair.left, pair.right, v, true);
    else
        k->pairs = saved;
    k->flatCache.clear();
    // The data is already changed here; just the glyph information and the notice depend on the
    // master being shown.
    if (masterIsCurrent()) {
        updateKerningInfo();
        noticeChanged(nullptr, 0);
    }
}

void commAssignKerningImpl::redo() { apply(true); }
void commAssignKerningImpl::undo() { apply(false); }

// --- replacing a master's kerning ----------------------------------------------------------------

commReplaceKerningImpl::commReplaceKerningImpl(const ovObject& f, const ts::Kerning& k, const QString& m)
    : KerningCommandImpl(f, m), next(k)
{
    // The copied kerning may bring a flat cache along, which is of no use in a stored state. The
    // previous kerning starts empty and takes just the four members that get replaced.
    next.flatCache.clear();
    if (ts::Kerning* own = kerning())
        replaceKerningMembers(previous, *own);
}

// Redo and undo differ only in the kerning handed in, so both leave the master in an equally
// complete state.
void commReplaceKerningImpl::apply(const ts::Kerning& from)
{
    ts::Kerning* k = beginEdit();
    if (!k)
        return;
    replaceKerningMembers(*k, from);
    if (masterIsCurrent())
        updateKerningInfo();
    // Sent for a hidden master too, as the notice carries the master's name.
    noticeFontKerningChanged();
}

void commReplaceKerningImpl::redo() { apply(next); }
void commReplaceKerningImpl::undo() { apply(previous); }

commReplaceKerningMastersImpl::commReplaceKerningMastersImpl(const ovObject& f, const QMap<QString, ts::Kerning>& k)
    : KerningCommandImpl(f, QString()), next(k)
{
    // Covers the listed masters and not just those to be replaced, so undo rewrites the others as
    // well, with what they held when the command was made.
    for (const QString& name : font.masters(true))
        if (ts::Kerning* own = kerningOfMaster(font, name))
            replaceKerningMembers(previous[name], *own);
}

void commReplaceKerningMastersImpl::apply(const QMap<QString, ts::Kerning>& from)
{
    // beginEdit() gives the kerning of one master; this command changes several, so it clears the
    // cache itself and goes through the package.
    clearKerningCache();
    PackageImpl* p = packageImplOf(font);
    if (!p)
        return;
    const QString current = font.master();
    // Goes by the package's masters: a name in the map without a master is ignored, and a master
    // without an entry keeps its kerning.
    for (PackageMaster& m : p->masters) {
        auto it = from.find(m.name);
        if (it == from.end())
            continue;
        replaceKerningMembers(m.kerning, *it);
        // The glyph information follows the shown master, so it is refreshed for that one alone.
        if (m.name == current && p->package && p->package->font)
            p->package->font->updateKerningInfo(&m.kerning);
    }
    // One notice about the whole kerning, after all masters are done.
    noticeChanged(nullptr, 0);
}

void commReplaceKerningMastersImpl::redo() { apply(next); }
void commReplaceKerningMastersImpl::undo() { apply(previous); }

// --- handles -------------------------------------------------------------------------------------

commSetKerningValue::commSetKerningValue(const ovObject& font, const ts::KerningObjectPair& pair, double value)
    : ovCommand(new commSetKerningValueImpl(font, pair, value))
{
}

commSetKerningPairs::commSetKerningPairs(const ovObject& font, const ts::KerningIDPairs& pairs, int mark)
    : ovCommand(new commSetKerningPairsImpl(font, pairs, mark))
{
}

// The values in the list are not used; the command reads the master's own.
commRemoveKerning::commRemoveKerning(const ovObject& font, const QList<QPair<ts::KerningObjectPair, double>>& pairs)
    : ovCommand(new commRemoveKerningImpl(font, pairs))
{
}

// Removes all pairs of the current master, unlike an empty list in the form above, which removes
// none.
commRemoveKerning::commRemoveKerning(const ovObject& font) : ovCommand(new commRemoveKerningImpl(font)) {}

commAssignKerning::commAssignKerning(const ovObject& font, const ts::KerningIDPairs& pairs)
    : ovCommand(new commAssignKerningImpl(font, pairs))
{
}

// An empty master name means the one current at this moment.
commReplaceKerning::commReplaceKerning(const ovObject& font, const ts::Kerning& kerning, const QString& master)
    : ovCommand(new commReplaceKerningImpl(font, kerning, master))
{
}

// The map is keyed by master name.
commReplaceKerningMasters::commReplaceKerningMasters(const ovObject& font, const QMap<QString, ts::Kerning>& kerning)
    : ovCommand(new commReplaceKerningMastersImpl(font, kerning))
{
}
