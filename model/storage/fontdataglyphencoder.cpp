// Each value here is the one the import gives the object and its writer then writes, in the
// writer's order; model/ovlayerimport.cpp, ovshape.cpp and ovshapedata.cpp make the objects,
// ovlayerblocks.cpp, ovshapeblocks.cpp and ovcontourstorage.cpp write them. A change there that
// the record's check does not refuse shows as different bytes in the tests that compare both.
#include "model/storage/fontdataglyphencoder.h"

#include "model/contour/ovcontour.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/penparameters.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/datablock.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"
#include "model/storage/storednote.h"

#include "tessaron/core/TessaronData.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPointF>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace {

std::atomic<bool> encoderEnabled{true};

constexpr int kTagObjectType = -2;
constexpr int kNoObjectType = 16777215;

// Layer.
constexpr int kTagLayers = 1236;
constexpr int kLayerType = 61;
constexpr int kTagName = -7;
constexpr int kTagNote = -20;
constexpr int kTagMark = -22;
constexpr int kTagFlags = -13;
constexpr int kTagOpacity = -4;
constexpr int kTagAdvanceWidth = -17;
constexpr int kTagAdvanceHeight = -18;
constexpr int kTagElements = 1235;
constexpr int kTagColor = -9;
constexpr int kTagAnchors = 1240;
constexpr int kTagPinName = -7;
constexpr int kTagPinFlags = -13;
constexpr int kTagPinPoint = -33;
constexpr int kTagPinAppearance = -326;
constexpr int kPinType = 27;
// A free pin (1) that is an anchor (0x10) shown in the cloud of anchors (0x20), the default free.
constexpr int kAnchorPinFlags = 1 | 0x10 | 0x20;
constexpr int kFreePinFlags = 1;
constexpr int kFlagVisible = 1, kFlagLocked = 2, kFlagService = 4, kFlagWireframe = 8;

// Shape and its content.
constexpr int kTagElementData = 14;
constexpr int kTagContours = 1234;
constexpr int kTagGuidelines = 1237;
constexpr int kTagNodeLinks = 1213;
constexpr int kTagPinPoints = 1214;
constexpr int kTagTransform = 56;
constexpr int kTagPen = 27;
constexpr int kTagBrush = 28;
constexpr int kTagLocked = -5;
constexpr int kTagNonSpacing = -86;
constexpr int kTagService = -94;
constexpr int kTagBooleanOperation = -95;
constexpr int kTagActive = -70;
constexpr int kTagStroke = 1037;
constexpr int kShapeType = 59;
constexpr int kShapeDataType = 60;

// Contour.
constexpr int kContourType = 47;
constexpr int kTagNodesData = -29;
constexpr int kTagClosed = -30;
constexpr int kTagTx = 17;

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

// An object's dictionary as ObjectImpl::writeBlock opens it on its first appearance. The object
// is never made, so nothing can refer to it: it takes its number, and an empty identity in the
// order a list encoded apart reports, without an entry in the table of written objects.
void openObject(BlockWriter& w, int tag, int ownType)
{
    w.dictCreate(tag);
    if (StorageInfo* st = w.storage()) {
        ++st->nextIndex;
        if (st->writtenOrder)
            st->writtenOrder->push_back(0);
    }
    const int typeNumber = (tag == 0 || TagTypes::tagToType(tag) == ownType) ? 0 : ownType;
    w.appendValue(kTagObjectType, typeNumber, kNoObjectType);
}

// An empty list of objects as the writers write one: the writer decides what a count of 0 gives.
void emptyArray(BlockWriter& w, int tag)
{
    if (w.arrayCreate(tag, 0))
        w.arrayClose();
}

// The stroke values ShapeImpl takes from the font-data pen of a shape of the default look.
PenParameters strokeOf(const ts::Shape& s)
{
    PenParameters p;
    p.proportion = s.pen.proportion;
    p.contrast = s.pen.contrast;
    p.rotation = s.pen.angle;
    p.removeOverlap = s.pen.remove_overlap;
    p.cap0 = s.pen.cap0;
    p.cap1 = s.pen.cap1;
    return p;
}

