// The write-only XML tree and its text form.
#include "model/storage/ovdomxml.h"

// Holds the unit that toString(int) last set. A write can change it, so two threads must not write
// documents at the same time.
QString ovDomDocument::indent;

namespace {

// Characters XML 1.0 does not allow at all would make the whole document unreadable, so they
// are written as the replacement character instead.
QString escaped(const QString& in, bool attribute)
{
    QString out;
    out.reserve(in.size() + 8);
    const int n = in.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = in.at(i);
        const ushort u = c.unicode();
        // A pair is copied whole and ++i steps past its second half; a half without its partner
        // falls through to the replacement below.
        if (c.isHighSurrogate() && i + 1 < n && in.at(i + 1).isLowSurrogate()) {
            out += c;
            out += in.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)) {
            out += QChar(0xFFFD);
            continue;
        }
        switch (u) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        // For a]]>b the output so far ends in ]] and the text becomes a]]&gt;b. Brackets are never
        // escaped, so looking at the output is as good as looking at the input.
        case '>':
            // Only "]]>" is forbidden in content; elsewhere ">" stays as it is.
            out += (!attribute && out.endsWith(QLatin1String("]]"))) ? QLatin1String("&gt;") : QLatin1String(">");
            break;
        // A parser folds raw white space in attribute values into spaces; references keep it.
        case 0x09: out += attribute ? QLatin1String("&#9;") : QLatin1String("\t"); break;
        case 0x0A: out += attribute ? QLatin1String("&#10;") : QLatin1String("\n"); break;
        // Written as a reference in content as well, since a parser turns a raw carriage return
        // into a line feed.
        case 0x0D: out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

// The handle constructors that allocate a node leave documentOwned false, so it lives until
// release() is called on a handle to it.
ovDomElement::ovDomElement(const QString& name) : m_node(new XmlDomNodeImpl(XmlDomElement, name)) {}

ovDomElement::ovDomElement(XmlDomElementType kind) : m_node(new XmlDomNodeImpl(kind)) {}

ovDomText::ovDomText(const QString& text) : ovDomElement(new XmlDomNodeImpl(XmlDomText))
{
    m_node->text = text;
}

ovDomCDATASection::ovDomCDATASection(const QString& name) : ovDomElement(new XmlDomNodeImpl(XmlDomCDATA, name)) {}

void ovDomCDATASection::appendData(const QByteArray& data)
{
    // Replaces what an earlier call stored; the bytes are not added to it.
    if (m_node)
        m_node->data = data;
}

// Stores the text as it will stand between the quotes, so a caller must escape it first. The
// number overloads skip that, because number text holds no character that needs it.
void ovDomElement::setRawAttribute(const QString& name, const QString& text)
{
    if (!m_node)
        return;
    for (auto& a : m_node->attributes) {
        if (a.first == name) {
            a.second = text;
            return;
        }
    }
    m_node->attributes.append(qMakePair(name, text));
}

void ovDomElement::setAttribute(const QString& name, const QString& value)
{
    setRawAttribute(name, escaped(value, true));
}

void ovDomElement::setAttribute(const QString& name, int value)
{
    setRawAttribute(name, QString::number(value));
}

void ovDomElement::setAttribute(const QString& name, unsigned int value)
{
    setRawAttribute(name, QString::number(value));
}

void ovDomElement::setAttribute(const QString& name, unsigned long long value)
{
    setRawAttribute(name, QString::number(value));
}

// Six significant digits are kept: 0.1234567 becomes 0.123457, and 1234567.0 becomes 1.23457e+06.
void ovDomElement::setAttribute(const QString& name, double value)
{
    // QString::number formats in the C locale whatever the application's locale is.
    setRawAttribute(name, QString::number(value, 'g', 6));
}

// The list gets a copy of the handle, not of the node, so later changes to the child still show in
// the output. The child's node has to outlive the last toString() of its parent.
void ovDomElement::appendChild(const ovDomElement& child)
{
    if (m_node && child.m_node)
        m_node->children.append(child);
}

void ovDomElement::appendChild(const ovDomText& child)
{
    // The cast picks the base overload; without it the call would come back to this one without
    // end.
    appendChild(static_cast<const ovDomElement&>(child));
}

void ovDomElement::appendChild(const ovDomCDATASection& child)
{
    appendChild(static_cast<const ovDomElement&>(child));
}

// Each level adds one indentation unit to the string it was given: with a unit of two spaces, a
// grandchild of a top element is indented by four.
QString ovDomElement::toString(const QString& indent) const
{
    if (!m_node)
        return QString();
    switch (m_node->kind) {
    case XmlDomElement: {
        QString out = indent + QLatin1Char('<') + m_node->name;
        for (const auto& a : m_node->attributes)
            out += QLatin1Char(' ') + a.first + QLatin1String("=\"") + a.second + QLatin1Char('"');
        const auto& children = m_node->children;
        if (children.isEmpty())
            return out + QLatin1String("/>\n");
        // A lone text child stays on the tag's line with an empty indentation, because added white
        // space would become part of its value.
        if (children.size() == 1 && children.front().m_node->kind == XmlDomText)
            return out + QLatin1Char('>') + children.front().toString(QString()) + QLatin1String("</") + m_node->name +
                   QLatin1String(">\n");
        out += QLatin1String(">\n");
        const QString inner = indent + ovDomDocument::indent;
        for (const auto& child : children)
            out += child.toString(inner);
        return out + indent + QLatin1String("</") + m_node->name + QLatin1String(">\n");
    }
    case XmlDomText:
        return indent + escaped(m_node->text, false);
    case XmlDomCDATA:
        // Hex digits cannot form the ]]> that would end the section early; the bytes 0A FF come
        // out as 0aff.
        return indent + QLatin1String("<![CDATA[") + QString::fromLatin1(m_node->data.toHex()) + QLatin1String("]]>\n");
    }
    return QString();
}

// Frees this node alone: children are plain handles and need their own release. Other copies of
// this handle still point at the deleted node and must not be used.
void ovDomElement::release()
{
    // A document's own node stays for the document to delete.
    if (m_node && !m_node->documentOwned)
        delete m_node;
    m_node = nullptr;
}

ovDomDocument::ovDomDocument(const QString& name) : m_name(name) {}

ovDomDocument::~ovDomDocument()
{
    // Nodes from the create functions end here, whether or not they were ever appended, so handles
    // to them must not be used after the document is gone.
    qDeleteAll(m_owned);
}

ovDomElement ovDomDocument::createElement(const QString& name)
{
    m_owned.append(new XmlDomNodeImpl(XmlDomElement, name));
    m_owned.back()->documentOwned = true;
    return ovDomElement(m_owned.back());
}

ovDomText ovDomDocument::createTextNode(const QString& text)
{
    m_owned.append(new XmlDomNodeImpl(XmlDomText));
    m_owned.back()->documentOwned = true;
    m_owned.back()->text = text;
    return ovDomText(m_owned.back());
}

ovDomCDATASection ovDomDocument::createCDATASection(const QString& name)
{
    m_owned.append(new XmlDomNodeImpl(XmlDomCDATA, name));
    m_owned.back()->documentOwned = true;
    return ovDomCDATASection(m_owned.back());
}

void ovDomDocument::appendChild(const ovDomElement& node)
{
    if (!node.isNull())
        m_top.append(node);
}

QString ovDomDocument::toString(int width) const
{
    if (indent.size() != width)
        indent = QString(qMax(0, width), QLatin1Char(' '));
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    for (const auto& node : m_top)
        out += node.toString(QString());
    return out;
}

void ovDomDocument::save(QTextStream& stream, int width) const
{
    // The declaration promises UTF-8, so a stream over a device writes UTF-8 whatever its locale.
    if (stream.device())
        stream.setCodec("UTF-8");
    stream << toString(width);
}
