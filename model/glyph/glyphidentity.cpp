// What identifies a glyph and what travels with it: Unicode values, name identifier, kerning
// classes, OpenType data, note, no-export mark, time, lib, TrueType data and guide lookups.
#include "model/glyph/layeraudit.h"
#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/TessaronData.h"

#include <cmath>

namespace {

const char* const kNoteKey = "note";
// The mark is an ordinary tag on the glyph; isNoExport() and setNoExport() must use the same text.
const char* const kNoExport = "noexport";
// The font-data glyph has no field for the ligature component count; it rides in its values.
const char* const kLigaturesKey = "ot_ligatures";

// unicodes() returns a reference, so it needs a list that outlives the call when there is no
// font-data glyph.
const std::vector<unsigned int>& emptyCodes()
{
    static const std::vector<unsigned int> empty;
    return empty;
}

// Callers may write to the map they get, so it is emptied on each call to keep one caller's
// entries from showing up for the next. References from earlier calls point to this same map.
QMap<QString, QVariant>& emptyLib()
{
    static QMap<QString, QVariant> empty;
    empty.clear();
    return empty;
}

} // namespace

// An empty note removes the key instead of storing an empty text, so the entry exists only while
// there is a note.
void GlyphImpl::storeTsNote()
{
    if (!tsGlyph)
        return;
    if (note.isEmpty()) {
        tsGlyph->info.erase(kNoteKey);
        return;
    }
    const QByteArray b = note.toUtf8();
    tsGlyph->info[kNoteKey] = std::string(b.constData(), size_t(b.size()));
}

// Prefers the open application glyph and reads the font-data glyph only when there is none. On
// false the list may still hold the 0xFFFFFFFF that unicodes() appends for an unknown name, so
// callers should go by the result.
bool ovGlyph::getUnicodes(ts::Glyph* g, QVector<unsigned int>& out)
{
    out.clear();
    if (!g)
        return false;
    const bool fromName = ovPreferences::fontUnicodeName();
    if (g->id != 0 && hasInstance(g->id)) {
        ovGlyph app = instance(g->id);
        GlyphImpl* impl = app.d();
        return impl && impl->unicodes(out, fromName, true, false) && !out.isEmpty();
    }
    for (unsigned int u : g->unicodes)
        out.append(u);
    // The name is a fallback for a glyph without values, and only when the preference allows it;
    // "A.alt" is looked up as "A".
    if (out.isEmpty() && fromName) {
        std::string base = g->name.substr(0, g->name.find('.'));
        const uint32_t u = ts::Nametable::T.unc(base);
        if (u != 0xFFFFFFFFu)
            out.append(u);
    }
    return !out.isEmpty();
}

const std::vector<unsigned int>& ovGlyph::unicodes() const
{
    GlyphImpl* g = d();
    return g && g->tsGlyph ? g->tsGlyph->unicodes : emptyCodes();
}

// Looks at stored values alone: a glyph named uni0041 without a value gives 0xFFFFFFFF here.
unsigned int ovGlyph::unicode() const
{
    const std::vector<unsigned int>& list = unicodes();
    return list.empty() ? 0xFFFFFFFFu : list.front();
}

QString ovGlyph::glyphName() const
{
    GlyphImpl* g = d();
    return g && g->tsGlyph ? QString::fromStdString(g->tsGlyph->name) : QString();
}

unsigned int ovGlyph::nameId() const
{
    GlyphImpl* g = d();
    return g && g->tsGlyph ? g->tsGlyph->nameID : 0;
}

unsigned int ovGlyph::kerning(bool left) const
{
    GlyphImpl* g = d();
    if (!g || !g->tsGlyph)
        return 0;
    return left ? g->tsGlyph->kerningLeft : g->tsGlyph->kerningRight;
}

void ovGlyph::setKerning(bool left, unsigned int id) const
{
    GlyphImpl* g = d();
    if (!g || !g->tsGlyph)
        return;
    (left ? g->tsGlyph->kerningLeft : g->tsGlyph->kerningRight) = id;
}

int ovGlyph::otGlyphClass() const
{
    GlyphImpl* g = d();
    return g && g->tsGlyph ? g->tsGlyph->otGlyphClass : 0;
}

void ovGlyph::setOtGlyphClass(int c) const
{
    if (GlyphImpl* g = d(); g && g->tsGlyph)
        g->tsGlyph->otGlyphClass = c;
}

int ovGlyph::otLigaturesCount() const
{
    GlyphImpl* g = d();
    if (!g || !g->tsGlyph)
        return 0;
    auto it = g->tsGlyph->values.find(kLigaturesKey);
    // The shared values map holds numbers that need not be whole, so the count is rounded to the
    // nearest integer.
    return it == g->tsGlyph->values.end() ? 0 : int(std::lround(it->second));
}

