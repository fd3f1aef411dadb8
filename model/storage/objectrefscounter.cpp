/*
 * Finds what an object tree shares before it is written. ObjectRefsCounter runs the objects' own
 * writing code against a writer without output and gives an id to each object met again. The two
 * visitors walk the tree through accept instead: one builds tables of distinct pens, brushes and
 * colours, the other registers shared content in the storage. The helper at the end runs the
 * visitors and leaves their results in the storage context.
 */
#include "model/storage/objectrefscounter.h"

#include "model/object/ovmodel.h"
#include "model/storage/storageinfo.h"

#include <QDataStream>

void ObjectRefsCounter::appendObject(int tag, const ovObject& object)
{
    if (!object.isLive())
        return;
    // Writing the block first walks the children through this same writer, so nested objects are
    // accepted before the object that holds them and take their id numbers first.
    object.impl()->writeBlock(tag, *this);
    acceptObject(object);
}

void ObjectRefsCounter::appendObject(const ovObject& object) { appendObject(0, object); }

// The first meeting only records the identity, the second assigns the id, and later ones change
// nothing. An object met once therefore ends up without an id.
void ObjectRefsCounter::acceptObject(const ovObject& object)
{
    unsigned long long id = object.identity();
    if (!m_seen.contains(id)) {
        // An id left from an earlier save must not survive when the object is now met once.
        object.removeProperty("id");
        m_seen.insert(id);
        return;
    }
    if (m_ids.contains(id))
        return;
    QString typeName = ovModel::typeToStr(object).toLower();
    QString base;
    if (object.name().isEmpty())
        base = typeName;
    else if (object.type() == 60)
        base = QStringLiteral("%1:%2").arg(object.name(), layerName);
    else
        base = typeName + QLatin1Char('.') + object.name();
    // All ids share the one counter map under "*", so numbering runs across types. The first use
    // of a base stays bare and later ones count from 1: shape.A, then shape.A.1, then shape.A.2.
    QMap<QString, int>& counts = m_counters[QStringLiteral("*")];
    QString text;
    auto it = counts.find(base);
    if (it == counts.end()) {
        counts.insert(base, 0);
        text = base;
    } else {
        ++it.value();
        text = QStringLiteral("%1.%2").arg(base).arg(it.value());
    }
    object.setProperty("id", text);
    m_ids.insert(id, text);
}

namespace {

// QPen has no hash of its own, so its streamed bytes serve as the key. Base64 keeps them plain
// ASCII, which fromLatin1 converts without loss.
QString streamKey(const QPen& pen)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s << pen;
    return QString::fromLatin1(b.toBase64());
}

QString streamKey(const QBrush& brush)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s << brush;
    return QString::fromLatin1(b.toBase64());
}

} // namespace

int ShapesPropsCounter::penIndex(const QPen& pen)
{
    QPen n(pen);
    // Bringing the colour to RGB lets the same red given as HSV and as RGB share an entry. Only
    // solid pens are touched, because setColor would replace a gradient or pattern with a solid
    // brush.
    if (n.brush().style() == Qt::SolidPattern)
        n.setColor(n.color().toRgb());
    QString key = streamKey(n);
    auto it = m_penKeys.constFind(key);
    if (it != m_penKeys.constEnd())
        return it.value();
    pens.append(n);
    // The append has to come first: size() - 1 is then the new entry's position. The first pen
    // gets 0, an equal one gets 0 again, and the next distinct one 1.
    m_penKeys.insert(key, pens.size() - 1);
    return pens.size() - 1;
}

int ShapesPropsCounter::brushIndex(const QBrush& brush)
{
    QBrush n(brush);
    if (n.style() == Qt::SolidPattern)
        n.setColor(n.color().toRgb());
    QString key = streamKey(n);
    auto it = m_brushKeys.constFind(key);
    if (it != m_brushKeys.constEnd())
        return it.value();
    brushes.append(n);
    m_brushKeys.insert(key, brushes.size() - 1);
    return brushes.size() - 1;
}

int ShapesPropsCounter::colorIndex(const QColor& color)
{
    QColor n = color.toRgb();
    // The key holds 16 bits per channel including alpha, so colours that differ only in opacity
    // get separate entries.
    QString key = QString::number(n.rgba64(), 16);
    auto it = m_colorKeys.constFind(key);
    if (it != m_colorKeys.constEnd())
        return it.value();
    colors.append(n);
    m_colorKeys.insert(key, colors.size() - 1);
    return colors.size() - 1;
}

void ShapesPropsCounter::visit(ovObject* object)
{
    // Objects that do not implement AppearanceMember fail the cast and are passed over, leaving
    // skipChildren as it was.
    if (auto* member = dynamic_cast<AppearanceMember*>(object->impl()))
        skipChildren = member->countAppearance(*this);
}

void CollectShapesData::visit(ovObject* object)
{
    // Type 60 is registered directly and returns before the member query below.
    if (object->type() == 60) {
        m_storage->add2map(*object);
        return;
    }
    if (auto* member = dynamic_cast<AppearanceMember*>(object->impl()))
        skipChildren = member->collectSharedData(*m_storage);
}

void ovCollectMembersHelper::collectMembersIndexes(const ovObject& object, StorageInfo* storage)
{
    ShapesPropsCounter counter;
    object.accept(&counter);
    StorageInfo::Indices* indices = storage->ensureIndices();
    // The assignments replace tables from an earlier run. The lookup keys die with the counter, so
    // indexes given out during this walk fit only these lists.
    indices->pens = counter.pens;
    indices->brushes = counter.brushes;
    indices->colors = counter.colors;
}

void ovCollectMembersHelper::collectShapesDataIndexes(const ovObject& object, StorageInfo* storage)
{
    CollectShapesData collector(storage);
    object.accept(&collector);
}
