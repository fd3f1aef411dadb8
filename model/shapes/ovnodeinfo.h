// A node as a canvas search finds it: the node with the contour info it was found through, so its
// owner object and its mapping to canvas coordinates come with it.
#pragma once

#include "model/contour/ovcontourinfo.h"
#include "model/shapes/ovnode.h"

#include <QTransform>

class ovNodeInfo {
public:
    ovNodeInfo() = default;
    ovNodeInfo(const ovNode& node, const ovContourInfo& contour);

    const ovNode& node() const { return m_node; }
    const ovContourInfo& contour() const { return m_contour; }
    const ovObject& owner() const { return m_contour.owner(); }
    const QTransform& transform() const { return m_contour.transform(); }
    bool isEmpty() const { return m_node.isNull(); }
    bool operator==(const ovNodeInfo& other) const { return m_node == other.m_node && m_contour == other.m_contour; }
    bool operator!=(const ovNodeInfo& other) const { return !(*this == other); }

private:
    ovNode m_node;
    ovContourInfo m_contour;
};
