// The common base of zones and stems: a name, the glyph tags the item applies to, and a per-size
// program of integers.
#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <map>
#include <set>
#include <string>

class ovTagged {
public:
    QString name;
    QString tags;
    QMap<int, int> program;

    // " key value" per entry, ascending keys; empty for an empty program.
    QString programText() const;
    // Whitespace-separated decimal pairs; reading ends at the first token that is not a decimal
    // integer or at a key without a value, keeping the complete pairs before it.
    void setProgramText(const QString& text);

    // The parts of a tag text split at white space, semicolons and commas, added to out.
    static bool tagsSet(const QString& text, QSet<QString>& out);
    bool tagsSet(QSet<QString>& out, bool) const;
    static QString tagsString(const QSet<QString>& tags);
    void set_ts_tags(const std::set<std::string>& tags);
    // An item without tags, an empty set or "*" meet everything; otherwise the sets must share one.
    bool tagsInsersect(const QSet<QString>& tags) const;
};

void _toProgram(const QMap<int, int>& program, std::map<unsigned short, short>& out);
void _fromProgram(const std::map<unsigned short, short>& program, QMap<int, int>& out);