void ovGlyph::setOtLigaturesCount(int n) const
{
    GlyphImpl* g = d();
    if (!g || !g->tsGlyph)
        return;
    // Zero is stored as a missing key, which otLigaturesCount() reads back as 0.
    if (n == 0)
        g->tsGlyph->values.erase(kLigaturesKey);
    else
        g->tsGlyph->values[kLigaturesKey] = n;
}

int ovGlyph::otMarkClass() const
{
    GlyphImpl* g = d();
    return g && g->tsGlyph ? g->tsGlyph->otMarkClass : 0;
}

void ovGlyph::setOtMarkClass(int c) const
{
    if (GlyphImpl* g = d(); g && g->tsGlyph)
        g->tsGlyph->otMarkClass = c;
}

QString ovGlyph::note() const
{
    GlyphImpl* g = d();
    if (!g)
        return QString();
    // The active layer is known only after the import, and its note, when not empty, hides the
    // glyph's.
    g->completeImport();
    if (LayerImpl* l = g->activeLayer.d(); l && !l->note.isEmpty())
        return l->note;
    return g->note;
}

void ovGlyph::setNote(const QString& text) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    g->note = text;
    g->completeImport();
    // note() asks the layer first, so changing only the glyph's text would leave an older layer
    // note showing.
    if (g->activeLayer.isValid())
        g->activeLayer.setNote(text);
    g->storeTsNote();
}

bool ovGlyph::isNoExport() const
{
    GlyphImpl* g = d();
    return g && g->tags.count(QString::fromLatin1(kNoExport)) != 0;
}

void ovGlyph::setNoExport(bool on) const
{
    setTag(QString::fromLatin1(kNoExport), on);
}

QDateTime ovGlyph::lastModified() const
{
    GlyphImpl* g = d();
    return g ? g->lastModified : QDateTime();
}

void ovGlyph::setLastModified(const QDateTime& t) const
{
    if (GlyphImpl* g = d())
        g->lastModified = t;
}

// The reference is to the glyph's own map, so changes through it take effect at once. For an
// invalid glyph they go to a shared scratch map and are lost.
QMap<QString, QVariant>& ovGlyph::lib() const
{
    GlyphImpl* g = d();
    return g ? g->lib : emptyLib();
}

void ovGlyph::setLib(const QMap<QString, QVariant>& lib) const
{
    if (GlyphImpl* g = d())
        g->lib = lib;
}

bool ovGlyph::hasTTData() const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    g->completeImport();
    return g->activeLayer.hasTTData();
}

// Unlike hasTTData(), this does not start an import: a glyph whose layers have not been read yet
// answers false.
bool ovGlyph::hasTTH() const
{
    GlyphImpl* g = d();
    if (!g || !g->activeLayer.isValid())
        return false;
    const ts::Layer* rest = g->activeLayer.tsRest();
    return rest && !rest->tthData.empty();
}

bool ovGlyph::hasTsData() const
{
    GlyphImpl* g = d();
    if (!g || !g->tsGlyph)
        return false;
    const ts::TessaronData* record = g->tsGlyph->tsData();
    return record && !record->layers.empty();
}

// Looks in the active layer for a guide with this name whose two ends have exactly the same x. A
// slanted guide of that name is passed over, and x stays untouched when nothing is found.
bool ovGlyph::findVerticalGuideline(const QString& name, double& x) const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    g->completeImport();
    if (!g->activeLayer.isValid())
        return false;
    const QByteArray wanted = name.toUtf8();
    for (const ts::Guide& guide : g->activeLayer.tsGuides()) {
        if (guide.name != wanted.constData() || guide.p0.x != guide.p1.x)
            continue;
        x = guide.p0.x;
        return true;
    }
    return false;
}

void ovGlyph::clearInkBox() const
{
    if (GlyphImpl* g = d())
        g->inkBox = QRectF();
}

bool ovGlyph::measurementLine(double& y) const
{
    GlyphImpl* g = d();
    const ovPackage font = g ? ovPackage::existing(g->tsPackage) : ovPackage();
    if (!font.isValid())
        return false;
    // Written only when the glyph belongs to an open font; on false the caller's y keeps its
    // value.
    y = font.measurement_value(QString());
    return true;
}

// --- audit --------------------------------------------------------------------------------------

bool ovGlyph::updateAudit(const QList<int>& tests) const
{
    return isValid() && LayerAudit::update(activeLayer(false), tests);
}

void ovGlyph::clearAudit() const
{
    if (isValid())
        LayerAudit::clear(activeLayer(false));
}

// Like the other audit calls here, this works on the active layer alone; results on the glyph's
// other layers are not gathered.
QList<ovObject> ovGlyph::getAuditInfo() const
{
    return isValid() ? LayerAudit::info(activeLayer(false)) : QList<ovObject>();
}

bool ovGlyph::hasScrutel() const { return isValid() && LayerAudit::has(activeLayer(false)); }

bool ovGlyph::hasAuditInfoId(const unsigned long long& id) const
{
    return isValid() && LayerAudit::hasId(activeLayer(false), id);
}
