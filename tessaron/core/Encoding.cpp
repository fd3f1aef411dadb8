// Encodings read from text files, and the registry of encodings, glyph aliases and vendor codes.
#include "tessaron/core/Encoding.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

namespace ts {

namespace {

// Parses encodings, glyph aliases and vendor codes from text and answers look-ups on them.
// Encoding::load turns glyph lines into ascending indices and fills maps in both directions, keyed
// by the name ids of otl::_names. Encodings gathers such tables from a folder through
// processEncoding, and sort then orders and numbers them. Aliases and vendor codes load only into
// empty containers, so a repeated load after a filled one is refused.
const size_t kLineLimit = 510;

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    // The unsigned comparison keeps bytes above 127, which a signed char would make negative and
    // so cut as blanks.
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(b, e - b);
}

// One line of at most the limit; false at the end or on a longer line.
bool limitedLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line))
        return false;
    // Callers loop on this result, so a line of 511 bytes ends their reading just as the end of
    // the stream does, and what was read before it stays.
    return line.size() <= kLineLimit;
}

// Runs of separators count as one, so no token is empty: "a,,b" split at commas gives a and b.
std::vector<std::string> tokens(const std::string& s, const char* separators) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        i = s.find_first_not_of(separators, i);
        if (i == std::string::npos)
            break;
        size_t e = s.find_first_of(separators, i);
        if (e == std::string::npos)
            e = s.size();
        out.push_back(s.substr(i, e - i));
        i = e;
    }
    return out;
}

