// Writes small "morx" and "mort" tables: noncontextual subtables from glyph pairs, ligature subtables
// as a state machine over the prefix tree of their glyph sequences, and opaque subtables of other types.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace morph_test {

// Turns plain descriptions of chains, features and subtables into the bytes of a morph table.
// table() writes the chains one after another, subtable() chooses a body by type and puts the
// header in front, and ligatureBody() compiles ligature rules into a state machine. Bytes does the
// big-endian writing for them. The same description serves both formats, which differ in field
// widths and in how the state machine refers to its parts.
struct LigRule {
    std::vector<uint16_t> glyphs;
    uint16_t ligature = 0;
    size_t consumed = 0; // the last glyphs that form the ligature; 0: all of them
    uint16_t endState = 0; // where the machine goes after forming it
};

// Only the list that belongs to the type is read: pairs for 4, rules for 2. The flags are bits
// that a Feature's enable mask can select.
struct Subtable {
    int type = 2; // 4 noncontextual, 2 ligature, anything else: an opaque body
    uint32_t flags = 1;
    bool descending = false;
    std::vector<std::pair<uint16_t, uint16_t>> pairs; // ascending sources
    std::vector<LigRule> rules;                       // no sequence may be the prefix of another
};

struct Feature {
    uint16_t type = 0;
    uint16_t setting = 0;
    uint32_t enable = 0;
    uint32_t disable = 0;
};

struct Chain {
    uint32_t defaultFlags = 0xFFFFFFFF;
    std::vector<Feature> features;
    std::vector<Subtable> subtables;
    int64_t lengthDelta = 0; // added to the declared chain length
};

// Grows a string by big-endian numbers; the calls chain by returning the object. Values are cut to
// the field width without notice, so callers keep them in range.
class Bytes {
public:
    std::string b;
    Bytes& u8(unsigned v)
    {
        b.push_back(char(v & 0xFF));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v >> 8).u8(v); }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    // Pads relative to the start of this buffer, so offsets computed elsewhere agree only if they
    // count from the same start.
    Bytes& align(size_t n)
    {
        while (b.size() % n) b.push_back(0);
        return *this;
    }
    void patch16(size_t at, unsigned v)
    {
        b[at] = char(v >> 8);
        b[at + 1] = char(v);
    }
    void patch32(size_t at, uint32_t v)
    {
        patch16(at, v >> 16);
        patch16(at + 2, v & 0xFFFF);
    }
};

// Builds a lookup of glyph and value pairs with the header of a binary search, which is why the
// sources must ascend. The closing 0xFFFF pair is included in the count: two pairs give n = 3,
// range = 2 and selector = 1, so the header reads 6, 4, 3, 8, 1, 4.
inline std::string lookupFormat6(const std::vector<std::pair<uint16_t, uint16_t>>& pairs)
{
    Bytes t;
    const unsigned n = unsigned(pairs.size()) + 1;
    unsigned range = 1, selector = 0;
    while (range * 2 <= n) {
        range *= 2;
        ++selector;
    }
    t.u16(6).u16(4).u16(n).u16(4 * range).u16(selector).u16(4 * (n - range));
    for (auto const& p : pairs) t.u16(p.first).u16(p.second);
    t.u16(0xFFFF).u16(0xFFFF);
    return t.b;
}

// Segment-single lookup, one segment per glyph, with the terminating segment.
inline std::string lookupFormat2(const std::map<uint16_t, uint16_t>& values)
{
    Bytes t;
    const unsigned n = unsigned(values.size()) + 1;
    unsigned range = 1, selector = 0;
    while (range * 2 <= n) {
        range *= 2;
        ++selector;
    }
    t.u16(2).u16(6).u16(n).u16(6 * range).u16(selector).u16(6 * (n - range));
    // Last and first glyph of a segment are the same here, and the map supplies the segments in
    // ascending order.
    for (auto const& v : values) t.u16(v.first).u16(v.first).u16(v.second);
    t.u16(0xFFFF).u16(0xFFFF).u16(0);
    return t.b;
}

