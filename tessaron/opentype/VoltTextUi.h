// The one-line text form of VOLT coverages, rules and contexts shown in the lookups panel.
#pragma once

#include "tessaron/opentype/VoltModel.h"

#include <string>
#include <utility>

namespace otl {

class TextUiParser {
public:
    // Only the byte 0x20 counts as a space here.
    static void ltrim(std::string& s);
    static void rtrim(std::string& s);
    static void trim(std::string& s);
    static bool parseGroupName(const std::string& text, std::string& name, std::string& error);
    static bool parseGlyphRange(const std::string& text, std::string& first, std::string& last, std::string& error);
    // Appends the items of the text to the target; on failure the target is left empty.
    static bool parseCoverageTextUI(const std::string& text, volt::VoltEnum& target, const volt::VoltData& data,
                                    std::string& error);
    // "left <separator> right"; on success the caller owns both coverages.
    static bool parseLeftRightCoveragesPairTextUI(const std::string& text, const std::string& separator,
                                                  std::pair<volt::VoltCoverage*, volt::VoltCoverage*>& pair,
                                                  const volt::VoltData& data, std::string& error);
};

} // namespace otl
