// A small write-only XML tree with a fixed text form, for XML descriptions of objects.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextStream>

enum XmlDomElementType { XmlDomElement = 0, XmlDomText = 1, XmlDomCDATA = 2 };

class ovDomElement;
class ovDomText;
class ovDomCDATASection;

class XmlDomNodeImpl {
public:
    explicit XmlDomNodeImpl(XmlDomElementType kind, const QString& name = QString()) : kind(kind), name(name) {}

    XmlDomElementType kind;
    QString name;
    bool documentOwned = false;
    // Name and written value text of each attribute, in the order the names were first set.
    QList<QPair<QString, QString>> attributes;
    QString text;
    QByteArray data;
    QList<ovDomElement> children;
};

class ovDomElement {
public:
    ovDomElement() = default;
    explicit ovDomElement(const QString& name);
    explicit ovDomElement(XmlDomElementType kind);
    explicit ovDomElement(XmlDomNodeImpl* node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    XmlDomNodeImpl* node() const { return m_node; }
    QString tagName() const { return m_node ? m_node->name : QString(); }

    // A name set again keeps its place and takes the new value, so the element stays well-formed.
    void setAttribute(const QString& name, const QString& value);
    void setAttribute(const QString& name, int value);
    void setAttribute(const QString& name, unsigned int value);
    void setAttribute(const QString& name, unsigned long long value);
    void setAttribute(const QString& name, double value);

    void appendChild(const ovDomElement& child);
    void appendChild(const ovDomText& child);
    void appendChild(const ovDomCDATASection& child);

    QString toString(const QString& indent) const;
    // Deletes a node made by a handle constructor; the document deletes its own.
    void release();

protected:
    void setRawAttribute(const QString& name, const QString& text);

    XmlDomNodeImpl* m_node = nullptr;
};

class ovDomText : public ovDomElement {
public:
    ovDomText() = default;
    explicit ovDomText(const QString& text);
    explicit ovDomText(XmlDomNodeImpl* node) : ovDomElement(node) {}
};

class ovDomCDATASection : public ovDomElement {
public:
    ovDomCDATASection() = default;
    explicit ovDomCDATASection(const QString& name);
    explicit ovDomCDATASection(XmlDomNodeImpl* node) : ovDomElement(node) {}
    void appendData(const QByteArray& data);
};

class ovDomDocument {
public:
    explicit ovDomDocument(const QString& name);
    ~ovDomDocument();
    ovDomDocument(const ovDomDocument&) = delete;
    ovDomDocument& operator=(const ovDomDocument&) = delete;

    QString name() const { return m_name; }
    ovDomElement createElement(const QString& name);
    ovDomText createTextNode(const QString& text);
    ovDomCDATASection createCDATASection(const QString& name);
    void appendChild(const ovDomElement& node);

    QString toString(int width) const;
    void save(QTextStream& stream, int width) const;

    // The indentation unit added per nesting level, shared by every document.
    static QString indent;

private:
    QString m_name;
    QList<ovDomElement> m_top;
    QList<XmlDomNodeImpl*> m_owned;
};
