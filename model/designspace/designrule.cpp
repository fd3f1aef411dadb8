/*
 * Builds glyph substitution rules from two sources, designspace XML and the tags on a font's
 * glyphs, and finds the substitute for a glyph at a location. loadRules appends one rule per XML
 * element as it stands. collectRules walks the glyphs, lets interpret_rule parse each tag into a
 * fresh rule, and merges it through _add_rule. Merging compares condition lists element by
 * element, so interpret_rule sorts them first. findRuleId then takes rules in list order and uses
 * check_condition on their sets, so the order of the list decides between competing rules.
 */
#include "model/designspace/designrule.h"

#include "model/designspace/designspaceutils.h"
#include "model/variations/ovaxis.h"
#include "model/glyph/ovglyph.h"
#include "model/variations/ovlocation.h"
#include "model/font/ovpackage.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"

#include <algorithm>

namespace {

// A missing attribute and an unreadable one give different results: unset for the first, 0 plus an
// optional warning for the second.
double readBound(const QDomElement& element, const char* attr, QStringList* warnings)
{
    const QString name = QLatin1String(attr);
    if (!element.hasAttribute(name))
        return DesignCondition::unset;
    bool ok = false;
    const double v = element.attribute(name).toDouble(&ok);
    // The document's reading gives 0, and a rule then fires where nobody asked: say so.
    if (!ok && warnings)
        warnings->append(QStringLiteral("line %1: condition \"%2\" has a %3 that is no number: \"%4\"")
                             .arg(element.lineNumber())
                             .arg(element.attribute(QStringLiteral("name")), name, element.attribute(name)));
    return ok ? v : 0;
}

// Orders whole condition sets by their first differing condition, a shorter set going before a
// longer one that begins with it.
bool setLess(const QList<DesignCondition>& a, const QList<DesignCondition>& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

int firstOperator(const QString& s)
{
    for (int i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('<') || s.at(i) == QLatin1Char('>'))
            return i;
    }
    return -1;
}

} // namespace

DesignCondition::DesignCondition(const QDomElement& element, QStringList* warnings)
{
    name = element.attribute(QStringLiteral("name"));
    minimum = readBound(element, "minimum", warnings);
    maximum = readBound(element, "maximum", warnings);
}

// Sorts by name, then minimum, then maximum, the same three fields that operator== compares, so
// the two agree on what is equal.
bool DesignCondition::operator<(const DesignCondition& o) const
{
    if (name != o.name)
        return name < o.name;
    if (minimum != o.minimum)
        return minimum < o.minimum;
    return maximum < o.maximum;
}

bool DesignCondition::operator==(const DesignCondition& o) const
{
    return name == o.name && minimum == o.minimum && maximum == o.maximum;
}

DesignRule::DesignRule(const QDomElement& element, bool last, QStringList* warnings)
{
    // Conditions placed directly under the rule form a single set and win: conditionset elements
    // are read only when there are none. A conditionset without conditions is dropped.
    QList<DesignCondition> direct;
    if (loadConditions(element, direct, warnings)) {
        conditionSets.append(direct);
    } else {
        for (QDomElement set = element.firstChildElement(QStringLiteral("conditionset")); !set.isNull();
             set = set.nextSiblingElement(QStringLiteral("conditionset"))) {
            QList<DesignCondition> conditions;
            if (loadConditions(set, conditions, warnings))
                conditionSets.append(conditions);
        }
    }
    // A glyph named in several sub elements keeps the last substitute, since the map holds one
    // entry per glyph.
    for (QDomElement sub = element.firstChildElement(QStringLiteral("sub")); !sub.isNull();
         sub = sub.nextSiblingElement(QStringLiteral("sub")))
        subs.insert(n2id(sub.attribute(QStringLiteral("name"))), n2id(sub.attribute(QStringLiteral("with"))));
    // The flag on the enclosing rules element, passed in by loadRules, cannot be switched off by a
    // single rule.
    processingLast = last || element.attribute(QStringLiteral("processing")) == QLatin1String("last");
}

bool DesignRule::operator==(const DesignRule& o) const { return conditionSets == o.conditionSets; }

void DesignRule::appendConditions(const DesignRule& other)
{
    conditionSets.append(other.conditionSets);
    // operator== compares the sets in list order, so they are put back in a fixed order after each
    // merge. Otherwise the same sets, gathered in another order, would not match.
    std::stable_sort(conditionSets.begin(), conditionSets.end(), setLess);
}

// On a shared glyph the other rule's substitute replaces the present one.
void DesignRule::appendSubs(const DesignRule& other)
{
    for (auto it = other.subs.constBegin(); it != other.subs.constEnd(); ++it)
        subs.insert(it.key(), it.value());
}

