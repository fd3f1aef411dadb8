// Substitution rules kept as glyph tags: each tag form into its rule, merging, and which glyph a
// location shows.
#include "model/designspace/designrule.h"
#include "model/designspace/designspaceutils.h"
#include "model/variations/ovaxis.h"
#include "model/glyph/ovglyph.h"
#include "model/variations/ovlocation.h"
#include "model/font/ovpackage.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Only the design range is filled in, since that is what tag limits are clamped to: with 100..900,
// a limit of 1200 counts as 900. The user-space fields keep whatever the constructor gives them.
ovAxis axis(const char* name, const char* shortName, double lo, double hi)
{
    ovAxis a{QString(QLatin1String(name))};
    a.shortName = QLatin1String(shortName);
    a.designMinimum = lo;
    a.designMaximum = hi;
    return a;
}

QList<ovAxis> twoAxes() { return {axis("Weight", "wt", 100, 900), axis("Width", "wd", 50, 200)}; }

struct Tagged {
    const char* glyph;
    const char* tag;
};

// Tags go through interpret_rule in the order given. A refused tag adds nothing, and _add_rule can
// fold an accepted one into an earlier rule, so the result may be shorter than the input.
QList<DesignRule> rulesOf(std::initializer_list<Tagged> tags, const QList<ovAxis>& axes)
{
    QList<DesignRule> rules;
    for (const Tagged& t : tags) {
        DesignRule r;
        if (interpret_rule(QLatin1String(t.tag), r, QLatin1String(t.glyph), n2id(QLatin1String(t.glyph)), axes))
            _add_rule(rules, r);
    }
    return rules;
}

// "from>to: name lo..hi, name lo..hi | ..." for comparing whole rules.
QString describe(const DesignRule& r)
{
    QStringList pairs;
    for (auto it = r.subs.constBegin(); it != r.subs.constEnd(); ++it)
        pairs << id2n(it.key()) + QLatin1Char('>') + id2n(it.value());
    // Substitutions are keyed by glyph id, so sorting the text keeps id order out of the
    // comparison. Condition sets and their conditions are not sorted, so their order is part of
    // what the tests compare.
    pairs.sort();
    QStringList sets;
    for (const auto& set : r.conditionSets) {
        QStringList cs;
        for (const DesignCondition& c : set)
            cs << QStringLiteral("%1 %2..%3").arg(c.name).arg(c.minimum).arg(c.maximum);
        sets << cs.join(QStringLiteral(", "));
    }
    return pairs.join(QLatin1Char(' ')) + QStringLiteral(": ") + sets.join(QStringLiteral(" | ")) +
           (r.processingLast ? QStringLiteral(" last") : QString());
}

QStringList describeAll(const QList<DesignRule>& rules)
{
    QStringList out;
    for (const DesignRule& r : rules)
        out << describe(r);
    return out;
}

// The keys are the axes' short names. The default width of 100 lies exactly on the limit of a
// "wd<100" condition.
ovLocation at(double wt, double wd = 100)
{
    ovLocation l;
    l.insert(QStringLiteral("wt"), LocationValue(wt));
    l.insert(QStringLiteral("wd"), LocationValue(wd));
    return l;
}

} // namespace

TEST(DesignRules, tagFormsIntoRules)
{
    // Case has to stay an aggregate: filling the member straight from the braces makes the array
    // behind each initializer_list live as long as cases. A constructor taking the list would
    // leave the member pointing at an expired temporary.
    struct Case {
        std::initializer_list<Tagged> tags;
        QStringList rules;
    } cases[] = {
        {{{"a.bold", "~wt>=600"}}, {"a>a.bold: weight 600..900"}},
        {{{"a.bold", "~WT>600"}}, {"a>a.bold: weight 600..900"}},
        {{{"a.bold", "~weight>600"}}, {"a>a.bold: weight 600..900"}},
        {{{"dollar.heavy", "dollar~400<wt<700"}}, {"dollar>dollar.heavy: weight 400..700"}},
        {{{"a.alt", "^wd<100&wt>300"}}, {"a>a.alt: weight 300..900, width 50..100 last"}},
        {{{"a.alt", "~700>wt>400"}}, {"a>a.alt: weight 400..700"}},
        {{{"a.bold", "~wt>50"}}, {}},
        {{{"bold", "~wt>600"}}, {}},
        {{{"a.bold", "~opsz>12"}}, {}},
        {{{"a.bold", "~600"}}, {}}, // a bare number needs a font with one axis
        {{{"a.bold", "~wt>600"}, {"a.bold", "~wd<80"}}, {"a>a.bold: weight 600..900 | width 50..80"}},
        {{{"a.bold", "~wt>600"}, {"b.bold", "~wt>600"}}, {"a>a.bold b>b.bold: weight 600..900"}},
        {{{"a.bold", "x~wt>600"}}, {"x>a.bold: weight 600..900"}},
        {{{"a.bold", "bold"}}, {}},
        {{{"a.bold", "~wt>600&opsz<3&&"}}, {"a>a.bold: weight 600..900"}},
        {{{"a.bold", "~1200>wt"}}, {}}, // clamped to the whole range
        {{{"a.bold", "~wt>700&wt<600"}}, {"a>a.bold: weight 100..600, weight 700..900"}},
    };
    // The table fixes several rules: ">" and ">=" give the same limit; with no name before "~" or
    // "^" the source is the tagged glyph's name without its suffix, so "bold" has none; an unknown
    // axis loses only its own condition; and a condition spanning the whole axis range makes no
    // rule.
    for (const Case& c : cases) {
        const QStringList got = describeAll(rulesOf(c.tags, twoAxes()));
        EXPECT_EQ(got, c.rules) << c.tags.begin()->tag << " -> " << got.join(QStringLiteral(" ; ")).toStdString();
    }
    // With a single axis the bare number is taken as a lower limit, so "~600" runs from 600 to the
    // design maximum, 900.
    const QStringList single = describeAll(rulesOf({{"a.bold", "~600"}}, {axis("Weight", "wt", 100, 900)}));
    EXPECT_EQ(single, QStringList{"a>a.bold: weight 600..900"});
}

