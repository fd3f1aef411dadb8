// The VOLT project model, its reader and writer and its text form in one include.
#pragma once

#include "tessaron/opentype/VoltModel.h"
#include "tessaron/opentype/VoltNames.h"
#include "tessaron/opentype/VoltParser.h"
#include "tessaron/opentype/VoltTextUi.h"
#include "tessaron/opentype/VoltTsivData.h"
