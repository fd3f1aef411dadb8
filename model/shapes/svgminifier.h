// Shorter equivalent SVG text: comments, the document type, processing instructions, whitespace
// between elements and, on request, the metadata element are left out.
#pragma once

#include <memory>

class QIODevice;

class SvgMinifier {
public:
    SvgMinifier();
    ~SvgMinifier();
    SvgMinifier(const SvgMinifier&) = delete;
    SvgMinifier& operator=(const SvgMinifier&) = delete;

    void setKeepMetadata(bool keep);
    void setInputDevice(QIODevice* device);
    void setOutputDevice(QIODevice* device);
    // False, with nothing written, when the input is no well-formed XML.
    bool run();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
