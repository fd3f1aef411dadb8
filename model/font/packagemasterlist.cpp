// The font object's master list: which master is current and which the default, lookup, adding,
// removing, renaming and reordering, per-master values by name, and the tests of whether the font
// varies in weight or width.
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/DesignSpace.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/Target.h"

#include <cmath>

namespace {

// A reserved name: masterName returns it without a number, so adding a master of this name
// replaces the record that has it.
const char* const kInstance = "#instance";
const char* const kTemp = "|temp|";

// The length is passed along, so the text does not end at an embedded zero byte.
QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

double roundAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// An empty name or one that matches no master selects the current master.
PackageMaster* masterNamed(PackageImpl* p, const QString& name)
{
    // Null is returned only when there is no font object. A misspelt name quietly reaches the
    // current master, so a caller who must not touch the wrong one asks hasMaster first.
    if (!p)
        return nullptr;
    if (!name.isEmpty())
        for (PackageMaster& m : p->masters)
            if (m.name == name)
                return &m;
    return &p->currentMaster();
}

struct Range {
    bool seen = false;
    double min = 0;
    double max = 0;
    // A first value that is not a number is replaced by the next one. A later NaN changes nothing,
    // because std::min and std::max keep their first argument when the comparison with it fails.
    void extend(double v)
    {
        if (!seen || std::isnan(min))
            min = v;
        if (!seen || std::isnan(max))
            max = v;
        seen = true;
        min = std::min(min, v);
        max = std::max(max, v);
    }
};

// The masters that interpolate vary along the value when two of them differ or one is no number.
bool variesAlong(const QList<PackageMaster>& masters, double PackageMaster::*field)
{
    // A negative number stands for "no reference yet", so the test counts on values that are not
    // negative. Weights 400, 400 and 700 vary at the third master; a single master never varies.
    double reference = -1;
    for (const PackageMaster& m : masters) {
        if (!m.canInterpolate)
            continue;
        const double v = m.*field;
        if (reference < 0) {
            reference = v;
            if (std::isnan(v))
                return true;
            continue;
        }
        if (std::isnan(v) || v != reference)
            return true;
    }
    return false;
}

// The font object's axes, and the font data's that it has not taken in yet.
bool axisNamed(const PackageImpl* p, const char* name)
{
    // Names are compared without regard to case, both here and in the font data below.
    if (ovPackage::findAxisIndex(p->axes, QLatin1String(name), Qt::CaseInsensitive) >= 0)
        return true;
    if (!p->package || !p->package->style)
        return false;
    for (const ts::Axis& a : p->package->style->axes.axes)
        if (fromStd(a.name).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A design value of the axis with that short key turned into its user value; unchanged without
// such an axis.
double userValue(const QList<ovAxis>& axes, const char* shortKey, double v)
{
    const int i = ovPackage::findAxisShortIndex(axes, QLatin1String(shortKey), Qt::CaseInsensitive);
    return i < 0 ? v : axes[i].design2user(v, true);
}

} // namespace

// --- PackageImpl --------------------------------------------------------------------------------

int PackageImpl::findMasterIndex(const QString& name, Qt::CaseSensitivity cs) const
{
    // A name such as "|temp|Bold" finds the master "Bold". Callers that need the exact name
    // therefore compare the found record's name once more.
    const QString wanted = name.startsWith(QLatin1String(kTemp)) ? name.mid(int(qstrlen(kTemp))) : name;
    for (int i = 0; i < masters.size(); ++i)
        if (masters[i].name.compare(wanted, cs) == 0)
            return i;
    return -1;
}

// Gives back a name that no master has yet. If "Bold" is taken the result is "Bold1", then
// "Bold2"; the number is added to the name as requested, so a taken "Bold1" becomes "Bold11".
QString PackageImpl::masterName(const QString& name, const QString& exception) const
{
    // The exception lets renameMaster pass the master's present name without getting a number for
    // colliding with itself.
    if (name == QLatin1String(kInstance) || name == exception)
        return name;
    auto taken = [this](const QString& n) {
        for (const PackageMaster& m : masters)
            if (m.name == n)
                return true;
        return false;
    };
    if (!taken(name))
        return name;
    for (int i = 1;; ++i) {
        const QString candidate = name + QString::number(i);
        if (!taken(candidate))
            return candidate;
    }
}

// Makes the named master current. An unknown name falls back to the default master, then to the
// first one, and an empty list gets a new master, so a current master exists afterwards in each
// case.
void PackageImpl::setKeyLayer(const QString& name, bool notify)
{
    PackageMaster* wanted = nullptr;
    for (PackageMaster& m : masters)
        if (m.name == name) {
            wanted = &m;
            break;
        }
    // Nothing changes, so no properties are dropped and no notice is sent, even if one was asked
    // for.
    if (wanted && name == currentMasterName)
        return;
    if (wanted) {
        currentMasterName = name;
        currentMasterCache = wanted;
    } else if (masters.isEmpty()) {
        // The new master also becomes the default. The cached pointer stays empty, to be looked up
        // when it is next needed.
        currentMasterName = QStringLiteral("Regular");
        masters.append(PackageMaster(currentMasterName));
        defaultMasterName = currentMasterName;
        currentMasterCache = nullptr;
    } else {
        // The first master is used if none carries the default name.
        PackageMaster* fallback = &masters.front();
        for (PackageMaster& m : masters)
            if (m.name == defaultMasterName) {
                fallback = &m;
                break;
            }
        currentMasterName = fallback->name;
        currentMasterCache = fallback;
    }
    if (notify) {
        // The named values of metric expressions are the master's own: only the font's private
        // "__" entries survive a change of master.
        if (const ObjectImplExtData* ext = extData()) {
            // The keys are collected first, because removing a property while walking the same
            // container would upset the iterator.
            QList<QByteArray> drop;
            for (auto it = ext->properties.cbegin(); it != ext->properties.cend(); ++it)
                if (!it.key().startsWith("__"))
                    drop << it.key();
            for (const QByteArray& k : drop)
                removeProperty(k.constData());
        }
        changed();
    }
}

// Builds the new record in a local copy: first from the current master, then from the source's
// master, then with its own location, name and cloned objects. It enters the list at the very end.
// The return value is the name really given, which may carry a number.
QString PackageImpl::addMaster(const QString& name, const ovPackage& source, const QString& sourceLayer,
                               const AddMasterOptions& options, const ovLocation* location,
                               QList<ovObject>* changed)
{
    const bool hadMasters = !masters.isEmpty();
    PackageMaster record{QString()};
    if (hadMasters)
        record = currentMaster();
    if (!options.copyKerning) {
        // A duplicate keeps the current master's classes and pair marks, never its values.
        const std::map<ts::KerningObjectPair, unsigned> marks = record.kerning.marks;
        const ts::KerningGroups groups = record.kerning.groups;
        record.kerning.clear();
        // The marks and groups were saved before clear() emptied the kerning, and go back only
        // into a duplicate.
        if (hadMasters && options.duplicateMaster) {
            record.kerning.marks = marks;
            record.kerning.groups = groups;
        }
    }
    // Without duplicateMaster the copy of the current master is emptied, so what the new master
    // holds comes from the source and the location.
    if (!options.duplicateMaster) {
        record.clear();
        record.note.clear();
    }
    // Fixes the present master as the default if none was named so far, so that the new one does
    // not take its place.
    if (defaultMasterName.isEmpty())
        defaultMasterName = currentMasterName;
    const QString newName = masterName(name, QString());

    // The font keeps no current design-space point yet, so no "#instance" record stands in for
    // a given location. Without one, the requested name (not the numbered one) says where.
    if (location) {
        record.location = *location;
    } else {
        record.location.clear();
        // The position is read from the master's name, and filterLocation then removes weight and
        // width coordinates along which the font does not vary.
        ovLayer::decodeMasterPosition(ovPackage(ovObject(this)), name, record.location, false);
        filterLocation(record.location);
    }

    PackageImpl* src = packageImplOf(source);
    if (src && !src->isReleased()) {
        Target target;
        target.weightValue = 400.0;
        target.widthValue = 4.0;
        if (package && package->style)
            target.tfn = package->style->names.tfn;
        QString sourceName = sourceLayer;
        // An empty layer name stands for the source's current master here, but only for the
        // metrics. The glyph copy further down still receives the empty name and takes each
        // glyph's active layer.
        if (sourceName.isEmpty() && options.copyMetrics)
            sourceName = src->currentMaster().name;
        const int si = src->findMasterIndex(sourceName, Qt::CaseSensitive);
        if (si >= 0) {
            // A copy and not a reference, because the source may be this same font, whose list
            // changes below.
            const PackageMaster from = src->masters[si];
            if (record.location.isEmpty()) {
                record.location = from.location;
            } else {
                // Only axes the new location lacks are filled in. A location with wt 700 and a
                // source at wt 400 and wd 100 give wt 700 and wd 100.
                for (auto it = from.location.cbegin(); it != from.location.cend(); ++it)
                    if (!record.location.contains(it.key()))
                        record.location.insert(it.key(), it.value());
            }
            // Without copyMetrics only hinting, stems, zones, weight, width and the naming and
            // style fields are taken over. With it the whole source record replaces the new one
            // and the style is worked out again from location and name.
            if (!options.copyMetrics) {
                record.hintingParameters = from.hintingParameters;
                record.fontStemsH = from.fontStemsH;
                record.fontStemsV = from.fontStemsV;
                record.ttStemsH = from.ttStemsH;
                record.ttStemsV = from.ttStemsV;
                record.ttZonesT = from.ttZonesT;
                record.ttZonesB = from.ttZonesB;
                record.fontZonesT = from.fontZonesT;
                record.fontZonesB = from.fontZonesB;
                record.familyZonesT = from.familyZonesT;
                record.familyZonesB = from.familyZonesB;
                record.weight = from.weight;
                record.width = from.width;
                record.italicAngle = from.italicAngle;
                record.caretOffset = from.caretOffset;
                record.weightName = from.weightName;
                record.widthName = from.widthName;
                record.otherName = from.otherName;
                record.slopeName = from.slopeName;
                record.tsn = from.tsn;
                record.bold = from.bold;
                record.italic = from.italic;
                record.monospaced = from.monospaced;
                record.panose = from.panose;
                target.tsn = toStd(record.tsn);
                target.weight = toStd(record.weightName);
                target.width = toStd(record.widthName);
                target.weightValue = record.weight;
                target.widthValue = record.width;
                record.psn = fromStd(target.makePSN(29));
                record.ffn = fromStd(target.makeFFN(31));
                record.sgn = fromStd(target.makeSGN(31, false));
            } else {
                // The assignment on the next line overwrites the location too, so the one settled
                // above is set aside and put back.
                const ovLocation kept = record.location;
                record = from;
                record.location = kept;
                target.slope = toStd(record.slopeName);
                target.other = toStd(record.otherName);
                // A weight coordinate in the location takes precedence: it is turned into a user
                // value, and the weight name is calculated from that. Otherwise the source's
                // weight and its name are kept.
                if (!kept.contains(QStringLiteral("wt"))) {
                    target.weightValue = record.weight;
                    target.weight = toStd(record.weightName);
                } else {
                    target.weightValue = userValue(axes, "wt", kept.value(QStringLiteral("wt")).value);
                    record.weightName = fromStd(target.calculateWeight());
                    record.weight = target.weightValue;
                }
                if (!kept.contains(QStringLiteral("wd"))) {
                    target.widthValue = record.width;
                    target.width = toStd(record.widthName);
                } else {
                    // mapWidth brings the axis value to the scale of the master's width field.
                    // filterLocation goes the opposite way with unMapWidth.
                    target.widthValue = ts::Axis::mapWidth(userValue(axes, "wd", kept.value(QStringLiteral("wd")).value));
                    record.widthName = fromStd(target.calculateWidth());
                    record.width = target.widthValue;
                }
                unsigned long length = 0;
                int value = 0;
                const std::string text = toStd(newName);
                // The slope is taken from the new master's name and not from the source. If the
                // word is found at 5 with length 6 in "Bold Italic", the slope name becomes
                // "Italic".
                const long at = ts::Font::knownSlope(text, length, value);
                if (at < 0) {
                    // The record gets "Plain" as its slope name, while the target's slope stays
                    // empty, so the word does not enter the names made from it.
                    record.italic = false;
                    record.slopeName = QStringLiteral("Plain");
                    target.slope.clear();
                } else {
                    record.slopeName = fromStd(text.substr(size_t(at), length));
                    target.slope = toStd(record.slopeName);
                    record.italic = value != 0;
                }
                // A weight of 700 counts as bold and 600 does not. The flags combine 1 for italic
                // and 2 for bold, so a bold italic gets 3.
                record.bold = record.weight > 650.0;
                target.flags = (record.italic ? 1 : 0) | (record.bold ? 2 : 0);
                // These names are composed from the target, so weight, width, slope and flags have
                // to be set before this point.
                record.tsn = fromStd(target.makeTSN(31));
                record.psn = fromStd(target.makePSN(29));
                record.ffn = fromStd(target.makeFFN(31));
            }
            // Decided again for the source: the assignment above may have brought its kerning
            // along, and that may stay only if copyKerning asks for it.
            if (options.copyKerning) {
                record.kerning = from.kerning;
            } else {
                record.kerning.clear();
                if (options.duplicateMaster) {
                    record.kerning.marks = from.kerning.marks;
                    record.kerning.groups = from.kerning.groups;
                }
            }
            record.canInterpolate = from.canInterpolate;
        }
        // The layers are looked up glyph by glyph: a source master of that name need not exist.
        if (options.createGlyphs)
            _add_master_glyphs(*src, sourceLayer, newName, options, changed);
    }
    if (package && package->font)
        package->font->clearMaps();

    // Set this late because taking over the source record would have overwritten the name.
    record.name = newName;
    // Metric, zone and direction-bound lines are made again for the new master; the others are
    // its own copies, as are its variables and mask.
    QList<ovObject> lines;
    for (const ovObject& o : record.guidelines) {
        const ovGuideLine g(o);
        if (!g.isValid() || (g.snapFlags() & 0xF2040u) != 0)
            continue;
        // Clones, so that moving a line in the new master leaves the line of the master it came
        // from in place.
        lines.append(g.impl()->clone());
    }
    record.guidelines = lines;
    for (ovObject& v : record.variables)
        if (v.isLive())
            v = v.impl()->clone();
    // A layer has no plain clone: the whole mask, as a glyph clone copies its layers.
    if (record.mask.isValid())
        record.mask = record.mask.cloneCustom(static_cast<unsigned int>(-8193));
    const int existing = findMasterIndex(newName, Qt::CaseSensitive);
    // masterName avoids names already in use, so this replaces a record only for names it returns
    // unchecked, such as "#instance". The exact comparison keeps a "|temp|" name from overwriting
    // the master it points to.
    if (existing >= 0 && masters[existing].name == newName) {
        if (currentMasterCache == &masters[existing])
            currentMasterCache = nullptr;
        masters[existing] = record;
    } else {
        // Appending may move the records: the cached pointer is looked up again.
        currentMasterCache = nullptr;
        masters.append(record);
    }
    return newName;
}

// Copies one layer of each source glyph into the glyph of the same name here, under the new
// master's name. Glyphs without a counterpart are created or skipped as the options say, and
// composites are updated at the end.
void PackageImpl::_add_master_glyphs(PackageImpl& source, const QString& sourceLayer, const QString& newName,
                                     const AddMasterOptions& options, QList<ovObject>* changed)
{
    if (!source.package || !source.package->font || !package || !package->font)
        return;
    const ovPackage self{ovObject(this)};
    // Uses the application object a glyph already has and makes one only if there is none.
    auto appOf = [](ts::Glyph* g, ts::Package* p) {
        return ovGlyph::hasInstance(g) ? ovGlyph::instance(g->id) : ovGlyph(g, p);
    };
    // A large source is imported once, before any copy.
    const std::vector<ts::Glyph*> glyphs(source.package->font->glyphs.begin(), source.package->font->glyphs.end());
    for (ts::Glyph* g : glyphs)
        if (g)
            appOf(g, source.package).ensureComplete(true);
    // Passed to each _copy_layer call, so that the copies made for one glyph are known to the
    // next. The loop after the glyphs uses it to match old objects with new ones.
    QMap<unsigned long long, ovObject> copies;
    // Walks the list copied above. The source may be this same font, and a glyph added during the
    // loop would otherwise change the list being walked.
    for (ts::Glyph* g : glyphs) {
        if (!g)
            continue;
        const ovGlyph from = appOf(g, source.package);
        if (!from.isValid())
            continue;
        const ovLayer layer =
            sourceLayer.isEmpty() ? from.activeLayer() : from.findLayerNoLocation(sourceLayer, Qt::CaseSensitive);
        if (!layer.isValid())
            continue;
        ovGlyph target = self.findName(from.name(), false);
        if (!target.isValid()) {
            if (!options.createMissingGlyphs)
                continue;
            auto* made = new ts::Glyph(toStd(from.name()));
            made->unicodes = g->unicodes;
            // A negative advance in the source becomes 0 in the new glyph.
            made->advanceWidth = std::max(0.0, double(g->advanceWidth));
            made->advanceHeight = std::max(0.0, double(g->advanceHeight));
            package->font->addGlyph(made);
            target = ovGlyph(made, package);
            if (!target.isValid())
                continue;
            target.ensureComplete(true);
            // The glyph list has grown, so the stored glyph identifiers no longer describe it.
            glyphIds.clear();
        }
        target.ensureComplete(true);
        if (!_copy_layer(self, target, layer, newName, options.blankLayers, copies))
            continue;
        if (changed)
            changed->append(target);
        if (!options.blankLayers) {
            // A blank layer gets no mask. A layer that is its own mask is not copied a second
            // time.
            const ovLayer mask = layer.getMaskLayer(false);
            if (mask.isValid() && mask != layer) {
                // The mask copy must not become the active layer the steps below adjust.
                const ovLayer copy = target.activeLayer(false);
                _copy_layer(self, target, mask, QStringLiteral("mask.") + newName, false, copies);
                if (copy.isValid())
                    target.setActiveLayer(copy, false);
            }
        }
        const ovLayer copy = target.activeLayer(false);
        if (copy.isValid()) {
            // A copy without an advance takes the one of its glyph, so that the new layer does not
            // collapse to zero width.
            if (copy.advanceWidth() == 0)
                copy.setAdvanceWidth(target.advanceWidth());
            if (copy.advanceHeight() == 0 && target.tsGlyphPtr())
                copy.setAdvanceHeight(target.tsGlyphPtr()->advanceHeight);
            copy.setVisible(false);
        }
    }
    // Shared content keeps its names in the copies.
    for (auto it = copies.cbegin(); it != copies.cend(); ++it) {
        const ovObject old(objId(it.key()));
        if (old.isLive() && it.value().isLive() && old.type() == 60 && it.value().type() == 60)
            it.value().setName(old.name());
    }
    // Done once, after the loop, when the glyphs a composite refers to have received their layers
    // for the new master.
    QSet<unsigned int> changedIds;
    self.updateComposites(newName, false, {}, changedIds, true);
}

// With withLayers the glyph layers of that name go as well, and the glyphs that lost one are added
// to the changed list. Without it only the master's record is removed.
void PackageImpl::removeMaster(const QString& name, QList<ovObject>& changed, bool withLayers)
{
    if (withLayers && package && package->font) {
        for (ts::Glyph* g : package->font->glyphs) {
            if (!g)
                continue;
            ovGlyph app = ovGlyph::hasInstance(g) ? ovGlyph::instance(g->id) : ovGlyph(g, package);
            if (!app.isValid())
                continue;
            // A glyph that is not fully loaded might not show the layer yet, and the layer would
            // be missed.
            app.ensureComplete(true);
            const ovLayer layer = app.findLayer(name, Qt::CaseSensitive);
            if (layer.isValid()) {
                app.removeLayer(layer);
                changed.append(app);
            }
        }
    }
    for (int i = 0; i < masters.size(); ++i) {
        if (masters[i].name != name)
            continue;
        // Removing a record moves those behind it, so the cached pointer cannot be kept.
        currentMasterCache = nullptr;
        masters.removeAt(i);
        break;
    }
    // If the removed master was the current one this selects the default or first master, and if
    // it was the last one a new "Regular" is made. If the current master is still there, the call
    // does nothing.
    setKeyLayer(currentMasterName, false);
}

// Returns the name really given, or an empty string if the master does not exist or its name stays
// the same. Renaming "Light" to a taken "Bold" gives "Bold1". Glyph layers are not renamed here.
QString PackageImpl::renameMaster(const QString& oldName, const QString& newName)
{
    const int i = findMasterIndex(oldName, Qt::CaseSensitive);
    if (i < 0 || masters[i].name != oldName)
        return QString();
    const QString candidate = masterName(newName, oldName);
    if (candidate == oldName)
        return QString();
    // The default and the current master are known by name, so both names have to follow the
    // change.
    if (defaultMasterName == oldName)
        defaultMasterName = candidate;
    masters[i].name = candidate;
    if (currentMasterName == oldName) {
        currentMasterName = candidate;
        currentMasterCache = nullptr;
    }
    return candidate;
}

// Masters that are not named follow in their old order, and unknown names are ignored: A, B, C
// with the names C, A becomes C, A, B. The result is false only if the given names equal the
// present order in full.
bool PackageImpl::reorderMasters(const QList<QString>& names)
{
    QList<QString> present;
    for (const PackageMaster& m : masters)
        present << m.name;
    if (present == names)
        return false;
    QList<PackageMaster> rest = masters;
    QList<PackageMaster> ordered;
    for (const QString& n : names)
        for (int i = 0; i < rest.size(); ++i)
            if (rest[i].name == n) {
                // Taking the record out of the rest keeps a name given twice from adding its
                // master twice.
                ordered.append(rest.takeAt(i));
                break;
            }
    ordered.append(rest);
    masters = ordered;
    currentMasterCache = nullptr;
    return true;
}

// Removes weight and width from the location if they have no span. Two masters of weight 400 and a
// location at 400 leave no span, so wt goes; a location at 700 opens one and keeps it. Other axes
// are not touched.
void PackageImpl::filterLocation(ovLocation& location) const
{
    QMap<QString, Range> ranges;
    for (const PackageMaster& m : masters) {
        if (m.name.contains(QLatin1Char('#')))
            continue;
        for (auto it = m.location.cbegin(); it != m.location.cend(); ++it)
            ranges[it.key()].extend(it.value().value);
        // A width of 0 counts as not set, and so does a weight of 0 below; either would otherwise
        // stretch the range down to a false minimum.
        if (m.width != 0)
            ranges[QStringLiteral("wd")].extend(ts::Axis::unMapWidth(m.width));
        if (m.weight != 0)
            ranges[QStringLiteral("wt")].extend(m.weight);
    }
    for (const char* key : {"wd", "wt"}) {
        const QString k = QLatin1String(key);
        // The location's own coordinate counts as well, which lets a first master away from the
        // others keep its axis.
        if (location.contains(k))
            ranges[k].extend(location.value(k).value);
        const Range r = ranges.value(k);
        if (!(r.seen && r.max > r.min))
            location.remove(k);
    }
}

bool PackageImpl::hasWeightAxis() const
{
    return axisNamed(this, "weight") || variesAlong(masters, &PackageMaster::weight);
}

bool PackageImpl::hasWidthAxis() const
{
    return axisNamed(this, "width") || variesAlong(masters, &PackageMaster::width);
}

// Empties the font but keeps its package, font and style objects, so pointers to those stay
// usable. Pointers to masters or glyphs do not. No master is left afterwards.
void PackageImpl::resetPackage()
{
    for (PackageMaster& m : masters)
        m.clear();
    masters.clear();
    currentMasterCache = nullptr;
    lib.clear();
    colorFlag = 0;
    if (!package)
        return;
    if (ts::Font* font = package->font) {
        // The application objects are found through the glyphs' identifiers, so they have to be
        // removed before clearGlyphs drops the glyphs.
        for (ts::Glyph* g : font->glyphs)
            if (g && ovGlyph::hasInstance(g))
                if (ObjectImpl* app = ovGlyph::instance(g->id).impl())
                    app->remove();
        font->clearGlyphs();
        font->clearMaps();
        font->hinting = ts::Font::Hinting();
        font->kerning.clear();
    }
    glyphIds.clear();
    if (ts::Style* style = package->style) {
        style->names = ts::Style::Names();
        style->metrics = ts::Style::Metrics();
        style->metrics.init(1000);
        style->metrics.width = 5.0;
        style->metrics.weight = 400.0;
        style->flags = ts::Style::Flags();
    }
}

// --- ovPackage ----------------------------------------------------------------------------------

bool ovPackage::hasMaster(const QString& name, Qt::CaseSensitivity cs) const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->findMasterIndex(name, cs) >= 0;
}

void ovPackage::setMaster(const QString& name, bool notify) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->setKeyLayer(name, notify);
}

