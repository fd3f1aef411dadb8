// The font's TrueType hinting vocabulary handed to the interpreter that compiles, reads and
// autohints layer programs, so that zone and stem names resolve against the current master and,
// glyph by glyph, only to the items whose tags meet the glyph's.
#include "model/font/ovpackage.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/package/packageimpl.h"

#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/hinting/TtInterpreter.h"

#include <cmath>

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

// The stored number is the item's place in the whole list, refused items included, so it agrees
// with the order in which initItr sent the list. Of two accepted items with the same name the
// later one wins.
template <class T> void mapByTags(const QList<T>& items, const QSet<QString>& glyphTags, std::map<std::string, int>& map)
{
    // The map still holds the names accepted for the previous glyph; they must not stay valid for
    // this one.
    map.clear();
    for (int i = 0; i < items.size(); ++i) {
        QSet<QString> tags;
        ovTagged::tagsSet(items[i].tags, tags);
        if (ovLayer::checkTags(glyphTags, tags))
            map[utf8(items[i].name)] = i;
    }
}

} // namespace

// Starts the interpreter afresh and sends the font's metrics, then stems, then zones of the
// current master. The name maps made here admit all items; initItrGlyph narrows them for one
// glyph.
void ovPackage::initItr(ts::ttInterpreter* interpreter) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!interpreter || !p || p->isReleased())
        return;
    interpreter->reset();
    interpreter->font_begin("font", -1);
    // Without a style there are no metrics to send, and the units per em are the one font value
    // the interpreter gets.
    if (p->package && p->package->style)
        p->package->style->metrics.send(*interpreter);
    else
        interpreter->font_value(0, upm());
    const PackageMaster& m = p->currentMaster();
    const QList<ovStem> stemsH = m.ttStemsH, stemsV = m.ttStemsV;
    // These are copies because the zones of the guidelines may be filled in below, and the
    // master's own lists must stay as they are.
    QList<ovZone> top = m.ttZonesT, bottom = m.ttZonesB;
    interpreter->glyphHstems.clear();
    interpreter->glyphVstems.clear();
    interpreter->glyphTopZones.clear();
    interpreter->glyphBottomZones.clear();
    auto sendStems = [&](const QList<ovStem>& list, bool horizontal) {
        std::map<std::string, int>& names = horizontal ? interpreter->glyphHstems : interpreter->glyphVstems;
        const std::vector<ts::Stem>& held = horizontal ? interpreter->hstems : interpreter->vstems;
        for (const ovStem& s : list) {
            ts::Stem stem;
            s.toStem(&stem);
            // The size of the interpreter's list is read before the stem is sent, so it is the
            // index the new stem will take. Turning these two lines round would make each name
            // point one place too far.
            names[stem.name] = int(held.size());
            interpreter->stem(stem.value, horizontal, false, stem.name, stem.program);
        }
    };
    sendStems(stemsH, true);
    sendStems(stemsV, false);
    // A master without TrueType zones lends the interpreter those of its zone guidelines.
    if (top.isEmpty() && bottom.isEmpty())
        p->_update_zones_from_guidelines(m, top, bottom);
    auto sendZones = [&](const QList<ovZone>& list, bool isTop) {
        std::map<std::string, int>& names = isTop ? interpreter->glyphTopZones : interpreter->glyphBottomZones;
        const std::vector<ts::Zone>& held = isTop ? interpreter->topZones : interpreter->bottomZones;
        for (const ovZone& z : list) {
            ts::Zone zone;
            z.toZone(&zone, isTop);
            // As with the stems, the index has to be taken before the zone is sent.
            names[zone.name] = int(held.size());
            interpreter->zone(zone.position, zone.width, isTop, false, false, zone.name, zone.program);
        }
    };
    sendZones(top, true);
    sendZones(bottom, false);
}

// Replaces the four name maps and leaves the stems and zones themselves alone, so initItr must
// have run on the same interpreter with the same current master; otherwise the indices point into
// other lists.
void ovPackage::initItrGlyph(ts::ttInterpreter* interpreter, const ovGlyph& glyph) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!interpreter || !p || p->isReleased())
        return;
    QSet<QString> tags;
    // A glyph may have no tag set of its own, in which case the virtual tags alone decide which
    // items it meets.
    if (const std::set<QString>* own = glyph.tags())
        for (const QString& t : *own)
            tags.insert(t);
    glyph.virtualTags(tags);
    const PackageMaster& m = p->currentMaster();
    mapByTags(m.ttStemsH, tags, interpreter->glyphHstems);
    mapByTags(m.ttStemsV, tags, interpreter->glyphVstems);
    mapByTags(m.ttZonesT, tags, interpreter->glyphTopZones);
    mapByTags(m.ttZonesB, tags, interpreter->glyphBottomZones);
}

void ovPackage::autohintGlyphs(const QList<ovGlyph>& glyphs, bool flag) const
{
    PackageImpl* p = packageImplOf(*this);
    if (!p || p->isReleased())
        return;
    // One interpreter serves the whole list: the font's data is sent once and just the name maps
    // change from glyph to glyph. Invalid glyphs, and glyphs whose active layer is invalid or no
    // longer live, are passed over.
    ts::ttInterpreter interpreter;
    initItr(&interpreter);
    for (const ovGlyph& g : glyphs) {
        if (!g.isValid())
            continue;
        initItrGlyph(&interpreter, g);
        const ovLayer layer = g.activeLayer();
        if (layer.isValid() && layer.isLive())
            layer.tthAutohint(flag, &interpreter);
    }
}
