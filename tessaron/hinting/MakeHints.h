// Writes the hints and hint-replacement commands it receives into one layer.
#pragma once

#include "tessaron/geometry/Transfer.h"

namespace ts {

class Layer;

class MakeHints : public Transfer {
public:
    explicit MakeHints(Layer* layer) : layer(layer) {}
    void hint(double position, double width, bool horizontal) override;
    void hintCommand(int code, int index) override;
    Layer* layer;
};

} // namespace ts
