// The resource-fork layout: what is written, what reads back, and forks whose map lies.
#include "tessaron/mac/Exception.h"
#include "tessaron/mac/ResourceFork.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A resource that carries bytes, to see the data area at work.
class Bytes : public mac::Resource {
public:
    std::string data;
    bool load(std::istream* s) override
    {
        // The length and dataOffset fields must be set before this call: the first sizes the
        // buffer, and the second is a position from the start of the stream, not from the start of
        // the data area.
        data.assign(length, '\0');
        s->seekg(dataOffset);
        s->read(&data[0], length);
        // Reading exactly length bytes up to the end of the stream leaves it good; coming up one
        // byte short sets the fail bit, so a cut resource is reported as false.
        return s->good();
    }
    // Writes the payload alone. The four-byte length that stands before it in the fork is not
    // written here; the damage cases below overwrite that length at offset 256.
    bool save(std::ostream* s) override
    {
        s->write(data.data(), std::streamsize(data.size()));
        return s->good();
    }
};

class BytesFork : public mac::ResourceFork {
public:
    // Makes a loaded fork hold Bytes objects, which the static casts in the tests rely on. The new
    // resource is not entered in the fork's list: the caller has to push it there.
    mac::Resource* createResource(std::string const& type) override
    {
        auto* r = new Bytes;
        r->init();
        r->fork = this;
        r->type = type;
        return r;
    }
};

uint32_t be32(std::string const& s, size_t at)
{
    // Each char passes through uint8_t first, because a signed char holding 0xFF would widen to a
    // negative number and set every higher bit of the result.
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint8_t(s[at + 3]);
}

uint16_t be16(std::string const& s, size_t at)
{
    return uint16_t((uint8_t(s[at]) << 8) | uint8_t(s[at + 1]));
}

Bytes* add(mac::ResourceFork& f, char const* type, uint16_t id, char const* name, std::string data)
{
    auto* r = static_cast<Bytes*>(f.createResource(type));
    r->id = id;
    r->name = name;
    r->data = std::move(data);
    f.resources.push_back(r);
    return r;
}

} // namespace

TEST(ResourceFork, EmptyForkLayout)
{
    mac::ResourceFork f;
    std::stringstream out;
    ASSERT_TRUE(f.save(&out));
    std::string const s = out.str();
    // The map is a fixed part of 28 bytes and a two-byte type count, which makes 30; it follows
    // the first 256 bytes directly because there is no data.
    ASSERT_EQ(s.size(), 256u + 30u);
    EXPECT_EQ(be32(s, 0), 256u);
    EXPECT_EQ(be32(s, 4), 256u);
    EXPECT_EQ(be32(s, 8), 0u);
    EXPECT_EQ(be32(s, 12), 30u);
    EXPECT_EQ(s.compare(256, 16, s, 0, 16), 0) << "the map starts with a copy of the header";
    EXPECT_EQ(be16(s, 256 + 26), 30);
    // The number of types is stored less one, so a fork without types holds 0xFFFF here.
    EXPECT_EQ(be16(s, 256 + 28), 0xFFFF);
    mac::ResourceFork back;
    std::istringstream in(s);
    EXPECT_TRUE(back.load(&in, true));
    EXPECT_TRUE(back.resources.empty());
}

