/*
 * Converts XML property lists to variant trees and back, recursing through dictionaries and arrays
 * in both directions. parsePList builds a DOM and hands the first node under the root to
 * parseElement, which chooses the conversion by tag name. toPList builds the document frame and
 * lets serializeElement choose the tag by the variant's exact type. The two sides signal an
 * unsupported item differently: reading gives an invalid variant, writing a null element.
 */
#include "model/storage/plistparser.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcPList, "orvanta.plist")
}

// The text goes in as a text node, so characters such as < and & are escaped when the document is
// written out. The element belongs to doc but has no parent until the caller appends it.
QDomElement textElement(QDomDocument& doc, const char* name, const QString& text)
{
    QDomElement e = doc.createElement(QString::fromLatin1(name));
    e.appendChild(doc.createTextNode(text));
    return e;
}

QVariant PListParser::parsePList(QIODevice* device, QString* error)
{
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    // Namespace processing is off, so tagName() gives the names just as they are written in the
    // file.
    if (!doc.setContent(device, false, &message, &line, &column)) {
        qCDebug(lcPList) << "PListParser Warning: Could not parse PList file!";
        qCDebug(lcPList) << "Error message: " << message;
        qCDebug(lcPList) << "Error line: " << line;
        qCDebug(lcPList) << "Error column: " << column;
        if (error)
            *error = QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message);
        return QVariant(QVariantMap());
    }
    QDomElement root = doc.documentElement();
    // A missing version counts as 1.0. Another version is only logged, and parsing goes on.
    if (root.attribute(QStringLiteral("version"), QStringLiteral("1.0")) != QLatin1String("1.0"))
        qCDebug(lcPList) << "PListParser Warning: plist is using an unknown format version, parsing might fail unexpectedly";
    // An empty root yields a null element here, whose empty tag name falls through to the invalid
    // variant at the end of parseElement.
    return parseElement(root.firstChild().toElement());
}

QVariant PListParser::parseElement(const QDomElement& e)
{
    const QString tag = e.tagName();
    if (tag == QLatin1String("dict"))
        return parseDictElement(e);
    if (tag == QLatin1String("array"))
        return parseArrayElement(e);
    if (tag == QLatin1String("string"))
        return e.text();
    // fromBase64 skips characters outside the base64 alphabet, so line breaks and indentation
    // inside the element do no harm.
    if (tag == QLatin1String("data"))
        return QByteArray::fromBase64(e.text().toUtf8());
    if (tag == QLatin1String("integer")) {
        bool ok = false;
        int v = e.text().toInt(&ok, 10);
        // Text that is not a decimal number, or does not fit an int, reads as 0; 3000000000 is
        // such a case.
        return ok ? v : 0;
    }
    if (tag == QLatin1String("real")) {
        bool ok = false;
        float v = e.text().toFloat(&ok);
        return ok ? v : 0.0f;
    }
    if (tag == QLatin1String("true"))
        return true;
    if (tag == QLatin1String("false"))
        return false;
    if (tag == QLatin1String("date"))
        return QDateTime::fromString(e.text(), Qt::ISODate);
    qCDebug(lcPList) << "PListParser Warning: Invalid tag found: " << tag << e.text();
    return QVariant();
}

// Pairs each value with the latest key before it. Values are parsed even before any key has been
// seen, but then dropped, and a repeated key keeps its last value.
QVariantMap PListParser::parseDictElement(const QDomElement& e)
{
    QVariantMap map;
    QString key;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        QDomElement c = n.toElement();
        // Whitespace text and comments between the elements convert to null elements and must not
        // count as values.
        if (c.isNull())
            continue;
        if (c.tagName() == QLatin1String("key")) {
            key = c.text();
            continue;
        }
        QVariant v = parseElement(c);
        if (!key.isEmpty())
            map.insert(key, v);
    }
    return map;
}

// An element with an unknown tag still adds an invalid variant, so the items after it keep their
// positions.
QVariantList PListParser::parseArrayElement(const QDomElement& e)
{
    QVariantList list;
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        QDomElement c = n.toElement();
        if (!c.isNull())
            list.append(parseElement(c));
    }
    return list;
}

// A null element means the type has no property-list form here. Callers must test for it before
// appending.
QDomElement PListSerializer::serializeElement(QDomDocument& doc, const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::QVariantMap:
        return serializeMap(doc, v.toMap());
    case QMetaType::QVariantHash:
        // Converting the hash to a map also sorts it by key, so the output does not depend on hash
        // order.
        return serializeMap(doc, v.toMap());
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return serializeList(doc, v.toList());
    case QMetaType::Bool:
        return doc.createElement(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    case QMetaType::QDate:
        return textElement(doc, "date", v.toDate().toString(Qt::ISODate));
    case QMetaType::QDateTime:
        return textElement(doc, "date", v.toDateTime().toString(Qt::ISODate));
    case QMetaType::QByteArray:
        return textElement(doc, "data", QString::fromLatin1(v.toByteArray().toBase64()));
    case QMetaType::QString:
        return textElement(doc, "string", v.toString());
    case QMetaType::Int:
        return textElement(doc, "integer", QString::number(v.toInt()));
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return textElement(doc, "real", QString::number(v.toDouble(), 'g', 6));
    default:
        return QDomElement();
    }
}

QDomElement PListSerializer::serializeMap(QDomDocument& doc, const QMap<QString, QVariant>& map)
{
    QDomElement dict = doc.createElement(QStringLiteral("dict"));
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        QDomElement value = serializeElement(doc, it.value());
        // Tested before the key is written, so an unsupported value leaves no key without its
        // value in the dictionary.
        if (value.isNull())
            continue;
        dict.appendChild(textElement(doc, "key", it.key()));
        dict.appendChild(value);
    }
    return dict;
}

QDomElement PListSerializer::serializeList(QDomDocument& doc, const QList<QVariant>& list)
{
    QDomElement array = doc.createElement(QStringLiteral("array"));
    for (const QVariant& item : list) {
        QDomElement e = serializeElement(doc, item);
        // Unsupported items are left out, so the items after them move up and the written array
        // can be shorter than the list.
        if (!e.isNull())
            array.appendChild(e);
    }
    return array;
}

QString PListSerializer::toPList(const QVariant& v)
{
    QDomImplementation impl;
    QDomDocumentType type = impl.createDocumentType(QStringLiteral("plist"), QStringLiteral("-//Apple//DTD PLIST 1.0//EN"),
                                                    QStringLiteral("http://www.apple.com/DTDs/PropertyList-1.0.dtd"));
    QDomDocument doc(type);
    // The document already holds its doctype as first child, and the XML declaration has to stand
    // before it, hence the insertion at the front instead of an append.
    doc.insertBefore(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")),
                     doc.firstChild());
    QDomElement root = doc.createElement(QStringLiteral("plist"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    doc.appendChild(root);
    QDomElement e = serializeElement(doc, v);
    // An unsupported top-level value leaves the plist element empty, and the document is still
    // returned.
    if (!e.isNull())
        root.appendChild(e);
    return doc.toString(1);
}
