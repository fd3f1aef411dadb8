// Text recognition of single cells through Tesseract, one engine per separation.
#pragma once

#include <QImage>
#include <QString>

namespace tesseract {
class TessBaseAPI;
}

class OcrEngine {
public:
    // Recognition stays off when the preferences switch it off, the language text is empty, no
    // data folder holds its languages, or the engine does not start with them.
    OcrEngine();
    ~OcrEngine();
    OcrEngine(const OcrEngine&) = delete;
    OcrEngine& operator=(const OcrEngine&) = delete;

    bool isOn() const { return m_api != nullptr; }
    // The text read from a one-bit picture whose set bits are white; empty when off, and past
    // the first kMaxReads pictures. Larger pictures are read scaled down to kMaxSide.
    QString read(const QImage& mono);

    // The data folder the application carries: "tessdata" in "Resources" beside its folder.
    static QString bundledDataPath();
    // The first data folder holding every language of the text ("eng+deu"); empty when none does.
    static QString dataPath(const QString& languages);

    static constexpr int kMaxReads = 2000;
    static constexpr int kMaxSide = 600;

private:
    tesseract::TessBaseAPI* m_api = nullptr;
    int m_reads = 0;
};
