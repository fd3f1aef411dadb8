/*
 * Holds two undoable commands on a font: one replaces layout feature text, whole or by part, the
 * other sets glyph tags. Each keeps the old and new state, and redo and undo push one or the other
 * through a shared writer, apply for text and setGlyphTags for tags. The text command gets its old
 * text from the caller, whereas the tag command reads the old tags itself when it is constructed.
 */
#include "model/commands/commfeatures.h"

#include "model/glyph/ovglyph.h"
#include "model/object/ovnotices.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/opentype/LayoutFea.h"

#include <map>
#include <set>
#include <sstream>

namespace {

const char* const kPrefix = "PREFIX";
const char* const kFeatures = "FEATURES";

otl::LayoutFea* layoutOf(const ovPackage& font)
{
    ts::Package* p = font.getTsPackage();
    return p && p->font ? p->font->getLayoutFea() : nullptr;
}

} // namespace

QString commSetFeaturesText::get_tag(const QString& code, const QString& fallback)
{
    static const QString keyword = QStringLiteral("feature");
    const int at = code.indexOf(keyword);
    if (at < 0)
        return fallback;
    const int behind = at + keyword.size();
    const int brace = code.indexOf(QLatin1Char('{'), behind);
    if (brace < 0 || brace == behind)
        return fallback;
    // For "feature kern {" the slice between keyword and brace is " kern ", which simplifies to
    // "kern"; longer names are cut to four characters.
    return code.mid(behind, brace - behind).simplified().left(4);
}

commSetFeaturesTextImpl::commSetFeaturesTextImpl(const ovObject& f, const QString& t, const QString& nt,
                                                 const std::string& o, const std::string& n)
    : font(f), oldText(o), newText(n), tag(t), newTag(nt)
{
    flags = 4;
    // A caller that gives no new tag gets the one written in the new text, so editing the block's
    // header also renames the feature. Whole-text edits keep both tags empty.
    if (newTag.isEmpty() && !tag.isEmpty())
        newTag = commSetFeaturesText::get_tag(QString::fromStdString(newText), tag);
}

void commSetFeaturesTextImpl::apply(const QString& from, const QString& to, const std::string& text)
{
    otl::LayoutFea* fea = layoutOf(font);
    if (!fea)
        return;
    // The branch depends on from alone: empty means the whole text, the two reserved words mean
    // their sections, and anything else is a single feature's tag.
    if (from.isEmpty()) {
        std::istringstream in(text);
        fea->setFeaText(in, false, true);
    } else if (from == QLatin1String(kPrefix)) {
        fea->setPrefixText(text);
    } else if (from == QLatin1String(kFeatures)) {
        fea->setFeaturesText(text);
    } else {
        // On a rename the block under the old tag must go first, or both would remain. Changing
        // kern to mark removes kern and writes the text under mark; undo calls this with the two
        // tags swapped.
        if (to != from)
            fea->removeFeatureText(from.toStdString());
        fea->setFeatureText(to.toStdString(), text);
    }
    // Sent after the text is in place, for undo as well as redo; a font without a layout returns
    // earlier and sends nothing.
    if (ovNotices* h = ovNotices::instance())
        h->noticeFeaturesChanged(font.tsId(), false);
}

void commSetFeaturesTextImpl::redo() { apply(tag, newTag, newText); }

void commSetFeaturesTextImpl::undo()
{
    // The other way round: the new block goes when the tag changed, the old one gets its text.
    if (tag.isEmpty() || tag == QLatin1String(kPrefix) || tag == QLatin1String(kFeatures))
        apply(tag, tag, oldText);
    else
        apply(newTag, tag, oldText);
}

commSetFeaturesText::commSetFeaturesText(const ovObject& font, const std::string& oldText, const std::string& newText)
    : ovCommand(new commSetFeaturesTextImpl(font, QString(), QString(), oldText, newText))
{
}

commSetFeaturesText::commSetFeaturesText(const ovObject& font, const QString& tag, const QString& newTag,
                                         const std::string& oldText, const std::string& newText)
    : ovCommand(new commSetFeaturesTextImpl(font, tag, newTag, oldText, newText))
{
}

// Gives the tag as it stands after redo, including one derived from the text.
QString commSetFeaturesText::tag() const
{
    auto* d = dynamic_cast<commSetFeaturesTextImpl*>(impl());
    return d ? d->newTag : QString();
}

// --- glyph tags ----------------------------------------------------------------------------------

QMap<QString, QStringList> collectGlyphTags(const ovPackage& font)
{
    QMap<QString, QStringList> out;
    ts::Package* p = font.getTsPackage();
    if (!p || !p->font)
        return out;
    for (ts::Glyph* g : p->font->glyphs) {
        const ovGlyph app(g, p);
        if (const std::set<QString>* tags = app.tags())
            for (const QString& t : *tags)
                out[t] << QString::fromStdString(g->name);
    }
    return out;
}

void setGlyphTags(const ovPackage& font, const QMap<QString, QStringList>& tags, bool replace)
{
    ts::Package* p = font.getTsPackage();
    if (!p || !p->font)
        return;
    // Turned round to one tag set per glyph, so that replacing writes the full set at once. Tags a
    // and b both listing glyph x become x with {a, b}; written tag by tag, only the last would
    // survive.
    std::map<QString, std::set<QString>> byGlyph;
    for (auto it = tags.begin(); it != tags.end(); ++it)
        for (const QString& name : it.value())
            byGlyph[name].insert(it.key());
    for (const auto& [name, set] : byGlyph) {
        ts::Glyph* g = p->font->findName(name.toStdString());
        if (!g)
            continue;
        const ovGlyph app(g, p);
        // Replacing affects only glyphs named in the map; the others keep their tags.
        if (replace) {
            app.setTags(set);
            continue;
        }
        std::set<QString> merged = app.tags() ? *app.tags() : std::set<QString>();
        merged.insert(set.begin(), set.end());
        app.setTags(merged);
    }
}

commSetTagsImpl::commSetTagsImpl(const ovObject& f, const QMap<QString, QStringList>& tags, bool r)
    : font(f), newTags(tags), replace(r)
{
    // The snapshot must precede the first redo. With old tags a: [A] and new tags b: [A, B],
    // untagged becomes {B}, so undo gives A back {a} and clears B.
    oldTags = collectGlyphTags(font);
    QSet<QString> tagged;
    for (const QStringList& names : oldTags)
        for (const QString& n : names)
            tagged.insert(n);
    for (const QStringList& names : newTags)
        for (const QString& n : names)
            if (!tagged.contains(n))
                untagged.insert(n);
}

void commSetTagsImpl::redo() { setGlyphTags(font, newTags, replace); }

void commSetTagsImpl::undo()
{
    // Replaces even when the redo merged, since merging the old tags back would leave the added
    // ones in place.
    setGlyphTags(font, oldTags, true);
    // A glyph that had no stored tags is not in the old map; without this it would keep the
    // tags the redo gave it.
    ts::Package* p = font.getTsPackage();
    if (!p || !p->font)
        return;
    for (const QString& name : untagged)
        if (ts::Glyph* g = p->font->findName(name.toStdString()))
            ovGlyph(g, p).setTags(std::set<QString>());
}

commSetTags::commSetTags(const ovObject& font, const QMap<QString, QStringList>& tags, bool replace)
    : ovCommand(new commSetTagsImpl(font, tags, replace))
{
}