QStringList ovPackage::masters(bool withoutInstance) const
{
    // The argument is turned round: masterNames asks whether to include the instance, this method
    // whether to leave it out.
    return masterNames(!withoutInstance);
}

int ovPackage::mastersCount() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->mastersCount(false) : 0;
}

QString ovPackage::defaultMaster() const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->defaultMasterName : QString();
}

void ovPackage::setDefaultMaster(const QString& name) const
{
    // The name is not checked against the list. If no master carries it, setKeyLayer falls back to
    // the first one.
    if (PackageImpl* p = packageImplOf(*this))
        p->defaultMasterName = name;
}

QString ovPackage::addMaster(const QString& name, const ovPackage& source, const QString& sourceLayer,
                             const AddMasterOptions& options, const ovLocation* location,
                             QList<ovObject>* changed) const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->addMaster(name, source, sourceLayer, options, location, changed) : QString();
}

void ovPackage::removeMaster(const QString& name, QList<ovObject>& changed, bool withLayers) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->removeMaster(name, changed, withLayers);
}

QString ovPackage::renameMaster(const QString& oldName, const QString& newName) const
{
    PackageImpl* p = packageImplOf(*this);
    return p ? p->renameMaster(oldName, newName) : QString();
}

bool ovPackage::reorderMasters(const QList<QString>& names) const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->reorderMasters(names);
}

