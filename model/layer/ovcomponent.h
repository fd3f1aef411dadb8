// A component as font export and scripts see it on a layer: a glyph name placed by a transform.
#pragma once

#include <QString>
#include <QTransform>

struct ovComponent {
    QString name;
    QTransform transform;

    ovComponent() = default;
    ovComponent(const QString& glyphName, const QTransform& t) : name(glyphName), transform(t) {}
    bool operator==(const ovComponent& o) const { return name == o.name && transform == o.transform; }
    bool operator!=(const ovComponent& o) const { return !(*this == o); }
};
