// Glyph-name table: loading the data file, lookups by name and code point, readable and unique names.
#include "tessaron/core/Nametable.h"

#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"
#include "tessaron/support/Utf.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace ts {

// Translates between glyph names and code points with a table read from a data file, and falls
// back on names spelled from the hexadecimal code. load() sorts the records by name and then fills
// the indexes with positions into them, so the records must not change afterwards without a
// rebuild. Lookups call ready() first, which loads the shared table T on first use; other
// instances have to be loaded explicitly. niceName builds on getNiceName, and smartName applies it
// to the segments of a text. makeUniqueName and the splitting helpers need no table.
Nametable Nametable::T;
bool Nametable::ignore_wildcards = false;

namespace {

constexpr size_t kBmpSize = 0x10000;
constexpr size_t kMaxLine = 2046;
constexpr size_t kMaxName = 511;

bool validCode(uint32_t c) { return c != 0 && c != Nametable::kNoCode; }

bool allHex(const std::string& s, size_t from)
{
    for (size_t i = from; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// Expects digits already checked with allHex. More than eight would overflow 32 bits; unc() passes
// at most six.
uint32_t hexValue(const std::string& s, size_t from)
{
    uint32_t v = 0;
    for (size_t i = from; i < s.size(); ++i) {
        char c = s[i];
        int d = c <= '9' ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

// Parses "code name [anything]"; false for a line that does not give both or gives a negative code.
bool parseLine(const char* line, NametableRecord& rec)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    char* end = nullptr;
    // Base 0 accepts several notations: "65", "0x41" and the octal "0101" give 65 alike.
    long long code = std::strtoll(p, &end, 0);
    if (end == p || code < 0)
        return false;
    p = end;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* nameStart = p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    size_t len = static_cast<size_t>(p - nameStart);
    // Names beyond the token limit of the file format are refused rather than cut into another name.
    if (len == 0 || len > kMaxName)
        return false;
    rec = NametableRecord();
    rec.name.assign(nameStart, len);
    rec.code = static_cast<uint32_t>(code);
    char mark = rec.name[0];
    // A leading mark is not part of the name: ">Alpha" is stored as "Alpha", secondary and
    // friendly. The mark "!" makes a record secondary and nothing more.
    if (mark == '>' || mark == '<' || mark == '!') {
        rec.name.erase(0, 1);
        rec.secondary = true;
        rec.friendly = mark == '>';
        rec.alternative = mark == '<';
        if (rec.name.empty())
            return false;
    }
    return true;
}

} // namespace

// Position 0 means that a code has no record, which is why stored positions start at 1.
Nametable::Nametable() : bmpIndex(kBmpSize, 0) {}

void Nametable::ready() const
{
    if (this != &T)
        return;
    static std::once_flag once;
    // Threads asking at the same time wait here until the load is finished. The load must not call
    // a lookup of T, because ready() would then re-enter call_once on the same flag and could
    // deadlock. A table that was not found is not looked for again.
    std::call_once(once, [] {
        if (!T.records.empty())
            return;
        const std::string& folder = dataFolder();
        if (!T.loadStandard(folder))
            eLog << "The glyph-name table \"standard.nam\" was not found"
                 << (folder.empty() ? std::string(" (no data folder)") : " in " + folder)
                 << ": glyph names are kept as they are." << std::endl;
    });
}

bool Nametable::loadStandard(const std::string& folder)
{
    std::ifstream in;
    // A file that cannot be opened leaves the present contents alone, whereas one that opens but
    // has no valid header or no record leaves the table empty.
    if (folder.empty() || !open_ifstream(in, folder + "/standard.nam"))
        return false;
    if (load(in) && !records.empty())
        return true;
    init();
    return false;
}

void Nametable::init()
{
    std::fill(bmpIndex.begin(), bmpIndex.end(), 0);
    supplementaryIndex.clear();
    records.clear();
    codeIndex.clear();
}

bool Nametable::load(std::istream& stream)
{
    init();
    if (!stream.good())
        return false;
    std::string header;
    // Only the first 19 characters are compared, so further text on the header line does no harm.
    if (!std::getline(stream, header) || header.compare(0, 19, "%%ORVANTA NAMETABLE") != 0)
        return false;

    records.reserve(6000);
    std::vector<char> line(kMaxLine + 1);
    // A line longer than the limit puts the stream in its fail state: what was read so far is kept.
    while (stream.getline(line.data(), static_cast<std::streamsize>(line.size()))) {
        if (line[0] == '%')
            continue;
        NametableRecord rec;
        if (!parseLine(line.data(), rec))
            continue;
        if (records.size() == records.capacity())
            records.reserve(records.size() + std::max<size_t>(records.size() / 2, 128));
        records.push_back(std::move(rec));
    }

    // Sorting comes before indexing because the indexes store positions, and find() needs name
    // order for its binary search.
    std::sort(records.begin(), records.end(),
              [](const NametableRecord& a, const NametableRecord& b) { return a.name < b.name; });
    for (size_t i = 0; i < records.size(); ++i) {
        const NametableRecord& r = records[i];
        int32_t pos = static_cast<int32_t>(i + 1);
        // A secondary name never becomes the main name of its code, but codeIndex below takes it
        // too, for the searches over the several names of a code.
        if (!r.secondary) {
            if (r.code < kBmpSize)
                bmpIndex[r.code] = pos;
            else
                supplementaryIndex[r.code] = pos;
        }
        if (validCode(r.code))
            codeIndex.emplace(r.code, pos);
    }
    return true;
}

// The returned pointer goes into records and is invalid after the next load() or init().
const NametableRecord* Nametable::find(const std::string& name) const
{
    ready();
    auto it = std::lower_bound(records.begin(), records.end(), name,
                               [](const NametableRecord& r, const std::string& n) { return r.name < n; });
    if (it != records.end() && it->name == name)
        return &*it;
    return nullptr;
}

// Tries the table first and then reads the name's spelling. With an empty table even "uni0041"
// gives kNoCode.
uint32_t Nametable::unc(const std::string& name) const
{
    ready();
    if (name.empty() || records.empty())
        return kNoCode;
    if (const NametableRecord* r = find(name))
        return r->code;
    if (name[0] != 'u')
        return kNoCode;
    size_t from;
    if (name.size() >= 4 && name.compare(0, 3, "uni") == 0) {
        // Exactly four digits are read: "uni0041" is 0x41, while "uni00410042" is a sequence and
        // has no single code.
        if (name.size() != 7)
            return kNoCode;
        from = 3;
    } else {
        // Four to six digits may follow the "u", so "u1F600" gives 0x1F600.
        if (name.size() < 5 || name.size() > 7)
            return kNoCode;
        from = 1;
    }
    if (!allHex(name, from))
        return kNoCode;
    return hexValue(name, from);
}

std::string Nametable::uniName(uint32_t code, bool upperCase) const
{
    char buf[16];
    // 0x41 gives "uni0041" and 0x1F600 gives "u1F600", two spellings that unc() reads back.
    if (code < 0x10000)
        std::snprintf(buf, sizeof buf, upperCase ? "uni%.4X" : "uni%.4x", code);
    else
        std::snprintf(buf, sizeof buf, upperCase ? "u%X" : "u%x", code);
    return buf;
}

int32_t Nametable::getIndex(uint32_t code) const
{
    ready();
    if (!validCode(code))
        return 0;
    if (code < kBmpSize)
        return bmpIndex[code];
    auto it = supplementaryIndex.find(code);
    return it == supplementaryIndex.end() ? 0 : it->second;
}

std::string Nametable::name(uint32_t code) const
{
    ready();
    if (validCode(code) && !records.empty()) {
        int32_t pos = getIndex(code);
        if (pos > 0)
            return records[static_cast<size_t>(pos - 1)].name;
    }
    return uniName(code, true);
}

unsigned Nametable::getNames(uint32_t code, std::list<std::string>& out) const
{
    ready();
    out.clear();
    if (!validCode(code))
        return 0;
    bool algorithmic = false;
    auto range = codeIndex.equal_range(code);
    for (auto it = range.first; it != range.second; ++it) {
        const std::string& n = records[static_cast<size_t>(it->second - 1)].name;
        algorithmic = algorithmic || isUncName(n);
        out.push_back(n);
    }
    if (!algorithmic)
        out.push_back(uniName(code, true));
    return static_cast<unsigned>(out.size());
}

bool Nametable::easyCompare(const std::string& a, const std::string& b) const
{
    if (a == b)
        return true;
    if (a.empty() || b.empty())
        return false;
    uint32_t ua = unc(a);
    // The kNoCode test keeps two unknown names from passing as equal.
    return ua != kNoCode && ua == unc(b);
}

// Judges the spelling alone and allows sequences: "uni00410042" passes here although its spelling
// gives unc() no code.
bool Nametable::isUncName(const std::string& name)
{
    if (name.empty() || name[0] != 'u')
        return false;
    if (name.size() >= 4 && name.compare(0, 3, "uni") == 0)
        return allHex(name, 3);
    return name.size() >= 5 && allHex(name, 1);
}

unsigned Nametable::ufo32(const char* text, std::vector<uint32_t>& out)
{
    if (!text || !*text)
        return 0;
    return ufo32(std::string(text), out);
}

unsigned Nametable::ufo32(const std::string& text, std::vector<uint32_t>& out)
{
    // Empty text returns 0 and leaves out as it was, unlike malformed UTF-8, which clears it.
    if (text.empty())
        return 0;
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
        out.assign(1, static_cast<unsigned char>(text[0]));
        return 1;
    }
    // A UTF-8 text never has more code points than bytes.
    std::vector<UTF32> buf(text.size());
    const UTF8* src = reinterpret_cast<const UTF8*>(text.data());
    UTF32* dst = buf.data();
    ConversionResult r = ConvertUTF8toUTF32(&src, src + text.size(), &dst, buf.data() + buf.size(), strictConversion);
    if (r != conversionOK) {
        out.clear();
        return 0;
    }
    out.assign(buf.data(), dst);
    return static_cast<unsigned>(out.size());
}

// Modes 4 and 5 spell the code in upper or lower case hex, 3 takes name(), 1 prefers a friendly
// record, and 2 an alternative and then a friendly one. The main record comes next, and is the
// only candidate in mode 0. After that the fallback flag decides between the hexadecimal name and
// an empty string.
std::string Nametable::getNiceName(uint32_t code, int mode, bool fallback) const
{
    ready();
    if (!validCode(code))
        return std::string();
    if (mode == 4 || mode == 5)
        return uniName(code, mode == 4);
    if (mode == 3)
        return name(code);
    if (mode != 1 && mode != 2)
        mode = 0;
    const std::string* production = nullptr;
    const std::string* friendlyName = nullptr;
    auto range = codeIndex.equal_range(code);
    for (auto it = range.first; it != range.second; ++it) {
        const NametableRecord& r = records[static_cast<size_t>(it->second - 1)];
        if (!r.secondary)
            production = &r.name;
        if (r.friendly) {
            if (mode == 1)
                return r.name;
            friendlyName = &r.name;
        }
        if (r.alternative && mode == 2)
            return r.name;
    }
    if (mode == 2 && friendlyName)
        return *friendlyName;
    if (production)
        return *production;
    return fallback ? uniName(code, true) : std::string();
}

// In modes other than 0, a given valid code decides the name. Otherwise the code comes from the
// whole name, then from the part before the first dot; failing that, the name is split into parts
// that are converted one by one. A part that cannot be converted keeps its spelling.
std::string Nametable::niceName(const std::string& glyphName, uint32_t code, int mode, bool fallback) const
{
    ready();
    if (mode < 0 || mode > 5)
        mode = 0;
    if (mode == 0) {
        if (!glyphName.empty())
            return glyphName;
        return name(code);
    }
    // Without a table there is no name to convert to: a named glyph keeps its name rather than
    // becoming "uniXXXX". The uniXXXX modes need no table.
    if (records.empty() && mode <= 3 && !glyphName.empty())
        return glyphName;
    size_t dot = glyphName.find('.');
    std::string base = glyphName.substr(0, dot);
    std::string suffix = dot == std::string::npos ? std::string() : glyphName.substr(dot);

    bool reattach = false;
    if (!validCode(code)) {
        if (glyphName.empty())
            return std::string();
        // The whole name goes first so that a listed name containing a dot is found as it stands.
        // Only a code taken from the base needs the suffix put back, as when "A.sc" is not listed
        // but "A" is.
        code = unc(glyphName);
        if (!validCode(code)) {
            code = unc(base);
            reattach = true;
        }
    }
    if (validCode(code)) {
        std::string r = getNiceName(code, mode, fallback);
        if (!r.empty())
            return reattach ? r + suffix : r;
    }

    std::list<std::string> parts;
    const bool noUnderscore = base.find('_') == std::string::npos;
    if (base.compare(0, 3, "uni") == 0 && noUnderscore && isUncName(base)) {
        // Runs of four digits are cut apart: "uni00410042" becomes "uni0041" and "uni0042".
        // Another digit count stays in one piece.
        if ((base.size() - 3) % 4 != 0)
            parts.push_back(base);
        else
            for (size_t i = 3; i < base.size(); i += 4)
                parts.push_back("uni" + base.substr(i, 4));
    } else if (base.compare(0, 1, "u") == 0 && base.compare(0, 3, "uni") != 0 && noUnderscore &&
               isUncName(base)) {
        if ((base.size() - 1) % 4 != 0)
            parts.push_back(base);
        else
            for (size_t i = 1; i < base.size(); i += 4)
                parts.push_back("u" + base.substr(i, 4));
    } else {
        underscore_split(base, parts);
    }
    // A name such as ".notdef" has an empty base and so no parts, and is kept whole.
    if (parts.empty())
        return glyphName;

    bool allUni = true;
    for (std::string& p : parts) {
        std::string r = getNiceName(unc(p), mode, fallback);
        if (!r.empty())
            p = r;
        allUni = allUni && p.compare(0, 3, "uni") == 0 && isUncName(p);
    }
    std::string result;
    bool joined = false;
    if (allUni) {
        // Parts that all have the "uni" form merge under one prefix: "uni0041" and "uni0042" give
        // "uni00410042".
        result = "uni";
        for (const std::string& p : parts)
            result += p.substr(3);
    } else {
        result = str_join(parts, "_");
        joined = true;
    }
    result = append_appendix(result, suffix);
    // A joined name of 256 characters or more is given up for the original one.
    if (joined && result.size() >= 256)
        return glyphName;
    return result;
}

std::string Nametable::smartName(const std::string& text, int mode) const
{
    if (text.empty())
        return text;
    // Cut at every underscore with a character other than '_' on both sides.
    std::vector<std::string> segments;
    size_t start = 0;
    // The bounds guarantee a neighbour on both sides of i. A doubled underscore is no cut, so
    // "a__b" stays whole.
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '_' && text[i - 1] != '_' && text[i + 1] != '_' && i > start) {
            segments.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    segments.push_back(text.substr(start));

    std::string result;
    result.reserve(text.size() * 10);
    bool first = true;
    for (std::string& seg : segments) {
        std::vector<char> buf(seg.begin(), seg.end());
        buf.push_back('\0');
        // A digit after the first segment keeps its form, so "1_2" converts the 1 and leaves the
        // 2.
        std::string converted = smartSimpleSuffix(buf.data(), mode, !result.empty());
        if (!first)
            result += '_';
        result += converted;
        first = false;
    }
    return result;
}

std::string Nametable::smartSimpleSuffix(char* segment, int mode, bool keepDigits) const
{
    if (!segment)
        return std::string();
    // The buffer is cut at the first dot for the conversion and restored afterwards, because the
    // suffix is then appended from the same buffer. The segment must therefore be writable.
    char* dot = std::strchr(segment, '.');
    if (!dot)
        return smartSimple(segment, mode, keepDigits);
    *dot = '\0';
    std::string result = smartSimple(segment, mode, keepDigits);
    *dot = '.';
    result += dot;
    return result;
}

std::string Nametable::smartSimple(const char* text, int mode, bool keepDigits) const
{
    if (!text || !*text)
        return std::string();
    std::vector<uint32_t> codes;
    // Only a text of exactly one code point is converted; longer or malformed text comes back
    // unchanged.
    if (ufo32(text, codes) != 1)
        return text;
    uint32_t c = codes[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return text;
    if (keepDigits && c >= '0' && c <= '9')
        return text;
    if (ignore_wildcards && (c == '?' || c == '*'))
        return text;
    return niceName(std::string(), c, mode, true);
}

// Lists names for the glyph's code. A suffix is not attached to them but handed back separately:
// if "A.sc" is not listed itself, it gives the names for "A" and the suffix ".sc".
unsigned Nametable::getAlternativeNames(const std::string& glyphName, std::list<std::string>& out,
                                        std::string* suffix) const
{
    ready();
    out.clear();
    if (suffix)
        suffix->clear();
    if (glyphName.empty())
        return 0;
    uint32_t code = unc(glyphName);
    if (!validCode(code)) {
        size_t dot = glyphName.find('.');
        if (dot == std::string::npos)
            return 0;
        code = unc(glyphName.substr(0, dot));
        if (suffix)
            *suffix = glyphName.substr(dot);
    }
    if (!validCode(code))
        return 0;
    bool algorithmic = false;
    auto addForms = [&](uint32_t c) {
        std::string upper = uniName(c, true), lower = uniName(c, false);
        out.push_back(upper);
        // Both spellings are the same for codes without hex letters, such as 0x41, and are then
        // listed once.
        if (lower != upper)
            out.push_back(lower);
    };
    auto range = codeIndex.equal_range(code);
    for (auto it = range.first; it != range.second; ++it) {
        const std::string& n = records[static_cast<size_t>(it->second - 1)].name;
        if (n == glyphName)
            continue;
        if (isUncName(n)) {
            algorithmic = true;
            uint32_t u = unc(n);
            if (validCode(u))
                addForms(u);
            else
                out.push_back(n);
        } else {
            out.push_back(n);
        }
    }
    if (!algorithmic)
        addForms(code);
    return static_cast<unsigned>(out.size());
}

namespace {
// The part of `name` that numbers are added to: without a trailing "." and digits.
std::string uniqueStem(const std::string& name)
{
    // "a.12" and "a." both have the stem "a", since all_of accepts an empty range; "a.sc" keeps
    // its suffix.
    size_t dot = name.rfind('.');
    if (dot != std::string::npos &&
        std::all_of(name.begin() + static_cast<long>(dot) + 1, name.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
        return name.substr(0, dot);
    return name;
}

// `counter` is left at the number returned, so a later call starting there checks it again.
template <class Taken>
std::string numberedName(const Taken& taken, const std::string& stem, int& counter)
{
    for (;; ++counter) {
        std::string candidate = stem + "." + std::to_string(counter);
        if (!taken.count(candidate))
            return candidate;
    }
}

template <class Taken>
std::string _makeUniqueName(const Taken& taken, const std::string& name, int& counter)
{
    if (!taken.count(name))
        return name;
    std::string found = numberedName(taken, uniqueStem(name), counter);
    // The counter moves past the number handed out, so calls sharing it do not reuse numbers: with
    // "a" and "b" taken, counter 1 gives "a.1" and then "b.2".
    ++counter;
    return found;
}
} // namespace

std::string Nametable::makeUniqueName(const std::map<std::string, int>& taken, const std::string& name,
                                      int& counter)
{
    return _makeUniqueName(taken, name, counter);
}

std::string Nametable::makeUniqueName(const std::unordered_map<std::string, int>& taken, const std::string& name,
                                      int& counter)
{
    return _makeUniqueName(taken, name, counter);
}

// Keeps a counter per stem in nextFree, so many copies of a name do not probe from 1 again. The
// caller has to add the result to taken, or the next call returns it again.
std::string Nametable::makeUniqueName(const std::unordered_map<std::string, int>& taken, const std::string& name,
                                      std::unordered_map<std::string, int>& nextFree)
{
    if (!taken.count(name))
        return name;
    std::string stem = uniqueStem(name);
    // Every number below the remembered one was taken at the last call and still is.
    int& counter = nextFree.emplace(stem, 1).first->second;
    return numberedName(taken, stem, counter);
}

// Cuts at underscores so that joining the parts with "_" gives the text back. Extra underscores go
// to the following part: "a__b" gives "a" and "_b", and "ab_" gives "ab" and an empty part.
unsigned underscore_split(const std::string& text, std::list<std::string>& parts)
{
    parts.clear();
    if (text.empty())
        return 0;
    if (text.size() < 3 || text.find('_') == std::string::npos) {
        parts.push_back(text);
        return 1;
    }
    size_t pos = 0;
    const size_t n = text.size();
    for (;;) {
        size_t start = pos;
        while (pos < n && text[pos] == '_')
            ++pos;
        if (pos == n) {
            parts.push_back(text.substr(start));
            break;
        }
        size_t q = text.find('_', pos);
        if (q == std::string::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, q - start));
        pos = q + 1;
        if (pos == n) {
            parts.emplace_back();
            break;
        }
    }
    return static_cast<unsigned>(parts.size());
}

std::string append_appendix(const std::string& name, const std::string& suffix)
{
    // A name that already has a dot keeps its own suffix and gets no second one.
    if (name.find('.') != std::string::npos)
        return name;
    return name + suffix;
}

} // namespace ts