void ovPackage::resetPackage() const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->resetPackage();
}

// Leaves the list empty and makes no replacement. The next setMaster call on the empty list
// creates "Regular".
void ovPackage::clearMasters(bool keepLayers) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return;
    for (PackageMaster& m : p->masters) {
        if (keepLayers) {
            // The mask is held across clear() and put back into the record afterwards.
            const ovLayer mask = m.mask;
            m.clear();
            m.mask = mask;
        } else {
            m.clear();
        }
    }
    p->masters.clear();
    p->currentMasterCache = nullptr;
}

ovLocation* ovPackage::location(const QString& master) const
{
    // The pointer leads into a record of the master list, so it is good only until masters are
    // added, removed or reordered. The same holds for master_lib and other_data.
    PackageMaster* m = masterNamed(packageImplOf(*this), master);
    return m ? &m->location : nullptr;
}

QMap<QString, QVariant>* ovPackage::master_lib(const QString& master) const
{
    PackageMaster* m = masterNamed(packageImplOf(*this), master);
    return m ? &m->lib : nullptr;
}

void ovPackage::setMasterLib(const QMap<QString, QVariant>& lib) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->currentMaster().lib = lib;
}

void ovPackage::setLocation(const ovLocation& location, const QString& master) const
{
    if (PackageMaster* m = masterNamed(packageImplOf(*this), master))
        m->location = location;
}

