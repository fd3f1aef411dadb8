/*
 * Turns lib values into indented property-list text and back, and trims JSON text for display. The
 * two plist directions are not mirror images: writing gives the bare element of one value, while
 * reading needs a whole document, so it builds one around the text. The functions share no state,
 * and each can be called alone.
 */
#include "model/storage/customlib.h"

#include "model/storage/plistparser.h"

#include <QBuffer>
#include <sstream>

std::string CustomLib::indent(const std::string& text, int count)
{
    // A count of zero or less returns the text untouched; otherwise the result ends in a line feed
    // even when the input does not.
    if (count < 1)
        return text;
    std::istringstream in(text);
    std::string out, line;
    const std::string pad(static_cast<size_t>(count), ' ');
    // The input's state is tested before each read, so a final line feed (and the empty text)
    // gives one more line of padding alone.
    while (in.good()) {
        std::getline(in, line);
        out += pad + line + '\n';
    }
    return out;
}

void CustomLib::lib_data(const QMap<QString, QVariant>& lib, std::map<std::string, std::string>& out)
{
    for (auto it = lib.constBegin(); it != lib.constEnd(); ++it) {
        QDomDocument doc;
        QDomElement e = PListSerializer::serializeElement(doc, it.value());
        if (!e.isNull())
            doc.appendChild(e);
        // Trimming drops the final line feed, which would otherwise make indent add a line of
        // padding alone. A null element leaves the document empty, so its key still gets an entry:
        // two spaces and a line feed.
        QString text = doc.toString(2).trimmed();
        out[it.key().toStdString()] = indent(text.toStdString(), 2);
    }
}

QVariant CustomLib::lib_value(const std::string& text)
{
    // The text becomes the value of a single entry named "key", which is looked up again below. If
    // nothing was read for that entry, the lookup gives the invalid variant.
    QByteArray doc = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"
                                       "<plist version=\"1.0\"><dict><key>key</key>");
    doc += QByteArray::fromStdString(text);
    doc += QByteArrayLiteral("</dict></plist>");
    QBuffer buffer(&doc);
    buffer.open(QIODevice::ReadOnly);
    QVariant v = PListParser::parsePList(&buffer);
    if (v.userType() != QMetaType::QVariantMap)
        return QVariant();
    return v.toMap().value(QStringLiteral("key"));
}

QString CustomLib::strip_json(const QString& text)
{
    QStringList lines = text.trimmed().split(QRegExp(QStringLiteral("[\r\n]")));
    // The first and last lines are taken to be the enclosing brackets, so text on a single line,
    // such as "{}", gives an empty string.
    if (lines.size() < 2)
        return QString();
    lines.removeFirst();
    lines.removeLast();
    auto indentOf = [](const QString& l) {
        int i = 0;
        while (i < l.size() && l[i].unicode() <= 32)
            ++i;
        return i;
    };
    int first = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) {
            first = i;
            break;
        }
    if (first < 0)
        return lines.join(QLatin1Char('\n'));
    int base = indentOf(lines[first]);
    for (int i = first; i < lines.size(); ++i) {
        QString& l = lines[i];
        int cut = base;
        // With a base of 4 the nesting step is halved as well: indents of 4, 8 and 12 are cut by
        // 4, 6 and 8, leaving 0, 2 and 4. With another base every line loses that same amount.
        if (base == 4) {
            int u = l.trimmed().isEmpty() ? 0 : indentOf(l);
            cut = (u - 4) / 2 + 4;
        }
        l = cut >= l.size() ? QString() : l.mid(qMax(0, cut));
    }
    return lines.join(QLatin1Char('\n'));
}
