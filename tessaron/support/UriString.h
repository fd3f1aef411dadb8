// URI references between the files of multi-file formats: parsing, resolving, normalising, paths.
#pragma once

#include <string>
#include <vector>

namespace xml {

// Index of the first character of `text` at or after `start` that occurs in `set`; -1 when none.
int find_one_of(const char* text, const char* set, int start);

class UriString {
public:
    // With `full` false, '?' and '#' are ordinary path characters. Both '/' and '\\' separate.
    explicit UriString(const char* text = "", bool full = true);
    UriString(const UriString&) = default;
    UriString& operator=(const UriString&) = default;

    void parse(const char* text, bool full);
    // Empties the segment list only.
    void clear();
    // Removes "." and ".." segments; leading ".." that cannot be resolved stay.
    void simplify();

    bool isLocal() const;
    bool isNeighbour() const;
    bool isSubpath() const;

    std::string getPath() const;
    std::string getFullPath() const;
    std::string getRelUri() const;
    std::string getAbsUri() const;
    std::string getFlUri() const;
    std::string getUri() const;
    operator std::string() const { return getUri(); }
    std::string getFlatPath() const;
    std::string getFileName() const;
    std::string getFilePath() const;
    std::string flattenString(std::string text) const;

    // Resolves `reference` against this URI as base.
    UriString operator+(const UriString& reference) const;
    UriString operator+(const char* reference) const;

    std::string scheme;
    std::string authority;
    std::string path;
    std::string directory;
    std::string query;
    std::string fragment;
    std::string opaquePart;
    bool absolute = false;
    bool hasScheme = false;
    bool hasAuthority = false;
    bool hasQuery = false;
    bool hasFragment = false;
    bool isOpaque = false;
    std::vector<std::string> segments;

private:
    std::string fullPathOf(size_t segmentCount) const;
};

} // namespace xml
