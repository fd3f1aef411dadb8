// The font object's masters as the font data gives them: names from the master records (or one
// master), then per master its metrics, flags, naming words and style names.
#include "model/storage/customlib.h"
#include "model/variations/ovaxis.h"
#include "model/glyph/ovglyph.h"
#include "model/variations/ovinstance.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/FontHinting.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/Target.h"
#include "tessaron/core/TessaronData.h"

#include <cmath>

namespace {

// Rebuilds the font object's masters, axes and instances from the loaded font data and looks up
// the current master. _update_masters drives the build: it collects the master names, refreshes
// axes and then instances, and fills one PackageMaster per name before zones are matched across
// masters. Masters are found by name, so a rebuild updates an existing one in place and keeps what
// the font data does not overwrite. The current master is cached as a pointer into the masters
// list, which is why code that rebuilds or renames masters resets that cache.
// _update_default_master relies on the style names that _update_masters has computed.
const char* const kInstance = "#instance";

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, while -2.4 gives -2.
// Plain floor(v + 0.5) would turn -2.5 into -2, so descender-like values would round differently
// from ascenders.
double roundAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Fills a gap only: a key already present, from the file or from an earlier build of the same
// master, keeps its value. Callers must therefore insert file values first.
void setOther(QMap<QString, QVariant>& map, const char* key, double value)
{
    if (!map.contains(QLatin1String(key)))
        map.insert(QLatin1String(key), roundAway(value));
}

// An axis whose avar map holds only its three anchors maps nothing.
bool isAnchorsOnly(const ts::Axis& a)
{
    // An empty map also counts as mapping nothing, but one, two or more than three pairs are
    // treated as a real map.
    if (a.avarMap.size() != 3)
        return a.avarMap.empty();
    // The match is exact and in order. For a range of 100, 400, 900 the pairs must be (-1, 100),
    // (0, 400), (1, 900); a middle pair of (0, 420) makes it a real map.
    return a.avarMap[0] == ts::ValuePair(-1.0, a.minValue) && a.avarMap[1] == ts::ValuePair(0.0, a.defaultValue) &&
           a.avarMap[2] == ts::ValuePair(1.0, a.maxValue);
}

} // namespace

// Yields at least one name. When fromRecords comes back true, names[i] belongs to
// style.axes.masters[i], and _update_masters indexes the records on that basis.
void PackageImpl::_get_master_names(QList<QString>& names, bool& fromRecords)
{
    names.clear();
    fromRecords = false;
    if (!package || !package->style) {
        names << QStringLiteral("Regular");
        return;
    }
    ts::Style& style = *package->style;
    for (const ts::Master& m : style.axes.masters)
        names << fromStd(m.name);
    if (!names.isEmpty()) {
        fromRecords = true;
        return;
    }
    auto preferred = style.lib.find("_preferred_master_name");
    if (preferred != style.lib.end()) {
        names << fromStd(preferred->second);
        // The entry is consumed by reading it, so a later call without master records gets
        // "Regular" unless the entry has been stored again.
        style.lib.erase(preferred);
    } else {
        names << QStringLiteral("Regular");
    }
}

// Matches the exact, case-sensitive name after dropping a leading "|temp|", so "|temp|Bold" finds
// "Bold". The first match wins and null means none. The pointer refers to an element of the
// masters list, so do not hold it across an append or removal.
PackageMaster* PackageImpl::findMaster(const QString& name)
{
    QString wanted = name;
    if (wanted.startsWith(QLatin1String("|temp|")))
        wanted = wanted.mid(6);
    for (PackageMaster& m : masters)
        if (m.name == wanted)
            return &m;
    return nullptr;
}

