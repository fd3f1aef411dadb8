// The basic layout objects in one include: glyph identifiers and orders, glyph arrays and coverages,
// lookups and their subtable interface, rule problems, class definitions and value records.
#pragma once

#include "tessaron/opentype/ClassDefinitionTable.h"
#include "tessaron/opentype/GPosValue.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/LayoutErrors.h"
#include "tessaron/opentype/Lookup.h"
