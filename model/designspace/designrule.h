#pragma once

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class ovAxis;
class ovLocation;
class ovPackage;

// One axis range of a substitution rule, bounds included.
struct DesignCondition {
    // A bound a document does not give.
    static constexpr double unset = 10000000;

    QString name;      // the axis name
    QString shortName; // filled when the condition comes from a glyph tag
    double minimum = unset;
    double maximum = unset;

    DesignCondition() = default;
    // warnings, when given, receives a line for each bound that does not read as a number.
    explicit DesignCondition(const QDomElement& element, QStringList* warnings = nullptr);

    bool operator<(const DesignCondition& o) const;
    // The short name is not compared.
    bool operator==(const DesignCondition& o) const;
};

// A substitution rule: where every condition of at least one set holds, each glyph of subs is
// shown as its substitute. Glyphs are identifiers of the run's glyph-name table.
struct DesignRule {
    QList<QList<DesignCondition>> conditionSets;
    QMap<unsigned, unsigned> subs;
    bool processingLast = false;

    DesignRule() = default;
    DesignRule(const QDomElement& element, bool processingLast, QStringList* warnings = nullptr);

    // Compares the condition sets only.
    bool operator==(const DesignRule& o) const;

    void appendConditions(const DesignRule& other);
    void appendSubs(const DesignRule& other);

    static bool loadConditions(const QDomElement& element, QList<DesignCondition>& conditions,
                               QStringList* warnings = nullptr);
    static void loadRules(QList<DesignRule>& rules, const QDomElement& element, QStringList* warnings = nullptr);

    // The rules of every glyph tag of the font, merged.
    static void collectRules(const ovPackage& package, const QList<ovAxis>& axes, QList<DesignRule>& rules);
    // The substitute at the location: the first rule that replaces the glyph and whose set holds.
    static unsigned findRuleId(unsigned glyphId, const QList<DesignRule>& rules, const ovLocation& location);
    static QString findRule(const QString& glyphName, const QList<DesignRule>& rules, const ovLocation& location);
};

// One glyph tag into a rule: "~wt>600" on a.bold replaces a where the weight is 600 or more.
bool interpret_rule(const QString& tag, DesignRule& rule, const QString& glyphName, unsigned glyphNameId,
                    const QList<ovAxis>& axes);
void _add_rule(QList<DesignRule>& rules, const DesignRule& rule);
int find_rule_pair(const QList<DesignRule>& rules, const DesignRule& rule);
int find_rule_conditions(const QList<DesignRule>& rules, const DesignRule& rule);
bool check_condition(const QList<DesignCondition>& conditions, const ovLocation& location);
