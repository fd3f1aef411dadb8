#pragma once

#include "model/designspace/designaxis.h"
#include "model/designspace/designrule.h"
#include "model/designspace/designsource.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

// The records of one designspace document, read by the loaders of each record.
struct DesignSpaceDocument {
    QList<DesignAxis> axes;
    QList<DesignSource> sources;
    QList<DesignInstance> instances;
    QList<DesignRule> rules;
    QDomElement lib;      // the "lib" element, for the property-list reader
    QStringList warnings; // values read with a default that changes what the document means

    // Parses the file (fetching no external entity or file) and walks the root's children.
    // False with "file:line:column: message" when the file cannot be read or parsed.
    bool read(const QString& path, QString* error = nullptr);
    bool readElement(const QDomElement& root, const QString& familyName);

private:
    QDomDocument m_doc;
};
