// The naming record of one font style: family and style names, the weight, width, slope and other
// words brought into line with the word tables, classes and flags; and the name builders.
#pragma once

#include <string>
#include <vector>

namespace ts {
class Style;
}

struct StyleWordRow {
    bool canonical;
    const char* forms[3]; // full, short, shortest; a form may be empty
    double value;         // weight class, width class or slope kind code
    int extra;            // widths: mono flag; slopes: slanted flag
};

extern const std::vector<StyleWordRow> dataWeights;
extern const std::vector<StyleWordRow> dataWidths;
extern const std::vector<StyleWordRow> dataSlopes;

extern const char* const FILTER_PSN;

struct WeightName {
    std::string word;
    double weight;
};

class Target {
public:
    std::string tfn;
    std::string tsn;
    std::string sgn;
    std::string psn;
    std::string ffn;
    std::string weight;
    std::string width;
    std::string slope;
    std::string other;
    int flags = 0; // bit 0 italic, bit 1 bold
    double weightValue = 0;
    double widthValue = 0;
    bool monospaced = false;

    Target() = default;
    explicit Target(const ts::Style* style);
    Target(const std::string& tfn, const std::string& tsn, const std::string& sgn, const std::string& psn,
           const std::string& ffn, const std::string& weight, const std::string& width, const std::string& slope,
           const std::string& other, int flags, double weightValue, double widthValue, bool monospaced);

    void verifyValues();
    std::string calculateWeight() const;
    std::string calculateWidth() const;
    std::string calculateSlope() const { return (flags & 1) ? "Italic" : "Plain"; }

    static int detectWeight(const std::string& text);
    static int detectWidth(const std::string& text, bool& mono);
    static bool detectItalic(const std::string& text);
    static std::string detectOther(const std::string& text);

    // Name builders; a negative limit means none.
    std::string makeTSN(int limit);
    std::string makeFFN(int limit) const;
    std::string makePSN(int limit) const;
    std::string makeSGN(int limit, bool withSlope) const;
    int makeSLV() const;

    static std::string filterAllowed(const std::string& text, const char* allowed);
    static std::string filterPSN(const std::string& text) { return filterAllowed(text, FILTER_PSN); }
};

// Row of dataSlopes spelling the word (case-insensitive), or -1; `form` gets 0, 1 or 2.
int findSlope(const std::string& word, int* form);
// Replaces at most one slope, one width and one weight word by its next shorter form; gives step + 1.
int shortenTSN(std::string& tsn, int step);

std::u32string to_utf32(const std::string& s);
std::string to_utf8(const std::u32string& s);
