// The design axes of a font and their masters.
#pragma once

namespace ts {

// Held by value in every style; the variation code fills in the axis list and the masters.
struct Axes {
};

} // namespace ts
