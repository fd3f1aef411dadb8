// Glyph names renamed through a map of old to new names, also inside the texts that name glyphs:
// recipes and metric expressions.
#pragma once

#include <QMap>
#include <QSet>
#include <QString>

// result = name; a key of the map gives its value; with suffixes, a name whose first dot comes
// after its first character follows its base name ("A.sc" follows "A"). True when renamed.
bool rename_by_map(const QString& name, QString& result, const QMap<QString, QString>& map, bool suffixes);

// The glyph names of a recipe (legacy or construction syntax) renamed in place; true when the
// text changed. A comment after "#" is left alone.
bool renameRecipeMap(QString& recipe, const QMap<QString, QString>& map, bool suffixes);

// Whether a metric text is an expression: not empty and not a plain number.
bool isMetricExpression(const QString& text);

// The glyph names of a metric expression renamed in place, everything else of the text kept as
// written; a new name that would not read back as one name is quoted. True when renamed.
bool renameMetricExpression(QString& text, const QMap<QString, QString>& map, bool suffixes);

// Whether a metric expression names one of the glyphs.
bool metricExpressionNames(const QString& text, const QSet<QString>& names);
