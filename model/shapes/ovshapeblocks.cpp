// Block forms of shape content and of shapes: the compact binary and JSON forms, undo snapshots
// and the 2015 layout.
#include "model/shapes/ovshape.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/datablock.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"
#include "model/preferences/ovpreferences.h"

#include <QBuffer>
#include <QSvgRenderer>

#include <functional>

namespace {

// The writers and readers below share these numbers, so changing one makes blocks already stored
// unreadable. Some tags have a reader but no writer here, among them kTagSvgText, kTagPng, kTagTx
// and the single-item kTagContour and kTagGuideline.
constexpr int kTagHistoryIndex = -1201;
constexpr int kTagName = -7;
constexpr int kTagNote = -20;
constexpr int kTagDataType = -3;
constexpr int kTagSticker = 22;
constexpr int kTagSvg = -76;
constexpr int kTagSvgText = -77;
constexpr int kTagPng = -78;
constexpr int kTagImage = 21;
constexpr int kTagImageId = -322;
constexpr int kTagIndex = -16;
constexpr int kTagContours = 1234;
constexpr int kTagContour = 15;
constexpr int kTagGuidelines = 1237;
constexpr int kTagGuideline = 18;
constexpr int kTagNodeLinks = 1213;
constexpr int kTagPinPoints = 1214;
constexpr int kTagPinPoint = 19;
constexpr int kTagComposite = 25;
constexpr int kTagIncludes = 1202;
constexpr int kTagBuilder = 23;
constexpr int kTagComponent = 2013;
constexpr int kTagElementData = 14;
constexpr int kTagElementDataId = -85;
constexpr int kTagTransform = 56;
constexpr int kTagTx = 17;
constexpr int kTagPenIndex = -68;
constexpr int kTagBrushIndex = -69;
constexpr int kTagPen = 27;
constexpr int kTagBrush = 28;
constexpr int kTagOpacity = -4;
constexpr int kTagLocked = -5;
constexpr int kTagNonSpacing = -86;
constexpr int kTagService = -94;
constexpr int kTagBooleanOperation = -95;
constexpr int kTagActive = -70;
constexpr int kTagStroke = 1037;
constexpr int kTagDataTypeText = -1017;
constexpr int kTagIgnored83 = -83;
constexpr int kTagProperties = 160;
constexpr int kTagLib = 217;

// A writer without storage counts as no snapshot, so code that has seen true here can use the
// storage pointer without a null test.
bool isSnapshot(const StorageInfo* s) { return s && s->mode == 3; }
// Either the writer's flag bit 2 or storage mode 5 selects JSON. The reader test below has the
// storage mode alone to go by.
bool isJson(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == 5); }
bool isJsonReader(const BlockReader& r) { return r.storage() && r.storage()->mode == 5; }

// The elements of an array of objects of one type, untagged in both forms. Stops at the array's
// end or at the first error.
template <typename Take>
void readObjectArray(BlockReader& r, int type, Take&& take)
{
    // An array that fails to open is not closed either, since there is nothing to match the close.
    if (!r.arrayOpen())
        return;
    // The error test comes first because a failed read may never bring the reader to the end of
    // the array.
    while (!r.hasErrorMsg() && !r.dictAtEnd())
        take(r.readObject(type));
    r.arrayClose();
}

// Objects that are not live are left out. They are counted beforehand because arrayCreate takes
// the final size: five objects of which two are not live give an array of 3.
void writeObjectArray(BlockWriter& w, int tag, const QList<ovObject>& objects)
{
    int live = 0;
    for (const ovObject& o : objects)
        if (o.isLive())
            ++live;
    if (!w.arrayCreate(tag, live))
        return;
    // This condition must stay the same as in the counting loop, or the announced size and the
    // items written would disagree.
    for (const ovObject& o : objects)
        if (o.isLive())
            w.appendObject(o);
    w.arrayClose();
}

void skipValue(BlockReader& r)
{
    // Dictionaries and arrays are stepped over whole; any scalar is read as text.
    if (r.canOpenDict() && r.dictOpen()) {
        // Closing without having read any tag is what passes over the contents.
        r.dictClose();
        return;
    }
    QString scratch;
    r.readValue(scratch);
}

