/*
 * Sets up a project write and turns the progress of single packages into a throttled overall
 * percentage. init() must succeed first, because it computes the total and starts the timer that
 * the progress slot checks.
 */
#include "model/storage/ovprojectwriterthread.h"

#include "model/storage/ovprojecthost.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kUnitsPerPackage = 100;
constexpr qint64 kProgressIntervalMs = 100;

} // namespace

ovProjectWriterThread::ovProjectWriterThread(QObject* parent)
    : QThread(parent), m_storage(0), m_document(QString()), m_second(QString())
{
    m_storage.formatVersion = 8;
    m_storage.precision = 4;
}

bool ovProjectWriterThread::init(const QString& path, const QList<ts::Package*>& packages, const QString& name,
                                 const ovObject& workspace, ovBlockPackageWriter::Format format)
{
    m_packages = packages;
    m_storage.mode = 2;
    m_total = packages.size() * kUnitsPerPackage;
    m_done = 0;
    m_path = path;
    m_name = name;
    m_format = format;
    QDir dir(path);
    if (!dir.exists())
        QDir().mkpath(path);
    const QFileInfo folder(path);
    // Also catches a failed mkpath, whose result is not checked, and a path that names a plain
    // file.
    if (!folder.isDir() || !folder.isExecutable())
        return false;
    m_root = m_document.createElement(QStringLiteral("project"));
    m_document.appendChild(m_root);
    m_timer.start();
    m_canvases.clear();
    if (ovProjectHost* host = ovProjectHost::instance())
        for (const ovObject& canvas : host->canvases(workspace))
            if (host->hasLiveProducer(canvas))
                m_canvases.append(canvas);
    return true;
}

void ovProjectWriterThread::_on_package_progress(int value)
{
    if (!m_timer.isValid() || m_timer.elapsed() < kProgressIntervalMs || m_total <= 0)
        return;
    // With 3 packages the total is 300, so a value of 50 with nothing done yet gives 5000 / 300,
    // cut to 16. The floating-point factor keeps the product from overflowing int.
    emit projectWriterProgress(int((value + m_done) * 100.0 / m_total));
    m_timer.restart();
}
