// The property-list key reader over Qt's event-driven XML reader.
#include "model/storage/plistsaxhandler.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPlistSax, "orvanta.storage.plist")

bool PlistSAXHandler::parse(QXmlInputSource& source)
{
    QXmlSimpleReader reader;
    reader.setContentHandler(this);
    reader.setErrorHandler(this);
    // Not incremental: the whole input is read in this one call, so the source need not outlive
    // it.
    return reader.parse(&source, false);
}

bool PlistSAXHandler::parseFile(const QString& path)
{
    // A parse that stopped at a fault can leave flags and text behind, so everything is reset
    // before the file is opened. A file that cannot be opened therefore also leaves no old values.
    m_inDict = m_inKey = m_inValue = false;
    m_values.clear();
    m_key.clear();
    m_text.clear();
    m_error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        qCWarning(lcPlistSax).noquote() << m_error;
        return false;
    }
    QXmlInputSource source(&file);
    return parse(source);
}

bool PlistSAXHandler::parseString(const QString& text)
{
    m_inDict = m_inKey = m_inValue = false;
    m_values.clear();
    m_key.clear();
    m_text.clear();
    m_error.clear();
    QXmlInputSource source;
    source.setData(text);
    return parse(source);
}

namespace {
bool isValueName(const QString& n)
{
    // Other value types, such as real or true, are passed over, and their text is not collected.
    return n == QLatin1String("string") || n == QLatin1String("integer");
}
} // namespace

// Opens the collecting of text: a key or value element sets its flag and empties the buffer,
// characters() fills it, and endElement() uses it. For a key "a" followed by an integer 5, the map
// gets "a" with the text "5".
bool PlistSAXHandler::startElement(const QString&, const QString&, const QString& qName, const QXmlAttributes&)
{
    if (qName == QLatin1String("dict")) {
        m_inDict = true;
    } else if (m_inDict && qName == QLatin1String("key")) {
        m_inKey = true;
        m_text.clear();
    } else if (m_inDict && isValueName(qName)) {
        m_inValue = true;
        m_text.clear();
    }
    return true;
}

bool PlistSAXHandler::endElement(const QString&, const QString&, const QString& qName)
{
    if (qName == QLatin1String("dict")) {
        m_inDict = false;
    } else if (m_inDict && qName == QLatin1String("key")) {
        // Only remembers the key; it stays current until the next key element ends.
        if (m_inKey && !m_inValue)
            m_key = m_text;
        m_inKey = false;
    } else if (m_inDict && isValueName(qName)) {
        // Stored at the end so that an empty string is kept as one, as other plist readers do.
        if (m_inValue)
            m_values.insert(m_key, m_text);
        m_inValue = false;
    }
    return true;
}

bool PlistSAXHandler::characters(const QString& ch)
{
    // Without an open key or value the text is just the whitespace between elements, or belongs to
    // a type that is not collected.
    if (m_inValue || m_inKey)
        m_text += ch;
    return true;
}

bool PlistSAXHandler::fatalError(const QXmlParseException& exception)
{
    m_error = QStringLiteral("Parse error at line %1, column %2: %3")
                  .arg(exception.lineNumber())
                  .arg(exception.columnNumber())
                  .arg(exception.message());
    qCWarning(lcPlistSax).noquote() << m_error;
    // Returning false makes the reader stop and parse() fail. Values stored before the fault stay
    // in the map.
    return false;
}
