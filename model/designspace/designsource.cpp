/*
 * Turns the source and instance elements of a designspace document into records. A source's
 * display name is worked out while it is read, from its layer, name or file name with the family
 * name cut off, and name() falls back to the style name when that leaves nothing useful. Instances
 * keep their names as written. Both loaders append to the caller's list.
 */
#include "model/designspace/designsource.h"

#include "model/designspace/designspaceutils.h"

#include <QFileInfo>

DesignSource::DesignSource(const QDomElement& element, const QString& family)
{
    filename = element.attribute(QStringLiteral("filename"));
    sourceName = element.attribute(QStringLiteral("name"));
    familyName = element.attribute(QStringLiteral("familyname"));
    if (familyName.isEmpty())
        familyName = family;
    // A layer name takes precedence over the name attribute, and the file's base name serves only
    // when both are empty.
    layer = element.attribute(QStringLiteral("layer"));
    if (!layer.isEmpty())
        sourceName = layer;
    if (sourceName.isEmpty())
        sourceName = QFileInfo(filename).completeBaseName();
    // With family Foo, "Foo-Bold.ufo" has the base name "Foo-Bold" and ends up as "Bold". A source
    // named just "Foo" becomes empty, and name() then answers with the style name.
    if (!familyName.isEmpty() && sourceName.startsWith(familyName)) {
        QString rest = sourceName.mid(familyName.size());
        int i = 0;
        while (i < rest.size() && (rest.at(i) == QLatin1Char('-') || rest.at(i) == QLatin1Char(' ')))
            ++i;
        sourceName = rest.mid(i);
    }
    styleName = element.attribute(QStringLiteral("stylename"));
    postScriptFontName = element.attribute(QStringLiteral("postscriptfontname"));
    // A missing element leaves the flag at its default of false. Only the exact value "1" turns it
    // on.
    auto copyFlag = [&element](const char* tag, bool& flag) {
        const QDomElement e = element.firstChildElement(QLatin1String(tag));
        if (!e.isNull())
            flag = e.attribute(QStringLiteral("copy"), QStringLiteral("0")) == QLatin1String("1");
    };
    copyFlag("lib", copyLib);
    copyFlag("info", copyInfo);
    copyFlag("groups", copyGroups);
    copyFlag("features", copyFeatures);
    _load_location(location, element.firstChildElement(QStringLiteral("location")));
    _load_glyphs(mutedGlyphs, element);
}

// Returns a reference to a member, so it must not outlive the record. A name ending in .ufo is
// kept when there is no style name to show instead.
const QString& DesignSource::name() const
{
    if (sourceName.isEmpty() ||
        (sourceName.endsWith(QLatin1String(".ufo"), Qt::CaseInsensitive) && !styleName.isEmpty()))
        return styleName;
    return sourceName;
}

void DesignSource::loadSources(QList<DesignSource>& sources, const QDomElement& element, const QString& familyName)
{
    for (QDomElement s = element.firstChildElement(QStringLiteral("source")); !s.isNull();
         s = s.nextSiblingElement(QStringLiteral("source")))
        sources.append(DesignSource(s, familyName));
}

// Unlike a source, an instance gets no family fallback and no prefix cut.
DesignInstance::DesignInstance(const QDomElement& element)
{
    name = element.attribute(QStringLiteral("name"));
    filename = element.attribute(QStringLiteral("filename"));
    familyName = element.attribute(QStringLiteral("familyname"));
    styleName = element.attribute(QStringLiteral("stylename"));
    postScriptFontName = element.attribute(QStringLiteral("postscriptfontname"));
    styleMapFamilyName = element.attribute(QStringLiteral("stylemapfamilyname"));
    styleMapStyleName = element.attribute(QStringLiteral("stylemapstylename"));
    _load_location(location, element.firstChildElement(QStringLiteral("location")));
    _load_glyphs(mutedGlyphs, element);
}

void DesignInstance::loadInstances(QList<DesignInstance>& instances, const QDomElement& element)
{
    for (QDomElement i = element.firstChildElement(QStringLiteral("instance")); !i.isNull();
         i = i.nextSiblingElement(QStringLiteral("instance")))
        instances.append(DesignInstance(i));
}
