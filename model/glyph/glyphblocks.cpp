// The glyph's block: what a project file keeps, a snapshot restores and a clipboard text carries,
// in the binary and the JSON form, and the glyph record of the 2015 layout.
#include "model/glyph/blockcopy.h"
#include "model/storage/blockvalueskip.h"
#include "model/designspace/designspaceutils.h"
#include "model/object/histobjectimpl.h"
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/fontdataglyphencoder.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"
#include "model/storage/storednote.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"

#include <QColor>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTagHistoryIndex = -1201;
constexpr int kTagNameIx = -6;
constexpr int kTagName = -7;
constexpr int kTagUnicode = -324;
constexpr int kTagUnicodes = 1011;
constexpr int kTagUnicodesOld = 26;
constexpr int kTagLastModified = -177;
constexpr int kTagGlyphClass = -407;
constexpr int kTagLigatureCount = -408;
constexpr int kTagSelectors = 1522;
constexpr int kTagMark = -22;
constexpr int kTagColorFlag = -257;
constexpr int kTagLayers = 1236;
constexpr int kTagLayer = 12;
constexpr int kTagLayersOld = 36;
constexpr int kTagNote = -20;
constexpr int kTagAdvanceWidth = -17;
constexpr int kTagAdvanceHeight = -18;
constexpr int kTagMetricsLeft = -80;
constexpr int kTagMetricsRight = -81;
constexpr int kTagMetricsWidth = -82;
constexpr int kTagTags = 1012;
constexpr int kTagTagsCounted = 80;
constexpr int kTagTagsDict = 124;
constexpr int kTagVirtualTags = 1034;
constexpr int kTagLib = 217;
constexpr int kTagActiveLayerIx = -19;
constexpr int kTagTTHProgram = 86;
constexpr int kTagDesc = -50;
constexpr int kTagPackageId = -252;
constexpr int kTagDataType = -1017;

constexpr int kLayerType = 61;
constexpr int kHistoryStorage = 3;
constexpr int kClipboardStorage = 4;
constexpr int kJsonStorage = 5;
constexpr int kProjectStorage = 2;
// The writer flag of a copy that holds the active layer and its mask only.
constexpr unsigned int kActiveLayerOnly = 0x100;
// The JSON form before this version wrote tags as the hexadecimal text of their bytes.
constexpr int kPlainTagsVersion = 8;

const char* const kInstanceLayer = "#instance";
const char* const kDateDayFirst = "dd.MM.yyyy hh:mm:ss";
const char* const kDateYearFirst = "yyyy-MM-dd hh:mm:ss";

// Glyphs saved together carry the same time, and every parse of a local time reads the time zone
// file again: the last text read on this thread is answered from its result.
QDateTime parseModificationTime(const QString& text)
{
    thread_local QString lastText;
    thread_local QDateTime lastTime;
    if (text != lastText || lastText.isNull()) {
        const bool dayFirst = text.size() > 2 && text[2] == QLatin1Char('.');
        lastTime = QDateTime::fromString(text, QLatin1String(dayFirst ? kDateDayFirst : kDateYearFirst));
        lastText = text;
    }
    return lastTime;
}

// The stored text of a glyph's time. Glyphs made together share one time, so the last text made on
// this thread answers for the next glyph of the same local time.
QString stampText(const QDateTime& t)
{
    thread_local QDateTime lastTime;
    thread_local QString lastText;
    if (t.timeSpec() != Qt::LocalTime)
        return t.toString(QLatin1String(kDateYearFirst));
    if (lastText.isNull() || !(t == lastTime)) {
        lastText = t.toString(QLatin1String(kDateYearFirst));
        lastTime = t;
    }
    return lastText;
}

bool isJson(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == kJsonStorage); }
bool isJson(const BlockReader& r) { return r.storage() && r.storage()->mode == kJsonStorage; }

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

// The note, the side-bearing and advance expressions travel under tags of their own.
bool isOwnInfoKey(const std::string& key) { return key == "note" || key == "lsb" || key == "rsb" || key == "advance"; }

// A tag of an older JSON file: the hexadecimal text of the tag's UTF-8 bytes.
QString decodeHexTag(const QString& text)
{
    if (text.isEmpty() || text.size() % 2 != 0)
        return text;
    for (QChar c : text)
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x'))
            return text;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    const QString decoded = QString::fromUtf8(bytes);
    // Bytes that are no UTF-8 were never a tag's text.
    if (decoded.contains(QChar::ReplacementCharacter) || decoded.toUtf8() != bytes)
        return text;
    return decoded;
}

// "r,g,b[,a]" with components 0 to 1, as lib colours are written, or any colour name Qt knows.
QColor parseColour(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() == 3 || parts.size() == 4) {
        double v[4] = {0, 0, 0, 1};
        for (int i = 0; i < parts.size(); ++i) {
            bool ok = false;
            v[i] = parts[i].trimmed().toDouble(&ok);
            if (!ok || !(v[i] >= 0 && v[i] <= 1))
                return QColor();
        }
        return QColor::fromRgbF(v[0], v[1], v[2], v[3]);
    }
    return QColor(text.trimmed());
}

