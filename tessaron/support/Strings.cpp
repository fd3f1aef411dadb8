// String and number helpers: byte-wise, "C" locale, never throwing.
#include "tessaron/support/Strings.h"


#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <stdexcept>

namespace ts {

namespace {

// Compares, cleans, splits and parses byte strings, rounds doubles, solves quadratics, and turns
// values into the text of dumps. The integer parsers pair a syntax check with a conversion that
// reports failure through an optional flag. Number output tries wholeValue first and falls back to
// fixedText; the string and double attribute writers build on __esc and __vv. The functions share
// no changeable state, but this tolerance decides for rounding, root finding and number output
// alike what counts as whole or zero.
constexpr double kWholeTolerance = 1e-12;

// The cast matters: where char is signed, bytes from 0x80 up are negative and would pass as
// blanks, which would eat UTF-8 text.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// tolower is undefined for negative values other than EOF, hence the cast to unsigned char first.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Converting a double outside the int range is undefined, so such values saturate.
int toInt(double x)
{
    // NaN is the one value that differs from itself; it becomes 0.
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return 2147483647;
    // The minimum is written as a subtraction because 2147483648 does not fit an int literal.
    if (x <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(x);
}

// Text of the whole part of v when its fraction is negligible. The writers serve the 32-bit range;
// whole numbers beyond it are printed without a fraction rather than wrapped.
bool wholeValue(double v, std::string& out)
{
    double ip = 0;
    double frac = std::modf(v, &ip);
    // The negated form also rejects NaN, which then reaches fixedText.
    if (!(std::fabs(frac) <= kWholeTolerance))
        return false;
    if (std::fabs(ip) < 2147483648.0) {
        out = std::to_string(static_cast<int>(ip));
    } else {
        // The largest double has 309 digits before the point, so 512 bytes hold any value.
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.0f", ip);
        out = buf;
    }
    return true;
}

std::string stripTrailingZeros(std::string s)
{
    // Stops at one character, so the text never becomes empty.
    while (s.size() > 1 && s.back() == '0')
        s.pop_back();
    return s;
}

std::string fixedText(double v, int precision)
{
    char buf[512];
    // Precision 0 stands for the default of six decimals, not for none: 0.25 is printed as
    // 0.250000 and stripped to 0.25.
    if (precision != 0)
        std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    else
        std::snprintf(buf, sizeof buf, "%f", v);
    return stripTrailingZeros(buf);
}

} // namespace

bool iequals(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool str_equals(const std::string& a, const std::string& b, bool caseSensitive)
{
    return caseSensitive ? a == b : iequals(a, b);
}

// With n above 0 only the first n bytes count: "Thin" and "Thinner" are equal for n = 4. Both
// texts must still end in NUL, since their full lengths are measured first. A null pointer equals
// nothing, not even another null.
bool iequals(const char* a, const char* b, unsigned long n)
{
    if (!a || !b)
        return false;
    size_t la = std::strlen(a), lb = std::strlen(b);
    if (n > 0) {
        la = std::min<size_t>(la, n);
        lb = std::min<size_t>(lb, n);
    }
    if (la != lb)
        return false;
    for (size_t i = 0; i < la; ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool str_equals(const char* a, const char* b, unsigned long n, bool caseSensitive)
{
    if (!a || !b)
        return false;
    if (caseSensitive)
        return std::strncmp(a, b, n) == 0;
    return iequals(a, b, n);
}

bool equalBuffers(const std::vector<char>& a, const std::vector<char>& b)
{
    return a == b;
}

std::string stolower(std::string s)
{
    for (char& c : s)
        c = lower(c);
    return s;
}

std::string stoupper(std::string s)
{
    for (char& c : s)
        c = upper(c);
    return s;
}

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    // The bound e > b keeps the ends from crossing, so an all-blank text gives an empty string.
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

std::string str_strip(const std::string& s, char c)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == c)
        ++b;
    while (e > b && s[e - 1] == c)
        --e;
    return s.substr(b, e - b);
}

std::string str_lstrip(const std::string& s, char c)
{
    size_t b = 0;
    while (b < s.size() && s[b] == c)
        ++b;
    return s.substr(b);
}

std::string remove_spaces(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (!isBlank(c))
            out += c;
    return out;
}

// Drops hyphens and raises the byte after each: "font-family" becomes "fontFamily". A run of
// hyphens acts as one, and a trailing hyphen just disappears.
std::string _fix_hyphen(const std::string& s)
{
    std::string out;
    bool up = false;
    for (char c : s) {
        if (c == '-') {
            up = true;
            continue;
        }
        out += up ? upper(c) : c;
        up = false;
    }
    return out;
}

// Title case: "THE ART OF TYPE" becomes "The Art of Type". The listed minor words stay small
// unless they come first or last, and "tt" and "ps" become capitals in any position.
std::string capitalize_words(const std::string& s)
{
    static const std::set<std::string> minor = {
        "a", "to", "the", "that", "than", "with", "for", "and", "nor", "but", "or", "from",
        "if", "into", "like", "per", "unto", "vs.", "when", "yet", "so", "as", "at", "by",
        "is", "of", "on", "onto", "out", "up", "via", "over", "off", "it", "in"};
    std::string t = trimmed(s);
    if (t.empty())
        return t;
    // The minor words and the "tt"/"ps" test are in lower case, so the text must be lowered before
    // the lookups.
    t = stolower(t);
    std::list<std::string> words;
    // Skipping empty parts guarantees that w[0] exists below; it also shrinks runs of spaces to
    // one when the words are joined again.
    str_split(t, words, " ", true);
    const size_t n = words.size();
    size_t i = 0;
    for (std::string& w : words) {
        if (w == "tt" || w == "ps")
            w = stoupper(w);
        else if (i == 0 || i + 1 == n)
            w[0] = upper(w[0]);
        else if (!minor.count(w))
            w[0] = upper(w[0]);
        ++i;
    }
    return str_join(words, " ");
}

std::string __ident(unsigned long n)
{
    return std::string(n, ' ');
}

// Each character of `delimiters` separates on its own. With skipEmpty false, "a,,b" gives "a", ""
// and "b". `text` must not be an element of `parts`, because the list is cleared before the text
// is read.
unsigned int str_split(const std::string& text, std::list<std::string>& parts,
                       const std::string& delimiters, bool skipEmpty)
{
    parts.clear();
    size_t start = 0;
    while (start < text.size() && !delimiters.empty()) {
        size_t p = text.find_first_of(delimiters, start);
        if (p == std::string::npos)
            break;
        if (p > start)
            parts.push_back(text.substr(start, p - start));
        else if (!skipEmpty)
            parts.emplace_back();
        start = p + 1;
        // A delimiter at the very end adds no empty part after it: "a,b," gives two parts even
        // when empty ones are kept.
        if (start == text.size())
            return static_cast<unsigned int>(parts.size());
    }
    // Reached with the text after the last delimiter, with the whole text if there was none or
    // `delimiters` is empty, or with an empty text, which gives one empty part unless those are
    // skipped.
    if (start < text.size())
        parts.push_back(text.substr(start));
    else if (!skipEmpty)
        parts.emplace_back();
    return static_cast<unsigned int>(parts.size());
}

std::string str_join(const std::list<std::string>& parts, const std::string& separator)
{
    std::string out;
    bool first = true;
    for (const std::string& p : parts) {
        if (!first)
            out += separator;
        out += p;
        first = false;
    }
    return out;
}

// On a match `rest` gets the trimmed remainder: "Name: Foo" with prefix "Name:" gives "Foo". On
// failure `rest` is left untouched.
bool parsePrefix(const std::string& text, const char* prefix, std::string& rest)
{
    if (!prefix)
        return false;
    size_t n = std::strlen(prefix);
    if (text.compare(0, n, prefix, n) != 0 || text.size() < n)
        return false;
    rest = trimmed(text.substr(n));
    return true;
}

bool _is_integer(const std::string& s)
{
    if (s.empty())
        return false;
    // strchr also finds the terminating NUL of its set, so a leading NUL byte has to be excluded
    // separately.
    if (!std::strchr("+-01234567890", s[0]) || s[0] == '\0')
        return false;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// `ok` may be null; it lets a caller tell a real 0 from a failure.
int _string2int(const std::string& s, bool* ok)
{
    if (ok)
        *ok = false;
    if (!_is_integer(s))
        return 0;
    try {
        int v = std::stoi(s);
        if (ok)
            *ok = true;
        return v;
    } catch (const std::exception&) {
        // stoi throws for a sign without digits and for values outside the int range, such as
        // 99999999999; both give 0 with `ok` still false.
        return 0;
    }
}

bool _is_integer_hex(const std::string& s)
{
    if (s.empty())
        return false;
    // The sign, the 0x prefix and the digits are each optional, so text without digits gets
    // through here and is left to the conversion.
    static const char* pattern = "^[-+]?(0x)?[0-9a-fA-F]*$";
    return std::regex_match(s, std::regex(pattern, std::regex::ECMAScript));
}

int _string2int_hex(const std::string& s, bool* ok)
{
    if (ok)
        *ok = false;
    if (!_is_integer_hex(s))
        return 0;
    // std::stoi stops at the 'x' of a bare prefix and reads the 0 before it.
    try {
        // Base 16 accepts the sign and prefix itself: "-0x1F" gives -31. "FFFFFFFF" is beyond int
        // and ends in the handler.
        int v = std::stoi(s, nullptr, 16);
        if (ok)
            *ok = true;
        return v;
    } catch (const std::exception&) {
        return 0;
    }
}

bool _is_number(const std::string& s)
{
    if (s.empty())
        return false;
    if (_is_integer(s))
        return true;
    // Cheap filter that turns away ordinary words before a regular expression is built.
    for (char c : s)
        if (c == '\0' || !std::strchr("+-.01234567890Ee", c))
            return false;
    // A digit must follow the point: ".5" and "1.5e-3" match, "5." does not.
    static const char* pattern = "^[-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?$";
    return std::regex_match(s, std::regex(pattern, std::regex::ECMAScript));
}

namespace {
// Halves move away from zero: 0.5 gives 1 and -0.5 gives -1.
double roundAway(double x) { return x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }
} // namespace

int round_down(double x)
{
    double r = roundAway(x);
    // A value within the tolerance of a whole number is taken as that number, so 2.9999999999999
    // gives 3 and not 2, while 2.7 falls through to floor. For NaN and infinities the test is
    // false, and toInt settles them.
    if (std::fabs(r - x) <= kWholeTolerance)
        return toInt(r);
    return toInt(std::floor(x));
}

int round_up(double x)
{
    double r = roundAway(x);
    if (std::fabs(r - x) <= kWholeTolerance)
        return toInt(r);
    return toInt(std::ceil(x));
}

// Returns the number of real roots and needs room for two doubles, both of which are written in
// every case. Two roots come out in ascending order.
int quadratic(double* roots, double a, double b, double c)
{
    roots[0] = roots[1] = 0;
    // Without a square term the equation is linear; without a linear term too, 0 is returned
    // whatever c is.
    if (std::fabs(a) <= kWholeTolerance) {
        if (std::fabs(b) <= kWholeTolerance)
            return 0;
        roots[0] = -c / b;
        return 1;
    }
    // Works on the equation divided by a. For 1, -3, 2: h = 1.5, d = 2.25 - 2 = 0.25, so the roots
    // are 1.5 - 0.5 = 1 and 1.5 + 0.5 = 2.
    double h = -b / (2 * a);
    double d = h * h - c / a;
    if (d > 0) {
        double sd = std::sqrt(d);
        roots[0] = h - sd;
        roots[1] = h + sd;
        return 2;
    }
    // Rounding can push the d of a double root slightly below zero; it still counts as one root.
    if (std::fabs(d) <= kWholeTolerance) {
        roots[0] = h;
        return 1;
    }
    return 0;
}

// Keeps the roots within 0 to 1, both ends included, packed from roots[0]. Only as many entries as
// the returned count are meaningful.
int quadraticSeg(double* roots, double a, double b, double c)
{
    int n = quadratic(roots, a, b, c);
    auto inside = [](double t) { return t >= 0 && t <= 1; };
    if (n == 1)
        return inside(roots[0]) ? 1 : 0;
    if (n == 2) {
        bool first = inside(roots[0]), second = inside(roots[1]);
        if (first && second)
            return 2;
        if (first)
            return 1;
        if (second) {
            // The caller reads from the front, so a sole second root moves there: -1 and 0.5
            // become one root, 0.5.
            roots[0] = roots[1];
            return 1;
        }
    }
    return 0;
}

std::string escape_string(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case 0x08: out += "\\b"; break;
        case 0x09: out += "\\t"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0D: out += "\\r"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out;
}

// Tab, line feed and carriage return become character references, because an XML parser would
// otherwise normalise them to spaces in an attribute value. Other control bytes are dropped, since
// XML 1.0 cannot hold them.
std::string __esc(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case 0x09: out += "&#x9;"; break;
        case 0x0A: out += "&#xA;"; break;
        case 0x0D: out += "&#xD;"; break;
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            if (c >= 0x20)
                out += ch;
        }
    }
    return out;
}

// The leading space lets attributes be appended straight after an element name or one another. The
// name is written as given; only the value is escaped.
std::string __s(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + __esc(value) + "\"";
}

std::string __i(const char* name, int v)
{
    return std::string(" ") + name + "=\"" + std::to_string(v) + "\"";
}

std::string __b(const char* name, bool v)
{
    return std::string(" ") + name + "=\"" + (v ? "true" : "false") + "\"";
}

// The suffix goes inside the quotes, unescaped: 12.5 with "px" gives "12.5px".
std::string __v(const char* name, double v, const char* suffix)
{
    return std::string(" ") + name + "=\"" + __vv(v) + (suffix ? suffix : "") + "\"";
}

std::string __vv(double v, int precision)
{
    std::string whole;
    if (wholeValue(v, whole))
        return whole;
    return fixedText(v, precision);
}

// The element name follows from the value: 3.0 is written as an integer element, 0.5 as a real
// one.
std::string __vv_plist(double v)
{
    std::string whole;
    if (wholeValue(v, whole))
        return "<integer>" + whole + "</integer>";
    return "<real>" + fixedText(v, 0) + "</real>";
}

} // namespace ts
