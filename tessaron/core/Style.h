// A font style: names, vertical metrics, flags, codings, per-master copies and font-level options.
#pragma once

#include "tessaron/core/Object.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/Source.h"
#include "tessaron/core/StyleCoding.h"
#include "tessaron/core/StyleFlags.h"
#include "tessaron/core/StyleMetrics.h"
#include "tessaron/core/StyleNames.h"
#include "tessaron/core/Axes.h"

#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ts {

class Transfer;

class Style : public Object {
public:
    using Names = StyleNames;
    using Metrics = StyleMetrics;
    using Flags = StyleFlags;
    using Coding = StyleCoding;
    using CmapRecord = ts::CmapRecord;

    // The PCLT table values, copied as one block.
    struct Pclt {
        unsigned char data[56] = {1};
        void xml(std::ostream&) const {}
    };

    std::string name;
    std::vector<char> rawData;
    Names names;
    Metrics metrics;
    Flags flags;
    std::map<std::string, std::string> customStrings;
    // Font lib entries of a source format kept for writing back: key to the value's XML text.
    std::map<std::string, std::string> lib;
    std::list<std::string> stringList;
    std::vector<Names> masterNames;
    std::vector<Metrics> masterMetrics;
    std::vector<Flags> masterFlags;
    std::vector<std::map<std::string, std::string>> masterDicts;
    Axes axes;
    std::map<std::string, int> values;
    Coding coding;
    Source source;
    Pclt pclt;
    Options::Font options;

    Style() { init(); }
    Style(const Style&) = default;
    Style& operator=(const Style&) = default;
    ~Style() override = default;

    void init() {}
    void resetMM();
    // Fills every empty name from the others, the metrics and the flags.
    void autoCorrection();
    std::string getFontName() const;
    bool findValue(const std::string& key, int& out) const;
    void xml(std::ostream& out) const;
    // False when the receiver refuses the style at style_begin.
    bool send(Transfer& t) const;
};

} // namespace ts