bool ovPackage::can_interpolate(const QString& master) const
{
    PackageMaster* m = masterNamed(packageImplOf(*this), master);
    return m && m->canInterpolate;
}

void ovPackage::set_interpolate(bool on, const QString& master) const
{
    if (PackageMaster* m = masterNamed(packageImplOf(*this), master))
        m->canInterpolate = on;
}

QMap<QString, QVariant>* ovPackage::other_data() const
{
    PackageMaster* m = masterNamed(packageImplOf(*this), QString());
    return m ? &m->otherData : nullptr;
}

SmartCornerParameters ovPackage::smartCornerParameters() const
{
    SmartCornerParameters out;
    if (PackageMaster* m = masterNamed(packageImplOf(*this), QString())) {
        out.cornerTension = m->cornerTension;
        out.inktrapLen = m->inktrapLen;
    }
    return out;
}

void ovPackage::setSmartCornerParameters(const SmartCornerParameters& v) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return;
    PackageMaster& m = p->currentMaster();
    m.cornerTension = v.cornerTension;
    m.inktrapLen = v.inktrapLen;
    // The values are kept twice, in the current master and in the font object, and both are set
    // here. smartCornerParameters reads the master's.
    p->cornerTension = v.cornerTension;
    p->inktrapLen = v.inktrapLen;
}

