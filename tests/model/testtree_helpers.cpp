/*
 * Stores the type 60 test object, reads it back from two layouts, and supplies sample trees with a
 * text form to compare them by. The current layout is a run of tagged entries, so writing and
 * reading must agree on every tag, whereas the 2015 layout is only read here and gives some of the
 * same numbers other meanings. Child and shared objects go through the same calls again, one level
 * down. A test takes a tree from sampleTree, sends it through a writer and a reader, and compares
 * dumps.
 */
#include "testtree.h"

#include "model/storage/blockreader2015.h"
#include "model/storage/datablock.h"

#include <QDataStream>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QJsonDocument>

namespace modeltest {

// Every tag written here needs a case in readDataBlock, which fails on a tag it does not know. The
// defaults passed are the members' initial values, so an entry left out at its default still reads
// back right.
void TreeImpl::writeDataBlock(BlockWriter& w)
{
    w.appendValue(-7, label, QString());
    w.appendValue(-16, index, 0);
    w.appendValue(-46, value, 0.0);
    w.appendValue(-12, position, QPointF());
    w.appendValue(-309, bound, QRectF());
    w.appendValue(-9, color, QColor(Qt::black));
    w.appendValue(-5, locked, false);
    w.appendValue(-323, bytes);
    w.appendValue(-252, big, 0ULL);
    w.appendValue(-13, flagsValue, 0u);
    w.appendPen(27, pen, pen.style() == Qt::NoPen);
    w.appendBrush(28, brush, false);
    w.appendTransform(17, transform);
    w.writeVariantDict(160, props);
    // When arrayCreate returns false no array was opened, so the elements and arrayClose are
    // skipped together.
    if (w.arrayCreate(1234, children.size())) {
        // Children are array elements and carry no tag of their own, unlike shared, which is
        // written under 15.
        for (const ovObject& c : children)
            w.appendObject(c);
        w.arrayClose();
    }
    w.appendObject(15, shared);
}

// Entries may come in any order, since each is chosen by its tag. The result is false for an
// unknown tag, a failed variant map or a reader error.
bool TreeImpl::readDataBlock(BlockReader& r)
{
    int tag = 0;
    while (r.readTag(tag)) {
        switch (tag) {
        case -7: r.readValue(label); break;
        case -16: r.readValue(index); break;
        case -46: r.readValue(value); break;
        case -12: r.readValue(position); break;
        case -309: r.readValue(bound); break;
        case -9: r.readValue(color); break;
        case -5: r.readValue(locked); break;
        // The bytes pass through a QString, so it is valid UTF-8 that comes back unchanged, such
        // as the C3 A9 pair in sampleTree(1).
        case -323: {
            QString text;
            r.readValueUTF8(text);
            bytes = text.toUtf8();
            break;
        }
        case -252: r.readValue(big); break;
        case -13: r.readValue(flagsValue); break;
        // Pen, brush and transform are nested dictionaries; dictClose is called only after a
        // dictOpen that succeeded, which keeps the nesting balanced.
        case 27:
            if (r.dictOpen()) {
                r.readPen(pen);
                r.dictClose();
            }
            break;
        case 28:
            if (r.dictOpen()) {
                r.readBrush(brush);
                r.dictClose();
            }
            break;
        case 17:
            if (r.dictOpen()) {
                r.readTransform(transform);
                r.dictClose();
            }
            break;
        case 160:
            if (!r.readVariantDict(props))
                return false;
            break;
        case 1234:
            if (r.arrayOpen()) {
                // Stops at the array's end or at the first error, as a read that fails may never
                // reach the end.
                while (!r.dictAtEnd() && !r.hasErrorMsg())
                    children.append(r.readObject(60));
                r.arrayClose();
            }
            break;
        case 15: shared = r.readObject(60); break;
        default: return false;
        }
        // The readValue results are not looked at above, so this check after each entry is what
        // notices a failed one.
        if (r.hasErrorMsg())
            return false;
    }
    return true;
}

// The older layout: -4 name, -8 value, -6/-7 a point, -65 a colour, -66 a pen, -68 a transform,
// sections 9 holding child object records; tag 0 ends the data.
bool TreeImpl::readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    int tag = 0;
    // A tag is acted on only if the reader has not failed while fetching it.
    while (r.readTag(tag, nullptr) && !r.failed()) {
        switch (tag) {
        case -4: r.readValue(label); break;
        case -8: r.readValue(index); break;
        // The point arrives as two entries, and each sets one coordinate and leaves the other
        // alone. Note that -7 is y here but the label in readDataBlock.
        case -6: { double x; r.readValue(x); position.setX(x); break; }
        case -7: { double y; r.readValue(y); position.setY(y); break; }
        case -65: r.readValue(color); break;
        case -66: r.readPen(pen); break;
        case -68: r.readTransform(transform); break;
        case -47: r.readValue(locked); break;
        // Each section 9 adds one child, so the children keep the order of their sections.
        case 9: children.append(r.readObject()); break;
        // Unlike the current layout, an unknown tag does not end the reading.
        default: break;
        }
    }
    return true;
}

// Goes through the children in order, then the shared object. stop is checked after each child, so
// a visitor that has finished is not led on to the siblings or to shared.
void TreeImpl::accept(Visitor* v)
{
    for (const ovObject& c : children) {
        c.accept(v);
        if (v->stop)
            return;
    }
    shared.accept(v);
}

ovObject makeTree() { return ovObject(new TreeImpl); }
// Gives nullptr for an object of another type or without an implementation, so check the result
// unless the object is known to be a tree.
TreeImpl* tree(const ovObject& o) { return dynamic_cast<TreeImpl*>(o.impl()); }

