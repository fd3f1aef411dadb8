/*
 * Small conversions shared by the designspace code: glyph names to identifiers and back, number
 * text, title capitals, and loaders that turn child elements into lists and maps. Each loader
 * clears its target first, so a caller gets just what the element holds, and a null element leaves
 * the target empty.
 */
#include "model/designspace/designspaceutils.h"

#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/support/Strings.h"

#include <QRegularExpression>
#include <cmath>

unsigned n2id(const QString& name) { return otl::_names.id(name.toStdString()); }

QString id2n(unsigned id) { return QString::fromStdString(otl::_names.name(id)); }

bool closeEnough(double a, double b) { return std::fabs(a - b) < 0.001; }

QString __ss(double v)
{
    // Adding or taking 0.5 by sign rounds halves away from zero: -1.23456 becomes -12345.6, then
    // -12346, and is written as -1.2346. The 6 digits then shorten larger values, so 1234.5678
    // becomes 1234.57.
    const double x = v * 10000;
    const double r = x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    return QString::number(r / 10000, 'g', 6);
}

QString _capitalize_words(const QString& text)
{
    static const QStringList minor = {
        "to", "a", "the", "that", "than", "with", "for", "and", "nor", "but", "or", "from", "if", "into", "like",
        "per", "unto", "vs.", "when", "yet", "so", "as", "at", "by", "is", "of", "on", "onto", "out", "up", "via",
        "over", "off", "it", "in"};
    QStringList words = text.trimmed().toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // SkipEmptyParts leaves no empty word, so at(0) is valid below. "the art of tt" becomes "The
    // Art of TT".
    for (int i = 0; i < words.size(); ++i) {
        QString& w = words[i];
        if (w == QLatin1String("tt") || w == QLatin1String("ps"))
            w = w.toUpper();
        else if (i == 0 || i + 1 == words.size() || !minor.contains(w))
            w[0] = w.at(0).toUpper();
    }
    return words.join(QLatin1Char(' '));
}

bool _is_number(const QString& text) { return ts::_is_number(text.toStdString()); }

void _load_glyphs(QStringList& names, const QDomElement& element)
{
    names.clear();
    for (QDomElement g = element.firstChildElement(QStringLiteral("glyph")); !g.isNull();
         g = g.nextSiblingElement(QStringLiteral("glyph"))) {
        if (g.attribute(QStringLiteral("mute"), QStringLiteral("0")) == QLatin1String("1"))
            names.append(g.attribute(QStringLiteral("name")));
    }
}

void _load_location(QMap<QString, QPointF>& location, const QDomElement& element)
{
    location.clear();
    if (element.isNull())
        return;
    for (QDomElement d = element.firstChildElement(QStringLiteral("dimension")); !d.isNull();
         d = d.nextSiblingElement(QStringLiteral("dimension"))) {
        const QString name = d.attribute(QStringLiteral("name"));
        bool ok = false;
        const double x = d.attribute(QStringLiteral("xvalue")).toDouble(&ok);
        if (!ok || name.isEmpty())
            continue;
        // A missing or unreadable yvalue takes x, while an unreadable xvalue drops the dimension.
        // A repeated name keeps the last point.
        bool yok = false;
        const double y = d.attribute(QStringLiteral("yvalue")).toDouble(&yok);
        location.insert(name, QPointF(x, yok ? y : x));
    }
}

void _load_map(QMap<double, double>& map, const QDomElement& element)
{
    map.clear();
    for (QDomElement m = element.firstChildElement(QStringLiteral("map")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("map"))) {
        // Both ends must parse, so half a pair is not stored. A repeated input keeps the last
        // output.
        bool iok = false, ook = false;
        const double in = m.attribute(QStringLiteral("input")).toDouble(&iok);
        const double out = m.attribute(QStringLiteral("output")).toDouble(&ook);
        if (iok && ook)
            map.insert(in, out);
    }
}
