// The font model may use the geometry below it.
#pragma once
#include "tessaron/geometry/Point.h"
#include <vector>
