// The ligature state tables of "morx" and "mort": every glyph sequence that drives the machine from
// its start state to a ligature action, within fixed limits, is reported as a ligature.
#include "tessaron/aat/Morph.h"

namespace {

constexpr uint16_t SetComponent = 0x8000;
constexpr uint16_t PerformAction = 0x2000;
constexpr uint32_t LastAction = 0x80000000u;
constexpr int MorxCallLimit = 10001;
constexpr size_t MorxPathLimit = 15;
constexpr size_t MortPathLimit = 4;
constexpr int MortActionLimit = 63;

// Sign-extends the low 30 bits of an action and drops the top two, which are flags. For example
// 0x3FFFFFF8 has bit 29 set, so it becomes 0x3FFFFFF8 - 0x40000000 = -8.
int32_t signed30(uint32_t action)
{
    const uint32_t v = action & 0x3FFFFFFF;
    return (v & 0x20000000) ? int32_t(v) - 0x40000000 : int32_t(v);
}

// True when the newest state ends the branch: a repeated run of states, or (morx, from the seventh
// state on) a return to the start state.
bool endsBranch(const std::vector<uint16_t>& path, bool morx, bool (*loop)(const std::vector<uint16_t>&))
{
    // The path begins with the start state, so n counts the transitions taken. Fewer than three
    // never end a branch.
    const size_t n = path.size() - 1;
    if (n < 3)
        return false;
    if (morx && n >= 7 && path.back() == 0)
        return true;
    return loop(path);
}

} // namespace

void CMORX_CHAIN_SUBTABLE::store_callback(uint16_t glyph, uint16_t klass, void* subtable)
{
    auto* self = static_cast<CMORX_CHAIN_SUBTABLE*>(subtable);
    // Gaps left by growing the vector stay 0, which __get_klass() reads as class 1. The sum is
    // made in size_t so that glyph 0xFFFF gives 65536 and does not wrap to 0.
    if (self->classes.size() < size_t(glyph) + 1)
        self->classes.resize(size_t(glyph) + 1, 0);
    self->classes[glyph] = klass;
}

uint16_t CMORX_CHAIN_SUBTABLE::__get_klass(uint16_t glyph) const
{
    // Glyphs the class table leaves out are out of bounds.
    return glyph < classes.size() && classes[glyph] ? classes[glyph] : 1;
}

// Two lookups: the cell at (state, class) holds a 16-bit index, and that index picks a 6-byte
// entry. With 6 classes, state 2 and class 4 give cell 16, 32 bytes into the state array; an index
// of 3 there leads to the entry 18 bytes into the entry table. The arithmetic is 64-bit so that
// large header offsets cannot wrap.
bool CMORX_CHAIN_SUBTABLE::__perform_state_table(uint16_t state, uint16_t klass, STXEntryZero& entry) const
{
    if (klass >= header[0])
        return false;
    uint16_t index = 0;
    if (!u16(uint64_t(header[2]) + (uint64_t(state) * header[0] + klass) * 2, index))
        return false;
    const uint64_t at = uint64_t(header[3]) + uint64_t(index) * 6;
    return u16(at, entry.newState) && u16(at + 2, entry.flags) && u16(at + 4, entry.ligActionIndex);
}

int CMORX_CHAIN_SUBTABLE::DumpStateTable()
{
    if (type() == Noncontextual)
        return -1;
    for (int i = 0; i < 7; ++i)
        if (!u32(uint64_t(i) * 4, header[i]))
            return 0;
    classes.clear();
    DumpLookupTable(header[1], store_callback, this);
    candidates.clear();
    // Classes 0 to 3 are predefined by the format (end of text, out of bounds, deleted glyph, end
    // of line), so only glyphs from class 4 up can spell a ligature.
    for (size_t g = 0; g < classes.size(); ++g)
        if (classes[g] >= 4)
            candidates.push_back(uint16_t(g));
    calls = 0;
    overflow = false;
    // The store hook runs before the first ligature is reported, the restore hook only if the call
    // limit cut the search short.
    CMORPH::dump_lookups_store_f(CMORPH::dump_refcon);
    std::vector<uint16_t> sequence, path{0};
    __force_ligatures_dump(sequence, path);
    if (overflow)
        CMORPH::dump_lookups_restore_f(CMORPH::dump_refcon);
    // From here on __get_klass() would answer 1 for every glyph, so the search must be finished.
    classes.clear();
    classes.shrink_to_fit();
    return 0;
}