// The six numbers of an affine transformation; the JSON readers put the object type first.
void readMatrix(BlockReader& r, QTransform& t)
{
    // Starting from the identity lets a block leave out components: a missing scale stays 1 and a
    // missing shift stays 0.
    double m[6] = {1, 0, 0, 1, 0, 0};
    int tag = 0;
    while (r.readTag(tag)) {
        // Tags count downwards from -230, so -230 fills m[0], -233 fills m[3] and -234 fills m[4],
        // the horizontal shift.
        if (tag >= -235 && tag <= -230) {
            r.readValue(m[-230 - tag]);
        } else {
            // The value of any other tag still has to be consumed, or the next readTag would start
            // in the middle of it.
            QString scratch;
            r.readValue(scratch);
        }
    }
    t = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

} // namespace

// --- shape data ----------------------------------------------------------------------------------

void ShapeDataImpl::writeDataBlock(BlockWriter& w)
{
    // Content is written according to the shape type, then guidelines, anchors and pin points,
    // then the composite part. A builder of type 85 stands in for all the content except in a
    // snapshot, which stores both.
    StorageInfo* st = w.storage();
    const bool snapshot = isSnapshot(st);
    if (snapshot)
        w.appendValueNoDefault(kTagHistoryIndex, currentHistoryIndex());
    if (!name().isEmpty())
        w.appendValueNoDefault(kTagName, name().toUtf8());
    if (!note.isEmpty())
        w.appendValueNoDefault(kTagNote, note.toUtf8());
    // Outside snapshots the type is not stored. readDataBlock starts from ShapeContours and
    // changes the type when it meets a sticker or image tag.
    if (snapshot)
        w.appendValueNoDefault(kTagDataType, shapeType);
    const bool composite = isComposite();
    // Content that comes from a type 85 builder is left out of normal blocks, as the builder
    // written further down represents it. A snapshot keeps it so that undo restores the exact
    // state.
    if (builderType() != 85 || snapshot) {
        switch (shapeType) {
        case ShapeSticker: w.appendObject(kTagSticker, sticker); break;
        case ShapeImage:
            // The vector source wins over the raster image, so a shape that has SVG code never
            // writes its pixels.
            if (!svgCode.isEmpty()) {
                w.appendRawData(kTagSvg, svgCode.constData(), svgCode.size());
            } else if (snapshot) {
                // Undo keeps the image itself in the storage object and puts just the identity in
                // the block. Such a block can restore its image only with a storage whose
                // historyImages still holds that key. The pointer st is not null here because
                // isSnapshot has tested it.
                st->historyImages.insert(identity(), image);
                w.appendValue(kTagIndex, static_cast<unsigned long long>(identity()), 0ULL);
            } else if (isJson(w) && !w.isWriteImage() && st) {
                // JSON refers to the image by the key that storeImage returns, and kTagImageId
                // hands that key to restoreImage on reading. Without a storage, or when the writer
                // asks for embedded images, the branch below writes the image into the block.
                w.appendValue(kTagImageId, st->storeImage(image), QString());
            } else {
                w.appendImage(kTagImage, image);
            }
            break;
        case ShapeContours: {
            // A JSON composite leaves its contours to the builder, which rebuilds them on reading.
            if (!(isJson(w) && composite && !ovPreferences::_exportJsonContours)) {
                QList<ovObject> list;
                for (const ovContour& c : contours)
                    list.append(c);
                writeObjectArray(w, kTagContours, list);
            }
            break;
        }
        default: break;
        }
        writeObjectArray(w, kTagGuidelines, guidelines);
        writeObjectArray(w, kTagNodeLinks, anchors.values());
        writeObjectArray(w, kTagPinPoints, pinPoints);
    }
    // A type 85 builder is written directly under kTagComponent. Other builders go into a
    // dictionary holding the included shapes first and the builder second.
    if (composite) {
        if (builderType() == 85) {
            w.appendObject(kTagComponent, builder);
        } else {
            w.dictCreate(kTagComposite);
            QList<ovObject> live;
            for (const ovObject& s : includesList())
                if (s.isLive())
                    live.append(s);
            writeObjectArray(w, kTagIncludes, live);
            // JSON leaves out a type 80 builder because readDataBlock creates one itself when the
            // dictionary holds no live builder. The two sides have to change together.
            if (!(isJson(w) && builderType() == 80)) {
                w.dictCreate(kTagBuilder);
                // The builder sits in its own dictionary under a tag derived from its type. The
                // reader steps over that tag and lets readObject work out the object.
                w.appendObject(TagTypes::typeToTag(builder.type()), builder);
                w.dictClose();
            }
            w.dictClose();
        }
    }
    // History is accepted last, after the values above have been written in their current state.
    if (st && st->acceptHistory)
        acceptHistoryStates();
}