// Lays out the parts as header, class table, state rows, entries, actions, components and
// ligatures. Offsets are computed before the contents, so the sizes and padding assumed there must
// match what is appended at the end.
inline std::string ligatureBody(const std::vector<LigRule>& rules, bool morx)
{
    std::map<uint16_t, unsigned> classOf;
    for (auto const& r : rules)
        for (uint16_t g : r.glyphs) classOf[g] = 0;
    // Classes 0 to 3 are reserved by the format. The glyphs of the rules follow in ascending
    // order: for glyphs 1, 2, 3 the classes are 4, 5, 6.
    unsigned classes = 4;
    for (auto& c : classOf) c.second = classes++;

    // The prefix tree: node 0 is the root; a rule ends at a leaf.
    struct Node {
        std::map<uint16_t, int> children;
        int rule = -1;
    };
    std::vector<Node> nodes(1);
    for (size_t r = 0; r < rules.size(); ++r) {
        int at = 0;
        for (uint16_t g : rules[r].glyphs) {
            auto it = nodes[size_t(at)].children.find(g);
            if (it != nodes[size_t(at)].children.end()) {
                at = it->second;
                continue;
            }
            nodes.push_back({});
            // The parent is indexed afresh because push_back may have moved the nodes.
            nodes[size_t(at)].children[g] = int(nodes.size() - 1);
            at = int(nodes.size() - 1);
        }
        nodes[size_t(at)].rule = int(r);
    }
    // States 0 and 1 (start of text and of line) are both the root.
    std::map<int, unsigned> stateOf{{0, 0}};
    // Leaves get no state, since forming a ligature goes to the rule's endState. The size is read
    // before the key is inserted, by C++17's order of assignment, so the first inner node becomes
    // state 2. For "f i", "f l", "f f i" the nodes "f" and "f f" get 2 and 3, which makes four
    // states with the doubled root.
    for (size_t i = 1; i < nodes.size(); ++i)
        if (nodes[i].rule < 0) stateOf[int(i)] = unsigned(stateOf.size() + 1);
    const unsigned states = unsigned(stateOf.size() + 1);
    auto formed = [&](const LigRule& r) { return r.consumed ? r.consumed : r.glyphs.size(); };
    size_t actionCount = 0;
    for (auto const& r : rules) actionCount += formed(r);

    // The layout comes first: mort entries, actions and components hold absolute offsets.
    const size_t header = morx ? 28 : 14;
    std::string classTable;
    if (morx) {
        std::map<uint16_t, uint16_t> values;
        for (auto const& c : classOf) values[c.first] = uint16_t(c.second);
        classTable = lookupFormat2(values);
    } else {
        Bytes c;
        // Needs at least one rule: a mort class table is an array from the lowest to the highest
        // glyph used, and glyphs between them that no rule names get class 1, out of bounds.
        const uint16_t first = classOf.begin()->first, last = classOf.rbegin()->first;
        c.u16(first).u16(unsigned(last - first + 1));
        for (unsigned g = first; g <= last; ++g) c.u8(classOf.count(uint16_t(g)) ? classOf[uint16_t(g)] : 1);
        classTable = c.align(2).b;
    }
    const size_t stateOff = header + classTable.size();
    const size_t rowSize = morx ? 2 * classes : classes;
    size_t entryOff = stateOff + states * rowSize;
    // One-byte cells can leave an odd size; the align(2) after the rows writes the same padding.
    // The rounding of actionOff pairs with align(4) in the same way.
    entryOff += entryOff % 2;
    const size_t entryCount = nodes.size(); // the empty entry and one per edge
    size_t actionOff = entryOff + entryCount * (morx ? 6 : 4);
    actionOff += (4 - actionOff % 4) % 4;
    const size_t compOff = actionOff + 4 * actionCount;
    const size_t ligOff = compOff + 2 * actionCount;

    struct Entry {
        unsigned newState, flags, action;
    };
    std::vector<Entry> entries{{0, 0, 0}};
    std::map<std::pair<int, uint16_t>, unsigned> edgeEntry;
    Bytes actions, components, ligatures;
    size_t slot = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
        for (auto const& c : nodes[i].children) {
            const Node& child = nodes[size_t(c.second)];
            if (child.rule < 0) {
                entries.push_back({stateOf[c.second], 0x8000, 0});
            } else {
                const LigRule& r = rules[size_t(child.rule)];
                const size_t firstAction = slot;
                const unsigned ligIndex = unsigned(ligatures.b.size() / 2);
                ligatures.u16(r.ligature);
                for (size_t k = 0; k < formed(r); ++k, ++slot) {
                    const bool last = k + 1 == formed(r);
                    // Components are popped from a stack, so the actions run from the last glyph
                    // backwards.
                    const uint16_t glyph = r.glyphs[r.glyphs.size() - 1 - k];
                    // The machine adds the glyph number to this offset to find the component, so
                    // the glyph is subtracted here. In morx, slot 0 for glyph 5 stores -5, and 5 -
                    // 5 = 0. In mort the sum is a word offset from the start of the subtable body.
                    const int64_t offset = morx ? int64_t(slot) - glyph : int64_t(compOff / 2 + slot) - glyph;
                    // The offset is a signed 30-bit field, so a negative one is masked; the top
                    // bit ends the action list.
                    actions.u32((last ? 0x80000000u : 0u) | (uint32_t(offset) & 0x3FFFFFFF));
                    // The components of a ligature are summed to find it, so all but the last are
                    // 0. The last holds an index in morx and a byte offset in mort.
                    components.u16(last ? (morx ? ligIndex : unsigned(ligOff + 2 * ligIndex)) : 0);
                }
                // 0x8000 pushes the glyph and 0x2000 runs the actions. A mort entry has no action
                // field: the low 14 bits of its flags hold the byte offset of the list, which must
                // therefore stay below 0x4000.
                if (morx)
                    entries.push_back({r.endState, 0xA000, unsigned(firstAction)});
                else
                    entries.push_back({r.endState, 0x8000 | unsigned(actionOff + 4 * firstAction), 0});
            }
            edgeEntry[{int(i), c.first}] = unsigned(entries.size() - 1);
        }
    std::vector<std::vector<unsigned>> rows(states, std::vector<unsigned>(classes, 0));
    for (auto const& n : stateOf)
        for (auto const& cls : classOf) {
            // A glyph that does not continue the sequence may start a new one.
            auto it = edgeEntry.find({n.first, cls.first});
            // After "a", a second "a" takes the root's edge and stays in the state of "a", so "a a
            // b c" still reaches the ligature of "a b c".
            if (it == edgeEntry.end()) it = edgeEntry.find({0, cls.first});
            const unsigned e = it == edgeEntry.end() ? 0 : it->second;
            rows[n.second][cls.second] = e;
            if (n.first == 0) rows[1][cls.second] = e;
        }

    Bytes b;
    for (size_t v : {size_t(classes), header, stateOff, entryOff, actionOff, compOff, ligOff})
        morx ? b.u32(uint32_t(v)) : b.u16(unsigned(v));
    b.b += classTable;
    for (auto const& row : rows)
        for (unsigned e : row) morx ? b.u16(e) : b.u8(e);
    b.align(2);
    // A morx entry names its next state by number, a mort entry by the byte offset of the state's
    // row.
    for (Entry const& e : entries) {
        if (morx)
            b.u16(e.newState).u16(e.flags).u16(e.action);
        else
            b.u16(unsigned(stateOff + e.newState * rowSize)).u16(e.flags);
    }
    b.align(4);
    b.b += actions.b + components.b + ligatures.b;
    return b.b;
}

