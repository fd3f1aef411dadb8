// A geometry header that reaches up into the font model.
#pragma once
#include "tessaron/geometry/Point.h"
#include "tessaron/core/Font.h"
