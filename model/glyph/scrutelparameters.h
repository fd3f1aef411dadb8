// The font's audit parameters handed to the contour checks of a layer's shapes.
#pragma once

struct ScrutelParameters {
    double upm = 1000;
    double inktrapLength = 3;
};