// Replaces the contents of conditions and answers whether any were found, which lets the
// constructor fall back to conditionset elements.
bool DesignRule::loadConditions(const QDomElement& element, QList<DesignCondition>& conditions, QStringList* warnings)
{
    conditions.clear();
    for (QDomElement c = element.firstChildElement(QStringLiteral("condition")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("condition")))
        conditions.append(DesignCondition(c, warnings));
    return !conditions.isEmpty();
}

void DesignRule::loadRules(QList<DesignRule>& rules, const QDomElement& element, QStringList* warnings)
{
    const bool last = element.attribute(QStringLiteral("processing")) == QLatin1String("last");
    for (QDomElement r = element.firstChildElement(QStringLiteral("rule")); !r.isNull();
         r = r.nextSiblingElement(QStringLiteral("rule")))
        rules.append(DesignRule(r, last, warnings));
}

bool interpret_rule(const QString& tag, DesignRule& rule, const QString& glyphName, unsigned glyphNameId,
                    const QList<ovAxis>& axes)
{
    // The marker splits the tag: the glyph to replace stands before it and the conditions after
    // it. '~' is looked for first, and '^' only when there is no '~'; '^' sets processingLast.
    rule.processingLast = false;
    int m = tag.indexOf(QLatin1Char('~'));
    if (m < 0) {
        m = tag.indexOf(QLatin1Char('^'));
        if (m < 0)
            return false;
        rule.processingLast = true;
    }
    QString source = tag.left(m);
    // With nothing before the marker, the replaced glyph is the tagged one without its last
    // suffix: a.sc.bold stands in for a.sc. A name without a dot gives no source, hence no rule.
    if (m == 0) {
        const int dot = glyphName.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            return false;
        source = glyphName.left(dot);
    }
    // Stored before the conditions are parsed, so a false return can leave a partly filled rule
    // that the caller has to drop.
    rule.subs.insert(n2id(source), glyphNameId);

    QString rest = tag.mid(m + 1);
    // Bounds are inclusive, so ">=600" and ">600" mean the same and the sign can go.
    rest.remove(QLatin1Char('='));
    const QStringList parts = rest.split(QLatin1Char('&'));
    QList<DesignCondition> conditions;
    for (const QString& part : parts) {
        QString key;
        double minimum = DesignCondition::unset, maximum = DesignCondition::unset, last = 0;
        const int op = firstOperator(part);
        if (op < 0) {
            // A bare number is clear only when the font has a single axis. It becomes the lower
            // bound, up to the axis maximum: "~600" on an axis ending at 1000 gives 600 to 1000.
            if (axes.size() == 1 && _is_number(part)) {
                DesignCondition c;
                c.name = axes[0].name.toLower();
                c.shortName = axes[0].shortName;
                c.minimum = part.toDouble();
                c.maximum = axes[0].designMaximum;
                conditions.append(c);
            }
            continue;
        }
        const QChar opc = part.at(op);
        const QString L = part.left(op);
        const QString R = part.mid(op + 1);
        // A second operator allows a range in one part. In "400<wt<700" L is 400, M is wt and T is
        // 700, giving 400 to 700; "wt>400<700" gives the same range.
        const int op2 = firstOperator(R);
        const QString M = op2 < 0 ? R : R.left(op2);
        // With the number on the left the operator reads the other way round: "600<wt" sets the
        // minimum, while "wt<600" sets the maximum.
        if (_is_number(L)) {
            last = L.toDouble();
            (opc == QLatin1Char('<') ? minimum : maximum) = last;
            key = M;
        } else {
            key = L;
            if (!_is_number(M))
                continue;
            last = M.toDouble();
            (opc == QLatin1Char('<') ? maximum : minimum) = last;
        }
        if (op2 >= 0) {
            const QChar opc2 = R.at(op2);
            const QString T = R.mid(op2 + 1);
            if (_is_number(T)) {
                (opc2 == QLatin1Char('<') ? maximum : minimum) = T.toDouble();
            } else {
                key = T;
                (opc2 == QLatin1Char('<') ? minimum : maximum) = last;
            }
        }
        if (key.isEmpty())
            continue;
        // A part whose key matches no axis is left out, and the remaining parts still make up the
        // rule.
        const int ai = findAxisByKey(axes, key);
        if (ai < 0)
            continue;
        const ovAxis& axis = axes[ai];
        // Open ends take the axis limits and given ones are held within them, so "wt>600" on a 0
        // to 1000 axis becomes 600 to 1000. "wt>1200" becomes 1200 to 1000, which no value meets.
        minimum = minimum == DesignCondition::unset ? axis.designMinimum : std::max(minimum, axis.designMinimum);
        maximum = maximum == DesignCondition::unset ? axis.designMaximum : std::min(maximum, axis.designMaximum);
        // A range covering the whole axis restricts nothing and is dropped. If no condition is
        // left after that, the tag yields no rule.
        if (minimum == axis.designMinimum && maximum == axis.designMaximum)
            continue;
        DesignCondition c;
        c.name = axis.name.toLower();
        c.shortName = axis.shortName;
        c.minimum = minimum;
        c.maximum = maximum;
        conditions.append(c);
    }
    // Sorting makes "a&b" and "b&a" produce equal lists, which find_rule_conditions depends on to
    // merge them.
    std::sort(conditions.begin(), conditions.end());
    if (conditions.isEmpty())
        return false;
    rule.conditionSets.append(conditions);
    return true;
}

