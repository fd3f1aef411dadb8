// The compiler-kit stand-in: no result, which sends the CFF writer down its own path.
#include "tessaron/opentype/CffBuilder.h"

std::string CffBuilder::compile(unsigned, std::istream&) { return std::string(); }