// Depth-first search over the candidates. On entry the path holds one state more than the sequence
// holds glyphs, and every exit leaves both as they were found, which the caller's loop relies on.
void CMORX_CHAIN_SUBTABLE::__force_ligatures_dump(std::vector<uint16_t>& sequence, std::vector<uint16_t>& path)
{
    if (calls++ >= MorxCallLimit) {
        overflow = true;
        return;
    }
    // An entry with 15 states can still add one glyph, so a reported sequence has at most 15
    // glyphs.
    if (path.size() > MorxPathLimit)
        return;
    for (uint16_t glyph : candidates) {
        STXEntryZero entry;
        if (!__perform_state_table(path.back(), __get_klass(glyph), entry))
            continue;
        path.push_back(entry.newState);
        if (endsBranch(path, true, __loop_detected)) {
            path.pop_back();
            return;
        }
        if (entry.flags & (SetComponent | PerformAction)) {
            sequence.push_back(glyph);
            if (type() == Ligature) {
                // An action ends the branch; only an entry that merely stores its glyph is
                // followed deeper.
                if (entry.flags & PerformAction)
                    __retrieve_ligature(sequence, entry);
                else
                    __force_ligatures_dump(sequence, path);
            }
            sequence.pop_back();
        }
        path.pop_back();
        // Unwinds every level of the recursion once the call limit is hit.
        if (overflow)
            return;
    }
}

// Takes one action per glyph, from the last glyph backwards, and sums the component values into an
// index of the ligature list. For glyphs 10 and 11, an action offset of 5 reads component 16 and a
// following offset of -8 reads component 2; if these hold 2 and 4, the ligature is number 6, 12
// bytes into the list. Glyphs the actions do not reach keep mark 0 and are context.
void CMORX_CHAIN_SUBTABLE::__retrieve_ligature(const std::vector<uint16_t>& sequence, const STXEntryZero& entry) const
{
    std::vector<uint8_t> marks(sequence.size(), 0);
    uint64_t accumulator = 0;
    uint64_t action = entry.ligActionIndex;
    for (size_t k = sequence.size(); k-- > 0;) {
        uint32_t a = 0;
        if (!u32(uint64_t(header[4]) + action * 4, a))
            return;
        ++action;
        const int64_t index = int64_t(sequence[k]) + signed30(a);
        uint16_t component = 0;
        // The sign is tested before the cast, which would turn a negative index into a huge
        // offset.
        if (index < 0 || !u16(uint64_t(header[5]) + uint64_t(index) * 2, component))
            return;
        accumulator += component;
        marks[k] = 1;
        if (a & LastAction)
            break;
    }
    uint16_t ligature = 0;
    if (!u16(uint64_t(header[6]) + accumulator * 2, ligature))
        return;
    report(sequence, marks, ligature);
}

uint16_t CMORT_CHAIN_SUBTABLE::__get_klass(uint16_t glyph) const
{
    uint16_t first = 0, count = 0;
    // The range test comes before the subtraction is used as an index. With first 36 and count 10,
    // glyph 40 reads the fifth class byte.
    if (!u16(header[1], first) || !u16(uint64_t(header[1]) + 2, count) || glyph < first || glyph - first >= count)
        return 1;
    const uint64_t at = uint64_t(header[1]) + 4 + (glyph - first);
    return at < body.size() ? body[size_t(at)] : 1;
}

// Entries name the next state by byte offset, while the search works with row numbers. With the
// state array at 100 and 6 classes, offset 112 is row 2. The zero test guards the division.
int CMORT_CHAIN_SUBTABLE::__offset_to_index(uint16_t offset) const
{
    if (classCount() == 0 || offset < header[2])
        return -1;
    return (offset - header[2]) / classCount();
}