// Resolves currentMasterName to a master and always returns one, creating "Regular" when the list
// is empty. A name that matches nothing falls back to the first master.
PackageMaster& PackageImpl::currentMaster()
{
    // The cached pointer is dereferenced here, so whoever changes the masters list must null the
    // cache first. The name comparison catches a changed currentMasterName.
    if (currentMasterCache && currentMasterCache->name == currentMasterName)
        return *currentMasterCache;
    PackageMaster* found = findMaster(currentMasterName);
    if (!found && !masters.isEmpty() && currentMasterName.isEmpty())
        found = &masters.front();
    if (!found) {
        if (masters.isEmpty()) {
            masters.append(PackageMaster(QStringLiteral("Regular")));
            found = &masters.back();
        } else {
            found = &masters.front();
        }
    }
    // The name is written back, so after a fallback the selection names the master that was really
    // returned and the next call hits the cache.
    currentMasterName = found->name;
    currentMasterCache = found;
    return *found;
}

// The "#instance" entry sits in the same list as the real masters and is counted only on request.
int PackageImpl::mastersCount(bool withInstance) const
{
    int n = 0;
    for (const PackageMaster& m : masters)
        if (withInstance || m.name != QLatin1String(kInstance))
            ++n;
    return n;
}

// Masters whose names are absent from the font data are left in the list; it is emptied only when
// there is no package or style. Panose text and the preferred master name are taken out of the
// font data as they are read.
void PackageImpl::_update_masters()
{
    // Appending below can move the list's elements, which would leave the cached pointer dangling.
    currentMasterCache = nullptr;
    if (!package || !package->style) {
        masters.clear();
        return;
    }
    ts::Style& style = *package->style;
    QString panoseText;
    auto panose = style.names.dict.find("panose");
    if (panose != style.names.dict.end()) {
        panoseText = fromStd(panose->second);
        // The text moves out of the names dictionary and is decoded into every master built below.
        // A rebuild that finds no entry leaves the masters' panose as it was.
        style.names.dict.erase(panose);
    }
    QList<QString> names;
    bool fromRecords = false;
    _get_master_names(names, fromRecords);
    defaultMasterName.clear();
    const size_t count = size_t(names.size());
    // Per-master lists are used only when their length equals the number of names, since they are
    // read by the same index. With three masters and two metrics entries, all three take the
    // style's shared metrics.
    const bool perNames = style.masterNames.size() == count;
    const bool perMetrics = style.masterMetrics.size() == count;
    const bool perFlags = style.masterFlags.size() == count;
    // The default is the stored layer name if a master carries it, then "Regular", then the first
    // record.
    if (fromRecords) {
        const QString stored = fromStd(style.axes.defaultLayerName);
        if (!stored.isEmpty() && names.contains(stored))
            defaultMasterName = stored;
        else if (names.contains(QStringLiteral("Regular")))
            defaultMasterName = QStringLiteral("Regular");
        else
            defaultMasterName = names.front();
    }
    if (!style.axes.elidedFallbackName.empty())
        elidedName = fromStd(style.axes.elidedFallbackName);
    // Axes go first: the instances look up the rebuilt axes and mappedAxisKeys to convert their
    // positions.
    _update_axes_from_font_data();
    _update_instances_from_font_data();
    auto noteIt = style.names.dict.find("note");
    const QString note = noteIt == style.names.dict.end() ? QString() : fromStd(noteIt->second);

    for (int i = 0; i < names.size(); ++i) {
        // Two records with the same name resolve to one master, and the later record's values
        // overwrite the earlier one's.
        PackageMaster* m = findMaster(names[i]);
        if (!m) {
            masters.append(PackageMaster(names[i]));
            // The pointer is taken after the append and used only within this pass, because the
            // next append may move the elements.
            m = &masters.back();
            if (defaultMasterName.isEmpty())
                defaultMasterName = names[i];
        }
        const ts::StyleNames& n = perNames ? style.masterNames[size_t(i)] : style.names;
        const ts::StyleMetrics& metrics = perMetrics ? style.masterMetrics[size_t(i)] : style.metrics;
        const ts::StyleFlags& flags = perFlags ? style.masterFlags[size_t(i)] : style.flags;
        const ts::Master* record = fromRecords ? &style.axes.masters[size_t(i)] : nullptr;

        m->location.clear();
        // Coordinates pair with axes by index and the shorter list sets the limit, so surplus
        // coordinates are ignored and an axis without one gets no entry.
        if (record)
            for (size_t a = 0; a < record->position.size() && a < style.axes.axes.size(); ++a)
                m->location.insert(fromStd(style.axes.axes[a].shortName), LocationValue(record->position[a]));

        m->ascender = metrics.ascender;
        m->descender = metrics.descender;
        m->xHeight = metrics.xHeight;
        m->capsHeight = metrics.capsHeight;
        m->measurement = metrics.measurementLine;
        m->weight = metrics.weight;
        m->width = metrics.width;
        m->italicAngle = metrics.italicAngle;
        m->lineGap = metrics.lineGap;
        m->safeTop = metrics.safeTop;
        m->safeBottom = metrics.safeBottom;
        m->underlineThickness = metrics.underlineThickness;
        m->underlinePosition = metrics.underlinePosition;
        m->caretOffset = metrics.caretOffset;
        m->curveTension = metrics.curveTension;
        // A zero caret offset on a slanted master is treated as not given and is calculated from
        // the angle; a nonzero one from the metrics is kept.
        if (m->italicAngle != 0 && m->caretOffset == 0 && package->font)
            m->caretOffset = package->font->calculateCaretOffset(m->italicAngle, metrics.upm, toStd(m->name));
        // One unit is the minimum: an upm of 1000 gives 2 and 2048 gives 4, while 200 would round
        // to 0 and is raised to 1.
        m->inktrapLen = std::max(1.0, roundAway(metrics.upm / 500));
        m->bold = flags.bold;
        m->italic = flags.italic;
        m->monospaced = flags.monospaced;
        if (!panoseText.isEmpty())
            m->panose = ovPackage::panose_decode(panoseText);

        // The file's own values (hhea, sub- and superscripts, strikeout) come before the defaults below.
        const QSet<QString>& known = _other_keys();
        // Only keys listed by _other_keys are taken over. Unlike setOther, this insert replaces a
        // value left from an earlier build.
        for (const auto& [key, value] : metrics.dict) {
            const QString k = fromStd(key);
            if (known.contains(k))
                m->otherData.insert(k, value);
        }
        // A flag that is missing reads as false, the same as one stored as false.
        auto named = [&](const char* key) {
            auto it = flags.named.find(key);
            return it != flags.named.end() && it->second;
        };
        // A master read from a project keeps its switches where the font data does not say (the
        // JSON project form keeps no named flags); a new master starts with them off.
        for (const char* key : {"hhea_use_custom", "OS2UseTypoMetrics"})
            if (flags.named.count(key) || !m->otherData.contains(QLatin1String(key)))
                m->otherData.insert(QLatin1String(key), named(key));

        Target target(&style);
        // The four style words come from one source as a set: the master's record if it has a
        // style name, otherwise the names chosen above.
        const bool recordWords = record && record->hasStyleName;
        target.weight = recordWords ? record->weightWord : n.weight;
        target.width = recordWords ? record->widthWord : n.width;
        target.slope = recordWords ? record->slopeWord : n.slope;
        target.other = recordWords ? record->extraWords : n.other;
        target.weightValue = m->weight;
        target.widthValue = m->width;
        // Bit 1 marks a slanted master, by flag or by angle, and bit 2 a bold one, so bold with an
        // angle of -12 gives 3. The values and flags are set before the calculate calls that fill
        // in missing words.
        target.flags = (m->italic || m->italicAngle != 0 ? 1 : 0) | (m->bold ? 2 : 0);
        bool recomputed = false;
        if (target.width.empty()) {
            target.width = target.calculateWidth();
            recomputed = true;
        }
        if (target.weight.empty()) {
            target.weight = target.calculateWeight();
            recomputed = true;
        }
        if (target.slope.empty()) {
            target.slope = target.calculateSlope();
            // A calculated "Plain" does not count as a change, so an upright master without a
            // slope word can keep its stored names.
            recomputed = recomputed || target.slope != "Plain";
        }
        // Once a missing word has been calculated, the stored tsn, psn and ffn may disagree with
        // it and are made anew. The stored sgn is kept whenever it is not empty.
        std::string tsn = recomputed ? std::string() : n.tsn;
        if (tsn.empty())
            tsn = target.makeTSN(31);
        target.tsn = tsn;
        const std::string psn = n.psn.empty() || recomputed ? target.makePSN(29) : n.psn;
        const std::string ffn = n.ffn.empty() || recomputed ? target.makeFFN(31) : n.ffn;
        const std::string sgn = n.sgn.empty() ? target.makeSGN(31, false) : n.sgn;
        m->tsn = fromStd(tsn);
        m->psn = fromStd(psn);
        m->ffn = fromStd(ffn);
        m->sgn = fromStd(sgn);
        m->weightName = fromStd(target.weight);
        m->widthName = fromStd(target.width);
        m->slopeName = fromStd(target.slope);
        m->otherName = fromStd(target.other);
        m->note = note;

        if (package->font) {
            const ts::Font& font = *package->font;
            // Same rule as for the metrics: per-master hinting applies only if there is exactly
            // one entry per name.
            const ts::FontHinting& h = font.masterHintings.size() == count ? font.masterHintings[size_t(i)] : font.hinting;
            // Formats whose TrueType lists are their own keep them empty rather than borrowing
            // the PostScript ones.
            const int kind = style.source.kind;
            const bool fallback = kind != 7 && kind != 18 && kind != 25;
            _update_stems(h, *m, fallback);
            _update_zones_from_zones(h, *m, fallback);
            m->hintingParameters.load(&h);
        }

        auto loops = style.values.find("ProcessLoops");
        const int kind = style.source.kind;
        // This is written on every build, unlike the setOther values: the font data's entry
        // decides, and without one the source kind does.
        m->otherData.insert(QStringLiteral("ProcessLoops"),
                            loops != style.values.end() ? loops->second != 0 : (kind == 18 || kind == 25));
        // These defaults scale with the em: at 1000 units subscript_x_size is 650 and
        // subscript_y_offset 75, at 2048 they round to 1331 and 154. The hhea defaults read the
        // master's own fields, so the metrics must already be copied.
        const double upm = metrics.upm;
        setOther(m->otherData, "subscript_x_size", upm * 0.65);
        setOther(m->otherData, "subscript_y_size", upm * 0.6);
        setOther(m->otherData, "subscript_x_offset", 0);
        setOther(m->otherData, "subscript_y_offset", upm * 0.075);
        setOther(m->otherData, "superscript_x_size", upm * 0.65);
        setOther(m->otherData, "superscript_y_size", upm * 0.6);
        setOther(m->otherData, "superscript_x_offset", 0);
        setOther(m->otherData, "superscript_y_offset", upm * 0.35);
        setOther(m->otherData, "strikeout_size", upm * 0.05);
        setOther(m->otherData, "strikeout_position", upm * 0.3);
        setOther(m->otherData, "hhea_line_gap", m->lineGap);
        setOther(m->otherData, "hhea_ascender", m->ascender);
        setOther(m->otherData, "hhea_descender", m->descender);
        setOther(m->otherData, "HintingMinV", upm * 0.02);
        setOther(m->otherData, "HintingMinH", upm * 0.02);
        setOther(m->otherData, "HintingMaxV", upm * 0.25);
        setOther(m->otherData, "HintingMaxH", upm * 0.25);
        setOther(m->otherData, "DistanceX", upm * 0.05);
        setOther(m->otherData, "DistanceY", upm * 0.05);
        setOther(m->otherData, "OpticalLeft", 0);
        setOther(m->otherData, "OpticalRight", 0);
    }

    // Hinting commands and zone guidelines address zones by name, so every master's zones of one
    // kind carry the same names in the same order, the default master's lists leading.
    if (!package->font)
        return;
    // Pointers into masters are held from here to the end, so nothing below may append to that
    // list. The contains check keeps a master shared by repeated names from being matched against
    // itself.
    QList<PackageMaster*> built;
    for (const QString& name : names)
        if (PackageMaster* m = findMaster(name))
            if (!built.contains(m))
                built << m;
    for (int i = 1; i < built.size(); ++i)
        if (built[i]->name == defaultMasterName)
            built.move(i, 0);
    // A single master has nothing to match. Each of the six zone kinds is handled separately,
    // through a pointer to the member list, so names are aligned only within one kind.
    if (built.size() >= 2)
        for (QList<ovZone> PackageMaster::*kind :
             {&PackageMaster::fontZonesT, &PackageMaster::fontZonesB, &PackageMaster::familyZonesT,
              &PackageMaster::familyZonesB, &PackageMaster::ttZonesT, &PackageMaster::ttZonesB}) {
            QList<QList<ovZone>*> lists;
            for (PackageMaster* m : built)
                lists << &(m->*kind);
            _match_zone_names(lists);
        }
    // This has to follow the matching, so that the guidelines are made from the final zone names.
    // Only the font zones are passed, not the family or TrueType ones.
    for (PackageMaster* m : built)
        _convert_zones_to_guidelines(*m, m->fontZonesT, m->fontZonesB);
}

