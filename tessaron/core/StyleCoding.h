// Code-page and Unicode-range bits, cmap records and encodings of a style (ts::Style::Coding).
#pragma once

#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ts {

class Transfer;

struct CmapRecord {
    int platformID = 0;
    int encodingID = 0;
    int format = 0;
    int language = 0;
};

struct StyleCoding {
    std::vector<bool> unicodeRanges;
    std::vector<bool> codepageRanges;
    std::list<CmapRecord> cmaps;
    std::map<int, std::string> encoding;
    std::map<int, std::string> encoding2;
    bool encodingFlag;
    int encodingType;

    StyleCoding() { init(); }
    // Clears the range bits and the flag; cmaps and both encodings stay.
    void init();
    void send(Transfer& t) const;
    void xml(std::ostream&) const {}
};

} // namespace ts