// A sign alone is refused, and the size of the number is not checked.
bool isInteger(const std::string& s) {
    size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (i >= s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

} // namespace

bool Encoding::load(std::istream* in) {
    if (!in || !in->good())
        return false;
    // Cleared before the header is checked, so a stream with a wrong header leaves the maps empty,
    // while a null or failed stream leaves the object untouched.
    indexToNameId.clear();
    nameIdToIndex.clear();
    indexToUnicode.clear();
    unicodeToIndex.clear();
    charset = -1;
    std::string line;
    if (!std::getline(*in, line))
        return false;
    static const std::string header = "%%ORVANTA ENCODING: ";
    if (line.compare(0, header.size(), header) != 0)
        return false;
    // The header carries the id up to the semicolon and the name after it: "12; Latin" after the
    // prefix gives id 12 and name Latin. An id without digits becomes 0.
    const size_t semi = line.find(';', header.size());
    if (semi == std::string::npos)
        return false;
    id = std::atoi(line.substr(header.size(), semi - header.size()).c_str());
    name = trim(line.substr(semi + 1));
    int counter = 0;
    while (limitedLine(*in, line)) {
        if (line.empty())
            continue;
        // No line starting with a percent sign is read as a glyph; an unknown directive is skipped
        // as a comment.
        if (line[0] == '%') {
            std::string rest;
            if (parsePrefix(line, "%%GROUP:", rest))
                group = trim(rest);
            else if (parsePrefix(line, "%%Source:", rest))
                source = trim(rest);
            else if (parsePrefix(line, "%!Windows Charset:", rest) && isInteger(trim(rest)))
                charset = std::atoi(trim(rest).c_str());
            continue;
        }
        size_t b = 0;
        while (b < line.size() && line[b] >= 1 && static_cast<unsigned char>(line[b]) <= 32)
            ++b;
        const std::vector<std::string> t = tokens(line.substr(b), " \t\r,;");
        if (t.empty())
            continue;
        // A line may leave out its index and then takes the counter. A given one counts only when
        // it is above the counter, so indices rise and no slot is filled twice: "A 65", "B", "C
        // 10" give 65, 66 and 67.
        int index = counter;
        if (t.size() > 1) {
            char* end = nullptr;
            // Base 0 also accepts hexadecimal, so 0x41 is 65.
            const long v = std::strtol(t[1].c_str(), &end, 0);
            if (end != t[1].c_str() && v > counter && v <= 0x7FFFFFFF)
                index = int(v);
        }
        const unsigned nid = otl::_names.id(t[0]);
        // The first index of a repeated name stays. The repeat's own index is left for the next
        // name: "A 5", "A 9", "B" put B at 9.
        if (nameIdToIndex.count(nid)) {
            counter = index;
            continue;
        }
        indexToNameId[index] = nid;
        nameIdToIndex[nid] = index;
        const unsigned u = Nametable::T.unc(t[0]);
        // Names without a Unicode value stay out of these two maps. When two names share one, each
        // index keeps it, but unicodeToIndex points to the later index.
        if (u != 0xFFFFFFFFu) {
            indexToUnicode[index] = u;
            unicodeToIndex[u] = index;
        }
        counter = index + 1;
    }
    return true;
}

bool Encoding::save(std::ostream*) const {
    return false;
}

bool Encoding::hasName(const std::string& glyphName) const {
    return !glyphName.empty() && nameIdToIndex.count(otl::_names.id(glyphName));
}

int Encoding::getIndex(const std::string& glyphName) const {
    auto it = nameIdToIndex.find(otl::_names.id(glyphName));
    return it == nameIdToIndex.end() ? -1 : it->second;
}

bool Encoding::hasIndex(int index) const {
    return index >= 0 && indexToNameId.count(index);
}

int Encoding::getNameId(int index) const {
    auto it = indexToNameId.find(index);
    return (index < 0 || it == indexToNameId.end()) ? -1 : int(it->second);
}

std::string Encoding::getName(int index) const {
    const int nid = getNameId(index);
    return nid < 0 ? std::string() : otl::_names.name(unsigned(nid));
}

unsigned Encoding::unc(int index) const {
    auto it = indexToUnicode.find(index);
    return it == indexToUnicode.end() ? 0xFFFFFFFFu : it->second;
}

bool Encoding::hasUnc(unsigned u) const {
    return unicodeToIndex.count(u) != 0;
}

// The map is ordered by index, so its last key is the highest. 0 is the answer both for an empty
// encoding and for one whose only index is 0.
int Encoding::lastIndex() const {
    return indexToNameId.empty() ? 0 : indexToNameId.rbegin()->first;
}

// Encodings with a group come before those without; then the group decides, then the name.
bool Encoding::operator<(const Encoding& o) const {
    if (!group.empty() && o.group.empty())
        return true;
    if (group.empty() && !o.group.empty())
        return false;
    if (!group.empty() && group != o.group)
        return group < o.group;
    return name < o.name;
}

AliasRecord::AliasRecord(const std::string& glyphName, const std::string& formula)
    : name(glyphName), nameId(int(otl::_names.id(glyphName))), alias(formula) {}

Encodings Encodings::T;

namespace {

// data must be the Encodings object that load passes as this. An unreadable file, or one whose
// encoding name is already registered, adds nothing, so the first table of a name wins.
bool processEncoding(const char* path, const char*, void* data) {
    Encodings* reg = static_cast<Encodings*>(data);
    Encoding e;
    std::ifstream in;
    if (!open_ifstream(in, path, std::ios::binary) || !e.load(&in))
        return false;
    for (const Encoding& x : reg->encodings)
        if (x.name == e.name)
            return false;
    reg->encodings.push_back(e);
    return true;
}

} // namespace

bool Encodings::load(const std::string& folder) {
    return applyAction(folder.c_str(), nullptr, true, processEncoding, this, false);
}

// position is written only here, so it holds -1 or an old place for tables added since the last
// sort.
void Encodings::sort() {
    encodings.sort([](const Encoding& a, const Encoding& b) { return a < b; });  // list::sort is stable
    int i = 0;
    for (Encoding& e : encodings)
        e.position = i++;
}

int Encodings::getEncodingIndex(const std::string& encodingName) const {
    int i = 0;
    for (const Encoding& e : encodings) {
        if (e.name == encodingName)
            return i;
        ++i;
    }
    return -1;
}

// place may be null and receives -1 on a miss. List nodes do not move, so the returned pointer
// outlives later additions and sorting, but the place may not.
const Encoding* Encodings::findTable(const std::string& encodingName, int* place) const {
    int i = 0;
    for (const Encoding& e : encodings) {
        if (e.name == encodingName) {
            if (place)
                *place = i;
            return &e;
        }
        ++i;
    }
    if (place)
        *place = -1;
    return nullptr;
}

// Counts from the start of the list, so the cost grows with the place.
const Encoding* Encodings::findTable(int place) const {
    if (place < 0 || place >= int(encodings.size()))
        return nullptr;
    return &*std::next(encodings.begin(), place);
}

std::string Encodings::getNameById(int id) const {
    for (const Encoding& e : encodings)
        if (e.id == id)
            return e.name;
    return std::string();
}

// Order and repeats are kept, and a dot does not separate: "a.alt+acute" gives a.alt and acute.
void Encodings::splitAlias(const std::string& formula, std::list<std::string>& out) {
    out.clear();
    for (const std::string& t : tokens(formula, "+_^~<>| \t"))
        out.push_back(t);
}

bool Encodings::loadAliases(std::istream* in) {
    if (!in || !aliases.empty() || !in->good())
        return false;
    std::string line;
    if (!std::getline(*in, line) || line.compare(0, 17, "%%ORVANTA ALIASES") != 0)
        return false;
    aliases.reserve(512);
    while (limitedLine(*in, line)) {
        if (!line.empty() && line[0] == '%')
            continue;
        const std::vector<std::string> t = tokens(line, " \t\r");
        // A line needs a glyph name and a formula; further words are ignored.
        if (t.size() < 2)
            continue;
        if (aliases.size() == aliases.capacity())
            aliases.reserve(aliases.size() + 256);
        aliases.emplace_back(t[0], t[1]);
    }
    // Builds the reverse index from component to composites: the line "Aacute A+acute" enters
    // Aacute under the ids of both A and acute. The set lists a glyph once even if its formula
    // repeats a part.
    aliasUsers.clear();
    std::list<std::string> parts;
    for (const AliasRecord& r : aliases) {
        splitAlias(r.alias, parts);
        for (const std::string& p : parts)
            aliasUsers[otl::_names.id(p)].insert(r.name);
    }
    return true;
}

// Compares the whole formula text, so "A+acute" and "acute+A" are different; the first match wins.
std::string Encodings::getAliasName(const std::string& formula) const {
    for (const AliasRecord& r : aliases)
        if (r.alias == formula)
            return r.name;
    return std::string();
}

// Returns the first match at or after start, so a caller can go on from the result plus one. With
// alternatives on, an earlier record under an alternative name wins over a later exact one.
int Encodings::getAlias(const std::string& glyphName, int start, bool alternatives) const {
    const int nid = int(otl::_names.id(glyphName));
    std::set<int> candidates;
    if (alternatives) {
        std::list<std::string> alts;
        std::string suffix;
        if (Nametable::T.getAlternativeNames(glyphName, alts, &suffix) > 0) {
            // When the suffix belongs to a group, each alternative name is tried with every suffix
            // of that group, otherwise with the original suffix alone.
            const std::vector<std::string>* group = Font::find_suffix_alternatives(suffix);
            for (const std::string& a : alts) {
                if (group)
                    for (const std::string& s : *group)
                        candidates.insert(int(otl::_names.id(a + s)));
                else
                    candidates.insert(int(otl::_names.id(a + suffix)));
            }
        }
    }
    // With no aliases loaded, every start ends here.
    if (start < 0 || start >= int(aliases.size()))
        return -1;
    for (int i = start; i < int(aliases.size()); ++i) {
        const AliasRecord& r = aliases[size_t(i)];
        if (r.nameId == nid) {
            if (r.name != glyphName)
                std::cout << "name id mismatch" << std::endl;
            return i;
        }
        if (alternatives && candidates.count(r.nameId))
            return i;
    }
    return -1;
}

bool Encodings::loadVendors(std::istream* in) {
    if (!in || !vendors.empty() || !in->good())
        return false;
    const std::string text((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> lines = tokens(text, "\r\n");
    // Splitting dropped the empty lines, so blank lines may come before the header, and line[0]
    // below always exists.
    if (lines.empty() || lines[0].compare(0, 31, "%%ORVANTA OPENTYPE VENDOR CODES") != 0)
        return false;
    for (size_t i = 1; i < lines.size(); ++i) {
        // A long line is cut to 511 bytes here and does not end the reading.
        const std::string line = lines[i].substr(0, 511);
        if (line[0] == '%')
            continue;
        const size_t e = line.find_first_of(" \t\r");
        if (e == std::string::npos)
            continue;
        const size_t n = line.find_first_not_of(" \t", e);
        if (n == std::string::npos)
            continue;
        // The rest of the line is the value, inner blanks included: "ABCD  Some Name" maps ABCD to
        // "Some Name". A repeated code takes the later value.
        vendors[line.substr(0, e)] = line.substr(n);
    }
    return true;
}

} // namespace ts