bool ShapeDataImpl::readDataBlock(BlockReader& r)
{
    // The object may already hold content, and writers omit empty or default values. Everything a
    // missing tag would leave stale is therefore reset before the first tag is read.
    StorageInfo* st = r.storage();
    // Shapes about to be dropped must not keep pointing back here. Only those whose owner is this
    // data are released, since an included shape may belong to other data. This has to run before
    // the list is cleared, while the shapes can still be reached.
    for (const ovObject& s : includesList())
        if (ShapeImpl* si = dynamic_cast<ShapeImpl*>(s.impl()))
            if (si->owner.impl() == this) {
                si->owner = ovObject();
                si->ownerType = 0;
                si->ownerCode = 0;
            }
    includes.list()->clearContent();
    clearContours();
    clearGuidelines();
    pinPoints.clear();
    anchors.clear();
    ownersIdSet.clear();
    // Contours are the assumed type because normal blocks do not name one.
    shapeType = ShapeContours;
    image = QImage();
    svgCode.clear();
    svgViewBox = QRectF();
    sticker = ovObject();
    note.clear();
    dataLocked = false;
    if (!name().isEmpty())
        setName(QString());
    builder = ovObject();
    resetCaches();

    // These helpers serve both the single-item tags and the arrays, so an item passes the same
    // checks in either layout. Objects that are not live contours are dropped without stopping the
    // read.
    auto takeContour = [this](const ovObject& o) {
        ovContour c(o);
        if (c.isLive())
            addContour(c);
    };
    auto takeGuideline = [this](const ovObject& o) {
        if (o.isLive() && o.type() == 51)
            appendGuideline(o);
    };
    // Besides being stored, a pin point gets this data as its owner and is registered as a
    // dependency.
    auto takePin = [this](const ovObject& o) {
        const ovPinPoint pin(o);
        if (!pin.isLive())
            return;
        pinPoints.append(o);
        pin.setOwner(ovObject(this));
        dependent(o);
    };
    // Anchors are gathered first and resolved after the loop, when contours from any position in
    // the block have been read.
    QList<ovObject> readAnchors;
    auto takeAnchor = [&readAnchors](const ovObject& o) {
        if (o.isLive())
            readAnchors.append(o);
    };
    int tag = 0;
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagHistoryIndex: {
            unsigned int index = 0;
            r.readValue(index);
            setCurrentHistoryIndex(index);
            break;
        }
        // The text is consumed to move the reader on. The type itself follows from the content
        // tags or from kTagDataType.
        case kTagDataTypeText: {
            QString ignored;
            r.readValue(ignored);
            break;
        }
        case kTagImageId: {
            QString key;
            r.readValue(key);
            // Without a storage, or when the key yields a null image, both the image and the type
            // stay as they are.
            const QImage img = st ? st->restoreImage(key) : QImage();
            if (!img.isNull()) {
                image = img;
                shapeType = ShapeImage;
            }
            break;
        }
        case kTagPng:
        case kTagImage:
            r.readImage(image);
            shapeType = ShapeImage;
            break;
        case kTagSvgText:
        case kTagSvg: {
            QByteArray bytes;
            if (tag == kTagSvg && !isJsonReader(r)) {
                r.readRawData(bytes);
            } else if (tag == kTagSvg) {
                r.readRawData(bytes);
            } else {
                QString text;
                r.readValueUTF8(text);
                bytes = text.toUtf8();
            }
            // The renderer is used just to parse the code and obtain its view box, not to draw.
            QSvgRenderer renderer(bytes);
            const QRectF box = renderer.viewBoxF();
            // The two forms have different limits. Text is refused only if width and height are
            // both 0, while raw data needs both above 0. A box of 100 by 0 is thus kept from text
            // and dropped from raw data. Refused code leaves the shape type unchanged.
            const bool keep = tag == kTagSvgText ? !(box.width() == 0 && box.height() == 0)
                                                 : (box.width() > 0 && box.height() > 0);
            if (keep) {
                svgCode = bytes;
                svgViewBox = box;
                shapeType = ShapeImage;
            } else {
                svgCode.clear();
            }
            break;
        }
        case kTagNote: r.readValueUTF8(note); break;
        case kTagIndex: {
            unsigned long long key = 0;
            r.readValue(key);
            // This is the other half of the snapshot branch in writeDataBlock, and an unknown key
            // changes nothing.
            if (st && st->historyImages.contains(key)) {
                image = st->historyImages.value(key);
                shapeType = ShapeImage;
            }
            break;
        }
        case kTagName: {
            QString n;
            r.readValueUTF8(n);
            setName(n);
            break;
        }
        // The writer puts this tag before the content, so a sticker or image tag that follows can
        // still set the type again.
        case kTagDataType: r.readValue(shapeType); break;
        case kTagContour: takeContour(r.readObject()); break;
        case kTagGuideline: takeGuideline(r.readObject()); break;
        case kTagPinPoint: takePin(r.readObject()); break;
        case kTagSticker: {
            ovObject s = r.readObject();
            if (s.isLive()) {
                sticker = s;
                shapeType = ShapeSticker;
            }
            break;
        }
        case kTagComposite: {
            if (!r.dictOpen())
                break;
            // Builder and shapes are held back until the dictionary is closed, because the writer
            // puts the shapes first and the decision below needs both.
            ovObject candidate;
            QList<ovObject> collected;
            int inner = 0;
            while (r.readTag(inner)) {
                if (inner == kTagBuilder) {
                    if (r.dictOpen()) {
                        int btag = 0;
                        // The inner tag is read merely to reach the object, and its value is not
                        // used.
                        if (r.readTag(btag))
                            candidate = r.readObject();
                        r.dictClose();
                    }
                } else if (inner == kTagIncludes) {
                    readObjectArray(r, 59, [&](const ovObject& o) { collected.append(o); });
                } else {
                    skipValue(r);
                }
            }
            r.dictClose();
            // A missing or unreadable builder becomes a plain type 80 one, which is how the JSON
            // form that omits it gets its builder back.
            if (!candidate.isLive()) {
                ovObject group;
                if (ovObject::createObject(80, group))
                    candidate = group;
            }
            const int ct = candidate.isLive() ? candidate.type() : 0;
            // Without included shapes only types 85 and 89 are kept. A dictionary with an empty
            // shape list and no builder therefore gets a type 80 candidate here that is then
            // discarded, and the data does not become composite.
            if (candidate.isLive() && (ct == 85 || ct == 89 || !collected.isEmpty())) {
                builder = candidate;
                // The builder is set first and the shapes are then linked one by one. A shape that
                // includeRead refuses is left out while the rest are still taken. The 300 ends up
                // in the shape's ownerCode, where the 2015 layout uses 400.
                for (const ovObject& s : collected)
                    includeRead(ovShape(s), 300);
            }
            break;
        }
        case kTagContours: readObjectArray(r, 47, takeContour); break;
        case kTagGuidelines: readObjectArray(r, 51, takeGuideline); break;
        case kTagNodeLinks: readObjectArray(r, 187, takeAnchor); break;
        case kTagPinPoints: readObjectArray(r, 27, takePin); break;
        case kTagComponent: {
            ovObject b = r.readObject();
            if (b.isLive())
                builder = b;
            break;
        }
        // Unknown tags are skipped here, whereas ShapeImpl::readDataBlock gives up on them.
        default: skipValue(r); break;
        }
    }
    resolveReadAnchors(readAnchors);
    return true;
}

