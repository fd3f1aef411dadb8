// What a layer keeps of its stem measurements between two rebuilds.
#pragma once

#include "model/layer/ovlayer.h"

#include "tessaron/geometry/Layer.h"

#include <QList>

struct LayerPreviewLinks {
    QList<ovLayer::PreviewLink> links;
    // The export the links were found on; a rebuild with an equal export keeps them.
    ts::Layer exported;
    bool hasExport = false;
};
