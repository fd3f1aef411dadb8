// What one compile of feature code reports back: warnings of a success, or the error with the
// block and line it lies in.
#pragma once

#include <string>

namespace otl {

struct FeaErrorDescription {
    std::string warnings;
    std::string message;
    std::string blockName; // "PREFIX", the tag of a feature block, or empty
    int line = 0;          // within the block; -1 when the line lies in no block
    int lineOffset = 0;    // lines written ahead of the prefix text
};

} // namespace otl