// Rebuilds axes from the font data, followed by axes known only through axisNameToShort. Names are
// compared in lower case, and the font data's axes come first in their own order, which the
// axisOrder step relies on.
void PackageImpl::_update_axes_from_font_data()
{
    const ts::Axes& fd = package->style->axes;
    QStringList names;
    for (const ts::Axis& a : fd.axes)
        names << fromStd(a.name).toLower();
    for (auto it = axisNameToShort.cbegin(); it != axisNameToShort.cend(); ++it)
        if (!names.contains(it.key().toLower()))
            names << it.key().toLower();

    mappedAxisKeys.clear();
    // The copy must be taken before clearing, because axes missing from the font data are restored
    // from it.
    const QList<ovAxis> old = axes;
    axes.clear();
    for (const QString& name : names) {
        const int at = fd.findAxisName(toStd(name));
        if (at < 0) {
            // An axis only the font object knows keeps what it was given; a rebuild must not
            // multiply it under numbered names.
            const int kept = ovPackage::findAxisIndex(old, name, Qt::CaseInsensitive);
            if (kept >= 0) {
                addAxis(old[kept]);
                continue;
            }
        }
        ovAxis axis;
        axis.name = name;
        if (!axisNameToShort.contains(name))
            _add_axis(name, QString());
        axis.shortName = axisNameToShort.value(name);
        // These placeholders stay only for an axis found neither in the font data nor among the
        // old axes.
        axis.minimum = axis.designMinimum = 0;
        axis.maximum = axis.designMaximum = 1000;
        axis.defaultValue = axis.designDefault = 500;
        if (at >= 0) {
            const ts::Axis& a = fd.axes[size_t(at)];
            axis.minimum = axis.designMinimum = a.minValue;
            axis.maximum = axis.designMaximum = a.maxValue;
            axis.defaultValue = axis.designDefault = a.defaultValue;
            axis.tag = fromStd(a.type).left(4);
            if (axis.tag.isEmpty())
                axis.updateTag();
            axis.updateShortName();
            axis.hidden = a.hidden;

            QMap<double, double> map; // design to user
            // Here the design range stands and the user range is derived from it. If a.value(0)
            // gives 80, the pair (400, 0) becomes 80 to 400. The map is set first so design2user
            // can use it, and set again once the user range is known.
            if (!a.userMap.empty()) {
                // User values against normalised design values: the range is in design units.
                for (const ts::ValuePair& p : a.userMap)
                    map.insert(a.value(p.second), p.first);
                axis.setMap(map, false);
                axis.minimum = axis.design2user(axis.designMinimum, true);
                axis.maximum = axis.design2user(axis.designMaximum, true);
                axis.defaultValue = axis.design2user(axis.designDefault, true);
                axis.setMap(map, true);
            } else if (!isAnchorsOnly(a)) {
                // The avar form: normalised design coordinate against user value, the range in
                // user units. The first pair of a repeated user value holds.
                QMap<double, double> byUser;
                for (const ts::ValuePair& p : a.avarMap)
                    if (!byUser.contains(p.second))
                        byUser.insert(p.second, a.value(p.first));
                // The map is turned round to design against user. Iteration runs by rising user
                // value and insert replaces, so where two user values share one design value the
                // higher one stays.
                for (auto it = byUser.cbegin(); it != byUser.cend(); ++it)
                    map.insert(it.value(), it.key());
                axis.setMap(map, false);
                // In this form the user range stands and the design range is derived, the reverse
                // of the userMap case.
                axis.designMinimum = axis.user2design(axis.minimum, true);
                axis.designMaximum = axis.user2design(axis.maximum, true);
                axis.designDefault = axis.user2design(axis.defaultValue, true);
                axis.setMap(map, true);
                // Instance positions on these axes are in user units; the key tells
                // _update_instances_from_font_data to convert them.
                mappedAxisKeys.insert(fromStd(a.shortName).toLower());
            }
            for (const ts::AxisInstance& i : a.instances) {
                ovAxisInstance named;
                named.name = fromStd(i.name);
                named.value = named.nameValue = i.value;
                named.minimum = i.rangeMin;
                named.maximum = i.rangeMax;
                named.linkedValue = i.linkedValue;
                named.elided = (i.flags & 2) != 0;
                axis.instances.append(named);
            }
            // The play range is in design units, so it waits until the map has settled the design
            // range.
            axis.setPlayRange(axis.designMinimum, axis.designMaximum);
            axis.updateInstances();
        }
        addAxis(axis);
    }

    if (!fd.axisOrder.empty() && fd.axisOrder.size() == fd.axes.size()) {
        QList<ovAxis> ordered;
        for (int32_t i : fd.axisOrder)
            if (i >= 0 && i < axes.size())
                ordered.append(axes[i]);
        // The stored order is used only if it accounts for every axis. With two axes in the font
        // data and a third known only to the object, ordered has two of three and the built order
        // stays, so no axis is lost.
        if (ordered.size() == axes.size())
            axes = ordered;
    } else {
        // Weight is moved last and so ends up first: optical, width, weight becomes width,
        // optical, weight and then weight, width, optical. An index of 0 or below means the axis
        // is already in front or absent.
        for (const char* first : {"width", "weight"}) {
            const int i = ovPackage::findAxisIndex(axes, QLatin1String(first), Qt::CaseInsensitive);
            if (i > 0)
                axes.move(i, 0);
        }
    }
}

