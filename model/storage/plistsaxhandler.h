// Collects the string and integer values of an XML property list's dictionaries into a flat map.
#pragma once

#include <QHash>
#include <QString>
#include <QXmlDefaultHandler>

class PlistSAXHandler : public QXmlDefaultHandler {
public:
    bool parseFile(const QString& path);
    bool parseString(const QString& text);

    const QHash<QString, QString>& values() const { return m_values; }
    // Why the last parse failed ("" after a success): the file, or the line and column of the fault.
    QString errorMessage() const { return m_error; }

    bool startElement(const QString& namespaceURI, const QString& localName, const QString& qName,
                      const QXmlAttributes& atts) override;
    bool endElement(const QString& namespaceURI, const QString& localName, const QString& qName) override;
    bool characters(const QString& ch) override;
    bool fatalError(const QXmlParseException& exception) override;

private:
    bool parse(QXmlInputSource& source);

    QHash<QString, QString> m_values;
    bool m_inDict = false;
    bool m_inKey = false;
    bool m_inValue = false;
    QString m_key;
    // Text of the open key or value element: the reader may hand it over in several pieces.
    QString m_text;
    QString m_error;
};