// Links a shape that has just been read into the included shapes and makes this data its owner. It
// returns false, leaving the shape unlinked, when the shape has no content or would close a cycle.
bool ShapeDataImpl::includeRead(const ovShape& shape, int code)
{
    ShapeImpl* s = shape.d();
    if (!s || !s->content())
        return false;
    // Content that already holds this data, directly or deeper, would make a cycle.
    if (s->content() == this || s->content()->includesData(this, 0))
        return false;
    s->owner = ovObject(this);
    // The list already holds the shape, so the reference back to the owner is weak. Otherwise the
    // two would keep each other alive.
    s->owner.setWeakRef(true);
    s->ownerType = 60;
    s->ownerCode = code;
    includes.list()->insertLinked(-1, shape);
    return true;
}

// Searches the included shapes recursively for the given data. Running too deep counts as a hit,
// so includeRead refuses a structure it cannot check to the end. Starting at depth 0, calls 0 to
// 64 search their lists and call 65 answers true.
bool ShapeDataImpl::includesData(const ShapeDataImpl* data, int depth) const
{
    if (depth > 64)
        return true;
    for (const ovObject& o : includesList()) {
        ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl());
        ShapeDataImpl* c = s ? s->content() : nullptr;
        if (!c)
            continue;
        if (c == data || c->includesData(data, depth + 1))
            return true;
    }
    return false;
}