// Replaces the whole instance list; entries without a name are skipped. It needs axes and
// mappedAxisKeys from _update_axes_from_font_data.
void PackageImpl::_update_instances_from_font_data()
{
    const ts::Axes& fd = package->style->axes;
    const QString family = fromStd(package->style->names.tfn);
    Q_UNUSED(family);
    instances.clear();
    for (const ts::Instance& in : fd.instances) {
        if (in.name.empty())
            continue;
        ovLocation location;
        for (size_t a = 0; a < fd.axes.size() && a < in.position.size(); ++a) {
            const QString key = fromStd(fd.axes[a].shortName);
            double v = in.position[a];
            const int i = ovPackage::findAxisShortIndex(axes, key, Qt::CaseInsensitive);
            // Only axes with an avar-style map hold user values here; other coordinates are stored
            // unchanged as design values.
            if (mappedAxisKeys.contains(key.toLower()) && i >= 0)
                v = axes[i].round_design_value(axes[i].user2design(v, true));
            location.insert(key, LocationValue(v));
        }
        QString name = fromStd(in.name);
        // The instance name loses its spaces while the style name keeps them: "Bold Condensed"
        // becomes "BoldCondensed" with style "Bold Condensed", unless separate style text is
        // given.
        name.remove(QLatin1Char(' '));
        const QString style = in.text.empty() ? fromStd(in.name) : fromStd(in.text);
        ovInstance instance(name, style, location);
        for (const auto& kv : in.customValues) {
            const QVariant v = CustomLib::lib_value(kv.second);
            if (!v.isNull())
                instance.properties.insert(fromStd(kv.first), v);
        }
        unsigned long length = 0;
        int value = 0;
        // Without its own weight text the instance name is searched. The result is the start of
        // the recognised word and length its extent: a match at 10 with length 4 in "Condensed
        // Bold" gives "Bold". A given text is kept whole.
        const std::string weightText = in.texts[0].empty() ? in.name : in.texts[0];
        const long w = ts::Font::knownWeight(weightText, length, value);
        if (w >= 0) {
            instance.weight = value;
            instance.weightName = in.texts[0].empty() ? fromStd(weightText.substr(size_t(w), length))
                                                       : fromStd(in.texts[0]);
        } else if (!in.texts[0].empty()) {
            // Text that is not a known weight still serves as the name, but the numeric weight is
            // left untouched.
            instance.weightName = fromStd(in.texts[0]);
        }
        const std::string widthText = in.texts[1].empty() ? in.name : in.texts[1];
        const long d = ts::Font::knownWidth(widthText, length, value);
        if (d >= 0)
            instance.widthName = in.texts[1].empty() ? fromStd(widthText.substr(size_t(d), length))
                                                      : fromStd(in.texts[1]);
        else if (!in.texts[1].empty())
            instance.widthName = fromStd(in.texts[1]);
        instances.append(instance);
    }
}

