/*
 * Replaces glyph names through a map of old to new names, in a single name or inside recipe and
 * metric texts. Both kinds of text are scanned from left to right into a separate output string:
 * separators are copied, the runs between them are looked up, and the caller's string is
 * overwritten only at the end, when a name was renamed. The lookups of both scanners end in
 * rename_by_map. Metric texts share one template scanner that takes the lookup as a callable, so
 * the same walk serves for renaming and for asking whether certain names occur.
 */
#include "model/commands/renamebymap.h"

namespace {

// The characters that end a bare glyph name in a metric expression, as its evaluator reads it.
bool endsMetricName(QChar c) { return c.isSpace() || QStringLiteral("+-*/()").contains(c); }

// The characters that separate glyph names and their placement modifiers in a recipe.
bool endsRecipeName(QChar c) { return c.isSpace() || QStringLiteral("+=%&#^~,:<>|*'()").contains(c); }

// A name that holds a double quote gets single ones, because the metric scanner closes a quoted
// name at the next occurrence of its opening quote.
QString quoted(const QString& name)
{
    if (!name.contains(QLatin1Char('"')))
        return QLatin1Char('"') + name + QLatin1Char('"');
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

// One name of a recipe: whole first (a ligature "f_f" may be a key), else each "_"-joined part.
bool renameRecipeToken(const QString& token, QString& out, const QMap<QString, QString>& map, bool suffixes)
{
    if (rename_by_map(token, out, map, suffixes))
        return true;
    if (!token.contains(QLatin1Char('_')))
        return false;
    const QStringList parts = token.split(QLatin1Char('_'));
    QStringList renamed;
    bool any = false;
    for (const QString& part : parts) {
        QString r;
        // The |= evaluates the call for each part, even after one has matched: r is needed from
        // all of them. A part without a key comes back unchanged, so with A mapped to B the token
        // "A_x" becomes "B_x".
        any |= rename_by_map(part, r, map, suffixes);
        renamed << r;
    }
    out = renamed.join(QLatin1Char('_'));
    return any;
}

} // namespace

bool rename_by_map(const QString& name, QString& result, const QMap<QString, QString>& map, bool suffixes)
{
    // Set before the early returns, so that result is usable whatever is returned;
    // renameRecipeToken joins parts that had no key and relies on this.
    result = name;
    if (name.isEmpty())
        return false;
    // An exact key wins over the base name, so "A.sc" can have a mapping of its own beside that of
    // "A".
    auto it = map.constFind(name);
    if (it != map.constEnd()) {
        result = *it;
        return true;
    }
    // A dot at position 0, as in ".notdef", leaves no base name to follow, hence the test for dot
    // <= 0.
    const int dot = name.indexOf(QLatin1Char('.'));
    if (!suffixes || dot <= 0)
        return false;
    it = map.constFind(name.left(dot));
    if (it == map.constEnd())
        return false;
    // Everything from the first dot on is kept: with A mapped to B, "A.sc.alt" becomes "B" +
    // ".sc.alt".
    result = *it + name.mid(dot);
    return true;
}

bool renameRecipeMap(QString& recipe, const QMap<QString, QString>& map, bool suffixes)
{
    QString out;
    bool changed = false;
    int i = 0;
    const int n = recipe.size();
    while (i < n) {
        const QChar c = recipe[i];
        if (c == QLatin1Char('#')) {
            out += recipe.mid(i);
            break;
        }
        if (c == QLatin1Char('\'')) {
            const int close = recipe.indexOf(QLatin1Char('\''), i + 1);
            // Without a closing quote the end of the name is unknown, so the rest of the recipe is
            // copied as it stands.
            if (close < 0) {
                out += recipe.mid(i);
                break;
            }
            QString r;
            // The text between the quotes is looked up as one name and is not split at
            // underscores, unlike a bare token.
            const bool renamed = rename_by_map(recipe.mid(i + 1, close - i - 1), r, map, suffixes);
            changed |= renamed;
            out += renamed ? QLatin1Char('\'') + r + QLatin1Char('\'') : recipe.mid(i, close - i + 1);
            i = close + 1;
            continue;
        }
        if (endsRecipeName(c)) {
            out += c;
            ++i;
            continue;
        }
        int end = i;
        // The character at i is no separator here, so the token has at least one character and the
        // outer loop moves on.
        while (end < n && !endsRecipeName(recipe[end]))
            ++end;
        const QString token = recipe.mid(i, end - i);
        QString r;
        if (renameRecipeToken(token, r, map, suffixes)) {
            out += r;
            changed = true;
        } else {
            out += token;
        }
        i = end;
    }
    if (changed)
        recipe = out;
    return changed;
}

bool isMetricExpression(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool number = false;
    // "12.5" parses and is a plain number; "=12.5" does not parse because of the equals sign and
    // counts as an expression.
    t.toDouble(&number);
    return !number;
}

namespace {

// Every glyph name of a metric expression goes through rename(name, out); the names it renames
// are replaced, everything else is kept as written.
template <class Rename>
bool rewriteMetricNames(QString& text, Rename rename)
{
    if (!isMetricExpression(text))
        return false;
    QString out;
    bool changed = false;
    int i = 0;
    const int n = text.size();
    // A leading "=" marks the text as an expression; it names nothing.
    while (i < n && text[i].isSpace())
        out += text[i++];
    if (i < n && text[i] == QLatin1Char('='))
        out += text[i++];
    while (i < n) {
        const QChar c = text[i];
        if (endsMetricName(c)) {
            out += c;
            ++i;
            continue;
        }
        // Numbers are taken before names, so a bare run that starts with a digit is not offered to
        // rename from its first character.
        if (c.isDigit() || c == QLatin1Char('.')) {
            // A number, with its exponent.
            int end = i;
            while (end < n && (text[end].isDigit() || text[end] == QLatin1Char('.')))
                ++end;
            if (end < n && (text[end] == QLatin1Char('e') || text[end] == QLatin1Char('E'))) {
                // The "e" belongs to the number only when a digit follows, with or without a sign.
                // "2e-3" is copied whole, while in "2em" only "2" is copied and "em" is then read
                // as a name.
                int p = end + 1;
                if (p < n && (text[p] == QLatin1Char('+') || text[p] == QLatin1Char('-')))
                    ++p;
                if (p < n && text[p].isDigit()) {
                    end = p;
                    while (end < n && text[end].isDigit())
                        ++end;
                }
            }
            out += text.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int close = text.indexOf(c, i + 1);
            if (close < 0) {
                out += text.mid(i);
                break;
            }
            QString r;
            // A new name that contains the surrounding quote character would end too early when
            // read back, so in that case the old text stays and does not count as a change.
            if (rename(text.mid(i + 1, close - i - 1), r) && !r.contains(c)) {
                out += c + r + c;
                changed = true;
            } else {
                out += text.mid(i, close - i + 1);
            }
            i = close + 1;
            continue;
        }
        int end = i;
        while (end < n && !endsMetricName(text[end]))
            ++end;
        const QString name = text.mid(i, end - i);
        QString r;
        if (rename(name, r)) {
            // The new name may stand without quotes only if this scanner would read it back as one
            // name: not empty, not starting like a number or a quoted name, and without a space or
            // operator. "A-B" or "1st" is therefore written in quotes.
            bool bare = !r.isEmpty() && !r[0].isDigit() && r[0] != QLatin1Char('.') && r[0] != QLatin1Char('"')
                        && r[0] != QLatin1Char('\'');
            for (const QChar ch : r)
                bare = bare && !endsMetricName(ch);
            out += bare ? r : quoted(r);
            changed = true;
        } else {
            out += name;
        }
        i = end;
    }
    if (changed)
        text = out;
    return changed;
}

} // namespace

bool renameMetricExpression(QString& text, const QMap<QString, QString>& map, bool suffixes)
{
    return rewriteMetricNames(text, [&](const QString& name, QString& out) {
        return rename_by_map(name, out, map, suffixes);
    });
}

bool metricExpressionNames(const QString& text, const QSet<QString>& names)
{
    // The scanner takes its text by reference, so it works on a copy here. The callable returns
    // false for each name, which keeps the copy unchanged and lets it leave its output argument
    // unset.
    QString copy = text;
    bool found = false;
    rewriteMetricNames(copy, [&](const QString& name, QString&) {
        found = found || names.contains(name);
        return false;
    });
    return found;
}