TEST(ResourceFork, RoundTripOrderNamesAndIds)
{
    BytesFork f;
    add(f, "POST", 501, "", "post one");
    add(f, "FOND", 128, "Family", "fond");
    // The id has its top bit set, so it shows whether ids stay unsigned: 0x8001 has to come back
    // as 32769.
    add(f, "sfnt", 0x8001, "Family", "outline");
    add(f, "NFNT", 300, "Strike", "bits");
    add(f, "POST", 502, "", "post two");
    std::stringstream out;
    ASSERT_TRUE(f.save(&out));
    // Saving sorts the fork's own list in place, so the order is read from f after the save. The
    // two POST resources keep the order they were added in.
    std::vector<std::string> order;
    for (auto* r : f.resources) order.push_back(r->type + ":" + std::to_string(r->id));
    EXPECT_EQ(order, (std::vector<std::string>{"FOND:128", "NFNT:300", "sfnt:32769", "POST:501", "POST:502"}));
    std::string const s = out.str();
    // Equal names are stored once: "Family" and "Strike" make a name list of 14 bytes.
    EXPECT_EQ(s.size() - be32(s, 4) - be16(s, be32(s, 4) + 26), 14u);

    BytesFork back;
    std::istringstream in(s);
    ASSERT_TRUE(back.load(&in, true));
    ASSERT_EQ(back.resources.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        auto* a = static_cast<Bytes*>(f.resources[i]);
        auto* b = static_cast<Bytes*>(back.resources[i]);
        EXPECT_EQ(b->type, a->type);
        EXPECT_EQ(b->id, a->id);
        EXPECT_EQ(b->name, a->name);
        EXPECT_EQ(b->data, a->data);
    }
    EXPECT_EQ(back.find(32769), back.resources[2]);
    // -32767 has the same 16 bits as 32769, yet it must not match, since the id is compared as an
    // unsigned value.
    EXPECT_EQ(back.find(-32767), nullptr);
    // Two resources fit this type and empty name; the first in list order is returned.
    EXPECT_EQ(back.find("POST", ""), back.resources[3]);
    EXPECT_EQ(back.find("sfnt", "Family"), back.resources[2]);
    EXPECT_EQ(back.find("sfnt", "Other"), nullptr);
    std::ostringstream dump;
    back.dump(dump);
    EXPECT_NE(dump.str().find("Resource: sfnt, id = 32769, name: Family, length = 7"), std::string::npos);
}

TEST(ResourceFork, PlainResourceHasNoData)
{
    mac::ResourceFork f;
    auto* r = f.createResource("ABCD");
    f.resources.push_back(r);
    std::stringstream out;
    ASSERT_TRUE(f.save(&out));
    EXPECT_EQ(r->length, 0u);
    EXPECT_EQ(r->nameOffset, 0xFFFF);
    mac::ResourceFork back;
    std::istringstream in(out.str());
    ASSERT_TRUE(back.load(&in, false));
    ASSERT_EQ(back.resources.size(), 1u);
    EXPECT_EQ(back.resources[0]->name, "");
    EXPECT_EQ(back.resources[0]->length, 0u);
}

TEST(ResourceFork, MapThatPointsOutsideTheForkIsRefused)
{
    BytesFork f;
    add(f, "sfnt", 1, "n", "data bytes");
    std::stringstream out;
    ASSERT_TRUE(f.save(&out));
    std::string const good = out.str();
    uint32_t const M = be32(good, 4);
    auto put32 = [](std::string& s, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) s[at + k] = char(v >> (24 - 8 * k));
    };
    auto put16 = [](std::string& s, size_t at, uint16_t v) {
        s[at] = char(v >> 8);
        s[at + 1] = char(v);
    };
    // Offsets inside the map count from M: the type list offset is at 24 and the type count at 28.
    // The first type entry starts at 30 with its four-letter type, so its reference count is at
    // 34, written as 28 + 6.
    struct Case {
        char const* what;
        std::function<void(std::string&)> change;
    } const cases[] = {
        {"map past the end", [&](std::string& s) { put32(s, 4, uint32_t(s.size())); }},
        {"type list past the end", [&](std::string& s) { put16(s, M + 24, 0xFFF0); }},
        {"many types", [&](std::string& s) { put16(s, M + 28, 0x7FFF); }},
        {"many references", [&](std::string& s) { put16(s, M + 28 + 6, 0x7FFF); }},
        {"data length past the end", [&](std::string& s) { put32(s, 256, 0x7FFFFFFF); }},
        {"data area past the end", [&](std::string& s) { put32(s, 0, 0xFFFFFF00u); }},
        {"truncated", [&](std::string& s) { s.resize(M + 20); }},
    };
    for (auto const& c : cases) {
        // Every case damages a fresh copy, so just one field is wrong at a time.
        std::string bad = good;
        c.change(bad);
        BytesFork back;
        std::istringstream in(bad);
        EXPECT_FALSE(back.load(&in, true)) << c.what;
        // A refused load must leave no resources behind, even where the map is readable and only
        // the data length is bad.
        EXPECT_TRUE(back.resources.empty()) << c.what;
    }
    mac::ResourceFork none;
    EXPECT_FALSE(none.load(nullptr, true));
}

TEST(ResourceFork, ErrorIsSaid)
{
    std::ostringstream log;
    std::streambuf* old = std::cerr.rdbuf(log.rdbuf());
    mac::Exception(3012).say();
    // The old buffer goes back before log is destroyed, or std::cerr would keep a pointer to a
    // dead buffer.
    std::cerr.rdbuf(old);
    EXPECT_EQ(log.str(), "Error while opening Mac font: 3012\n");
}