// Takes the stem width limits from the current master's data, with defaults that scale with the
// em. At 2000 units per em the factor is 2, so widths from 40 to 500 are allowed.
void ovPackage::setAutohintingOptions(ts::Options::T1Autohint& options) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p)
        return;
    double upm = 1000;
    if (p->package && p->package->style && !p->isReleased())
        upm = p->package->style->metrics.upm;
    const double s = upm / 1000;
    const QMap<QString, QVariant>& other = p->currentMaster().otherData;
    auto value = [&](const char* key, double fallback) {
        // The default is rounded before use: at 1024 units per em the minimum 20.48 becomes 20 and
        // the maximum is 256. A stored value that is no number reads as 0 and not as the default.
        return other.value(QLatin1String(key), roundAway(fallback)).toInt();
    };
    options.minHWidth = value("HintingMinH", 20 * s);
    options.minVWidth = value("HintingMinV", 20 * s);
    options.maxHWidth = value("HintingMaxH", 250 * s);
    options.maxVWidth = value("HintingMaxV", 250 * s);
}

void ovPackage::filterLocation(ovLocation& location) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->filterLocation(location);
}

bool ovPackage::hasWeightAxis() const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->hasWeightAxis();
}

bool ovPackage::hasWidthAxis() const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->hasWidthAxis();
}