bool ShapeDataImpl::readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    // In this layout groups nest by tags: an inner loop runs until its readTag returns false and
    // the outer loop then carries on. After each group the failure state is checked, so a damaged
    // block returns false with whatever was read before it still in place.
    includes.list()->clearContent();
    clearContours();
    clearGuidelines();
    builder = ovObject();
    anchors.clear();
    int tag = 0;
    int length = 0;
    while (r.readTag(tag, &length)) {
        if (r.failed())
            return false;
        switch (tag) {
        // The kind comes first and decides which inner tag carries the content: 4 for a contour,
        // 19 for an image and 20 for a sticker.
        case -19: {
            int kind = 0;
            r.readValue(kind);
            shapeType = kind;
            if (kind == ShapeContours) {
                // A contour list must be introduced by tag 14. Anything else means the layout is
                // not the expected one, and the whole read is rejected.
                int next = r.takeTag(nullptr);
                if (next != 14 || r.failed())
                    return false;
                int t = 0;
                while (r.readTag(t, nullptr) && !r.failed()) {
                    if (t == 4) {
                        ovContour c(r.readObject());
                        if (c.isLive())
                            addContour(c);
                    }
                }
            } else if (kind == ShapeImage) {
                int t = 0;
                while (r.readTag(t, nullptr) && !r.failed())
                    if (t == 19)
                        r.readImage(image);
            } else if (kind == ShapeSticker) {
                int t = 0;
                while (r.readTag(t, nullptr) && !r.failed())
                    if (t == 20) {
                        ovObject s = r.readObject();
                        if (s.isLive())
                            sticker = s;
                    }
            }
            if (r.failed())
                return false;
            break;
        }
        case 35: {
            int t = 0;
            // Guidelines form a run of tag 10, and the first different tag ends it.
            while (r.readTag(t, nullptr) && t == 10 && !r.failed()) {
                ovObject g = r.readObject();
                if (g.isLive())
                    appendGuideline(g);
            }
            break;
        }
        // The composite group has the builder under tag 11 and the included shapes under tag 12,
        // as a run of tag 5. Each shape passes the same cycle check as in the newer form.
        case 21: {
            int t = 0;
            while (r.readTag(t, nullptr) && !r.failed()) {
                if (t == 11) {
                    ovObject b = r.readObject();
                    if (b.isLive()) {
                        builder = b;
                        b.changed();
                    }
                } else if (t == 12) {
                    int e = 0;
                    while (r.readTag(e, nullptr) && e == 5 && !r.failed())
                        includeRead(ovShape(r.readObject()), 400);
                }
            }
            break;
        }
        default: break;
        }
        if (r.failed())
            return false;
    }
    return !r.failed();
}

// --- shape ---------------------------------------------------------------------------------------

