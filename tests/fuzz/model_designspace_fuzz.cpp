// Arbitrary bytes as a designspace document through the record loaders and the rules, and as a
// glyph tag through the rule reader.
#include "model/designspace/designrule.h"
#include "model/designspace/designspacedocument.h"
#include "model/variations/ovaxis.h"
#include "model/variations/ovlocation.h"

#include <QDomDocument>

#include <cstddef>
#include <cstdint>

// Takes one input down two paths. If the bytes parse as XML, the document's axes, sources and
// rules are loaded and every substitution key is looked up at a fixed location. Whether or not
// they parse, the same bytes then serve as a glyph tag, turned into rules and axis instances.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QDomDocument dom;
    if (dom.setContent(bytes)) {
        DesignSpaceDocument doc;
        doc.readElement(dom.documentElement(), QStringLiteral("Sans"));
        for (const DesignAxis& a : doc.axes)
            (void)a.instancesName();
        for (const DesignSource& s : doc.sources)
            (void)s.name();
        ovLocation loc;
        loc.insert(QStringLiteral("weight"), LocationValue(600));
        for (const DesignRule& r : doc.rules)
            for (auto it = r.subs.constBegin(); it != r.subs.constEnd(); ++it)
                (void)DesignRule::findRuleId(it.key(), doc.rules, loc);
    }

    ovAxis weight{QStringLiteral("Weight")};
    weight.designMinimum = 100;
    weight.designMaximum = 900;
    ovAxis width{QStringLiteral("Width")};
    // The cut at 256 bytes may split a UTF-8 sequence; fromUtf8 then puts a replacement character
    // there.
    const QString tag = QString::fromUtf8(bytes.left(256));
    DesignRule rule;
    interpret_rule(tag, rule, QStringLiteral("a.bold"), 7, {weight, width});
    DesignRule single;
    // The same tag again with the width axis left out, so a width part has no axis to match.
    interpret_rule(tag, single, QStringLiteral("a.bold"), 7, {weight});
    QList<DesignRule> rules;
    _add_rule(rules, rule);
    // The second rule is added to a list that already went through the first add.
    _add_rule(rules, single);
    (void)ovAxisInstance::fromString(tag, QStringLiteral("Width"));
    weight.string2instances(tag);
    return 0;
}