double roundHalfAway(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

// The layer makes anchor names unique as it adds them; names that already are keep their text
// without the spaces around it.
bool acceptsAnchors(const std::vector<ts::Anchor>& anchors)
{
    if (anchors.size() < 2)
        return true;
    std::vector<QString> names;
    names.reserve(anchors.size());
    for (const ts::Anchor& a : anchors)
        names.push_back(fromStd(a.name).trimmed());
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

void writeAnchor(BlockWriter& w, const ts::Anchor& a, bool strong)
{
    openObject(w, 0, kPinType);
    const QString name = fromStd(a.name).trimmed();
    if (!name.isEmpty())
        w.appendValueNoDefault(kTagPinName, name.toUtf8());
    w.appendValue(kTagPinFlags, kAnchorPinFlags, kFreePinFlags);
    QPointF p(a.x.value, a.y.value);
    if (strong)
        p = QPointF(roundHalfAway(p.x()), roundHalfAway(p.y()));
    w.appendValue(kTagPinPoint, p, QPointF());
    w.appendValue(kTagPinAppearance, int(a.mark), 0);
    w.dictClose();
}

bool acceptsShape(const ts::Shape& s)
{
    if (!s.name.empty() || !s.picture.empty() || s.hasSvg() || !ShapeImpl::takesDefaultLook(s))
        return false;
    for (const ts::Contour& c : s.contours)
        if (!c.name.empty())
            return false;
    QVariant stroke;
    return !strokeOf(s).toVariant(stroke);
}

// The node bytes of every contour of the layer, encoded before anything is written: a contour
// refused leaves the whole glyph to the import.
struct EncodedNodes {
    std::string bytes;
    std::vector<size_t> ends;
};

bool encodeNodes(const ts::Layer& layer, EncodedNodes& out)
{
    out.bytes.clear();
    out.ends.clear();
    for (const ts::Shape& s : layer.shapes)
        for (const ts::Contour& c : s.contours) {
            if (!ContourImpl::appendFontDataNodes(c, out.bytes))
                return false;
            out.ends.push_back(out.bytes.size());
        }
    return true;
}

void writeContour(BlockWriter& w, const ts::Contour& c, const char* nodes, size_t size)
{
    openObject(w, 0, kContourType);
    w.appendValue(kTagClosed, !c.open, false);
    w.appendRawData(kTagNodesData, nodes, static_cast<int>(size));
    w.appendTransform(kTagTx, QTransform());
    w.dictClose();
}

void writeShape(BlockWriter& w, const ts::Shape& s, const EncodedNodes& nodes, size_t& contour)
{
    openObject(w, 0, kShapeType);
    openObject(w, kTagElementData, kShapeDataType);
    if (w.arrayCreate(kTagContours, static_cast<int>(s.contours.size()))) {
        for (const ts::Contour& c : s.contours) {
            const size_t begin = contour == 0 ? 0 : nodes.ends[contour - 1];
            writeContour(w, c, nodes.bytes.data() + begin, nodes.ends[contour] - begin);
            ++contour;
        }
        w.arrayClose();
    } else {
        contour += s.contours.size();
    }
    emptyArray(w, kTagGuidelines);
    emptyArray(w, kTagNodeLinks);
    emptyArray(w, kTagPinPoints);
    w.dictClose();
    w.appendTransform(kTagTransform, fromTsMatrix(s.matrix));
    w.appendPen(kTagPen, ShapeImpl::defaultPen(), false);
    w.appendBrush(kTagBrush, QBrush(Qt::black, Qt::SolidPattern), false);
    w.appendValue(kTagOpacity, s.opacity, 1.0);
    w.appendValue(kTagLocked, s.locked, false);
    w.appendValue(kTagNonSpacing, s.nonSpacing, false);
    w.appendValue(kTagService, false, false);
    w.appendValue(kTagBooleanOperation, 0, 0);
    w.appendValue(kTagActive, false, false);
    w.dictClose();
}

} // namespace

void FontDataGlyphEncoder::setEnabled(bool on) { encoderEnabled.store(on); }

bool FontDataGlyphEncoder::enabled() { return encoderEnabled.load(); }

bool FontDataGlyphEncoder::accepts(const ts::TessaronData& record)
{
    if (record.layers.size() != 1)
        return false;
    const ts::Layer& l = record.layers.front();
    if (!l.location.empty() || !l.lib.empty() || !l.guides.empty() || !acceptsAnchors(l.anchors) ||
        !l.components.empty() || !l.carets.empty() || !l.stickers.empty() || !l.tthData.empty() ||
        !l.metricsLeft.empty() || !l.metricsRight.empty() || !l.metricsWidth.empty())
        return false;
    // Mask layers take another wireframe colour, and the instance layer is not written.
    const QString name = fromStd(l.name);
    if (name.startsWith(QLatin1String("mask"), Qt::CaseInsensitive) || name.startsWith(QLatin1Char('#')))
        return false;
    for (const ts::Shape& s : l.shapes)
        if (!acceptsShape(s))
            return false;
    return true;
}

bool FontDataGlyphEncoder::writeLayers(BlockWriter& w, const ts::TessaronData& record, double glyphAdvanceWidth,
                                       int glyphMark, LayerFacts& facts)
{
    const ts::Layer& l = record.layers.front();
    thread_local EncodedNodes nodes;
    if (!encodeNodes(l, nodes))
        return false;

    const QString name = fromStd(l.name);
    w.layerName = name;
    if (w.arrayCreate(kTagLayers, 1)) {
        openObject(w, 0, kLayerType);
        if (!name.isEmpty())
            w.appendValueNoDefault(kTagName, name.toUtf8());
        const QString note = storedNote(fromStd(l.note));
        if (!note.isEmpty())
            w.appendValueNoDefault(kTagNote, note.toUtf8());
        const int mark = l.mark != 0 ? l.mark : glyphMark;
        if (mark != 0)
            w.appendValue(kTagMark, mark, 0);
        const int flags = kFlagVisible | (l.locked ? kFlagLocked : 0) | (l.service ? kFlagService : 0) |
                          (l.wireframe ? kFlagWireframe : 0);
        w.appendValue(kTagFlags, flags, 1);
        w.appendValue(kTagOpacity, l.opacity, 1.0);
        // The import gives a single layer without a width of its own the glyph's.
        const double width = l.hasAdvanceWidth ? ovPreferences::_vr(l.advanceWidth)
                                               : ovPreferences::_vr(std::isnan(glyphAdvanceWidth)
                                                                        ? 0.0
                                                                        : std::max(0.0, glyphAdvanceWidth));
        w.appendValueNoDefault(kTagAdvanceWidth, width);
        if (l.hasAdvanceHeight)
            w.appendValueNoDefault(kTagAdvanceHeight, ovPreferences::_vr(l.advanceHeight));
        size_t contour = 0;
        if (w.arrayCreate(kTagElements, static_cast<int>(l.shapes.size()))) {
            for (const ts::Shape& s : l.shapes)
                writeShape(w, s, nodes, contour);
            w.arrayClose();
        }
        w.appendValue(kTagColor, ovLayer::auto_wireframe_color(0), QColor(0, 0, 0, 0));
        if (w.arrayCreate(kTagAnchors, static_cast<int>(l.anchors.size()))) {
            const bool strong = ovPreferences::editorStrongRound();
            for (const ts::Anchor& a : l.anchors)
                writeAnchor(w, a, strong);
            w.arrayClose();
        }
        w.dictClose();
        w.arrayClose();
    }

    facts = LayerFacts();
    facts.counted = !l.service;
    for (const ts::Shape& s : l.shapes) {
        facts.body = facts.body || !s.contours.empty();
        facts.colour = facts.colour || s.opacity != 1;
        facts.transformed = facts.transformed || fromTsMatrix(s.matrix).type() >= QTransform::TxScale;
    }
    return true;
}
