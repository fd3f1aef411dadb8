// In-place operations on a picture: thresholding to one colour and cutting it into regions.
#pragma once

#include "model/shapes/celllist.h"

#include <QColor>
#include <QImage>
#include <QList>

struct ImageThresholdParameters {
    int level = 50; // percent of the lightness range
    int softEdge = 16;
    int mode = 1;
    QColor reference = Qt::black;
    QColor output = Qt::black;
};

class ImageProcessor {
public:
    // Works on the caller's image, which must outlive the processor.
    explicit ImageProcessor(QImage* image) : m_image(image) {}

    // Mode 1 only: pixels less than half opaque become transparent, the others the output colour
    // with an opacity that falls from full to none as their lightness passes the level. False,
    // and the image unchanged, for any other mode or a null image.
    bool threshold(const ImageThresholdParameters& p);
    // Appends a cell per 8-connected region of pixels within the tolerance of the colour (on
    // every ARGB channel) that has at least minPixels pixels; returns the number appended.
    int separateShapes(int minPixels, unsigned colour, int tolerance, QList<CellItem>& out) const;

private:
    QImage* m_image = nullptr;
};
