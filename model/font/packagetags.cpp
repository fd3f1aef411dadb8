// The font-wide view of glyph tags: a map from every stored or virtual tag to the names of the
// glyphs that carry it, written back onto the glyphs or cleared, and turned into glyph classes
// for feature code.
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/FeaClass.h"
#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <algorithm>
#include <list>

namespace {

// Names that never stand for a glyph of a class: empty, hidden (but .notdef), "null" in any
// case, or beginning with a digit.
bool leftOut(const QString& name)
{
    if (name.isEmpty())
        return true;
    // A leading dot marks a hidden name, so ".null" is left out here while ".notdef" passes.
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".notdef"))
        return true;
    if (name.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return true;
    // at(0) relies on the empty name having been turned away by the first test.
    return name.at(0).isDigit();
}

// The list for a tag is created on its first use, so the map never gains a tag without a glyph. An
// empty tag is dropped.
void appendUnder(QMap<QString, QStringList>& map, const QString& tag, const QString& name)
{
    if (!tag.isEmpty())
        map[tag].append(name);
}

} // namespace

// Adds to the map without clearing it, so names from an earlier call stay and would be repeated by
// a second one. Callers who want a single source of tags pass an empty map.
void ovPackage::tagsCollect(QMap<QString, QStringList>& map, bool withTags, bool withVirtualTags) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return;
    if (p->package && p->package->font)
        for (ts::Glyph* tg : p->package->font->glyphs) {
            if (!tg)
                continue;
            if (ovGlyph::hasInstance(tg)) {
                const ovGlyph g = ovGlyph::instance(tg->id);
                const QString name = g.name();
                if (!g.isValid() || leftOut(name))
                    continue;
                // Stored and virtual tags meet in one set, so a glyph that has the same tag from
                // both sources is listed under it once.
                QSet<QString> tags;
                if (withTags)
                    if (const std::set<QString>* stored = g.tags())
                        for (const QString& t : *stored)
                            tags.insert(t);
                if (withVirtualTags) {
                    QSet<QString> derived;
                    g.virtualTags(derived);
                    tags.unite(derived);
                }
                for (const QString& t : tags)
                    appendUnder(map, t, name);
                continue;
            }
            // Without an application glyph only the stored tags of the font data are known: the
            // rules that derive virtual tags need the glyph's layers.
            const QString name = QString::fromStdString(tg->name);
            if (withTags)
                for (const auto& entry : tg->tags)
                    appendUnder(map, QString::fromStdString(entry.first), name);
        }
    // Sorting makes the lists independent of the glyph order in the font. QString compares by code
    // unit, so "B" comes before "a".
    for (QStringList& names : map)
        std::sort(names.begin(), names.end());
}

// Turns the map from tag-to-glyphs into glyph-to-tags before writing. With x: A, B and y: A, glyph
// A gets {x, y} in a single step; writing tag by tag in replace mode would leave it only the last
// one.
void ovPackage::tagsSet(const QMap<QString, QStringList>& map, bool replace) const
{
    if (!packageImplOf(*this))
        return;
    QMap<QString, QSet<QString>> byGlyph;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        for (const QString& name : it.value())
            byGlyph[name].insert(it.key());
    // Only glyphs named in the map are touched, even when replacing; the others keep their tags.
    // Names that find no valid glyph are skipped.
    for (auto it = byGlyph.cbegin(); it != byGlyph.cend(); ++it) {
        const ovGlyph g = findName(it.key(), false);
        if (!g.isValid())
            continue;
        if (replace) {
            g.setTags(std::set<QString>(it.value().cbegin(), it.value().cend()));
        } else {
            // Without replace, the tags are set one at a time, so those the glyph already has stay
            // beside them.
            for (const QString& t : it.value())
                g.setTag(t, true);
        }
    }
}

void ovPackage::tagsReset() const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || !p->package || !p->package->font)
        return;
    for (ts::Glyph* tg : p->package->font->glyphs)
        if (tg && ovGlyph::hasInstance(tg))
            if (const ovGlyph g = ovGlyph::instance(tg->id); g.isValid())
                g.setTags(std::set<QString>());
}

// Builds the classes in two separate passes, stored tags first and virtual tags second, each
// giving its groups a kind of its own. The glyph ids in a group follow the sorted names from
// tagsCollect.
void ovPackage::getTagsClasses(bool fromTags, bool fromVirtualTags, ts::FeaClasses& classes) const
{
    if (!packageImplOf(*this))
        return;
    QMap<QString, QStringList> map;
    if (fromTags) {
        tagsCollect(map, true, false);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QString& tag = it.key();
            // These stored tags make no class: "noexport" by exact match, and any tag with "~" or
            // "^" anywhere in it. Virtual tags aren't filtered this way.
            if (tag == QLatin1String("noexport") || tag.contains(QLatin1Char('~')) || tag.contains(QLatin1Char('^')))
                continue;
            std::list<unsigned> ids;
            for (const QString& name : it.value())
                ids.push_back(otl::_names.id(name.toStdString()));
            classes.addGroup(tag.toStdString(), ids, ts::FeaClassFromGlyphTags);
        }
    }
    // tagsCollect appends, so without this the stored tags of the first pass would be added again
    // as virtual ones.
    map.clear();
    if (fromVirtualTags) {
        tagsCollect(map, false, true);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            std::list<unsigned> ids;
            for (const QString& name : it.value())
                if (name != QLatin1String(".notdef"))
                    ids.push_back(otl::_names.id(name.toStdString()));
            classes.addGroup(it.key().toStdString(), ids, ts::FeaClassFromGlyphTags2);
        }
    }
}
