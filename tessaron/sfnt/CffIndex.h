// The CFF and CFF2 INDEX structure: a count, an offset array and the entries' bytes end to end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ot {

class Stream;

class CffIndex {
public:
    CffIndex() = default;
    explicit CffIndex(unsigned capacity);

    // After reading: zero-based offsets (entry i is data[offsets[i] .. offsets[i+1])).
    // While writing: the file's one-based offsets, ready for put.
    std::vector<uint32_t> offsets;
    std::vector<char> data;
    int32_t dataPos = 0;
    // True once get() was asked to load the data: from then on an entry must lie inside `data`,
    // even when a broken last offset left it empty.
    bool loaded = false;

    void get(bool count32, Stream* s, bool loadData);
    std::string getString(unsigned i) const;

    unsigned count() const { return offsets.size() < 2 ? 0u : static_cast<unsigned>(offsets.size() - 1); }
    bool empty() const { return count() == 0; }
    // Start and length of entry i; false when the entry lies outside what the offsets and the data
    // allow (a hostile file may have decreasing offsets). With the data unread only the offsets count.
    bool entry(unsigned i, uint32_t& start, uint32_t& length) const;
    // Size of the data as the last offset gives it (after reading).
    uint32_t dataSize() const { return offsets.empty() ? 0u : offsets.back(); }

    int prepare(unsigned capacity);
    unsigned addString(std::string const& s);
    unsigned addBuffer(std::vector<char> const& b);
    unsigned addOffset();
    void reserveData(unsigned n);
    static unsigned offSize(unsigned v);
    void put(Stream* s) const;
    unsigned totalSize() const;

private:
    void appendBytes(char const* p, size_t n);
};

}  // namespace ot