TEST(DesignRules, findsTheSubstituteAtALocation)
{
    const QList<DesignRule> rules =
        rulesOf({{"a.bold", "~wt>=600"}, {"a.black", "a~wt>500"}, {"a.alt", "^wd<100&wt>300"}}, twoAxes());
    // At weight 600 both a.bold (600..900) and a.black (500..900) match. The earlier rule wins, so
    // the order of the tags above matters.
    EXPECT_EQ(DesignRule::findRule(QStringLiteral("a"), rules, at(600)), QStringLiteral("a.bold"));
    EXPECT_EQ(DesignRule::findRule(QStringLiteral("a"), rules, at(599.9)), QStringLiteral("a.black"));
    EXPECT_EQ(DesignRule::findRule(QStringLiteral("a"), rules, at(400, 80)), QStringLiteral("a.alt"));
    // Weight 400 fits a.alt's 300..900 but width 150 is outside 50..100, and every condition of a
    // set must hold.
    EXPECT_EQ(DesignRule::findRule(QStringLiteral("a"), rules, at(400, 150)), QString());
    EXPECT_EQ(DesignRule::findRule(QString(), rules, at(600)), QString());
    // Id 0 stands for "no glyph" both as the question and as the answer.
    EXPECT_EQ(DesignRule::findRuleId(0, rules, at(600)), 0u);
    // Keys are exact: "Weight" is neither the short name nor the lower-cased name.
    ovLocation other;
    other.insert(QStringLiteral("Weight"), LocationValue(700));
    EXPECT_EQ(DesignRule::findRule(QStringLiteral("a"), rules, other), QString());
    other.insert(QStringLiteral("weight"), LocationValue(700));
    EXPECT_EQ(DesignRule::findRule(QStringLiteral("a"), rules, other), QStringLiteral("a.bold"));
}

TEST(DesignRules, collectedFromTheFontsGlyphTags)
{
    ovGlyph::initStaticData();
    {
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        auto package = std::make_unique<ts::Package>(style, font);
        // The package is built from both objects before remove() is called on them. The font is
        // still used below, so from here on the package is what keeps it alive.
        style->remove();
        font->remove();
        for (const char* n : {"a", "a.bold", "b", "b.bold", "c.alt"}) {
            auto* g = new ts::Glyph(n);
            font->addGlyph(g);
        }
        font->rebuildMaps();
        // The lookup result is dereferenced unchecked, so pass only names added above, and only
        // after rebuildMaps().
        auto glyph = [&](const char* n) { return *font->findGlyph(std::string(n)); };
        glyph("a.bold")->tags["~wt>600"] = "";
        glyph("b.bold")->tags["~wt>600"] = "";
        glyph("c.alt")->tags["plain"] = "";
        const ovPackage p(package.get());
        // An application glyph's own tag set replaces the font-data tags.
        ovGlyph(glyph("c.alt"), package.get()).setTags(QStringList{QStringLiteral("c~wd<80")});
        QList<DesignRule> rules;
        DesignRule::collectRules(p, twoAxes(), rules);
        // Equal conditions on a.bold and b.bold end up in one rule with two substitutions. The
        // source "c" is not a glyph of this font, yet its rule is still collected.
        EXPECT_EQ(describeAll(rules),
                  (QStringList{"a>a.bold b>b.bold: weight 600..900", "c>c.alt: width 50..80"}));
        EXPECT_EQ(DesignRule::findRule(QStringLiteral("c"), rules, at(400, 70)), QStringLiteral("c.alt"));
        QList<DesignRule> none;
        DesignRule::collectRules(ovPackage(), twoAxes(), none);
        EXPECT_TRUE(none.isEmpty());
    }
    // The inner block has closed by now, so the package and the glyph wrappers are gone before the
    // static data is destroyed.
    ovGlyph::destroyStaticData();
}
