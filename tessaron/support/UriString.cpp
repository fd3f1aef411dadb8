// URI references between the files of multi-file formats: parsing, resolving, normalising, paths.
#include "tessaron/support/UriString.h"

#include <cstring>

namespace xml {

namespace {

// Splits URI text into scheme, authority, segments, query and fragment, joins a reference to a
// base, and composes the text again. The segments drive the work: simplify edits them and the path
// getters join them with '/', so backslashes come out as slashes. Percent escapes stay encoded
// until flattenString decodes them for file paths, after resolving is finished.
bool isSeparator(char c) { return c == '/' || c == '\\'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "." and ".." also in their percent-encoded spellings, which RFC 3986 holds equivalent: a
// reference like %2e%2e/x must be normalised like ../x, or the decoded file path would climb
// out of the folder that the resolved URI names.
bool isDotSegment(const std::string& s, int dots)
{
    size_t i = 0;
    int n = 0;
    while (i < s.size()) {
        if (s[i] == '.') {
            ++i;
        } else if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '2' && (s[i + 2] == 'e' || s[i + 2] == 'E')) {
            i += 3;
        } else {
            return false;
        }
        ++n;
    }
    // An empty segment has no dots and so matches neither form.
    return n == dots;
}

} // namespace

// Gives the index of the first character at or after `start` that is in `set`, or -1 for no match,
// a null argument or a negative start.
int find_one_of(const char* text, const char* set, int start)
{
    if (!text || !set || start < 0)
        return -1;
    int length = int(std::strlen(text));
    for (int i = start; i < length; ++i)
        if (std::strchr(set, text[i]))
            return i;
    return -1;
}

UriString::UriString(const char* text, bool full) { parse(text, full); }

// Peels parts off the text in order, so each step sees only what the earlier ones left.
// "C:\Fonts\a.ufo" gives scheme "C", absolute, and the segments "Fonts" and "a.ufo". With `full`
// false, '#' and '?' are ordinary characters.
void UriString::parse(const char* text, bool full)
{
    scheme.clear();
    authority.clear();
    path.clear();
    directory.clear();
    query.clear();
    fragment.clear();
    opaquePart.clear();
    absolute = hasScheme = hasAuthority = hasQuery = hasFragment = isOpaque = false;
    segments.clear();

    std::string w = text ? text : "";
    size_t p;
    // The fragment goes first, so that a ':' or '?' inside it is not taken for a delimiter.
    if (full && (p = w.find('#')) != std::string::npos) {
        fragment = w.substr(p + 1);
        w.erase(p);
        hasFragment = true;
    }
    if ((p = w.find(':')) != std::string::npos) {
        scheme = w.substr(0, p);
        w.erase(0, p + 1);
        hasScheme = true;
        // Text after the scheme that does not start with a separator is kept whole, as in
        // "mailto:x"; such a URI has no segments.
        if (!w.empty() && !isSeparator(w[0])) {
            opaquePart = w;
            isOpaque = true;
            return;
        }
    }
    if (full && (p = w.find('?')) != std::string::npos) {
        query = w.substr(p + 1);
        w.erase(p);
        hasQuery = true;
    }
    if (w.size() >= 2 && ((w[0] == '/' && w[1] == '/') || (w[0] == '\\' && w[1] == '\\'))) {
        hasAuthority = true;
        absolute = true;
        size_t end = 2;
        while (end < w.size() && !isSeparator(w[end]))
            ++end;
        authority = w.substr(2, end - 2);
        // "//server" alone has an authority but no segments, unlike "//server/", which has one
        // empty segment.
        if (end >= w.size()) {
            w.clear();
            path = w;
            return;
        }
        w.erase(0, end + 1);
    } else if (!w.empty() && isSeparator(w[0])) {
        w.erase(0, 1);
        absolute = true;
    }
    path = w;
    std::string segment;
    size_t lastSeparator = std::string::npos;
    for (size_t i = 0; i < w.size(); ++i) {
        if (isSeparator(w[i])) {
            segments.push_back(segment);
            segment.clear();
            lastSeparator = i;
        } else {
            segment += w[i];
        }
    }
    // Added even when empty: "a/" gives "a" and "", which is how a trailing slash survives
    // recomposition.
    segments.push_back(segment);
    directory = lastSeparator == std::string::npos ? std::string() : w.substr(0, lastSeparator);
}

void UriString::clear() { segments.clear(); }

// Rewrites `segments` in place and leaves `path` as parsed. Dot segments must go first, so that in
// "a/./../b" the folder and its ".." become neighbours.
void UriString::simplify()
{
    // "." segments: all but the last go, the last one becomes empty (the path names a folder).
    for (size_t i = 0; i < segments.size();) {
        if (isDotSegment(segments[i], 1)) {
            if (i + 1 == segments.size()) {
                segments[i].clear();
                break;
            }
            segments.erase(segments.begin() + long(i));
        } else {
            ++i;
        }
    }
    if (segments.size() >= 3) {
        size_t i = 0;
        while (i + 2 < segments.size()) { // the pair's second member is not the last segment
            // A folder followed by ".." cancels out. Leading ".." segments have no folder to
            // cancel and stay, so "../../x" is unchanged.
            if (!isDotSegment(segments[i], 2) && isDotSegment(segments[i + 1], 2)) {
                segments.erase(segments.begin() + long(i), segments.begin() + long(i) + 2);
                // Removing a pair can bring an earlier folder next to another "..", so the scan
                // steps back: a/b/../../c becomes a/../c, then c.
                i = i >= 2 ? i - 2 : 0;
            } else {
                ++i;
            }
        }
    }
    size_t n = segments.size();
    // The loop leaves out a ".." in last place. Here the folder before it is emptied instead of
    // removed, so "a/b/.." becomes "a/" and still names a folder.
    if (n >= 2 && isDotSegment(segments[n - 1], 2) && !isDotSegment(segments[n - 2], 2)) {
        segments.pop_back();
        segments.back().clear();
    }
}

bool UriString::isLocal() const
{
    // A scheme of one letter is taken as a Windows drive, which is local whatever else the URI
    // holds.
    if (hasScheme && scheme.size() == 1)
        return true;
    return !hasAuthority;
}

bool UriString::isNeighbour() const
{
    return !hasScheme && !hasAuthority && !absolute && segments.size() == 1 && !segments[0].empty() &&
           segments[0] != "..";
}

bool UriString::isSubpath() const
{
    if (hasScheme || hasAuthority || absolute)
        return false;
    // Tests the first segment only, so inner pairs should be simplified beforehand: a/../../b
    // starts with "a" but reduces to ../b.
    return segments.empty() || segments[0] != "..";
}

std::string UriString::getPath() const
{
    std::string result;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i)
            result += '/';
        result += segments[i];
    }
    return result;
}