// Only the first substitution of the given rule is looked up, which is enough for a rule fresh
// from interpret_rule, as that holds exactly one. The empty test comes first because firstKey
// needs an entry.
int find_rule_pair(const QList<DesignRule>& rules, const DesignRule& rule)
{
    if (rule.subs.isEmpty())
        return -1;
    const unsigned from = rule.subs.firstKey(), to = rule.subs.first();
    for (int i = 0; i < rules.size(); ++i) {
        auto it = rules[i].subs.constFind(from);
        if (it != rules[i].subs.constEnd() && *it == to)
            return i;
    }
    return -1;
}

int find_rule_conditions(const QList<DesignRule>& rules, const DesignRule& rule)
{
    for (int i = 0; i < rules.size(); ++i) {
        if (rules[i] == rule)
            return i;
    }
    return -1;
}

// The pair test runs before the conditions test. With "~wt>600" on both a.bold and b.bold, the
// first rule is appended; the second finds no equal pair but equal conditions, so one rule ends up
// with both substitutions.
void _add_rule(QList<DesignRule>& rules, const DesignRule& rule)
{
    const int pair = find_rule_pair(rules, rule);
    if (pair >= 0) {
        rules[pair].appendConditions(rule);
        return;
    }
    const int same = find_rule_conditions(rules, rule);
    if (same >= 0)
        rules[same].appendSubs(rule);
    else
        rules.append(rule);
}

bool check_condition(const QList<DesignCondition>& conditions, const ovLocation& location)
{
    for (const DesignCondition& c : conditions) {
        // Conditions from tags carry a short name, while those from a document have only the axis
        // name, so both keys are tried.
        auto it = location.constFind(c.shortName);
        if (it == location.constEnd())
            it = location.constFind(c.name);
        // A location that says nothing about the axis fails the condition; no default value is
        // assumed.
        if (it == location.constEnd())
            return false;
        if (it->value < c.minimum || it->value > c.maximum)
            return false;
    }
    // An empty list holds everywhere, but neither the XML reader nor interpret_rule stores an
    // empty set.
    return true;
}

// Returns 0 when nothing applies, so 0 cannot stand for a glyph here. A rule that lists the glyph
// but has no set that holds does not end the search; later rules still get their turn.
unsigned DesignRule::findRuleId(unsigned glyphId, const QList<DesignRule>& rules, const ovLocation& location)
{
    if (glyphId == 0)
        return 0;
    for (const DesignRule& r : rules) {
        auto it = r.subs.constFind(glyphId);
        if (it == r.subs.constEnd())
            continue;
        for (const QList<DesignCondition>& set : r.conditionSets) {
            if (check_condition(set, location))
                return *it;
        }
    }
    return 0;
}

QString DesignRule::findRule(const QString& glyphName, const QList<DesignRule>& rules, const ovLocation& location)
{
    if (glyphName.isEmpty())
        return QString();
    const unsigned id = findRuleId(n2id(glyphName), rules, location);
    return id ? id2n(id) : QString();
}

void DesignRule::collectRules(const ovPackage& package, const QList<ovAxis>& axes, QList<DesignRule>& rules)
{
    if (!package.isValid())
        return;
    ts::Package* tp = package.tsPackage();
    if (!tp || !tp->font)
        return;
    // New rules join whatever the list already holds and can merge into it, since nothing is
    // cleared here.
    rules.reserve(128);
    for (ts::Glyph* g : tp->font->glyphs) {
        if (!g)
            continue;
        QStringList tags;
        QString name;
        unsigned id = 0;
        // A glyph that already has an ovGlyph is read through it; otherwise tags and name come
        // straight from the core glyph, with the identifier looked up by name when nameID is 0.
        if (ovGlyph::hasInstance(g)) {
            const ovGlyph glyph(g, tp);
            if (const std::set<QString>* t = glyph.tags())
                for (const QString& s : *t)
                    tags << s;
            name = glyph.name();
            id = glyph.nameId();
        } else {
            for (const auto& kv : g->tags)
                tags << QString::fromStdString(kv.first);
            name = QString::fromStdString(g->name);
            id = g->nameID ? g->nameID : n2id(name);
        }
        for (const QString& tag : tags) {
            // A new rule for each tag is required: interpret_rule adds to the substitutions and
            // condition sets without clearing them.
            DesignRule rule;
            if (interpret_rule(tag, rule, name, id, axes))
                _add_rule(rules, rule);
        }
    }
}
