// Prepares the writing of a project: its folder, the XML document with the root "project", the
// fonts and the canvases that still show something, and the progress of the whole write, 100
// units per font. What a project file holds is not fixed: run() writes nothing.
#pragma once

#include "model/object/ovobject.h"
#include "model/storage/ovblockpackagewriter.h"
#include "model/storage/ovdomxml.h"
#include "model/storage/storageinfo.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QThread>

namespace ts {
class Package;
}

class ovProjectWriterThread : public QThread {
    Q_OBJECT
public:
    explicit ovProjectWriterThread(QObject* parent = nullptr);

    bool init(const QString& path, const QList<ts::Package*>& packages, const QString& name,
              const ovObject& workspace, ovBlockPackageWriter::Format format);

    const QString& folder() const { return m_path; }
    const QList<ts::Package*>& packages() const { return m_packages; }
    const QList<ovObject>& canvases() const { return m_canvases; }
    ovBlockPackageWriter::Format format() const { return m_format; }
    int total() const { return m_total; }
    int done() const { return m_done; }
    const QString& projectName() const { return m_name; }
    const StorageInfo& storage() const { return m_storage; }
    const ovDomDocument& document() const { return m_document; }
    ovDomElement root() const { return m_root; }

public slots:
    void _on_package_progress(int value);

signals:
    void projectWriterStarted(QString message);
    void projectWriterProgress(int percent);
    void projectWriterFinished(bool ok);

protected:
    void run() override {}

private:
    QString m_path;
    QList<ts::Package*> m_packages;
    QList<ovObject> m_canvases;
    ovBlockPackageWriter::Format m_format = ovBlockPackageWriter::Binary;
    int m_total = 0;
    int m_done = 0;
    QString m_name;
    QElapsedTimer m_timer;
    StorageInfo m_storage;
    ovDomDocument m_document;
    ovDomElement m_root;
    ovDomElement m_second;
};