bool CMORT_CHAIN_SUBTABLE::__perform_state_table(uint16_t state, uint16_t klass, STEntryZero& entry) const
{
    if (klass >= classCount())
        return false;
    const uint64_t row = uint64_t(header[2]) + uint64_t(state) * classCount() + klass;
    if (row >= body.size())
        return false;
    const uint64_t at = uint64_t(header[3]) + uint64_t(body[size_t(row)]) * 4;
    return u16(at, entry.newStateOffset) && u16(at + 2, entry.flags);
}

int CMORT_CHAIN_SUBTABLE::DumpStateTable()
{
    if (type() == Noncontextual)
        return -1;
    for (int i = 0; i < 7; ++i)
        if (!u16(uint64_t(i) * 2, header[i]))
            return 0;
    candidates.clear();
    uint16_t first = 0, count = 0;
    // The counter is 32-bit because first + count can pass 0xFFFF, where a 16-bit one would wrap
    // and never end the loop.
    if (u16(header[1], first) && u16(uint64_t(header[1]) + 2, count))
        for (uint32_t g = first; g < uint32_t(first) + count && g < 0x10000 && g < glyphCount(); ++g)
            if (__get_klass(uint16_t(g)) >= 4)
                candidates.push_back(uint16_t(g));
    CMORPH::dump_lookups_store_f(CMORPH::dump_refcon);
    std::vector<uint16_t> sequence, path{0};
    __force_ligatures_dump(sequence, path);
    return 0;
}

void CMORT_CHAIN_SUBTABLE::__force_ligatures_dump(std::vector<uint16_t>& sequence, std::vector<uint16_t>& path)
{
    // This limit alone bounds the search, to sequences of at most four glyphs.
    if (path.size() > MortPathLimit)
        return;
    for (uint16_t glyph : candidates) {
        STEntryZero entry;
        if (!__perform_state_table(path.back(), __get_klass(glyph), entry))
            continue;
        const int next = __offset_to_index(entry.newStateOffset);
        if (next < 0 || next > 0xFFFF)
            continue;
        path.push_back(uint16_t(next));
        if (endsBranch(path, false, __loop_detected)) {
            path.pop_back();
            return;
        }
        if (entry.flags & SetComponent) {
            sequence.push_back(glyph);
            // The low 14 bits are the offset of the action list; zero means that the glyph is only
            // stored and the search goes on.
            if (entry.flags & 0x3FFF)
                __retrieve_ligature(sequence, entry);
            else
                __force_ligatures_dump(sequence, path);
            sequence.pop_back();
        }
        path.pop_back();
    }
}

void CMORT_CHAIN_SUBTABLE::__retrieve_ligature(const std::vector<uint16_t>& sequence, const STEntryZero& entry) const
{
    // Offsets of mort actions, components and ligatures all count from the start of the state table.
    const uint16_t actionOffset = entry.flags & 0x3FFF;
    if (!actionOffset)
        return;
    std::vector<uint8_t> marks(sequence.size(), 0);
    uint64_t accumulator = 0;
    int actions = 0;
    for (size_t k = sequence.size(); k-- > 0 && actions < MortActionLimit; ++actions) {
        uint32_t a = 0;
        if (!u32(uint64_t(actionOffset) + uint64_t(actions) * 4, a))
            return;
        // The action offset counts 16-bit words, hence the doubling: glyph 50 with offset 100
        // reads byte 300.
        const int64_t at = 2 * (int64_t(sequence[k]) + signed30(a));
        uint16_t component = 0;
        if (at < 0 || !u16(uint64_t(at), component))
            return;
        accumulator += component;
        marks[k] = 1;
        if (a & LastAction)
            break;
    }
    // The component values add up to a byte offset, so unlike in morx the sum is not doubled.
    uint16_t ligature = 0;
    if (!u16(accumulator, ligature))
        return;
    report(sequence, marks, ligature);
}
