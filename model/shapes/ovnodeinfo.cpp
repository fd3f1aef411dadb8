// A node as a canvas search finds it.
#include "model/shapes/ovnodeinfo.h"

ovNodeInfo::ovNodeInfo(const ovNode& node, const ovContourInfo& contour) : m_node(node), m_contour(contour) {}
