/*
 * Converts tags and per-size programs between their text, Qt and standard library forms, and
 * decides whether an item's tags meet a wanted set. Tags stay stored as one string, so a test
 * splits it afresh through the static tagsSet, while set_ts_tags joins with commas, which that
 * split accepts. The free functions carry programs between the int map and the 16-bit map of the
 * font data, replacing whatever the target held.
 */
#include "model/font/ovtagged.h"

#include <QRegularExpression>
#include <QStringList>

QString ovTagged::programText() const
{
    QString out;
    for (auto it = program.constBegin(); it != program.constEnd(); ++it)
        out += QStringLiteral(" %1 %2").arg(it.key()).arg(it.value());
    return out;
}

void ovTagged::setProgramText(const QString& text)
{
    // Cleared before parsing, so bad text still drops the old program: "12 80 14 x" leaves only 12
    // -> 80. A repeated key keeps its last value.
    program.clear();
    const QStringList tokens = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (int i = 0; i + 1 < tokens.size(); i += 2) {
        bool keyOk = false;
        bool valueOk = false;
        const int key = tokens[i].toInt(&keyOk, 10);
        const int value = tokens[i + 1].toInt(&valueOk, 10);
        if (!keyOk || !valueOk)
            return;
        program.insert(key, value);
    }
}

bool ovTagged::tagsSet(const QString& text, QSet<QString>& out)
{
    if (text.isEmpty())
        return false;
    static const QRegularExpression split(QStringLiteral("[\\s;,]+"));
    bool found = false;
    for (const QString& part : text.split(split, Qt::SkipEmptyParts)) {
        out.insert(part);
        found = true;
    }
    // Tells whether this text gave a part, whatever out held before; " ;, " gives false.
    return found;
}

bool ovTagged::tagsSet(QSet<QString>& out, bool) const { return tagsSet(tags, out) && !out.isEmpty(); }

QString ovTagged::tagsString(const QSet<QString>& set)
{
    QStringList parts;
    // QSet has no fixed order, so equal sets may give differently ordered texts.
    for (const QString& t : set)
        parts << t;
    return parts.join(QLatin1Char(','));
}

void ovTagged::set_ts_tags(const std::set<std::string>& set)
{
    QStringList parts;
    for (const std::string& t : set)
        parts << QString::fromUtf8(t.data(), int(t.size()));
    tags = parts.join(QLatin1Char(','));
}

bool ovTagged::tagsInsersect(const QSet<QString>& other) const
{
    if (other.isEmpty() || tags.isEmpty() || other.contains(QStringLiteral("*")))
        return true;
    QSet<QString> own;
    // Tags made up only of separators count as no tags.
    if (!tagsSet(tags, own))
        return true;
    return own.intersects(other);
}

void _toProgram(const QMap<int, int>& program, std::map<unsigned short, short>& out)
{
    out.clear();
    // Keys must lie in 0 to 65535 and values in -32768 to 32767 to survive the round trip through
    // _fromProgram.
    for (auto it = program.constBegin(); it != program.constEnd(); ++it)
        out[static_cast<unsigned short>(it.key())] = static_cast<short>(it.value());
}

void _fromProgram(const std::map<unsigned short, short>& program, QMap<int, int>& out)
{
    out.clear();
    for (const auto& e : program)
        out.insert(int(e.first), int(e.second));
}