// Joins the first `segmentCount` segments, which must not exceed their number. An absolute path
// gets its leading slash and, before that, any authority: "//server/share/x". The scheme is left
// to the callers.
std::string UriString::fullPathOf(size_t segmentCount) const
{
    std::string joined;
    for (size_t i = 0; i < segmentCount; ++i) {
        if (i)
            joined += '/';
        joined += segments[i];
    }
    if (!absolute)
        return joined;
    std::string result;
    if (hasAuthority)
        result = "//" + authority;
    if (segmentCount > 0)
        result += "/" + joined;
    return result;
}

std::string UriString::getFullPath() const { return fullPathOf(segments.size()); }

std::string UriString::getRelUri() const
{
    std::string result = getFullPath();
    if (hasQuery)
        result += "?" + query;
    return result;
}

std::string UriString::getAbsUri() const { return isOpaque ? opaquePart : getRelUri(); }

std::string UriString::getFlUri() const
{
    if (hasScheme)
        return scheme + ":" + (isOpaque ? opaquePart : getRelUri());
    return getRelUri();
}

std::string UriString::getUri() const
{
    std::string result = getFlUri();
    if (hasFragment)
        result += "#" + fragment;
    return result;
}

// Decodes the whole URI text, including the scheme and any query or fragment that was parsed off.
std::string UriString::getFlatPath() const { return flattenString(getUri()); }

std::string UriString::getFileName() const
{
    if (segments.empty())
        return std::string();
    return flattenString(segments.back());
}

// The folder of the file: all segments but the last, so "C:/Fonts/a.ufo" gives "C:/Fonts".
std::string UriString::getFilePath() const
{
    if (segments.empty())
        return std::string();
    std::string result;
    if (hasScheme)
        result = scheme + ":";
    result += fullPathOf(segments.size() - 1);
    return flattenString(result);
}

std::string UriString::flattenString(std::string text) const
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            int high = hexValue(text[i + 1]);
            int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high >= 0 && low >= 0) {
                char c = char(high * 16 + low);
                // A decoded separator or NUL would give the file path other folders than the
                // URI's segments (or cut it short): those escapes stay as they are.
                if (c != '/' && c != '\\' && c != 0) {
                    result += c;
                    // Together with the loop's own step this passes the three characters of the
                    // escape. Decoded output is not read again, so "%2541" gives "%41" and not
                    // "A".
                    i += 2;
                    continue;
                }
            }
        }
        // a '%' without two hexadecimal digits after it is an ordinary character
        result += text[i];
    }
    return result;
}

// Resolves the reference with this URI as the base. Only the relative case at the end runs
// simplify; the earlier returns keep the segments as they were parsed.
UriString UriString::operator+(const UriString& reference) const
{
    // An empty reference or a bare fragment means the base document itself, so only the fragment
    // is replaced.
    if (reference.path.empty() && !reference.hasScheme && !reference.hasAuthority && !reference.hasQuery) {
        UriString result(*this);
        result.hasFragment = reference.hasFragment;
        result.fragment = reference.fragment;
        return result;
    }
    if (reference.hasScheme)
        return reference;
    if (reference.absolute) {
        UriString result(reference);
        // An absolute reference keeps the base's scheme, and its authority unless it brings its
        // own: "/x" against "C:/a/b" gives "C:/x".
        result.hasScheme = hasScheme;
        result.scheme = scheme;
        if (!reference.hasAuthority) {
            result.hasAuthority = hasAuthority;
            result.authority = hasAuthority ? authority : std::string();
        }
        result.absolute = true;
        return result;
    }
    UriString result(*this);
    // The base's last segment is its file name and gives way to the reference: a/b/c.xml with
    // d/e.xml gives a/b/d/e.xml. A base folder must therefore end in a slash, or its own name is
    // replaced.
    if (!result.segments.empty())
        result.segments.pop_back();
    result.segments.insert(result.segments.end(), reference.segments.begin(), reference.segments.end());
    result.hasQuery = reference.hasQuery;
    result.query = reference.query;
    result.hasFragment = reference.hasFragment;
    result.fragment = reference.fragment;
    result.simplify();
    return result;
}

UriString UriString::operator+(const char* reference) const { return *this + UriString(reference, true); }

} // namespace xml
