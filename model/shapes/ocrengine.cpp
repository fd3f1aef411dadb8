// Tesseract behind the handful of calls optical separation needs.
#include "model/shapes/ocrengine.h"

#include "model/preferences/ovpreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QOperatingSystemVersion>

#include <tesseract/capi.h>

#include <algorithm>

QString OcrEngine::bundledDataPath()
{
    QDir dir(QCoreApplication::applicationDirPath());
    dir.cdUp();
    const QString resources = QFileInfo(dir.filePath(QStringLiteral("Resources"))).canonicalFilePath();
    return resources.isEmpty() ? QString() : resources + QStringLiteral("/tessdata/");
}

QString OcrEngine::dataPath(const QString& languages)
{
    // The folder the application carries first, then the one Tesseract itself is pointed to, then
    // Debian's; the first that holds every language asked for.
    QStringList folders;
    const QString bundled = bundledDataPath();
    if (!bundled.isEmpty())
        folders << bundled;
    const QString prefix = QString::fromLocal8Bit(qgetenv("TESSDATA_PREFIX"));
    if (!prefix.isEmpty())
        folders << (prefix.endsWith(QLatin1Char('/')) ? prefix : prefix + QLatin1Char('/'));
    folders << QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/");
    const QStringList wanted = languages.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        bool all = !wanted.isEmpty();
        for (const QString& language : wanted)
            all = all && QFileInfo::exists(folder + language.trimmed() + QStringLiteral(".traineddata"));
        if (all)
            return folder;
    }
    return QString();
}

OcrEngine::OcrEngine()
{
    // Old macOS releases misread with the bundled engine; elsewhere the data decides.
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    if (os.type() == QOperatingSystemVersion::MacOS && os.majorVersion() == 10 && os.minorVersion() < 14)
        return;
    const QString languages = ovPreferences::_operationsTesseractLanguages.trimmed();
    if (!ovPreferences::_operationsOCR || languages.isEmpty())
        return;
    const QString folder = dataPath(languages);
    if (folder.isEmpty())
        return;
    const QByteArray path = folder.toLatin1();
    const QByteArray langs = languages.toLatin1();
    m_api = TessBaseAPICreate();
    if (!m_api)
        return;
    if (TessBaseAPIInit3(m_api, path.constData(), langs.constData()) != 0) {
        TessBaseAPIDelete(m_api);
        m_api = nullptr;
        return;
    }
    // A cell holds one sign.
    TessBaseAPISetPageSegMode(m_api, tesseract::PSM_SINGLE_CHAR);
}

OcrEngine::~OcrEngine()
{
    if (m_api)
        TessBaseAPIDelete(m_api);
}

QString OcrEngine::read(const QImage& mono)
{
    if (!m_api || mono.isNull() || mono.format() != QImage::Format_Mono)
        return QString();
    // The engine's time and memory grow with the picture and the number of cells: a user's scan
    // may hold thousands of specks, and a letter drawn at a pixel per unit is far larger than
    // the engine needs.
    if (++m_reads > kMaxReads)
        return QString();
    QImage image = mono;
    if (std::max(image.width(), image.height()) > kMaxSide)
        image = mono.convertToFormat(QImage::Format_ARGB32)
                    .scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (image.colorCount() == 2 && qGray(image.color(1)) < 128) {
        image.invertPixels();
        image.setColorTable({image.color(1), image.color(0)});
    }
    TessBaseAPISetImage(m_api, image.constBits(), image.width(), image.height(), 0, image.bytesPerLine());
    char* text = TessBaseAPIGetUTF8Text(m_api);
    if (!text)
        return QString();
    const QString out = QString::fromUtf8(text);
    TessDeleteText(text);
    return out;
}