// Gives a lone "Regular" master its tsn without spaces, so "Semi Bold" becomes "SemiBold", and
// renames the matching glyph layers. It must run after _update_masters, which sets tsn.
void PackageImpl::_update_default_master()
{
    if (masters.size() != 1 || masters.front().name != QLatin1String("Regular"))
        return;
    QString renamed = masters.front().tsn;
    renamed.remove(QLatin1Char(' '));
    if (renamed.isEmpty() || renamed == masters.front().name)
        return;
    masters.front().name = renamed;
    // The selection follows the rename; otherwise currentMaster would search for a name that no
    // longer exists.
    if (currentMasterName == QLatin1String("Regular"))
        currentMasterName = renamed;
    currentMasterCache = nullptr;
    if (!package || !package->font)
        return;
    const std::string from = "Regular";
    const std::string to = toStd(renamed);
    // Layers are tied to masters by name, so every glyph's "Regular" layer has to take the new
    // name too.
    for (ts::Glyph* g : package->font->glyphs) {
        if (!g)
            continue;
        ovGlyph app = ovGlyph::hasInstance(g) ? ovGlyph::instance(g->id) : ovGlyph();
        // A glyph with no usable app object, or one still awaiting its full import, is renamed
        // directly in the font data. The others go through the app object, so that the live glyph
        // is renamed as well.
        if (!app.isValid() || app.needCompleteImport()) {
            if (ts::Layer* l = g->findLayer(from))
                l->name = to;
            continue;
        }
        app.ensureComplete(true);
        ovLayer l = app.findLayer(QString::fromStdString(from), Qt::CaseSensitive);
        if (l.isValid() && l.name() != renamed)
            app.renameLayer(l.name(), renamed, true);
    }
}
