// Lookups between pair lists, metrics classes and glyph ids. A class is referred to in a pair as
// ":" followed by its name; classes with the left flag serve the left side of a pair.
#pragma once

#include "tessaron/core/KerningValues.h"

#include <list>
#include <string>

namespace ts {

bool findClassName(const std::list<MetricsClass>& classes, const char* name);
// The name may carry one leading ":".
std::list<MetricsClass>::const_iterator findLeftClassName(const std::list<MetricsClass>& classes,
                                                          const std::string& name);
std::list<MetricsClass>::const_iterator findRightClassName(const std::list<MetricsClass>& classes,
                                                           const std::string& name);
std::list<MetricsClass>::const_iterator findLeftClass(const std::list<MetricsClass>& classes, unsigned glyph);
std::list<MetricsClass>::const_iterator findRightClass(const std::list<MetricsClass>& classes, unsigned glyph);
// The value of the first pair of exactly these two names, else 0.
double getPairsValue(const std::list<Pair>& pairs, const std::string& left, const std::string& right);

} // namespace ts
