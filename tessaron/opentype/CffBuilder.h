// Stand-in for the CFF compiler kit, which this build does not have: it compiles nothing, so the
// CFF table's own writer lays out every table.
#pragma once

#include <istream>
#include <string>

class CffBuilder {
public:
    // Flags 0x80000 compile without subroutinization, 0x80001 with it. Empty on failure.
    static std::string compile(unsigned flags, std::istream& type1Font);
};
