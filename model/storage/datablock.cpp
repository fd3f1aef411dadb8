/*
 * Holds the part of block writing and reading that does not depend on the encoding: transforms,
 * pens and brushes are broken into tagged entries, and the primitive calls are left to the derived
 * classes. Writers leave out entries equal to a default, so each reader must start from the same
 * defaults and change only what it finds. Readers loop on readTag, take the entries in whatever
 * order they come and stop at a tag they cannot handle. The storage pointer may be null for
 * values, but reading objects depends on it.
 */
#include "model/storage/datablock.h"

#include "model/storage/ovgraphics.h"
#include "model/storage/storageinfo.h"

#include <cmath>
#include <memory>

BlockWriter::BlockWriter(StorageInfo* storage, ProgressNotifier* progress, unsigned int flags)
    : flags(flags), m_storage(storage), m_progress(progress)
{
}

BlockWriter::~BlockWriter() = default;

void BlockWriter::appendText(int tag, const QString& value, const QString& def) { appendValue(tag, value, def); }

void BlockWriter::appendValue(int tag, bool value, bool def)
{
    if (value == def)
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriter::appendValue(int tag, const QByteArray& value)
{
    if (value.isEmpty())
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriter::appendValue(int tag, const QString& value, const QString& def)
{
    // An empty string is never written, whatever the default is.
    if (value.isEmpty() || value == def)
        return;
    appendValueNoDefault(tag, value);
}

void BlockWriter::appendTransform(const QTransform& t)
{
    // The precision belongs to the shared storage, so it is raised only for these entries and must
    // be put back before anything else is written. The 4 is never used, as nothing is restored
    // without a storage.
    double saved = m_storage ? m_storage->precision : 4;
    if (m_storage)
        m_storage->precision = 8;
    appendValue(-230, t.m11(), 1.0);
    appendValue(-231, t.m12(), 0.0);
    appendValue(-232, t.m21(), 0.0);
    appendValue(-233, t.m22(), 1.0);
    appendValue(-234, t.dx(), 0.0);
    appendValue(-235, t.dy(), 0.0);
    if (t.type() == QTransform::TxProject) {
        // These three compare with 1.0 because readTransform starts them at 1: an m13 of 0 is
        // written, an m13 of 1 is left out.
        appendValue(-236, t.m13(), 1.0);
        appendValue(-237, t.m23(), 1.0);
        appendValue(-238, t.m33(), 1.0);
    }
    if (m_storage)
        m_storage->precision = saved;
}

void BlockWriter::appendPenEntries(const QPen& pen, bool brushForce)
{
    // A default pen supplies the values to compare with, matching the fresh QPen that readPen
    // starts from. No dictionary is opened here, so the caller must have one open for the entries.
    const QPen d;
    appendValue(-11, static_cast<int>(pen.style()), static_cast<int>(d.style()));
    appendValue(-241, static_cast<int>(pen.capStyle()), static_cast<int>(d.capStyle()));
    appendValue(-242, static_cast<int>(pen.joinStyle()), static_cast<int>(d.joinStyle()));
    appendValue(-243, pen.widthF(), d.widthF());
    appendValue(-244, pen.miterLimit(), d.miterLimit());
    appendValue(-245, pen.isCosmetic(), d.isCosmetic());
    appendBrush(28, pen.brush(), brushForce);
}

void BlockWriter::appendTransform(int tag, const QTransform& t)
{
    // An identity transform leaves no trace, not even an empty dictionary.
    if (t.isIdentity())
        return;
    dictCreate(tag);
    appendTransform(t);
    dictClose();
}

BlockReader::BlockReader(StorageInfo* storage) : m_storage(storage) {}
BlockReader::~BlockReader() = default;

void BlockReader::readText(QString& v) { readValueUTF8(v); }

void BlockReader::readTransform(QTransform& t)
{
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0, m13 = 1, m23 = 1, m33 = 1;
    int tag = 0;
    while (readTag(tag)) {
        double* slot = nullptr;
        switch (tag) {
        // Two series of tags are accepted for the six affine entries, -230 to -235 and -3 to -8;
        // the writer here uses the first.
        case -230: case -3: slot = &m11; break;
        case -231: case -4: slot = &m12; break;
        case -232: case -5: slot = &m21; break;
        case -233: case -6: slot = &m22; break;
        case -234: case -7: slot = &dx; break;
        case -235: case -8: slot = &dy; break;
        case -236: slot = &m13; break;
        case -237: slot = &m23; break;
        case -238: slot = &m33; break;
        default: break;
        }
        // A tag outside the transform entries cannot be passed over safely: its value has
        // no length the binary form would tell.
        if (!slot)
            break;
        readValue(*slot);
    }
    // An offset beyond 500000 either way is dropped to 0, each axis by itself: 500000 stays,
    // 500001 does not.
    if (std::fabs(dx) > 500000)
        dx = 0;
    if (std::fabs(dy) > 500000)
        dy = 0;
    // All three still at 1 means that no projective entry was found, so the affine constructor
    // fills that column with 0, 0 and 1.
    if (m13 == 1 && m23 == 1 && m33 == 1)
        t = QTransform(m11, m12, m21, m22, dx, dy);
    else
        t = QTransform(m11, m12, m13, m21, m22, m23, dx, dy, m33);
}

void BlockReader::readPen(QPen& pen)
{
    pen = QPen();
    int tag = 0;
    while (readTag(tag)) {
        int iv = 0;
        double dv = 0;
        bool bv = false;
        switch (tag) {
        case -11:
            readValue(iv);
            // An out-of-range number is consumed but not cast to the enum, so the pen keeps its
            // default style and the loop goes on to the next tag. Caps and joins are checked the
            // same way.
            if (iv >= Qt::NoPen && iv <= Qt::CustomDashLine)
                pen.setStyle(static_cast<Qt::PenStyle>(iv));
            break;
        case -241: case -12:
            readValue(iv);
            // Caps may also come as small numbers, scaled here to Qt's values: 1 becomes 16
            // (square) and 2 becomes 32 (round). A 3 becomes 48, which matches no cap and is
            // ignored.
            if (iv >= 1 && iv <= 15)
                iv *= 16;
            if (iv == Qt::FlatCap || iv == Qt::SquareCap || iv == Qt::RoundCap)
                pen.setCapStyle(static_cast<Qt::PenCapStyle>(iv));
            break;
        case -242: case -13:
            readValue(iv);
            if (iv == Qt::MiterJoin || iv == Qt::BevelJoin || iv == Qt::RoundJoin || iv == Qt::SvgMiterJoin)
                pen.setJoinStyle(static_cast<Qt::PenJoinStyle>(iv));
            break;
        case -243: case -14:
            readValue(dv);
            pen.setWidthF(dv);
            break;
        case -244: case -15:
            readValue(dv);
            pen.setMiterLimit(dv);
            break;
        case -245: case -16:
            readValue(bv);
            pen.setCosmetic(bv);
            break;
        case 28:
            if (dictOpen()) {
                QBrush b;
                readBrush(b);
                pen.setBrush(b);
                dictClose();
            }
            break;
        default:
            // The value of an unknown tag is left unread, so reading ends here with the pen as set
            // so far.
            return;
        }
    }
}

void BlockReader::readBrush(QBrush& brush)
{
    // Without entries the result is a solid black brush, as 1 is Qt's solid pattern.
    int style = 1;
    QColor color(Qt::black);
    QVariant gradientMap;
    int tag = 0;
    while (readTag(tag)) {
        if (tag == -11) {
            readValue(style);
        } else if (tag == -9) {
            readValue(color);
        } else if (tag == 1035) {
            readVariantDict(gradientMap);
        } else if (tag > 0) {
            // An unknown positive tag is read as a variant dictionary and thrown away to reach the
            // next entry; other unknown tags end the loop.
            QVariant scratch;
            readVariantDict(scratch);
        } else {
            break;
        }
        // Stops at the first reported error instead of taking further tags from a stream whose
        // position can no longer be relied on.
        if (hasErrorMsg())
            break;
    }
    // The brush is built only after the loop, since style, colour and gradient may come in any
    // order. A gradient style whose map yields no gradient falls back to the plain colour, and
    // pattern styles such as the dense ones also come out solid.
    if (style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern || style == Qt::ConicalGradientPattern) {
        std::unique_ptr<QGradient> g(variant2gradient(gradientMap));
        brush = g ? QBrush(*g) : QBrush(color);
    } else if (style == Qt::NoBrush) {
        brush = QBrush(Qt::NoBrush);
    } else {
        brush = QBrush(color);
    }
}

ovObject BlockReader::readObject()
{
    // Without a storage the failure is recorded as an error message and a null object returned, so
    // callers must check for both.
    if (!m_storage) {
        errorMsg(QStringLiteral("Object read without a storage context"));
        return ovNull();
    }
    return m_storage->readObject(*this);
}

ovObject BlockReader::readObject(int type)
{
    if (!m_storage) {
        errorMsg(QStringLiteral("Object read without a storage context"));
        return ovNull();
    }
    return m_storage->readObject(*this, type);
}

int BlockReader::getObjectType()
{
    // Unlike readObject, this throws when there is no storage, so a caller has to be ready to
    // catch it.
    if (!m_storage)
        throw StorageInfo::BlockParserException{1};
    return m_storage->getObjectType(*this);
}