void ShapeImpl::writeDataBlock(BlockWriter& w)
{
    // Which properties are written depends on the content type, so content() is fetched before
    // them and may be null. A shape without content still writes its transformation, opacity and
    // flags.
    StorageInfo* st = w.storage();
    const bool snapshot = isSnapshot(st);
    if (snapshot)
        w.appendValueNoDefault(kTagHistoryIndex, currentHistoryIndex());
    if (!name().isEmpty())
        w.appendValueNoDefault(kTagName, name().toUtf8());
    ShapeDataImpl* c = content();
    if (c) {
        // JSON shortens a component to its builder alone. That works only when the data has at
        // most one owner and no name, because sharing and the name can be carried only by the full
        // shape data.
        if (isJson(w) && c->builderType() == 85 && c->ownersIdSet.size() <= 1 && c->name().isEmpty())
            w.appendObject(kTagComponent, c->builder);
        else
            w.appendObject(kTagElementData, shapeData);
    }
    // The identity lets readDataBlock find data shared between shapes and attach it again.
    // Stickers are left out, matching the reader, which gives each sticker shape its own copy.
    if (c && c->shapeType != ShapeSticker && st && (st->mode == 4 || (st->readFlags & StorageInfo::WriteShapeDataIds)))
        w.appendValue(kTagElementDataId, static_cast<unsigned long long>(c->identity()), 0ULL);
    w.appendTransform(kTagTransform, transform);
    // With flag bit 4 set, pens and brushes are written as positions in the storage's tables. A
    // negative index means there is no entry, and the full pen or brush is written instead.
    const bool byIndex = (w.flags & 4) != 0;
    if (c && c->shapeType != ShapeImage) {
        if (penIx >= 0 && byIndex)
            w.appendValueNoDefault(kTagPenIndex, penIx);
        else
            w.appendPen(kTagPen, pen, false);
    }
    // A fill is stored for contours alone, while a pen is also stored for stickers.
    if (c && c->shapeType == ShapeContours) {
        if (brushIx >= 0 && byIndex)
            w.appendValueNoDefault(kTagBrushIndex, brushIx);
        else
            w.appendBrush(kTagBrush, brush, false);
    }
    // The last argument is the default value. For opacity and the flags it equals what
    // readDataBlock resets to before reading, and the two have to stay equal.
    w.appendValue(kTagOpacity, opacity, 1.0);
    w.appendValue(kTagLocked, contentLocked, false);
    w.appendValue(kTagNonSpacing, nonSpacing, false);
    w.appendValue(kTagService, service, false);
    w.appendValue(kTagBooleanOperation, booleanOperation, 0);
    if (!isJson(w))
        w.appendValue(kTagActive, active, false);
    if (c && c->shapeType == ShapeContours) {
        QVariant map;
        if (penParameters.toVariant(map))
            w.writeVariantDict(kTagStroke, map);
    }
    if (st && st->acceptHistory)
        acceptHistoryStates();
}