inline std::string subtable(const Subtable& s, bool morx)
{
    std::string body;
    if (s.type == 4)
        body = lookupFormat6(s.pairs);
    else if (s.type == 2)
        body = ligatureBody(s.rules, morx);
    else
        body = std::string(16, '\0');
    // The declared length counts the header too: 12 bytes in morx, 8 in mort.
    Bytes h;
    if (morx)
        h.u32(uint32_t(12 + body.size())).u32(uint32_t(s.type) | (s.descending ? 0x40000000u : 0u)).u32(s.flags);
    else
        h.u16(unsigned(8 + body.size())).u16(unsigned(s.type) | (s.descending ? 0x4000u : 0u)).u32(s.flags);
    return h.b + body;
}

inline std::string table(const std::vector<Chain>& chains, bool morx)
{
    Bytes t;
    t.u16(morx ? 2 : 1).u16(0).u32(uint32_t(chains.size()));
    for (Chain const& c : chains) {
        Bytes ch;
        ch.u32(c.defaultFlags).u32(0);
        if (morx)
            ch.u32(uint32_t(c.features.size())).u32(uint32_t(c.subtables.size()));
        else
            ch.u16(unsigned(c.features.size())).u16(unsigned(c.subtables.size()));
        for (Feature const& f : c.features) ch.u16(f.type).u16(f.setting).u32(f.enable).u32(f.disable);
        for (Subtable const& s : c.subtables) ch.b += subtable(s, morx);
        // Replaces the zero written as length once the size is known. A nonzero lengthDelta makes
        // the declared length disagree with the real one while the bytes stay as they are.
        ch.patch32(4, uint32_t(int64_t(ch.b.size()) + c.lengthDelta));
        t.b += ch.b;
    }
    return t.b;
}

} // namespace morph_test
