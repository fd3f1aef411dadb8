// The stems that apply to a glyph: a master's PostScript stems, kept where their tags meet the
// glyph's own and virtual tags.
#include "model/glyph/ovglyph.h"

#include "model/font/ovhinting.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

namespace {

void selectStems(const QList<ovStem>& all, const QSet<QString>& glyphTags, QList<ovStem>& out)
{
    // A glyph without tags, or with "*", takes all stems, and the list is then replaced; the
    // filtered path below appends to it.
    if (glyphTags.isEmpty() || glyphTags.contains(QStringLiteral("*"))) {
        out = all;
        return;
    }
    out.reserve(out.size() + all.size());
    for (const ovStem& stem : all) {
        QSet<QString> tags;
        stem.tagsSet(tags, false);
        // An untagged stem fits any glyph. For a glyph tagged "lc" and "latn", a stem tagged "lc"
        // is kept and one tagged only "uc" is not.
        if (tags.isEmpty() || tags.contains(QStringLiteral("*")) || tags.intersects(glyphTags))
            out.append(stem);
    }
}

} // namespace

void GlyphImpl::prepare_stems(const QString& master, QList<ovStem>& hStems, QList<ovStem>& vStems)
{
    const ovPackage font(tsPackage);
    PackageImpl* p = tsPackage ? packageImplOf(font) : nullptr;
    if (!p)
        return;
    QSet<QString> glyphTags;
    for (const QString& t : tags)
        glyphTags.insert(t);
    for (const QString& t : virtualTags)
        glyphTags.insert(t);
    // Another master's stems are read by making it the font's current one for a moment, so the
    // former one is noted to be put back.
    const QString remembered = font.master();
    if (!master.isEmpty())
        font.setMaster(master, false);
    const PackageMaster& m = p->currentMaster();
    // Both lists must be copied before the master is switched back, because m refers to the
    // current master's own data.
    selectStems(m.fontStemsH, glyphTags, hStems);
    selectStems(m.fontStemsV, glyphTags, vStems);
    if (!master.isEmpty())
        font.setMaster(remembered, false);
}

void ovGlyph::prepare_stems(const QString& master, QList<ovStem>& hStems, QList<ovStem>& vStems) const
{
    if (GlyphImpl* g = d())
        g->prepare_stems(master, hStems, vStems);
}
