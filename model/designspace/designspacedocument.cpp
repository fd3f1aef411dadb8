/*
 * Reads a designspace document into record lists by handing each known child of the root to the
 * loader for its kind. read parses the file into m_doc and passes the root on to readElement,
 * which sorts the children by tag name and can also be called with an element from elsewhere.
 */
#include "model/designspace/designspacedocument.h"

#include <QFile>
#include <QFileInfo>

bool DesignSpaceDocument::read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // A document comes from outside: Qt's DOM parser resolves no external entity, so nothing
    // is read from other files or the network.
    QString message;
    int line = 0, column = 0;
    if (!m_doc.setContent(&file, &message, &line, &column)) {
        if (error)
            *error = QStringLiteral("%1:%2:%3: %4").arg(path).arg(line).arg(column).arg(message);
        return false;
    }
    // The file's base name goes to the source loader as the family name; just the last suffix is
    // dropped, so "Foo.v2.designspace" gives "Foo.v2".
    return readElement(m_doc.documentElement(), QFileInfo(path).completeBaseName());
}

bool DesignSpaceDocument::readElement(const QDomElement& root, const QString& familyName)
{
    if (root.isNull())
        return false;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("axes"))
            DesignAxis::loadAxes(axes, e);
        else if (tag == QLatin1String("sources"))
            DesignSource::loadSources(sources, e, familyName);
        else if (tag == QLatin1String("instances"))
            DesignInstance::loadInstances(instances, e);
        else if (tag == QLatin1String("rules"))
            DesignRule::loadRules(rules, e, &warnings);
        else if (tag == QLatin1String("lib"))
            lib = e;
    }
    return true;
}
