// A project: a name and the location of its project file, kept by the workspace as its current
// project.
#pragma once

#include "model/object/ovobject.h"

#include <QString>

class ProjectImpl : public ObjectImpl {
public:
    QString name;
    QString uri;
};

class ovProject : public ovObject {
public:
    ovProject() = default;
    explicit ovProject(const ovObject& o) : ovObject(o) {}
    ovProject(const QString& name, const QString& uri);

    static ovObject createInstance();

    QString projectName() const;
    QString projectUri() const;

private:
    ProjectImpl* project() const;
};