QString dump(const ovObject& o)
{
    TreeImpl* t = tree(o);
    if (!t)
        return QStringLiteral("null");
    QString pen;
    {
        // QDataStream covers the whole pen and brush, gradients included, and hex keeps the result
        // printable.
        QByteArray b;
        QDataStream s(&b, QIODevice::WriteOnly);
        s << t->pen << t->brush;
        pen = QString::fromLatin1(b.toHex());
    }
    // Seven significant digits are about what a float holds, so a value that went through a float
    // compares equal to the double it came from.
    QString s = QStringLiteral("{%1|%2|%3|%4,%5|%6,%7,%8,%9|")
                    .arg(t->label)
                    .arg(t->index)
                    .arg(t->value, 0, 'g', 7)
                    .arg(t->position.x(), 0, 'g', 7)
                    .arg(t->position.y(), 0, 'g', 7)
                    .arg(t->bound.x(), 0, 'g', 7)
                    .arg(t->bound.y(), 0, 'g', 7)
                    .arg(t->bound.width(), 0, 'g', 7)
                    .arg(t->bound.height(), 0, 'g', 7);
    s += QStringLiteral("%1|%2|%3|%4|%5|%6|").arg(t->color.rgba(), 8, 16).arg(t->locked).arg(QString::fromLatin1(t->bytes.toHex())).arg(t->big).arg(t->flagsValue).arg(pen);
    s += QStringLiteral("%1 %2 %3 %4 %5 %6|").arg(t->transform.m11()).arg(t->transform.m12()).arg(t->transform.m21()).arg(t->transform.m22()).arg(t->transform.dx()).arg(t->transform.dy());
    // Props that are neither a map nor a list make a null document and so add no text.
    s += QString::fromUtf8(QJsonDocument::fromVariant(t->props).toJson(QJsonDocument::Compact)) + "|[";
    // Recurses into children and shared, so the tree must not contain itself. A shared object is
    // printed in full at each holder: the text cannot tell one shared object from equal copies.
    for (const ovObject& c : t->children)
        s += dump(c) + ",";
    s += "]|" + (t->shared.isNull() ? QStringLiteral("-") : dump(t->shared)) + "}";
    return s;
}

// Each call builds a new tree. A number outside 0 to 5 gives the same all-default tree as 0.
ovObject sampleTree(int variant)
{
    ovObject root = makeTree();
    TreeImpl* t = tree(root);
    switch (variant) {
    case 0: break; // every value at its default
    case 1:
        t->label = QString::fromUtf8("Ünïcode \"quoted\"");
        t->index = -1912;
        t->value = 12.25;
        t->position = QPointF(-3.5, 1e-3);
        t->bound = QRectF(1, 2, 300.5, 40000);
        t->color = QColor(10, 20, 30, 40);
        t->locked = true;
        t->bytes = QByteArray("\x01\x02\xc3\xa9", 4);
        // Takes 53 bits: too large for a 32-bit integer, yet still exact if it passes through a
        // double.
        t->big = 0x1F2345678ABCDEULL;
        // 4294967294 is above the largest signed int and would turn into -2 if handled as one.
        t->flagsValue = 0xFFFFFFFEu;
        break;
    case 2: {
        t->pen = QPen(QColor(0, 128, 255), 0.75, Qt::DashLine, Qt::RoundCap, Qt::MiterJoin);
        t->pen.setCosmetic(true);
        QLinearGradient g(QPointF(0, 0), QPointF(100, 50));
        g.setColorAt(0, Qt::red);
        g.setColorAt(1, QColor(0, 0, 255, 128));
        t->brush = QBrush(g);
        t->transform = QTransform(0.70710678, 0.70710678, -0.70710678, 0.70710678, 12.5, -7.125);
        break;
    }
    case 3: {
        // The focal point (6, 4) lies off the centre (5, 5) and has its own radius, so a reader
        // that mixes up the two circles is noticed.
        QRadialGradient g(QPointF(5, 5), 20, QPointF(6, 4), 2);
        g.setColorAt(0.25, Qt::green);
        g.setSpread(QGradient::ReflectSpread);
        t->brush = QBrush(g);
        t->pen = QPen(Qt::NoPen);
        // The third column is not 0, 0, 1, which makes this a perspective transform. Its values
        // are 1/1024 and 1/512, exact in a float as well.
        t->transform = QTransform(1, 0, 0.0009765625, 0, 1, 0.001953125, 3, 4, 1);
        break;
    }
    case 4: {
        // The empty map and list are there to be dropped by the binary form, so a tree read back
        // need not dump like this one.
        QVariantMap inner{{"a", 1}, {"b", QVariantList{1, "two", 3.5, true}}, {"empty", QVariantMap()}, {"none", QVariantList()}};
        // "1.50", "TRUE" and "7" are text that looks like other kinds; the quotes in the JSON part
        // of the dump show whether they stayed text.
        t->props = QVariantMap{{"inner", inner}, {"text", "hello"}, {"num", "1.50"}, {"flag", "TRUE"}, {"list", QVariantList{QVariantMap{{"x", 1}}, "7", "x"}}};
        break;
    }
    case 5: {
        // Three children hold this one object, so the writer meets it again after its data has
        // been written.
        ovObject shared = makeTree();
        tree(shared)->label = "shared";
        shared.setProperty("id", "contour.shared");
        for (int i = 0; i < 3; ++i) {
            ovObject c = makeTree();
            tree(c)->index = i + 1;
            tree(c)->shared = shared;
            t->children.append(c);
        }
        // A child with a child of its own, so that objects are also read inside the reading of
        // another object.
        ovObject deep = makeTree();
        tree(deep)->children.append(makeTree());
        tree(tree(deep)->children[0])->label = "deep";
        t->children.append(deep);
        break;
    }
    }
    return root;
}

} // namespace modeltest
