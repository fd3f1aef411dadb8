// XML property lists to and from trees of variants.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QIODevice>
#include <QVariant>

class PListParser {
public:
    // An unreadable document gives an empty map; the reason ("line L, column C: message") goes
    // to *error as well as to the debug log.
    static QVariant parsePList(QIODevice* device, QString* error = nullptr);
    static QVariant parseElement(const QDomElement& e);
    static QVariantMap parseDictElement(const QDomElement& e);
    static QVariantList parseArrayElement(const QDomElement& e);
};

class PListSerializer {
public:
    static QDomElement serializeElement(QDomDocument& doc, const QVariant& v);
    static QDomElement serializeMap(QDomDocument& doc, const QMap<QString, QVariant>& map);
    static QDomElement serializeList(QDomDocument& doc, const QList<QVariant>& list);
    static QString toPList(const QVariant& v);
};

QDomElement textElement(QDomDocument& doc, const char* name, const QString& text);
