/*
 * Writes a font's axes, masters, instances, rules and lib into a DOM tree in designspace format.
 * The ovPackage form of createDesignSpace gathers data and callbacks into a DesignSpaceFont and
 * hands over to the other form, which does the writing. There the source names are chosen first,
 * DesignSpaceAxes builds the axis records from them, and instances, sources and rules are then
 * checked or placed against those records. The source loop makes one master after another current
 * in the font, because some callbacks answer for the current master, and the master that was
 * current on entry is set again at the end.
 */
#include "model/designspace/designspacewriter.h"

#include "model/designspace/designspaceaxes.h"
#include "model/designspace/designspaceutils.h"
#include "model/glyph/ovglyph.h"
#include "model/variations/ovinstance.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/storage/plistparser.h"
#include "model/preferences/ovpreferences.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <QLocale>
#include <QSet>

namespace {

// Key in a master's lib whose value is taken as the file name of its source.
const char* const kMasterFilename = "com.orvanta.masterFilename";

// Drops characters that have a meaning in paths or markup, so "Bold/1" becomes "Bold1". Two
// different names can therefore end up equal; the source loop keeps their file names apart.
QString cleanName(QString name)
{
    for (const char* c : {"=", ":", "<", ">", "\\", "/", "#", ","})
        name.remove(QLatin1String(c));
    return name;
}

QString noSpaces(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

// Without a model the text is dropped, so the writer can run where no ovModel has been made.
void signalError(const QString& text)
{
    if (ovModel::exists())
        emit ovModel::instance()->signalError(text);
}

// Matches the short name alone, unlike findAxisByKey, which goes on to the long names. Location
// keys are short names.
int findShort(const QList<ovAxis>& axes, const QString& key)
{
    for (int i = 0; i < axes.size(); ++i) {
        if (axes[i].shortName.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int findNamed(const QList<ovAxis>& axes, const QString& name)
{
    for (int i = 0; i < axes.size(); ++i) {
        if (axes[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Writes xvalue alone; _load_location reads a missing yvalue as equal to x. The value passes
// through __ss and so is rounded, unlike the rule bounds.
QDomElement dimension(QDomDocument& doc, const QString& name, double value)
{
    QDomElement d = doc.createElement(QStringLiteral("dimension"));
    d.setAttribute(QStringLiteral("name"), name);
    d.setAttribute(QStringLiteral("xvalue"), __ss(value));
    return d;
}

// Bounds at full precision, the shortest text that reads back as the same number.
QString fullPrecision(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

} // namespace

QString _safe_source_base(const QString& stored)
{
    QString s = stored;
    // Backslashes become slashes first, so a Windows path is cut at its last part too:
    // "..\masters\Foo-Bold.ufo" gives "Foo-Bold".
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    s = s.section(QLatin1Char('/'), -1).trimmed();
    if (s.endsWith(QLatin1String(".ufo"), Qt::CaseInsensitive))
        s.chop(4);
    // Tested after the suffix is gone, because "...ufo" turns into ".." only then.
    if (s == QLatin1String(".") || s == QLatin1String(".."))
        return QString();
    return s;
}

QString createDesignSpace(const DesignSpaceFont& font, QDomDocument& doc, const QString& prefix,
                          QMap<QString, QString>& fileNames, bool variable, const QMap<QString, ovLocation>& locations)
{
    // The source loop changes the font's current master, so the present one is kept here and set
    // again before returning. A new early return in between would leave the font on another
    // master.
    const QString remembered = font.currentMaster ? font.currentMaster() : QString();
    // Given locations replace the font's own completely: a name they lack gets an empty location
    // and is not looked up in the font.
    auto locationOf = [&](const QString& name) {
        if (!locations.isEmpty())
            return locations.value(name);
        return font.location ? font.location(name) : ovLocation();
    };
    // Without a callback every master counts as able to interpolate.
    auto canInterpolate = [&](const QString& name) { return !font.canInterpolate || font.canInterpolate(name); };

    QDomElement root = doc.createElement(QStringLiteral("designspace"));
    root.setAttribute(QStringLiteral("format"), QStringLiteral("4.0"));
    doc.appendChild(root);
    // Both elements are attached while still empty, which fixes their place ahead of lib,
    // instances and rules. A QDomElement is a handle to its node, so what is added to it later
    // shows up in the document.
    QDomElement axesElement = doc.createElement(QStringLiteral("axes"));
    QDomElement sourcesElement = doc.createElement(QStringLiteral("sources"));
    root.appendChild(axesElement);
    root.appendChild(sourcesElement);

    if (!font.lib.isEmpty() || !font.noExportGlyphs.isEmpty()) {
        QMap<QString, QVariant> lib = font.lib;
        if (!font.noExportGlyphs.isEmpty()) {
            QVariantList names;
            for (const QString& n : font.noExportGlyphs)
                names << n;
            // Works on a copy of the font's lib, and the glyph list replaces an entry already
            // stored under this key.
            lib.insert(QStringLiteral("public.skipExportGlyphs"), names);
        }
        QDomElement libElement = doc.createElement(QStringLiteral("lib"));
        libElement.appendChild(PListSerializer::serializeElement(doc, QVariant(lib)));
        root.appendChild(libElement);
    }

    // Font masters keep their own order, while names taken from the locations come sorted, as QMap
    // keys do. This order decides the order of the sources and who gets a contested file name.
    const QStringList names = locations.isEmpty() ? font.masterNames : QStringList(locations.keys());

    // File names the masters keep from the files they came from. They may come from outside (an
    // opened UFO's or Glyphs file's lib), so only a plain base name inside the export folder is taken.
    QMap<QString, QString> stored;
    // Base names already taken. When two masters store the same one, the first keeps it and the
    // other gets a generated name in the source loop. All stored names are entered before that
    // loop starts, so a generated name cannot take one that belongs to a later master.
    QSet<QString> inUse;
    for (const QString& name : names) {
        const QMap<QString, QVariant> lib = font.masterLib ? font.masterLib(name) : QMap<QString, QVariant>();
        auto it = lib.constFind(QLatin1String(kMasterFilename));
        if (it == lib.constEnd())
            continue;
        const QString base = _safe_source_base(it->toString());
        if (base.isEmpty() || inUse.contains(base))
            continue;
        stored.insert(name, base);
        inUse.insert(base);
    }

    DesignSpaceAxes axes;
    axes.locationOf = locationOf;
    axes.canInterpolate = canInterpolate;
    axes.designWeight = font.designWeight;
    axes.designWidth = font.designWidth;
    axes.masterNames = font.masterNames;
    axes.interpretLayerName = font.interpretLayerName;
    // The ranges, and the default location set below, are in place before buildAxes is called;
    // everything after it works with the finished records.
    axes.collectRanges(names);

    // The font's default master counts only when it is among the names written; otherwise the
    // first name steps in, and with no names the result stays empty.
    QString defaultName;
    if (names.contains(font.defaultMaster))
        defaultName = font.defaultMaster;
    else if (!names.isEmpty())
        defaultName = names.first();
    axes.defaultLocation = locationOf(defaultName);
    axes.buildAxes(font.axes, font.tsAxes);
    const ovLocation& defaultLocation = axes.defaultLocation;

    if (!font.instances.isEmpty()) {
        QDomElement instancesElement = doc.createElement(QStringLiteral("instances"));
        root.appendChild(instancesElement);
        for (const DesignSpaceFont::Instance& inst : font.instances) {
            // Name of an axis whose design range the instance leaves; with several, the last one
            // found is reported. The limits themselves are allowed: with a maximum of 200, a value
            // of 200 passes and 210 drops the instance. A location key without an axis record is
            // not checked.
            QString outOf;
            for (auto it = inst.location.constBegin(); it != inst.location.constEnd(); ++it) {
                for (const DesignAxis& rec : axes.axes) {
                    if (rec.shortName.compare(it.key(), Qt::CaseInsensitive) == 0) {
                        if (it->value > rec.designMaximum || it->value < rec.designMinimum)
                            outOf = rec.name;
                        break;
                    }
                }
            }
            if (!outOf.isEmpty()) {
                signalError(QStringLiteral("Designspace warning: Instance '%1' is out of range of axis '%2'\n")
                                .arg(inst.name, outOf));
                continue;
            }
            QDomElement e = doc.createElement(QStringLiteral("instance"));
            e.setAttribute(QStringLiteral("familyname"), inst.familyName.isEmpty() ? font.familyName : inst.familyName);
            e.setAttribute(QStringLiteral("name"), inst.name);
            e.setAttribute(QStringLiteral("stylename"), inst.styleName);
            // Family "Foo Sans" and instance "Semi Bold" give "instances/FooSans-SemiBold.ufo"; an
            // empty style name leaves the family alone.
            QString file = font.familyName;
            if (!inst.styleName.isEmpty())
                file += QLatin1Char('-') + inst.name;
            e.setAttribute(QStringLiteral("filename"), QStringLiteral("instances/") + noSpaces(file) + QStringLiteral(".ufo"));
            QDomElement loc = doc.createElement(QStringLiteral("location"));
            for (auto it = inst.location.constBegin(); it != inst.location.constEnd(); ++it) {
                // Keys that no font axis has are left out. The axis name is lower-cased here as it
                // is for the sources, so both use the same dimension names.
                const int a = findShort(font.axes, it.key());
                if (a >= 0)
                    loc.appendChild(dimension(doc, font.axes[a].name.toLower(), it->value));
            }
            e.appendChild(loc);
            instancesElement.appendChild(e);
        }
    }

    for (const QString& name : names) {
        // Names such as "#instance" get neither a source nor an entry in fileNames.
        if (name.startsWith(QLatin1Char('#')))
            continue;
        // Names from the given locations need not be masters. Those that are not skip the
        // interpolation test and are not made current in the font.
        const bool isMaster = font.masterNames.contains(name);
        if (variable && isMaster && !canInterpolate(name))
            continue;
        // Must come before the calls below that use styleName or pass an empty name, since they
        // answer for the current master.
        if (isMaster && font.setMaster)
            font.setMaster(name);
        const QString clean = cleanName(name);
        const QString style = variable ? clean : (font.styleName ? font.styleName() : QString());
        QString base = stored.value(name);
        if (base.isEmpty()) {
            // Names that differ only in spaces or removed characters meet here: in family "Foo",
            // "Semi Bold" takes "Foo-SemiBold", and a later "SemiBold" gets "Foo-SemiBold1". The
            // number is always added to the first base, so the next one ends in 2, not 12.
            base = noSpaces(font.familyName + QLatin1Char('-') + clean);
            if (inUse.contains(base)) {
                for (int n = 1;; ++n) {
                    const QString candidate = base + QString::number(n);
                    if (!inUse.contains(candidate)) {
                        base = candidate;
                        break;
                    }
                }
            }
            inUse.insert(base);
        }
        const QString fileName = prefix + base + QStringLiteral(".ufo");
        fileNames.insert(name, fileName);

        QDomElement e = doc.createElement(QStringLiteral("source"));
        e.setAttribute(QStringLiteral("familyname"), font.familyName);
        e.setAttribute(QStringLiteral("name"), clean);
        e.setAttribute(QStringLiteral("stylename"), style);
        e.setAttribute(QStringLiteral("filename"), fileName);

        ovLocation location = !locations.isEmpty() ? locations.value(name)
                                                   : (font.location ? font.location(QString()) : ovLocation());
        // The default source takes its values from the same default location the axes were built
        // with, so that the two agree. Only keys present in both are changed; none are added.
        if (name == defaultName) {
            for (auto it = location.begin(); it != location.end(); ++it) {
                auto d = defaultLocation.constFind(it.key());
                if (d != defaultLocation.constEnd())
                    *it = *d;
            }
            // Only the default source carries these copy marks.
            for (const char* tag : {"lib", "groups", "info", "features"}) {
                QDomElement c = doc.createElement(QLatin1String(tag));
                c.setAttribute(QStringLiteral("copy"), 1);
                e.appendChild(c);
            }
        }
        QDomElement loc = doc.createElement(QStringLiteral("location"));
        for (const DesignAxis& rec : axes.axes) {
            // Each axis record gets a dimension, even when the source's location lacks it. A font
            // axis then uses the record's default, turned from user into design units. A weight or
            // width record without a font axis asks the font for its design value, and a record
            // that is neither stays at 0.
            double value = 0;
            const int a = findNamed(font.axes, rec.name);
            if (a >= 0) {
                const ovAxis& fa = font.axes[a];
                auto it = location.constFind(fa.shortName);
                value = it != location.constEnd() ? it->value : fa.user2design(rec.defaultValue, true);
            } else if (ovAxis::isWeight(rec.name)) {
                value = font.designWeight ? font.designWeight(QString()) : 0;
            } else if (ovAxis::isWidth(rec.name)) {
                value = font.designWidth ? font.designWidth(QString()) : 0;
            }
            loc.appendChild(dimension(doc, rec.name.toLower(), value));
        }
        e.appendChild(loc);
        sourcesElement.appendChild(e);
    }

    // Rules over axes made from the records, so conditions are checked against the ranges written.
    QList<ovAxis> ruleAxes;
    for (const DesignAxis& rec : axes.axes) {
        ovAxis a;
        a.name = rec.name;
        a.tag = rec.tag;
        a.shortName = rec.shortName;
        a.minimum = rec.minimum;
        a.maximum = rec.maximum;
        a.defaultValue = rec.defaultValue;
        a.designMinimum = rec.designMinimum;
        a.designMaximum = rec.designMaximum;
        ruleAxes << a;
    }
    QList<DesignRule> rules;
    if (font.collectRules)
        font.collectRules(ruleAxes, rules);
    QDomElement rulesElement = doc.createElement(QStringLiteral("rules"));
    for (const DesignRule& rule : rules) {
        QDomElement r = doc.createElement(QStringLiteral("rule"));
        if (rule.processingLast)
            r.setAttribute(QStringLiteral("processing"), QStringLiteral("last"));
        for (auto it = rule.subs.constBegin(); it != rule.subs.constEnd(); ++it) {
            QDomElement sub = doc.createElement(QStringLiteral("sub"));
            sub.setAttribute(QStringLiteral("name"), id2n(it.key()));
            sub.setAttribute(QStringLiteral("with"), id2n(it.value()));
            r.appendChild(sub);
        }
        bool anySet = false;
        // A condition is skipped when its axis has no record or its minimum is not below its
        // maximum; the negated test also catches NaN. A set left without conditions is not
        // written, nor is a rule left without sets, so its substitutions go with it.
        for (const QList<DesignCondition>& set : rule.conditionSets) {
            QDomElement cs = doc.createElement(QStringLiteral("conditionset"));
            bool any = false;
            for (const DesignCondition& c : set) {
                const int ri = findAxisByKey(axes.axes, c.name);
                if (ri < 0 || !(c.minimum < c.maximum))
                    continue;
                const DesignAxis& rec = axes.axes[ri];
                QDomElement ce = doc.createElement(QStringLiteral("condition"));
                // A bound equal to the end of the axis's design range is left out, as it restricts
                // nothing. On a record from 100 to 900, a condition from 600 to 900 writes just
                // minimum="600". The comparison is exact, so a bound that is off by a tiny amount
                // is written.
                if (c.minimum != rec.designMinimum)
                    ce.setAttribute(QStringLiteral("minimum"), fullPrecision(c.minimum));
                if (c.maximum != rec.designMaximum)
                    ce.setAttribute(QStringLiteral("maximum"), fullPrecision(c.maximum));
                ce.setAttribute(QStringLiteral("name"), c.name);
                cs.appendChild(ce);
                any = true;
            }
            if (any) {
                r.appendChild(cs);
                anySet = true;
            }
        }
        if (anySet)
            rulesElement.appendChild(r);
    }
    // Attached only when a rule survived, so a document without rules has no empty element.
    if (rulesElement.hasChildNodes())
        root.appendChild(rulesElement);

    axes.writeAxes(doc, axesElement);
    if (font.setMaster)
        font.setMaster(remembered);
    return defaultName;
}

// An invalid package is written as an empty font: the document still gets its root with the axes
// and sources elements, and the returned name is empty unless locations supply names.
QString createDesignSpace(const ovPackage& package, QDomDocument& doc, const QString& prefix,
                          QMap<QString, QString>& fileNames, bool variable, const QMap<QString, ovLocation>& locations)
{
    DesignSpaceFont font;
    if (!package.isValid())
        return createDesignSpace(font, doc, prefix, fileNames, variable, locations);
    ts::Package* tp = package.tsPackage();
    font.masterNames = package.masters(false);
    font.defaultMaster = package.defaultMaster();
    font.familyName = package.tfn();
    if (const QMap<QString, QVariant>* lib = package.getPackageLib())
        font.lib = *lib;
    if (tp && tp->font) {
        for (ts::Glyph* g : tp->font->glyphs) {
            if (!g)
                continue;
            // A glyph with an ovGlyph instance is asked through that object; for the others the
            // flag is read straight from the core glyph. Both branches append in glyph order.
            if (ovGlyph::hasInstance(g)) {
                const ovGlyph glyph(g, tp);
                if (glyph.isNoExport())
                    font.noExportGlyphs << glyph.name();
            } else {
                auto it = g->flags.find("no_export");
                if (it != g->flags.end() && it->second)
                    font.noExportGlyphs << QString::fromStdString(g->name);
            }
        }
    }
    // Points into the package's own style, not at a copy, so buildAxes can change the font's axes
    // during an export.
    if (tp && tp->style)
        font.tsAxes = &tp->style->axes.axes;
    if (const QList<ovAxis>* axes = package.axes())
        font.axes = *axes;
    if (const QList<ovInstance>* instances = package.instances())
        for (const ovInstance& i : *instances)
            font.instances.append({i.name, i.tsn, i.tfn, i.location});
    font.interpretLayerName = ovPreferences::_variationsInterpretLayerName;
    // Each callback captures the package object by value, so none of them depends on the reference
    // passed in. setMaster does change the current master of the font, although this function
    // takes the package as const.
    font.currentMaster = [package] { return package.master(); };
    font.setMaster = [package](const QString& name) { package.setMaster(name, false); };
    font.styleName = [package] { return package.tsn(); };
    // A null result becomes an empty location, so the writer need not deal with pointers.
    font.location = [package](const QString& name) {
        const ovLocation* loc = package.location(name);
        return loc ? *loc : ovLocation();
    };
    font.canInterpolate = [package](const QString& name) { return package.can_interpolate(name); };
    font.masterLib = [package](const QString& name) {
        const QMap<QString, QVariant>* lib = package.getMasterLib(name);
        return lib ? *lib : QMap<QString, QVariant>();
    };
    font.designWeight = [package](const QString& name) { return package.weight_value(name); };
    font.designWidth = [package](const QString& name) { return package.width_value(name); };
    font.collectRules = [package](const QList<ovAxis>& axes, QList<DesignRule>& rules) {
        DesignRule::collectRules(package, axes, rules);
    };
    return createDesignSpace(font, doc, prefix, fileNames, variable, locations);
}
