#pragma once

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>

// Helpers shared by the designspace records, their rules and the writer.

// A glyph name to its identifier in the run's glyph-name table (registered on first use; the
// empty name is 0), and back (empty for an identifier without a name).
unsigned n2id(const QString& name);
QString id2n(unsigned id);

bool closeEnough(double a, double b);
// Designspace values: rounded to four decimals, then 6 significant digits, C locale.
QString __ss(double v);

// The first axis whose short name is the key, else the first whose name is, ignoring case; -1.
// Axis records and font axes alike (anything with shortName and name).
template <class Axis> int findAxisByKey(const QList<Axis>& axes, const QString& key)
{
    for (int i = 0; i < axes.size(); ++i) {
        if (axes[i].shortName.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < axes.size(); ++i) {
        if (axes[i].name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Trimmed, lower-cased words with capitals, small words kept lower case inside the text.
QString _capitalize_words(const QString& text);
// An optional sign, digits, a point and an exponent; a lone sign counts.
bool _is_number(const QString& text);

// The names of the "glyph" children muted with mute="1".
void _load_glyphs(QStringList& names, const QDomElement& element);
// The "dimension" children: name to (xvalue, yvalue or xvalue).
void _load_location(QMap<QString, QPointF>& location, const QDomElement& element);
// The "map" children: input to output.
void _load_map(QMap<double, double>& map, const QDomElement& element);
