// Reading one of the program's own project files into a font object: the checks, the layout the
// version asks for, and the registration of the font in the storage of the load.
#include "model/font/ovpackage.h"
#include "model/package/packageimpl.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <QFile>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcPackageRead, "orvanta.model.package.read")

constexpr qint64 kShortestProjectFile = 64;

ovPackageFileReader*& registeredReader()
{
    static ovPackageFileReader* reader = nullptr;
    return reader;
}

bool refuse(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

// The layout a compact binary file of this version is read in, named as the warnings name it.
const char* layoutOf(int version)
{
    if (version >= 1 && version <= 3)
        return "BinaryFormatVersion_2015_3";
    if (version == 4 || version == 5)
        return "BinaryFormatVersion_2015_5";
    return "BinaryFormatVersion_2016_2";
}

} // namespace

void ovPackage::setFileReader(ovPackageFileReader* reader) { registeredReader() = reader; }
ovPackageFileReader* ovPackage::fileReader() { return registeredReader(); }

bool ovPackage::readFromFile(ovPackage& font, const QString& path, bool reset, StorageInfo* info, ProgressNotifier*,
                             QString* reason)
{
    PackageImpl* p = packageImplOf(font);
    if (!p || !info)
        return refuse(reason, QStringLiteral("no font object or storage to read into"));
    p->fileName = path;
    p->glyphIds.clear();
    if (reset && p->package) {
        PackageImpl::leave(p->package->id, p);
        if (p->ownsPackage)
            delete p->package;
        p->package = nullptr;
        p->ownsPackage = false;
        p->currentMasterCache = nullptr;
    }
    // Only the two project kinds read here; answering true for another kind would report a
    // font that was never read as opened.
    if (info->mode != 2 && info->mode != 5)
        return refuse(reason, QStringLiteral("storage kind %1 is not a project file").arg(info->mode));
    QFile file(path);
    if (!file.exists())
        return refuse(reason, QStringLiteral("%1: no such file").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(reason, QStringLiteral("%1: cannot be opened: %2").arg(path, file.errorString()));
    if (file.size() < kShortestProjectFile)
        return refuse(reason, QStringLiteral("%1: %2 bytes, shorter than a project file (64)").arg(path).arg(file.size()));
    const char* layout = "StyleJSON";
    if (info->mode == 2) {
        const QByteArray head = file.read(4);
        file.close();
        const int version = int((quint32(quint8(head[0])) << 24) | (quint32(quint8(head[1])) << 16) |
                                (quint32(quint8(head[2])) << 8) | quint32(quint8(head[3])));
        if (version < 0)
            return refuse(reason, QStringLiteral("%1: unknown format version %2").arg(path).arg(version));
        info->binaryVersion = version;
        if (version == 0 || version >= 6)
            info->newerLayout = true;
        layout = layoutOf(version);
    }
    file.close();
    QString why;
    ovPackageFileReader* reader = registeredReader();
    if (!reader || !reader->go(font, path, info, &why)) {
        if (!reader)
            why = QStringLiteral("no project reader");
        qCWarning(lcPackageRead).noquote() << "error in" << layout << path << why;
        return refuse(reason, QStringLiteral("%1: %2: %3").arg(path, QString::fromLatin1(layout), why));
    }
    if (packageImplOf(font)) {
        ts::Package* data = font.tsPackage();
        if (data && data->style) {
            const QByteArray utf8 = path.toUtf8();
            data->style->source.path.assign(utf8.constData(), size_t(utf8.size()));
            info->packagesByName.insert(QString::fromStdString(data->style->names.ffn), font);
        }
    }
    return true;
}
