// Cells of connected ink found in a picture, merged and put into reading order.
#pragma once

#include <QImage>
#include <QList>

// One region of ink: its rectangle in pixels (both corners inclusive) and a one-bit mask of the
// rectangle's size, pixel index 1 where the region is and 0 elsewhere.
struct CellItem {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    QImage mask;

    int width() const { return x2 - x1 + 1; }
    int height() const { return y2 - y1 + 1; }
    bool inMask(int x, int y) const;
};

class CellList {
public:
    // One line of text: indices into cells() in reading order, and the row's baseline (the
    // bottom most of its cells share) once strings are detected.
    struct Row {
        int top = 0;
        int bottom = 0;
        int baseline = -1;
        QList<int> cells;
    };

    // The image is the one the cells were found in; it must outlive the list.
    explicit CellList(QImage* image) : m_image(image) {}

    void setupCells(const QList<CellItem>& items);
    void processCells(bool mergeOverlapped, bool mergeStacked, bool detectStrings);
    const QList<CellItem>& cells() const { return m_cells; }
    const QList<Row>& rows() const { return m_rows; }
    void clearCells();

private:
    static CellItem merged(const CellItem& a, const CellItem& b);
    bool mergeWhere(bool (*test)(const CellItem&, const CellItem&));
    void sortIntoRows();
    void findBaselines();

    QImage* m_image = nullptr;
    QList<CellItem> m_cells;
    QList<Row> m_rows;
};
