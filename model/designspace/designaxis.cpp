/*
 * Reads designspace axes and their labels from XML into plain records, and fills the same records
 * from a font's own axes. An axis is built whole from its element: numbers, map, labels and
 * localised names, with the field defaults staying where a number is missing or unreadable.
 * loadAxes appends one record per axis element, and loadRegisteredAxes uses it to fill a static
 * list shared by the whole program. collectAxes takes its data from font axes instead of XML and
 * replaces what the list held.
 */
#include "model/designspace/designaxis.h"

#include "model/designspace/designspaceutils.h"
#include "model/variations/ovaxis.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

QList<DesignAxis> DesignAxis::registeredAxes;

namespace {

// The field takes the attribute only when it reads as a number.
void readNumber(const QDomElement& e, const char* attr, double& field)
{
    const QString name = QLatin1String(attr);
    if (!e.hasAttribute(name))
        return;
    bool ok = false;
    const double v = e.attribute(name).toDouble(&ok);
    if (ok)
        field = v;
}

} // namespace

DesignAxisInstance::DesignAxisInstance(const QDomElement& element)
{
    name = element.attribute(QStringLiteral("name"));
    readNumber(element, "value", value);
    bool ok = false;
    double v = element.attribute(QStringLiteral("minimum")).toDouble(&ok);
    if (ok) {
        minimum = v;
        hasRange = true;
    }
    v = element.attribute(QStringLiteral("maximum")).toDouble(&ok);
    if (ok) {
        maximum = v;
        hasRange = true;
    }
    // Only the word true, in upper or lower case, counts; a missing attribute means false.
    elidable = element.attribute(QStringLiteral("elidable")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void _load_axis_instances(QList<DesignAxisInstance>& labels, const QDomElement& element)
{
    // Cleared before the null test, so an axis without a labels element ends up with an empty list
    // rather than old entries.
    labels.clear();
    if (element.isNull())
        return;
    for (QDomElement l = element.firstChildElement(QStringLiteral("label")); !l.isNull();
         l = l.nextSiblingElement(QStringLiteral("label")))
        labels.append(DesignAxisInstance(l));
}

DesignAxis::DesignAxis(const QDomElement& element)
{
    tag = element.attribute(QStringLiteral("tag"));
    name = element.attribute(QStringLiteral("name"));
    shortName = element.attribute(QStringLiteral("shortname"));
    readNumber(element, "minimum", minimum);
    readNumber(element, "maximum", maximum);
    readNumber(element, "default", defaultValue);
    _load_map(map, element);
    _load_axis_instances(labels, element.firstChildElement(QStringLiteral("labels")));
    for (QDomElement l = element.firstChildElement(QStringLiteral("labelname")); !l.isNull();
         l = l.nextSiblingElement(QStringLiteral("labelname"))) {
        // Only a leading text node supplies the name, so an empty labelname is skipped. A repeated
        // language keeps its last text.
        const QDomNode first = l.firstChild();
        if (first.isText())
            labelNames.insert(l.attribute(QStringLiteral("xml:lang")), first.toText().data());
    }
}

QString DesignAxis::instancesName() const
{
    static const QRegularExpression special(QStringLiteral("[\\s;,=]"));
    QString out;
    for (const DesignAxisInstance& l : labels) {
        if (l.name.isEmpty())
            continue;
        QString item = l.elidable ? QStringLiteral("(%1)").arg(l.name) : l.name;
        // Quotes go round the brackets as well: an elidable "Semi Bold" at 600 comes out as "(Semi
        // Bold)"=600, with the quotes outermost.
        if (l.name.at(0).isDigit() || l.name.contains(special))
            item = QLatin1Char('"') + item + QLatin1Char('"');
        // Concatenated rather than arg()'d so that percent signs and digits in a name stay as they are.
        out += (out.isEmpty() ? QString() : QStringLiteral(", ")) + item + QLatin1Char('=') +
               QString::number(l.value, 'g', 6);
    }
    return out;
}

void DesignAxis::loadAxes(QList<DesignAxis>& axes, const QDomElement& element)
{
    for (QDomElement a = element.firstChildElement(QStringLiteral("axis")); !a.isNull();
         a = a.nextSiblingElement(QStringLiteral("axis")))
        axes.append(DesignAxis(a));
}

bool DesignAxis::loadRegisteredAxes(const QString& path)
{
    // The list itself is the mark of being loaded: while it is still empty, after a failed read
    // for instance, another call tries again.
    if (!registeredAxes.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument doc;
    // QDomDocument resolves no external entity and fetches nothing.
    if (!doc.setContent(&file)) {
        file.close();
        return false;
    }
    file.close();
    // Only direct children of the root are looked at, and the first axes element ends the search.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("axes")) {
            loadAxes(registeredAxes, e);
            return true;
        }
    }
    return false;
}

int DesignAxis::find_design_axis(const QList<DesignAxis>& axes, const QString& key)
{
    // The same helper resolves axis keys in interpret_rule, so both lookups follow one matching
    // rule.
    return findAxisByKey(axes, key);
}

void DesignAxis::collectAxes(const QList<ovAxis>& fontAxes, QList<DesignAxis>& axes)
{
    axes.clear();
    for (const ovAxis& a : fontAxes) {
        DesignAxis d;
        d.tag = a.tag;
        d.name = _capitalize_words(a.name);
        d.shortName = a.shortName.toLower();
        d.designMinimum = a.designMinimum;
        d.designMaximum = a.designMaximum;
        // The record's own default maximum is 1000, so zero has to be set explicitly.
        d.minimum = d.maximum = d.defaultValue = 0;
        axes.append(d);
    }
}
