// The process-wide dictionary between glyph names and Unicode code points, and the readable names built on it.
#pragma once

#include <cstdint>
#include <istream>
#include <list>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

namespace ts {

struct NametableRecord {
    std::string name;
    uint32_t code = 0;
    bool secondary = false;  // marked '!', '<' or '>': never a production name
    bool friendly = false;   // marked '>'
    bool alternative = false; // marked '<'
};

class Nametable {
public:
    static constexpr uint32_t kNoCode = 0xFFFFFFFFu;

    // The standard table. It loads itself from the data folder (ts::dataFolder) on its first
    // lookup, once per process; a program may also load it itself before that.
    static Nametable T;
    // Set around the parsing of search patterns so that '?' and '*' stay wildcards.
    static bool ignore_wildcards;

    Nametable();

    bool load(std::istream& stream);
    void init();
    bool empty() const { ready(); return records.empty(); }

    uint32_t unc(const std::string& name) const;
    std::string name(uint32_t code) const;
    std::string uniName(uint32_t code, bool upperCase) const;
    int32_t getIndex(uint32_t code) const;
    unsigned getNames(uint32_t code, std::list<std::string>& out) const;
    bool easyCompare(const std::string& a, const std::string& b) const;
    static bool isUncName(const std::string& name);
    static unsigned ufo32(const char* text, std::vector<uint32_t>& out);
    static unsigned ufo32(const std::string& text, std::vector<uint32_t>& out);

    // Readable names. Modes: 0 plain, 1 friendly, 2 alternative, 3 production, 4 uniXXXX, 5 unixxxx.
    std::string getNiceName(uint32_t code, int mode, bool fallback) const;
    std::string niceName(const std::string& name, uint32_t code, int mode, bool fallback) const;
    std::string smartName(const std::string& text, int mode) const;
    std::string smartSimpleSuffix(char* segment, int mode, bool keepDigits) const;
    std::string smartSimple(const char* text, int mode, bool keepDigits) const;
    unsigned getAlternativeNames(const std::string& name, std::list<std::string>& out,
                                 std::string* suffix = nullptr) const;
    static std::string makeUniqueName(const std::unordered_map<std::string, int>& taken, const std::string& name,
                                      int& counter);
    static std::string makeUniqueName(const std::map<std::string, int>& taken, const std::string& name,
                                      int& counter);
    // The same name as a counter starting at 1 gives, in time independent of how many numbered
    // names of the stem are taken: `nextFree` remembers, per stem, where the search stopped. Valid
    // while names are only added to `taken` between the calls that share one `nextFree`.
    static std::string makeUniqueName(const std::unordered_map<std::string, int>& taken, const std::string& name,
                                      std::unordered_map<std::string, int>& nextFree);

    const std::vector<NametableRecord>& allRecords() const { ready(); return records; }

    // Loads the standard table from `folder`/standard.nam; false (and the table left empty) when
    // the file is missing or is no glyph-name table.
    bool loadStandard(const std::string& folder);

private:
    // Loads T on its first use when nobody loaded it; a no-op for every other table.
    void ready() const;
    const NametableRecord* find(const std::string& name) const;

    std::vector<int32_t> bmpIndex;
    std::map<uint32_t, int32_t> supplementaryIndex;
    std::vector<NametableRecord> records;
    std::multimap<uint32_t, int32_t> codeIndex;
};

unsigned underscore_split(const std::string& text, std::list<std::string>& parts);
std::string append_appendix(const std::string& name, const std::string& suffix);

} // namespace ts