bool ovPackage::isKey() const
{
    PackageImpl* p = packageImplOf(*this);
    return p && p->keyFont;
}

void ovPackage::setIsKey(bool on) const
{
    if (PackageImpl* p = packageImplOf(*this))
        p->keyFont = on;
}

// Searches the master's guidelines first, then its variables, then the font's own properties, so a
// guideline hides a variable of the same name.
bool ovPackage::getMasterProperty(const QString& master, const QString& key, ovObject& out) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->isReleased())
        return false;
    const int i = p->findMasterIndex(master, Qt::CaseSensitive);
    // The lookup also accepts a "|temp|" name, which is refused here because the master has to
    // match exactly.
    if (i < 0 || p->masters[i].name != master)
        return false;
    const PackageMaster& m = p->masters[i];
    for (const ovObject& o : m.guidelines) {
        const ovGuideLine g(o);
        const unsigned int direction = g.snapFlags() & slDirectionMask;
        // Only lines whose direction is exactly horizontal or vertical can serve as a named value.
        if (g.isValid() && (direction == slHorizontal || direction == slVertical) && g.name() == key) {
            out = o;
            return true;
        }
    }
    for (const ovObject& v : m.variables)
        if (v.isLive() && v.name() == key) {
            out = v;
            return true;
        }
    // The qualified call goes straight to the base class and bypasses any override of getProperty.
    return p->ObjectImpl::getProperty(key.toUtf8().constData(), out);
}