bool ShapeImpl::readDataBlock(BlockReader& r)
{
    // Pen, brush and stroke parameters are collected in local variables and assigned at the end,
    // since the corrections after the loop depend on the contours and on which tags appeared. An
    // early return on an unknown tag leaves the old pen and brush, although transformation, flags,
    // opacity and owner are already reset.
    StorageInfo* st = r.storage();
    transform = QTransform();
    contentLocked = nonSpacing = active = service = false;
    clearProperties();
    opacity = 1.0;
    owner = ovObject();
    ownerType = 0;
    ownerCode = 0;
    QPen workPen = defaultPen();
    QBrush workBrush(Qt::black, Qt::SolidPattern);
    PenParameters workParams;
    bool strokeSeen = false;
    inkBox = QRectF();
    unsigned long long dataId = 0;
    int tag = 0;
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagHistoryIndex: {
            unsigned int index = 0;
            r.readValue(index);
            setCurrentHistoryIndex(index);
            break;
        }
        case kTagDataTypeText: {
            QString ignored;
            r.readValue(ignored);
            break;
        }
        case kTagBooleanOperation:
            r.readValue(booleanOperation);
            if (booleanOperation < 0)
                booleanOperation = 0;
            break;
        case kTagService: r.readValue(service); break;
        case kTagNonSpacing: r.readValue(nonSpacing); break;
        case kTagElementDataId: r.readValue(dataId); break;
        case kTagIgnored83: {
            int ignored = 0;
            r.readValue(ignored);
            break;
        }
        case kTagActive: r.readValue(active); break;
        case kTagBrushIndex: {
            int i = -1;
            r.readValue(i);
            // An index that does not fit the table gives solid black instead of an error. With
            // three brushes, indices 0 to 2 are looked up and 3 or -1 falls back. Pens below work
            // the same way with the default pen.
            StorageInfo::Indices* ix = st ? st->ensureIndices() : nullptr;
            workBrush = ix && i >= 0 && i < ix->brushes.size() ? ix->brushes.at(i) : QBrush(Qt::black, Qt::SolidPattern);
            break;
        }
        case kTagPenIndex: {
            int i = -1;
            r.readValue(i);
            StorageInfo::Indices* ix = st ? st->ensureIndices() : nullptr;
            workPen = ix && i >= 0 && i < ix->pens.size() ? ix->pens.at(i) : defaultPen();
            break;
        }
        case kTagName: {
            QString n;
            r.readValueUTF8(n);
            setName(n);
            break;
        }
        case kTagLocked: r.readValue(contentLocked); break;
        case kTagOpacity: r.readValue(opacity); break;
        case kTagElementData: {
            ovShapeData data(r.readObject(60));
            ShapeDataImpl* d = data.live();
            // Data holding a sticker is cloned so that this shape does not share it with others.
            if (d && d->sticker.isLive())
                data = ovShapeData(d->clone());
            setShapeData(data);
            break;
        }
        case kTagTx:
        case kTagTransform:
            if (r.dictOpen()) {
                readMatrix(r, transform);
                r.dictClose();
            }
            break;
        case kTagPinPoint: {
            ovObject pin = r.readObject();
            // The pin goes to whatever content the shape has at this point, so the order of the
            // tags matters, and it is dropped if there is none.
            if (ShapeDataImpl* d = content())
                if (pin.isLive())
                    d->pinPoints.append(pin);
            break;
        }
        case kTagPen:
            if (r.dictOpen()) {
                r.readPen(workPen);
                r.dictClose();
            }
            break;
        case kTagBrush:
            if (r.dictOpen()) {
                r.readBrush(workBrush);
                r.dictClose();
            }
            break;
        case kTagProperties:
        case kTagLib:
            skipValue(r);
            break;
        case kTagStroke: {
            QVariant map;
            // The working pen is passed along too, so a pen tag should already have been read, as
            // the writer's order ensures.
            if (r.readVariantDict(map))
                workParams.fromVariant(map, &workPen);
            strokeSeen = true;
            break;
        }
        case kTagComponent: {
            ovObject b = r.readObject();
            if (b.isLive()) {
                // The short JSON form carries no shape data, so an empty one is created to hold
                // the builder.
                if (!content())
                    setShapeData(ovShapeData());
                content()->builder = b;
            }
            break;
        }
        default:
            return false;
        }
    }
    // The steps below use the content without a null test, so a block that brought none gets an
    // empty one here.
    if (!content())
        setShapeData(ovShapeData(ts::Shape()));
    ShapeDataImpl* c = content();
    // Without contours this is false, and a single open contour among closed ones is enough to
    // leave the caps alone.
    bool allClosed = !c->contours.isEmpty();
    for (const ovContour& k : c->contours)
        allClosed = allClosed && k.isClosed();
    // Closed contours have no ends, so cap settings from the block are replaced by neutral ones.
    if (allClosed) {
        workPen.setCapStyle(Qt::FlatCap);
        if (strokeSeen) {
            workParams.cap0 = ts::CapParams();
            workParams.cap1 = ts::CapParams();
        }
    }
    // The parameters are derived from the pen only if the block brought none. This comes after the
    // cap change so that they pick up the flat cap.
    if (!strokeSeen)
        workParams.fromPen(workPen);
    // Attaches the shape to shared data that is still in memory under the stored identity. The
    // data must be live and have at least two owners; otherwise the shape keeps the copy just
    // read. The pointer c may be out of date after this step.
    if (st && st->mode == 4 && (st->readFlags & StorageInfo::RelinkShapeData) && c->builderType() != 85 && dataId != 0) {
        ovShapeData shared{ovObject(static_cast<objId>(dataId))};
        if (ShapeDataImpl* sd = shared.live())
            if (sd->ownersIdSet.size() >= 2)
                setShapeData(shared);
    }
    // The gradients are taken from the finished pen and brush, so this has to follow the
    // corrections above.
    fillGradient = GradientData(workBrush);
    strokeGradient = GradientData(workPen.brush());
    pen = workPen;
    brush = workBrush;
    penParameters = workParams;
    // New content has no dependency links yet, and without this flag bindDependencies would return
    // at once.
    unbindedDependencies = true;
    return true;
}

bool ShapeImpl::readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    transform = QTransform();
    int tag = 0;
    int length = 0;
    while (r.readTag(tag, &length) && !r.failed()) {
        switch (tag) {
        case 6: {
            // Data that could not be read leaves the shape's present content in place.
            ovShapeData data(r.readObject());
            if (data.live())
                setShapeData(data);
            break;
        }
        // A style group starts from the defaults and overrides what it contains. If the block has
        // no such group, opacity, pen and brush are not touched.
        case -23: {
            opacity = 1.0;
            pen = defaultPen();
            brush = QBrush(Qt::black, Qt::SolidPattern);
            int t = 0;
            while (r.readTag(t, nullptr) && !r.failed()) {
                if (t == -67)
                    r.readBrush(brush);
                else if (t == -66)
                    r.readPen(pen);
                else if (t == -15)
                    r.readValue(opacity);
            }
            break;
        }
        default: break;
        }
    }
    unbindedDependencies = true;
    return !r.failed();
}