int markOfColour(const QColor& c)
{
    if (!c.isValid())
        return 0;
    if (c.hsvSaturationF() < 0.1)
        return 1100;
    const double hue = std::max(0.0, c.hsvHueF());
    const double x = hue * 359;
    return int(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)) + 1;
}

void readUtf8(BlockReader& r, QString& out) { r.readValueUTF8(out); }

// Decodes the stored node streams of contours that have not been opened yet.
class CompleteContours : public Visitor {
public:
    CompleteContours() : Visitor(1) {}
    void visit(ovObject* object) override
    {
        if (object->type() != 47)
            return;
        const ovContour c(*object);
        if (c.needComplete()) {
            c.complete();
            c.changed();
        }
        skipChildren = true;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Binding

void GlyphImpl::_ensure_ts_data()
{
    if (!tsGlyph)
        tsGlyph = new ts::Glyph;
    if (tsGlyph->id == 0)
        tsGlyph->generateID();
    tsGlyphId = tsGlyph->id;
    ovGlyph::registerInstance(tsGlyphId, ovObject(this));
}

QString GlyphImpl::_check_layer_name(const QList<ovLayer>& list, const QString& name) const
{
    const QString start = name.isEmpty() ? layerName() : name;
    if (!_has_layer_name(list, start))
        return start;
    QString base = start;
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        bool digits = true;
        for (int i = dot + 1; i < base.size(); ++i)
            digits = digits && base[i].unicode() >= '0' && base[i].unicode() <= '9';
        if (digits)
            base = base.left(dot);
    }
    for (int n = 1;; ++n) {
        const QString candidate = base + QStringLiteral(".%1").arg(n);
        if (!_has_layer_name(list, candidate))
            return candidate;
    }
}

bool GlyphImpl::_has_layer_name(const QList<ovLayer>& list, const QString& name)
{
    for (const ovLayer& l : list)
        if (l.isValid() && l.name() == name)
            return true;
    return false;
}

bool GlyphImpl::_has_layer_name(const ovLayer& layer, const QString& name) const
{
    const bool located = ovLayer::hasLocation(name) > 0;
    for (const ovLayer& l : layers) {
        if (l == layer || !l.isValid())
            continue;
        const QString other = located ? l.name() : ovLayer::nameNoLocation(l.name());
        if (other == name)
            return true;
    }
    return false;
}

bool GlyphImpl::_checkUnicodes(const QVector<unsigned int>& a, const QVector<unsigned int>& b)
{
    for (unsigned int u : b)
        if (a.contains(u))
            return true;
    return false;
}

bool GlyphImpl::hasBodyLayers() const
{
    for (const ovLayer& l : layers)
        if (l.isValid() && l.isVisibleA() && !l.isServiceInstance() && l.hasBody())
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Writing

void GlyphImpl::writeDataBlock(BlockWriter& w)
{
    // The stored bytes of layers set aside are not written back as they are: nothing proves
    // they are what this writer writes.
    readStoredLayers();
    StorageInfo* st = w.storage();
    const bool history = st && st->mode == kHistoryStorage;
    const bool json = isJson(w);
    if (history)
        w.appendValueNoDefault(kTagHistoryIndex, currentHistoryIndex());
    const int nameIx = !json && st && st->mode == kProjectStorage ? st->getNameIx(name()) : -1;
    if (nameIx >= 0)
        w.appendValue(kTagNameIx, nameIx, 2147483647);
    else
        // A name missing from the table is written as text: an index that names nothing loses it.
        w.appendValue(kTagName, name().toUtf8());
    if (tsGlyph) {
        const std::vector<unsigned>& codes = tsGlyph->unicodes;
        if (json && codes.size() == 1) {
            w.appendValue(kTagUnicode, QStringLiteral("%1").arg(codes.front(), 4, 16, QLatin1Char('0')), QString());
        } else if (!codes.empty() && w.arrayCreate(kTagUnicodes, int(codes.size()))) {
            for (unsigned u : codes)
                w.appendInt(int(u));
            w.arrayClose();
        }
    }
    if ((!json || ovPreferences::exportSessionYKJ()) && lastModified.isValid()) {
        // Encoded on another thread of a save, the block takes the text the saving thread made:
        // formatted there, the time came out empty now and then.
        const bool apart = st && st->writtenBefore && !apartStamp.isNull();
        w.appendValue(kTagLastModified, apart ? apartStamp : stampText(lastModified), QString());
    }
    if (tsGlyph) {
        const int cls = tsGlyph->otGlyphClass >= 0 && tsGlyph->otGlyphClass <= 4 ? tsGlyph->otGlyphClass : 0;
        w.appendValue(kTagGlyphClass, cls, 0);
        if (cls == 2)
            w.appendValue(kTagLigatureCount, ovGlyph(const_cast<GlyphImpl*>(this)).otLigaturesCount(), 2);
        if (!tsGlyph->variations.empty()) {
            QVariantList pairs;
            for (const ts::VariationPair& p : tsGlyph->variations) {
                QVariantMap m;
                m.insert(QStringLiteral("unicode"), p.base);
                const int n = p.getIndex();
                m.insert(QStringLiteral("selector"), p.isDefault ? -n : n);
                pairs.append(m);
            }
            w.writeVariantList(kTagSelectors, pairs);
        }
    }
    if (mark != 0)
        w.appendValue(json ? kTagColorFlag : kTagMark, static_cast<unsigned int>(mark), 0u);
    if (needImport && _write_font_data_block(w))
        return;
    if (needImport)
        completeImport();
    _write_ov_data_block(w);
    if (st && st->acceptHistory)
        acceptHistoryStates();
}

bool GlyphImpl::_font_data_writable() const
{
    if (!needImport || !tsGlyph || storedLayers || !layers.isEmpty() || !FontDataGlyphEncoder::enabled())
        return false;
    const ts::TessaronData* record = tsGlyph->tsData();
    if (!record)
        return false;
    // Metric expressions and a ligature's carets are given to the layers by the import.
    if (!selections.isEmpty() || !glyphMetricsLeft.isEmpty() || !glyphMetricsRight.isEmpty() ||
        !glyphMetricsWidth.isEmpty() || (tsGlyph->otGlyphClass == 2 && !tsGlyph->carets.empty()))
        return false;
    return FontDataGlyphEncoder::accepts(*record);
}

bool GlyphImpl::_write_font_data_block(BlockWriter& w)
{
    const StorageInfo* st = w.storage();
    if (!st || st->mode != kProjectStorage || st->acceptHistory || (st->readFlags & StorageInfo::WriteShapeDataIds) ||
        isJson(w) || (w.flags & kActiveLayerOnly) || !dynamic_cast<BlockWriterYKC*>(&w) || !_font_data_writable())
        return false;
    FontDataGlyphEncoder::LayerFacts facts;
    if (!FontDataGlyphEncoder::writeLayers(w, *tsGlyph->tsData(), advanceWidth, mark, facts))
        return false;
    // The derived tags as the import finds them: the glyph's own part does not look at the
    // layers, which are not there yet, and the layers' part follows from their facts.
    std::set<QString> derived;
    prepareVirtualTags(derived, false);
    if (facts.counted) {
        if (facts.body) {
            derived.erase(QStringLiteral("blank"));
            derived.insert(QStringLiteral("noblank"));
            derived.insert(QStringLiteral("noncomposite"));
        }
        if (facts.colour)
            derived.insert(QStringLiteral("color"));
        if (facts.transformed)
            derived.insert(QStringLiteral("transformed"));
    }
    _write_glyph_tail(w, 1, derived);
    return true;
}

bool GlyphImpl::prepareWriteApart()
{
    // Layers a reopened file set aside are read here, on the saving thread: their readers share
    // the file's read state, which the encoding threads are not to touch.
    readStoredLayers();
    if (needImport && tsGlyph)
        if (const ts::TessaronData* record = tsGlyph->tsData())
            // Outlines are imported from the glyph's own font data alone. Components look up the
            // glyphs they take, programs the font's masters, and stickers measure their text with
            // the application's fonts.
            for (const ts::Layer& l : record->layers)
                if (!l.components.empty() || !l.tthData.empty() || !l.stickers.empty())
                    return false;
    apartStamp = lastModified.isValid() ? stampText(lastModified) : QString();
    return true;
}

bool GlyphImpl::importApart()
{
    // A glyph that the save writes from its font data stays as it is.
    if (needImport && !_font_data_writable())
        completeImport();
    return writableApart();
}

bool GlyphImpl::writableApart() const
{
    // Selections are stored by the positions of nodes, which only the main thread decodes.
    if (!selections.isEmpty())
        return false;
    for (const ovLayer& layer : layers) {
        const LayerImpl* l = layer.d();
        if (!l)
            continue;
        // Font-data components become element shapes, made while the layer is written.
        if (!l->rest.components.empty())
            return false;
        for (const ovShape& shape : l->shapes) {
            const ShapeImpl* s = shape.d();
            const ShapeDataImpl* data = s ? s->content() : nullptr;
            if (!data)
                continue;
            // The shapes a composite includes are taken back as they are written.
            if (data->isComposite())
                return false;
            // Font-data edits are taken back into the nodes by a write on the main thread only.
            if (data->shapeType == ShapeContours)
                for (const ovContour& contour : data->contours)
                    if (const ContourImpl* c = contour.d())
                        if (c->hasFontDataEdits())
                            return false;
        }
    }
    return true;
}

void GlyphImpl::_write_ov_data_block(BlockWriter& w) const
{
    StorageInfo* st = w.storage();
    const bool history = st && st->mode == kHistoryStorage;
    const QString instance = QString::fromLatin1(kInstanceLayer);
    QList<ovLayer> chosen;
    if (w.flags & kActiveLayerOnly) {
        ovLayer main = activeLayer;
        if (main.isValid() && main.isMaskLayer())
            main = main.getMaskLayer(false);
        if (main.isValid()) {
            chosen.append(main);
            const ovLayer partner = activeLayer.isMaskLayer() ? activeLayer : main.getMaskLayer(false);
            if (partner.isValid() && partner != main)
                chosen.append(partner);
        }
    } else {
        for (const ovLayer& l : layers)
            if (l.isValid() && l.name() != instance)
                chosen.append(l);
    }
    int counted = 0;
    if (!chosen.isEmpty() && w.arrayCreate(kTagLayers, chosen.size())) {
        for (const ovLayer& l : layers) {
            if (!l.isValid() || !chosen.contains(l))
                continue;
            w.layerName = l.name();
            w.appendObject(l);
            ++counted;
        }
        w.arrayClose();
    }
    _write_glyph_tail(w, counted, virtualTags);
    // The active layer's place, for snapshots only: an undo brings back the layer shown then.
    if (history && activeLayer.isValid()) {
        const int at = chosen.indexOf(activeLayer);
        if (at >= 0)
            w.appendValueNoDefault(kTagActiveLayerIx, at);
    }
}

void GlyphImpl::_write_glyph_tail(BlockWriter& w, int counted, const std::set<QString>& derivedTags) const
{
    StorageInfo* st = w.storage();
    const bool history = st && st->mode == kHistoryStorage;
    const bool json = isJson(w);
    if (json)
        w.appendValue(kTagNote, storedNote(note), QString());
    else
        w.appendValueNoDefault(kTagNote, storedNote(note).toUtf8());
    // A snapshot keeps the glyph's own values also when layers carry their own, so that a glyph
    // whose layers are removed by an undo gets back its values of that time.
    if (counted == 0 || history) {
        w.appendValue(kTagAdvanceWidth, advanceWidth, 0.0);
        w.appendValue(kTagAdvanceHeight, advanceHeight, 0.0);
        w.appendValue(kTagMetricsLeft, glyphMetricsLeft.toUtf8());
        w.appendValue(kTagMetricsRight, glyphMetricsRight.toUtf8());
        w.appendValue(kTagMetricsWidth, glyphMetricsWidth.toUtf8());
    }
    if (!tags.empty()) {
        if (json) {
            // Each tag is written as a quoted text: the variant writer would turn "1234" or
            // "true" into a number or a boolean, and "1.50" would come back as "1.5".
            if (w.arrayCreate(kTagTags, int(tags.size()))) {
                for (const QString& t : tags)
                    w.appendString(t);
                w.arrayClose();
            }
        } else {
            QVariantList list;
            for (const QString& t : tags)
                list.append(t);
            w.writeVariantList(kTagTags, list);
        }
    }
    QMap<QString, QVariant> composed = lib;
    if (tsGlyph)
        for (const auto& e : tsGlyph->info) {
            const QString key = fromStd(e.first);
            if (!isOwnInfoKey(e.first) && !composed.contains(key))
                composed.insert(key, fromStd(e.second));
        }
    QVariant snapshot;
    if (_store_selections(snapshot))
        composed.insert(QStringLiteral("selections"), snapshot);
    if (!json && !derivedTags.empty()) {
        QVariantList list;
        for (const QString& t : derivedTags)
            list.append(t);
        composed.insert(QStringLiteral("__virtual_tags"), list);
    }
    ovLayer::writeLib(composed, w);
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {
Q_LOGGING_CATEGORY(lcGlyphBlocks, "orvanta.model.glyph.blocks")
} // namespace

void GlyphImpl::_apply_glyph_metric_codes(const QString* glyphLevel[3])
{
    const int codes[3] = {9, 10, 7};
    for (int i = 0; i < 3; ++i) {
        const QString& text = *glyphLevel[i];
        const bool expression = !text.isEmpty() && !_is_number(text);
        for (const ovLayer& l : layers) {
            if (!l.isValid())
                continue;
            const QString own = l.getMetricCode(codes[i]);
            if (!own.isEmpty() && !_is_number(own))
                continue;
            if (expression)
                l.setMetricCode(codes[i], text);
            else if (!own.isEmpty())
                l.resetMetricCode(codes[i]);
        }
    }
}

void GlyphImpl::readLayerList(const StoredBlock& block)
{
    StorageInfo storage(kProjectStorage);
    storedblocks::prepareStorage(storage, *block.context);
    QByteArray bytes = block.context->bytes;
    BlockReaderYKC r(&bytes, &storage);
    r.resumeAt(block.start, block.limit, block.tag);
    try {
        if (r.arrayOpen()) {
            while (!r.dictAtEnd() && !r.hasErrorMsg())
                processReadLayer(r);
            r.arrayClose();
        }
    } catch (const StorageInfo::BlockParserException& e) {
        r.errorMsg(QStringLiteral("broken object block (code %1)").arg(e.code));
    }
    // The walk at opening read these bytes as this read does; a message here means the bytes
    // changed under the font, and the glyph keeps the layers that could be read.
    if (r.hasErrorMsg())
        qCWarning(lcGlyphBlocks) << "stored layers of glyph" << name() << "could not be read:" << r.errorMessages();
}

void GlyphImpl::processReadLayer(BlockReader& r)
{
    ovLayer layer(r.readObject(kLayerType));
    if (!layer.isValid())
        return;
    StorageInfo* st = r.storage();
    const int mode = st ? st->mode : 0;
    const bool history = mode == kHistoryStorage;
    if (!history && mode != kClipboardStorage) {
        // A layer object referenced a second time already belongs to a glyph: this glyph gets a
        // copy of its own instead of sharing it.
        const ovGlyph owner = layer.glyph();
        if (owner.isValid() || layers.contains(layer)) {
            CompleteContours complete;
            layer.accept(&complete);
            ovLayer copy(copyThroughBlocks(layer));
            if (!copy.isValid())
                return;
            layer = copy;
        }
    }
    _append_layer(layer, history);
}

void GlyphImpl::_append_layer(const ovLayer& layer, bool history)
{
    if (!layer.isValid())
        return;
    const ovObject self(this);
    if (history) {
        layer.setGlyph(self);
        layers.append(layer);
        layerIndex.clear();
        dependent(layer.impl());
        return;
    }
    if (layer.name() == QLatin1String(kInstanceLayer))
        return;
    layer.setName(_check_layer_name(layers, layer.name()));
    layer.setGlyph(self);
    dependent(layer.impl());
    layers.append(layer);
    layerIndex.clear();
    const QVariant active = layer.property("_active_layer");
    if (active.isValid()) {
        if (active.toBool())
            activeLayer = layer;
        layer.removeProperty("_active_layer");
    }
}

bool GlyphImpl::readDataBlock(BlockReader& r)
{
    StorageInfo* st = r.storage();
    const bool history = st && st->mode == kHistoryStorage;
    const bool json = isJson(r);
    // A glyph of the font's list in a project file being opened, read as a new object: its
    // layers may leave their shapes stored. Its place among the read objects bounds the
    // references that stepping over them could mislead.
    const bool onDemand = st && st->glyphOnDemand && !history && !st->readObjects.isEmpty() &&
                          st->readObjects.constLast().impl() == this;
    const int onDemandAt = onDemand ? st->readObjects.size() - 1 : -1;
    if (st)
        st->glyphOnDemand = false;
    // Such a glyph may leave its whole list of layers stored when a walk over it vouches that
    // reading it later gives the same layers, and the facts the walk takes give what the read
    // below takes from them. Whatever needs more of the layers reads the list first.
    auto* stepper = onDemand ? dynamic_cast<BlockReaderYKC*>(&r) : nullptr;
    std::unique_ptr<StoredBlock> storedList;
    QVector<StoredLayerFacts> storedFacts;
    readStoredLayers();
    _ensure_ts_data();
    const QList<ovLayer> before = layers;
    layers.clear();
    layerIndex.clear();
    if (!history)
        activeLayer = ovLayer();
    advanceWidth = advanceHeight = 0;
    tags.clear();
    virtualTags.clear();
    mark = 0;
    note = QString();
    glyphMetricsLeft.clear();
    glyphMetricsRight.clear();
    glyphMetricsWidth.clear();
    needData = st && st->newerLayout;
    tsGlyph->unicodes.clear();
    tsGlyph->otGlyphClass = 0;

    bool widthRead = false, heightRead = false;
    QString markColour;
    bool haveMarkColour = false;
    int activeIx = -1;
    QList<ovTTHCommand> glyphProgram;
    bool haveGlyphProgram = false;
    bool ok = true;
    const bool plainTags = !json || !st || st->formatVersion >= kPlainTagsVersion;
    auto addTag = [&](const QString& t, std::set<QString>& into) {
        if (!t.isEmpty())
            into.insert(st ? st->sharedText(t) : t);
    };
    const auto storeList = [&]() {
        if (!stepper || storedList || !layers.isEmpty() || stepper->failed() || stepper->hasErrorMsg() ||
            !stepper->reads(st->fileBytes))
            return false;
        const BlockReaderYKC::Place from = stepper->place();
        if (!storedblocks::scanLayerArray(*stepper, *st, LayerImpl::defaultWireframeColor(), storedFacts)) {
            stepper->restore(from);
            storedFacts.clear();
            return false;
        }
        storedList = std::make_unique<StoredBlock>();
        storedList->context = storedblocks::contextOf(st);
        storedList->start = from.pos;
        storedList->limit = from.end;
        storedList->tag = from.lastTag;
        if (st->steppedOverFrom < 0)
            st->steppedOverFrom = onDemandAt;
        return true;
    };
    const auto readList = [&]() {
        if (!storedList)
            return;
        const std::unique_ptr<StoredBlock> block = std::move(storedList);
        storedFacts.clear();
        readLayerList(*block);
    };
    auto readCountedTags = [&]() {
        if (!r.dictOpen())
            return;
        int n = 0;
        r.readValue(n);
        for (int i = 0; i < n && !r.dictAtEnd() && !r.hasErrorMsg(); ++i) {
            QString t;
            r.readValueUTF8(t);
            addTag(t, tags);
        }
        r.dictClose();
    };
    int tag = 0;
    while (ok && r.readTag(tag)) {
        switch (tag) {
        case kTagHistoryIndex: {
            unsigned int v = 0;
            r.readValue(v);
            break;
        }
        case kTagNameIx: {
            int ix = -1;
            r.readValue(ix);
            if (ix >= 0 && st && st->indices && ix < st->indices->names.size())
                setName(st->getName(ix));
            break;
        }
        case kTagName: {
            QString n;
            readUtf8(r, n);
            setName(n);
            break;
        }
        case kTagUnicode:
            if (json) {
                QString text;
                r.readValue(text);
                bool parsed = false;
                const unsigned int u = text.toUInt(&parsed, 16);
                if (parsed)
                    tsGlyph->addUnicode(u);
            } else {
                unsigned int u = 0;
                r.readValue(u);
                tsGlyph->addUnicode(u);
            }
            break;
        case kTagUnicodes:
            if (r.arrayOpen()) {
                while (!r.dictAtEnd() && !r.hasErrorMsg()) {
                    unsigned int u = 0;
                    r.readValue(u);
                    tsGlyph->addUnicode(u);
                }
                r.arrayClose();
            }
            break;
        case kTagUnicodesOld:
            if (r.dictOpen()) {
                int n = 0;
                r.readValue(n);
                for (int i = 0; i < n && !r.dictAtEnd() && !r.hasErrorMsg(); ++i) {
                    unsigned int u = 0;
                    r.readValue(u);
                    tsGlyph->addUnicode(u);
                }
                r.dictClose();
            }
            break;
        case kTagLastModified: {
            QString text;
            r.readValue(text);
            if (text.size() >= 6) {
                lastModified = parseModificationTime(text);
                // A snapshot gives back the time it recorded; a file's unreadable time is now.
                if (!lastModified.isValid())
                    lastModified = QDateTime::currentDateTime();
            }
            break;
        }
        case kTagGlyphClass: {
            int c = 0;
            r.readValue(c);
            tsGlyph->otGlyphClass = c >= 0 && c <= 4 ? c : 0;
            break;
        }
        case kTagLigatureCount: {
            int n = 0;
            r.readValue(n);
            ovGlyph(this).setOtLigaturesCount(n);
            break;
        }
        case kTagSelectors: {
            QVariantList entries;
            if (r.arrayOpen()) {
                while (!r.dictAtEnd() && !r.hasErrorMsg()) {
                    QVariant e;
                    if (!r.readVariant(e)) {
                        ok = false;
                        break;
                    }
                    entries.append(e);
                }
                r.arrayClose();
            }
            if (!ok)
                break;
            tsGlyph->variations.clear();
            for (const QVariant& e : entries) {
                const QVariantMap m = e.toMap();
                ts::VariationPair p;
                p.base = m.value(QStringLiteral("unicode"), 0u).toUInt();
                const int n = m.value(QStringLiteral("selector"), 0).toInt();
                p.isDefault = n < 0;
                p.setIndex(std::abs(n));
                if (p.base != 0)
                    tsGlyph->variations.push_back(p);
            }
            break;
        }
        case kTagMark:
        case kTagColorFlag: {
            unsigned int v = 0;
            r.readValue(v);
            mark = static_cast<int>(v);
            break;
        }
        case kTagAdvanceWidth:
            r.readValue(advanceWidth);
            widthRead = true;
            break;
        case kTagAdvanceHeight:
            r.readValue(advanceHeight);
            heightRead = true;
            break;
        case kTagMetricsLeft: readUtf8(r, glyphMetricsLeft); break;
        case kTagMetricsRight: readUtf8(r, glyphMetricsRight); break;
        case kTagMetricsWidth: readUtf8(r, glyphMetricsWidth); break;
        case kTagNote:
            readUtf8(r, note);
            note = storedNote(note);
            break;
        case kTagLayers:
            if (storeList())
                break;
            readList();
            if (r.arrayOpen()) {
                const int outer = st ? st->onDemandGlyph : -1;
                if (st)
                    st->onDemandGlyph = onDemandAt;
                while (!r.dictAtEnd() && !r.hasErrorMsg())
                    processReadLayer(r);
                if (st)
                    st->onDemandGlyph = outer;
                r.arrayClose();
            }
            break;
        case kTagLayersOld:
            readList();
            if (r.arrayOpen()) {
                while (ok && !r.dictAtEnd() && !r.hasErrorMsg()) {
                    int inner = 0;
                    if (!r.readTag(inner) || inner != kTagLayer) {
                        r.errorMsg(QStringLiteral("The glyph \"%1\" lists something else than a layer").arg(name()));
                        ok = false;
                        break;
                    }
                    processReadLayer(r);
                }
                r.arrayClose();
            }
            break;
        case kTagLayer: {
            readList();
            const ovLayer l(r.readObject(kLayerType));
            _append_layer(l, history);
            break;
        }
        case kTagActiveLayerIx:
            r.readValue(activeIx);
            break;
        case kTagTTHProgram:
            // Older files keep the active layer's program with the glyph; it goes to that layer
            // once the layers and the active index are read.
            if (!LayerImpl::_read_tth_dict(r, glyphProgram))
                ok = false;
            haveGlyphProgram = true;
            break;
        case kTagTags:
            if (r.arrayOpen()) {
                while (!r.dictAtEnd() && !r.hasErrorMsg()) {
                    QVariant v;
                    if (!r.readVariant(v)) {
                        ok = false;
                        break;
                    }
                    const QString t = v.type() == QVariant::ByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
                    addTag(plainTags ? t : decodeHexTag(t), tags);
                }
                r.arrayClose();
            }
            break;
        case kTagTagsCounted:
        case kTagTagsDict: readCountedTags(); break;
        case kTagVirtualTags:
            if (r.arrayOpen()) {
                while (!r.dictAtEnd() && !r.hasErrorMsg()) {
                    QVariant v;
                    if (!r.readVariant(v)) {
                        ok = false;
                        break;
                    }
                    addTag(v.type() == QVariant::ByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString(),
                           virtualTags);
                }
                r.arrayClose();
            }
            break;
        case kTagLib: {
            QMap<QString, QVariant> read;
            if (!ovLayer::readLib(r, read)) {
                ok = false;
                break;
            }
            // Taken over, not shared: the lookups below would copy a shared map.
            lib.swap(read);
            auto it = lib.find(QStringLiteral("mark_color"));
            if (it != lib.end()) {
                markColour = it.value().toString();
                haveMarkColour = true;
                lib.erase(it);
            }
            break;
        }
        case kTagDesc:
        case kTagPackageId: {
            unsigned int ignored = 0;
            r.readValue(ignored);
            break;
        }
        case kTagDataType: {
            QString ignored;
            r.readValue(ignored);
            break;
        }
        default:
            if (!skipBlockValue(r)) {
                r.errorMsg(QStringLiteral("The glyph \"%1\" holds an entry %2 that cannot be read").arg(name()).arg(tag));
                ok = false;
            }
            break;
        }
        if (r.hasErrorMsg())
            ok = false;
    }
    for (const ovLayer& l : before)
        if (l.isValid() && !layers.contains(l))
            independent(l.impl());
    if (!ok)
        return false;
    if (!lastModified.isValid() && !history)
        lastModified = QDateTime::currentDateTime();

    // The facts of a stored list give the layers' widths, active layer and colours. A glyph
    // program, a mark colour, selections and glyph-level metric texts change or read the layers
    // themselves, and a glyph with font data keeps its layers' active flags there.
    if (storedList && (haveGlyphProgram || haveMarkColour || lib.contains(QStringLiteral("selections")) ||
                       !glyphMetricsLeft.isEmpty() || !glyphMetricsRight.isEmpty() ||
                       !glyphMetricsWidth.isEmpty() || (tsGlyph && tsGlyph->tsData())))
        readList();

    // A snapshot holds both the glyph's and its layers' values as they were: restoring moves
    // nothing between them.
    if (storedList) {
        // As the layers' own widths below, which the walk required.
        const StoredLayerFacts& first = storedFacts.first();
        if (!widthRead)
            advanceWidth = first.advanceWidth;
        if (!heightRead && first.hasAdvanceHeight)
            advanceHeight = first.advanceHeight;
    } else if (!layers.isEmpty() && !history) {
        if (!widthRead)
            advanceWidth = layers.first().advanceWidth();
        if (!heightRead)
            advanceHeight = layers.first().advanceHeight();
        const QString* glyphLevel[3] = {&glyphMetricsLeft, &glyphMetricsRight, &glyphMetricsWidth};
        _apply_glyph_metric_codes(glyphLevel);
        glyphMetricsLeft.clear();
        glyphMetricsRight.clear();
        glyphMetricsWidth.clear();
    }

    storeTsName();
    storeTsTags();
    storeTsNote();

    auto sel = lib.find(QStringLiteral("selections"));
    if (sel != lib.end()) {
        // Selections name nodes of the shapes.
        readStoredShapes();
        _restore_selections(sel.value());
        lib.erase(sel);
    }
    auto vt = lib.find(QStringLiteral("__virtual_tags"));
    if (vt != lib.end()) {
        if (virtualTags.empty()) {
            const QVariantList list = vt.value().toList();
            for (const QVariant& v : list)
                addTag(v.toString(), virtualTags);
        }
        lib.erase(vt);
    }

    if (activeIx >= 0 && (history || !activeLayer.isValid()))
        activeLayer = activeIx < layers.size() ? layers[activeIx] : ovLayer();
    // The layer a stored list makes active: the last one read as active, else the one of the
    // index.
    int storedActive = -1;
    if (storedList) {
        for (int i = 0; i < storedFacts.size(); ++i)
            if (storedFacts[i].active)
                storedActive = i;
        if (storedActive < 0 && activeIx >= 0 && activeIx < storedFacts.size())
            storedActive = activeIx;
    }
    if (haveMarkColour) {
        const int current = activeLayer.isValid() ? activeLayer.mark() : mark;
        if (current == 0) {
            const int fresh = markOfColour(parseColour(markColour));
            if (fresh != current && fresh != 0) {
                for (const ovLayer& l : layers)
                    if (l.isValid())
                        l.setMark(fresh);
                mark = fresh;
                tsGlyph->mark = fresh;
                changed();
            }
        }
    }
    tsGlyph->advanceHeight = std::max(0.0, advanceHeight);
    tsGlyph->advanceWidth = std::max(0.0, activeLayer.isValid() ? activeLayer.advanceWidth()
                                          : storedActive >= 0 ? storedFacts[storedActive].advanceWidth
                                                              : advanceWidth);
    if (!history)
        for (const ovLayer& l : layers)
            if (l.isValid() && l.ownMark() == 0 && mark != 0)
                l.setMark(mark);
    tsGlyph->mark = mark;
    if (activeLayer.isValid() && !layers.contains(activeLayer)) {
        const int at = findLayerIndex(activeLayer.name(), Qt::CaseSensitive);
        activeLayer = at >= 0 ? layers[at] : ovLayer();
    }
    if (storedList && storedActive < 0) {
        // As updateActiveLayer(true) chooses among the layers and makes the choice active.
        for (int i = 0; i < storedFacts.size(); ++i) {
            const StoredLayerFacts& f = storedFacts[i];
            if (!f.visible || f.service)
                continue;
            if (storedActive < 0 || (storedFacts[storedActive].locked && !f.locked))
                storedActive = i;
        }
        for (int i = 0; storedActive < 0 && i < storedFacts.size(); ++i)
            if (!storedFacts[i].service)
                storedActive = i;
        if (storedActive < 0)
            storedActive = 0;
        advanceWidth = storedFacts[storedActive].advanceWidth;
        tsGlyph->advanceWidth = std::max(0.0, advanceWidth);
    } else if (!activeLayer.isValid() && !history) {
        updateActiveLayer(true);
    }
    if (haveGlyphProgram && activeLayer.isValid())
        activeLayer.setTthProgram(glyphProgram);
    inkBox = QRectF();
    for (const ovLayer& l : layers)
        l.resetInkBox();
    checkTsActiveLayer();
    unboundDependencies = true;
    // The load's composite pass finds a glyph's components only in layers it holds.
    for (const ovLayer& l : layers)
        if (PackageImpl::layerNeedsComponentWork(l.d())) {
            readStoredShapes();
            break;
        }
    if (storedList) {
        storedLayers.reset(new StoredLayers);
        storedLayers->list = std::move(storedList);
        storedLayers->facts = std::move(storedFacts);
        storedLayers->activeIndex = storedActive;
        storedLayers->mark = mark;
    }
    return true;
}

bool GlyphImpl::readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    _ensure_ts_data();
    for (const ovLayer& l : layers)
        if (l.isValid())
            independent(l.impl());
    layers.clear();
    layerIndex.clear();
    activeLayer = ovLayer();
    advanceWidth = advanceHeight = 0;
    const ovObject self(this);
    auto append = [&](const ovObject& o) {
        ovLayer l(o);
        if (!l.isValid() || layers.contains(l))
            return;
        l.setGlyph(self);
        dependent(l.impl());
        layers.append(l);
        layerIndex.clear();
    };
    bool ok = true;
    int tag = 0;
    while (ok && r.readTag(tag, nullptr)) {
        if (r.failed())
            break;
        switch (tag) {
        case 16: {
            int inner = 0;
            while (r.readTag(inner, nullptr) && !r.failed()) {
                if (inner != 8) {
                    ok = false;
                    break;
                }
                append(r.readObject());
            }
            break;
        }
        case -88: {
            const int n = r.takeInt();
            for (int i = 0; i < n && !r.failed(); ++i)
                tsGlyph->addUnicode(static_cast<unsigned int>(r.takeInt()));
            break;
        }
        case -18: {
            ovLayer l(r.readObject());
            append(l);
            if (l.isValid())
                activeLayer = l;
            break;
        }
        case -16: r.readValue(advanceWidth); break;
        case -17: r.readValue(advanceHeight); break;
        case -4: {
            QString n;
            r.readValue(n);
            setName(n);
            break;
        }
        default:
            // The record's values carry no type: an entry it does not list cannot be stepped over.
            ok = false;
            break;
        }
    }
    if (r.failed() || !ok) {
        r.addError(r.failed() ? QStringLiteral("The glyph \"%1\" ends in the middle of its record").arg(name())
                              : QStringLiteral("The glyph \"%1\" holds an entry %2 of no known kind").arg(name()).arg(tag));
        return false;
    }
    int count = 0;
    for (const ovLayer& l : layers) {
        if (!l.isValid())
            continue;
        if (!l.hasAdvanceWidth())
            l.setAdvanceWidth(advanceWidth);
        if (l.name().isEmpty())
            l.setName(count == 0 ? QStringLiteral("Regular") : QStringLiteral("Layer%1").arg(count));
        ++count;
    }
    storeTsName();
    tsGlyph->mark = mark;
    tsGlyph->advanceWidth = std::max(0.0, advanceWidth);
    tsGlyph->advanceHeight = std::max(0.0, advanceHeight);
    checkTsActiveLayer();
    // The older layout stores no time: the glyph is as new as the reading.
    if (!lastModified.isValid())
        lastModified = QDateTime::currentDateTime();
    unboundDependencies = true;
    return true;
}
