// Cells merged where one piece of a sign was cut in two, then read row by row.
#include "model/shapes/celllist.h"

#include <QMap>

#include <algorithm>

bool CellItem::inMask(int x, int y) const
{
    return x >= 0 && y >= 0 && x < mask.width() && y < mask.height() && mask.pixelIndex(x, y) != 0;
}

namespace {

bool overlapping(const CellItem& a, const CellItem& b)
{
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// A small mark above or below a bigger piece that it mostly spans across, close to it: the dot of
// an i, the dots of a diaeresis. Pieces of like height (two text lines, the bars of "=") stay apart.
bool stacked(const CellItem& a, const CellItem& b)
{
    if (a.y1 <= b.y2 && b.y1 <= a.y2)
        return false;
    const int across = std::min(a.x2, b.x2) - std::max(a.x1, b.x1) + 1;
    if (across * 2 < std::min(a.width(), b.width()))
        return false;
    const CellItem& small = a.height() <= b.height() ? a : b;
    const CellItem& big = a.height() <= b.height() ? b : a;
    if (small.height() * 2 > big.height())
        return false;
    const int gap = std::max(a.y1, b.y1) - std::min(a.y2, b.y2) - 1;
    return gap <= big.height() / 2;
}

} // namespace

void CellList::setupCells(const QList<CellItem>& items)
{
    m_cells.clear();
    m_rows.clear();
    for (const CellItem& c : items) {
        if (c.x2 < c.x1 || c.y2 < c.y1)
            continue;
        if (m_image && (c.x1 < 0 || c.y1 < 0 || c.x2 >= m_image->width() || c.y2 >= m_image->height()))
            continue;
        m_cells.append(c);
    }
}

CellItem CellList::merged(const CellItem& a, const CellItem& b)
{
    CellItem m;
    m.x1 = std::min(a.x1, b.x1);
    m.y1 = std::min(a.y1, b.y1);
    m.x2 = std::max(a.x2, b.x2);
    m.y2 = std::max(a.y2, b.y2);
    m.mask = QImage(m.width(), m.height(), QImage::Format_Mono);
    m.mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    m.mask.fill(0);
    for (const CellItem* part : {&a, &b})
        for (int y = 0; y < part->height(); ++y)
            for (int x = 0; x < part->width(); ++x)
                if (part->inMask(x, y))
                    m.mask.setPixel(x + part->x1 - m.x1, y + part->y1 - m.y1, 1);
    return m;
}

bool CellList::mergeWhere(bool (*test)(const CellItem&, const CellItem&))
{
    bool any = false;
    // A merged cell may now meet another: go again until nothing merges.
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < m_cells.size() && !again; ++i)
            for (int j = i + 1; j < m_cells.size(); ++j)
                if (test(m_cells[i], m_cells[j])) {
                    m_cells[i] = merged(m_cells[i], m_cells[j]);
                    m_cells.removeAt(j);
                    again = any = true;
                    break;
                }
    }
    return any;
}

void CellList::sortIntoRows()
{
    QList<CellItem> byTop = m_cells;
    std::stable_sort(byTop.begin(), byTop.end(), [](const CellItem& a, const CellItem& b) { return a.y1 < b.y1; });
    // A cell whose middle lies within a row's height reads with that row.
    QList<QList<CellItem>> rows;
    QList<QPair<int, int>> spans;
    for (const CellItem& c : byTop) {
        const int middle = (c.y1 + c.y2) / 2;
        int k = 0;
        while (k < spans.size() && !(middle >= spans[k].first && middle <= spans[k].second))
            ++k;
        if (k == spans.size()) {
            rows.append(QList<CellItem>());
            spans.append(qMakePair(c.y1, c.y2));
        }
        rows[k].append(c);
        spans[k].first = std::min(spans[k].first, c.y1);
        spans[k].second = std::max(spans[k].second, c.y2);
    }
    m_cells.clear();
    m_rows.clear();
    for (int k = 0; k < rows.size(); ++k) {
        std::stable_sort(rows[k].begin(), rows[k].end(),
                         [](const CellItem& a, const CellItem& b) { return a.x1 < b.x1; });
        Row row;
        row.top = spans[k].first;
        row.bottom = spans[k].second;
        for (const CellItem& c : rows[k]) {
            row.cells.append(m_cells.size());
            m_cells.append(c);
        }
        m_rows.append(row);
    }
}

void CellList::findBaselines()
{
    for (Row& row : m_rows) {
        // Descenders and marks below are the few: the bottom most cells share is the line's.
        QMap<int, int> bottoms;
        for (int i : row.cells)
            ++bottoms[m_cells[i].y2];
        int best = 0;
        for (auto it = bottoms.constBegin(); it != bottoms.constEnd(); ++it)
            if (it.value() >= best) {
                best = it.value();
                row.baseline = it.key();
            }
    }
}

void CellList::processCells(bool mergeOverlapped, bool mergeStacked, bool detectStrings)
{
    if (m_cells.isEmpty())
        return;
    if (mergeOverlapped)
        mergeWhere(overlapping);
    if (mergeStacked && mergeWhere(stacked) && mergeOverlapped)
        mergeWhere(overlapping);
    sortIntoRows();
    if (detectStrings)
        findBaselines();
}

void CellList::clearCells()
{
    for (CellItem& c : m_cells)
        c.mask = QImage();
    m_cells.clear();
    m_rows.clear();
}
