#include "model/storage/ovproject.h"

ovProject::ovProject(const QString& name, const QString& uri) : ovObject(new ProjectImpl)
{
    if (ProjectImpl* p = project()) {
        p->name = name;
        p->uri = uri;
    }
}

ovObject ovProject::createInstance() { return ovProject(QString(), QString()); }

// A project keeps the object type of the object base, so the handle cannot tell a project from
// another plain object by type: only objects made as projects are ever wrapped in it.
ProjectImpl* ovProject::project() const { return isLive() ? dynamic_cast<ProjectImpl*>(impl()) : nullptr; }

QString ovProject::projectName() const
{
    ProjectImpl* p = project();
    return p ? p->name : QString();
}

QString ovProject::projectUri() const
{
    ProjectImpl* p = project();
    return p ? p->uri : QString();
}
