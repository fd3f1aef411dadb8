// The VOLT project model in one include.
#pragma once

#include "tessaron/opentype/VoltModel.h"
