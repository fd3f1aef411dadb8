// Encodings read from text files, and the registry of encodings, glyph aliases and vendor codes.
#pragma once

#include <istream>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ts {

// Keeps glyph encodings as maps between index, name id and Unicode value, and a registry that
// collects them with aliases and vendor codes. Encoding::load fills the maps together and the
// look-ups only read them, so code that edits one map directly must keep its partner in step.
// Encodings::T is the shared registry; its load adds tables and its sort gives them their order.
class Encoding {
public:
    std::string name;
    std::string group;
    std::string source;
    int id = -1;
    // The place in the registry's list, set by Encodings::sort; -1 before that.
    int position = -1;
    // Stays -1 unless the file names a charset as a whole number.
    int charset = -1;
    std::map<int, unsigned> indexToNameId;
    std::map<unsigned, int> nameIdToIndex;
    std::map<int, unsigned> indexToUnicode;
    std::map<unsigned, int> unicodeToIndex;

    // Replaces the content with the file; true when the header was recognised.
    bool load(std::istream* in);
    bool save(std::ostream* out) const;

    bool hasName(const std::string& glyphName) const;
    int getIndex(const std::string& glyphName) const;
    bool hasIndex(int index) const;
    int getNameId(int index) const;
    std::string getName(int index) const;
    std::string operator[](int index) { return getName(index); }
    // The Unicode value at the index, 0xFFFFFFFF when there is none.
    unsigned unc(int index) const;
    bool hasUnc(unsigned u) const;
    int lastIndex() const;
    bool operator<(const Encoding& other) const;
};

struct AliasRecord {
    std::string name;
    // The id of name, kept so that getAlias can compare numbers while it scans.
    int nameId = 0;
    std::string alias;
    AliasRecord() = default;
    AliasRecord(const std::string& glyphName, const std::string& formula);
};

class Encodings {
public:
    static Encodings T;

    std::list<Encoding> encodings;
    std::vector<AliasRecord> aliases;
    // From the name id of a component to the names of the glyphs whose formulas use it; rebuilt by
    // loadAliases.
    std::map<unsigned, std::set<std::string>> aliasUsers;
    std::map<std::string, std::string> vendors;

    bool load(const std::string& folder);
    void sort();
    int getEncodingIndex(const std::string& encodingName) const;
    const Encoding* findTable(const std::string& encodingName, int* place = nullptr) const;
    const Encoding* findTable(int place) const;
    std::string getNameById(int id) const;

    bool loadAliases(std::istream* in);
    static void splitAlias(const std::string& formula, std::list<std::string>& out);
    std::string getAliasName(const std::string& formula) const;
    int getAlias(const std::string& glyphName, int start, bool alternatives) const;

    bool loadVendors(std::istream* in);
};

} // namespace ts
