// Master layers and their positions: the master test with its cache, style words, and the
// decoding of a layer name (master name, location part, style words) into a design location.
#include "model/layer/ovlayer.h"

#include "model/variations/ovaxis.h"
#include "model/glyph/ovglyph.h"
#include "model/variations/ovlocation.h"
#include "model/font/ovpackage.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/DesignSpace.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <QRegExp>

namespace {

const std::vector<ts::Axis>* axesOf(const ovPackage& p)
{
    ts::Package* tp = p.isValid() ? p.getTsPackage() : nullptr;
    return tp && tp->style ? &tp->style->axes.axes : nullptr;
}

// Case is ignored and the first match wins; -1 stands for no match and for a font without a style.
// A result of 0 or more therefore proves that axesOf is not null, which axisShortName relies on
// when it indexes the list.
int findAxis(const ovPackage& p, const QString& key, bool byShortName)
{
    const std::vector<ts::Axis>* axes = axesOf(p);
    if (!axes)
        return -1;
    for (size_t i = 0; i < axes->size(); ++i) {
        const std::string& n = byShortName ? (*axes)[i].shortName : (*axes)[i].name;
        if (QString::fromStdString(n).compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool hasAxisShort(const ovPackage& p, const QString& key) { return findAxis(p, key, true) >= 0; }

QString axisShortName(const ovPackage& p, const QString& key)
{
    // The full name is tried before the short one, so a key that is one axis's full name and
    // another's short name resolves to the former. Unknown weight and width keys fall back to wt
    // and wd; other unknown keys come back unchanged.
    int i = findAxis(p, key, false);
    if (i < 0)
        i = findAxis(p, key, true);
    if (i >= 0)
        return QString::fromStdString((*axesOf(p))[size_t(i)].shortName);
    if (ovAxis::isWeight(key))
        return QStringLiteral("wt");
    if (ovAxis::isWidth(key))
        return QStringLiteral("wd");
    return key;
}

// Empty, or only the separators left between style words once they are taken out.
bool _space_only(const std::string& text)
{
    for (const char c : text)
        if (c != '\0' && c != '\t' && c != ' ' && c != '-')
            return false;
    return true;
}

// Cuts out the one word that find reports by position and length; a negative position leaves text
// and value untouched. Separators around the word stay behind, which is why the caller tests the
// rest with _space_only.
bool removeKnown(std::string& text, long (*find)(const std::string&, unsigned long&, int&), int* value)
{
    unsigned long length = 0;
    int v = 0;
    const long at = find(text, length, v);
    if (at < 0)
        return false;
    text.erase(size_t(at), length);
    if (value)
        *value = v;
    return true;
}

// Whether a text is made only of style words (other, slope, weight, width, at most one of each);
// the weight and width words found set the classes. With a font, the words left may still be
// named instances of its other axes, which then go into the location.
bool _decode_weight_width(const QString& text, double& weight, double& width, const ovPackage& package,
                          ovLocation* location)
{
    // Words are taken out in a fixed order, and the function returns as soon as nothing but
    // separators is left. Weight and width are written when their word is found, so the caller's
    // starting values act as defaults; they may have been written even if the result is false.
    std::string t = text.toStdString();
    removeKnown(t, &ts::Font::knownOther, nullptr);
    if (_space_only(t))
        return true;
    removeKnown(t, &ts::Font::knownSlope, nullptr);
    if (_space_only(t))
        return true;
    int v = 0;
    if (removeKnown(t, &ts::Font::knownWeight, &v))
        weight = v;
    if (_space_only(t))
        return true;
    if (removeKnown(t, &ts::Font::knownWidth, &v))
        width = v;
    const std::vector<ts::Axis>* axes = axesOf(package);
    if (!axes)
        return _space_only(t);
    static const QRegExp wordSeparators(QStringLiteral("-|\\s+"));
    QStringList words = QString::fromStdString(t).simplified().split(wordSeparators, Qt::SkipEmptyParts);
    ovLocation found;
    for (const ts::Axis& a : *axes) {
        const QString shortName = QString::fromStdString(a.shortName);
        // Weight and width words were already read as classes above, so instances of these two
        // axes must not claim the remaining words.
        if (ovAxis::isWeight(shortName) || ovAxis::isWidth(shortName))
            continue;
        for (const ts::AxisInstance& inst : a.instances) {
            const QString name = QString::fromStdString(inst.name);
            for (int i = 0; i < words.size(); ++i)
                if (words[i].compare(name, Qt::CaseInsensitive) == 0) {
                    words.removeAt(i);
                    found[shortName] = LocationValue(inst.value);
                    break;
                }
        }
    }
    if (location)
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            location->insert(it.key(), it.value());
    return words.isEmpty();
}

// The design coordinate of a weight or width class: the font's axes are laid out in classes.
double designWeight(double weightClass) { return weightClass; }
double designWidth(double widthClass) { return widthClass; }

// A master's own weight: its location's, else that of its name's weight words.
double masterDesignWeight(const ovPackage& p, const QString& master, const char* key)
{
    if (const ovLocation* loc = p.location(master))
        if (loc->contains(QLatin1String(key)))
            return loc->value(QLatin1String(key)).value;
    double weight = 400, width = 5;
    // The result is ignored: a name with other words in it still gives the weight or width word it
    // contains, and one without such a word gives 400 or 5. The key must be wt or wd, as its
    // second letter picks the value.
    _decode_weight_width(master, weight, width, ovPackage(), nullptr);
    return key[1] == 't' ? designWeight(weight) : designWidth(width);
}

void readLocationPart(const ovPackage& p, const QString& s, ovLocation& location, bool anyKey)
{
    const int colon = s.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    static const QRegExp itemSeparators(QStringLiteral(",|;|\\s+"));
    static const QRegExp keyEnd(QStringLiteral("=|<|>"));
    const bool valid = p.isValid();
    for (const QString& item : s.mid(colon + 1).split(itemSeparators, Qt::SkipEmptyParts)) {
        // An item needs a key before its operator: in wt=700 the operator is at 2, the key is wt
        // and the value 700. In wt>=700 the text after the first operator is =700, which is not a
        // number, so the item is dropped.
        const int op = keyEnd.indexIn(item);
        if (op <= 0)
            continue;
        QString key = item.left(op);
        if ((valid && (findAxis(p, key, false) >= 0 || findAxis(p, key, true) >= 0)) ||
            key.compare(QLatin1String("weight"), Qt::CaseInsensitive) == 0)
            key = axisShortName(p, key);
        const QString lower = key.toLower();
        const bool accepted = anyKey || !valid || hasAxisShort(p, key) || lower == QLatin1String("wt") ||
                              lower == QLatin1String("wg") || lower == QLatin1String("wd");
        bool ok = false;
        const double value = item.mid(op + 1).toDouble(&ok);
        if (accepted && ok)
            location[lower] = LocationValue(value);
    }
}

} // namespace

// Works in stages: strip the decorations, ask the font for an exact master, reject backup names,
// then read the name as style words or a location. The order matters, because a master of the font
// is accepted or refused before the backup test and the interpretation preference are looked at.
bool ovLayer::isMasterLayerName(const QString& name, const ovPackage& package, bool interpolating)
{
    if (name.compare(QLatin1String("#instance"), Qt::CaseInsensitive) == 0)
        return false;
    QString s = name;
    if (s.startsWith(QLatin1String("|temp|")))
        s.remove(0, 6);
    // The first @ decides the cut even when a # stands before it; # is used when there is no @.
    // Bold@2 becomes Bold, and a name that starts with the mark used becomes empty and is refused
    // below.
    int cut = s.indexOf(QLatin1Char('@'));
    if (cut < 0)
        cut = s.indexOf(QLatin1Char('#'));
    if (cut >= 0)
        s.truncate(cut);
    if (s.isEmpty())
        return false;
    const int colon = s.indexOf(QLatin1Char(':'));
    const QString base = colon < 0 ? s : s.left(colon);
    if (package.isValid() && package.hasMaster(s, Qt::CaseSensitive))
        return interpolating ? package.can_interpolate(s) : true;
    if (is_backup_layer_name(base))
        return false;
    if (!(ovPreferences::_variationsInterpretLayerName & 0x80u))
        return false;
    double weight = 400;
    double width = 5;
    const bool ok = _decode_weight_width(base, weight, width, ovPackage(), nullptr);
    // Without a colon the style words decide alone. With one, style words before it are enough,
    // and other text there needs a location that hasLocation accepts.
    if (colon < 0 || ok)
        return ok;
    return hasLocation(s) != -1;
}

bool ovLayer::isMasterLayer(bool interpolating, bool) const
{
    LayerImpl* l = d();
    if (!l || isService() || isMaskLayer())
        return false;
    // One slot holds the answer together with the interpolating flag it was computed for, so a
    // call with the other flag computes again and replaces it. The font's masters and the name
    // preference are not compared, so a change in them shows after resetMasters.
    if (l->masterCache != -1 && l->masterCacheInterpolating == interpolating)
        return l->masterCache == 1;
    l->masterCacheInterpolating = interpolating;
    const ovGlyph g = glyph();
    const ovPackage package = g.isLive() ? ovPackage::existing(g.tsPackage()) : ovPackage();
    const bool yes = isMasterLayerName(name(), package, interpolating);
    l->masterCache = yes ? 1 : 0;
    return yes;
}

void ovLayer::resetMasters() const
{
    if (LayerImpl* l = d()) {
        l->masterCache = -1;
        l->instanceCache = -1;
    }
}

void LayerImpl::nameChanged()
{
    masterCache = -1;
    instanceCache = -1;
}

// Entries already in location are kept unless overwritten, and they also count in the emptiness
// tests below. A caller who wants just this name's position must pass an empty location, as
// getMasterPosition does.
void ovLayer::decodeMasterPosition(const ovPackage& package, const QString& s, ovLocation& location, bool anyKey)
{
    if (s.isEmpty() || s.startsWith(QLatin1Char('#')))
        return;
    const unsigned int pref = ovPreferences::_variationsInterpretLayerName;
    // Both bits must be set: 0x83 turns on weight and width, 0x81 weight alone, and 0x03 neither,
    // since 0x80 is missing.
    bool weightCounts = (pref & 0x81u) == 0x81u;
    bool widthCounts = (pref & 0x82u) == 0x82u;
    const bool valid = package.isValid();
    const std::vector<ts::Axis>* axes = axesOf(package);
    const size_t axisCount = axes ? axes->size() : 0;
    const int colon = s.indexOf(QLatin1Char(':'));
    QString base = colon < 0 ? s : s.left(colon);
    if (base.contains(QLatin1Char('.')) && colon > 0) {
        const QString part = s.mid(colon);
        if (!part.contains(QLatin1Char(' ')) && hasLocation(part) != -1)
            base.truncate(base.indexOf(QLatin1Char('.')));
    }
    // The exact name: the font's own master lookup also takes "|temp|" names, which decode to nothing.
    if (valid && !base.isEmpty() && package.masters(true).contains(base)) {
        if (axisCount > 0) {
            // With axes present, the master's coordinates come from its stored location, and its
            // name's style words are used just when the location would otherwise stay empty.
            weightCounts = widthCounts = false;
        } else {
            weightCounts = package.hasWeightAxis();
            widthCounts = package.hasWidthAxis();
        }
        if (const ovLocation* own = package.location(base))
            for (auto it = own->cbegin(); it != own->cend(); ++it)
                if (hasAxisShort(package, it.key()))
                    location[it.key()] = it.value();
        if (!location.contains(QStringLiteral("wt")) && weightCounts)
            location[QStringLiteral("wt")] = LocationValue(masterDesignWeight(package, base, "wt"));
        if (!location.contains(QStringLiteral("wd")) && widthCounts)
            location[QStringLiteral("wd")] = LocationValue(masterDesignWeight(package, base, "wd"));
        if (location.isEmpty())
            location[QStringLiteral("wt")] = LocationValue(masterDesignWeight(package, base, "wt"));
        // Read last, so that coordinates written after the colon override the master's own.
        if (colon >= 0)
            readLocationPart(package, s, location, anyKey);
        return;
    }
    if (colon >= 0) {
        readLocationPart(package, s, location, anyKey);
        if (!location.isEmpty())
            return;
    }
    if (base.isEmpty() || !(pref & 0x80u))
        return;
    double weight = 400;
    double width = 5;
    if (_decode_weight_width(base, weight, width, package, &location)) {
        // A name accepted without a weight or width word still gets a coordinate, 400 or 5, for
        // whichever of the two the preference lets count.
        if (weight >= 0 && weightCounts)
            location[QStringLiteral("wt")] = LocationValue(designWeight(weight));
        if (width >= 0 && widthCounts)
            location[QStringLiteral("wd")] = LocationValue(designWidth(width));
    }
}

bool ovLayer::getMasterPosition(ovLocation& location) const
{
    // Cleared before the test, so a false result leaves an empty location. True says that the
    // layer is a master and does not promise that a coordinate was found.
    location.clear();
    if (!isMasterLayer(true))
        return false;
    const ovGlyph g = glyph();
    const ovPackage package = g.isLive() ? ovPackage::existing(g.tsPackage()) : ovPackage();
    decodeMasterPosition(package, name(), location, true);
    return true;
}
