// The packed form of a layer's hinting program, its evaluation order and the compaction of deltas.
#include "tessaron/hinting/TtInterpreter.h"

#include "tessaron/geometry/Packed.h"
#include "tessaron/hinting/TtInstructionSorter.h"

#include <algorithm>
#include <memory>

namespace ts {

namespace {

// Evaluation rank by command code, lowest first. Codes 21, 4, 14 and 16 hold ranks 9 to 12 and
// codes 20, 3, 13 and 15 hold 17 to 20. sortCommands relies on each group being unbroken, so a new
// code must not be ranked inside either.
int sortRank(int code)
{
    switch (code) {
    case 0: return 50;
    case 8: return 5;
    case 1: return 6;
    case 2: return 7;
    case 6: return 8;
    case 21: return 9;
    case 4: return 10;
    case 14: return 11;
    case 16: return 12;
    case 7: return 15;
    case 5: return 16;
    case 20: return 17;
    case 3: return 18;
    case 13: return 19;
    case 15: return 20;
    case 23: return 24;
    case 22: return 25;
    default: return 0;
    }
}

// Collects the sorter's result for sortCommands: output receives command indices from outputStart
// on, and loops receives one command per reported loop.
class tthInstructionSorter : public ttInstructionSorter {
public:
    ttInterpreter* interpreter;
    int32_t* output = nullptr;
    int32_t outputStart = 0;
    int32_t outputCount = 0;
    std::vector<int32_t> loops;

    tthInstructionSorter(int pointCount, ttInterpreter* in) : ttInstructionSorter(pointCount), interpreter(in)
    {
        loops.reserve(static_cast<size_t>(pointCount > 0 ? pointCount : 0));
    }

    void outInstruction(const Instruction& ins) override { output[outputStart + outputCount++] = ins.command; }

    // A loop is represented by the first instruction filed under its point, which gives the
    // problem list a concrete command to name.
    void outLoop(int point) override
    {
        const auto& items = lists[static_cast<size_t>(point)].items;
        if (!items.empty())
            loops.push_back(instructions[static_cast<size_t>(items.front())].command);
    }
};

// Records the current positions, which both comparators use as their tie-break. It must run again
// whenever the list has been rebuilt, or stale numbers would decide the order.
void setOrder(std::vector<ttCommand*>& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->order = static_cast<int32_t>(i);
}

} // namespace

// Writes the command count, then a code byte and the parameters of each command. An empty program
// becomes empty data, which restoreProgram accepts. With compact set, the live command list itself
// is changed.
void ttInterpreter::storeProgram(std::vector<char>& out, bool compact)
{
    out.clear();
    if (commands.empty())
        return;
    // Deltas are compacted before sorting because sortCommands files problems by command index,
    // and a later compaction would shift those indices.
    if (compact) {
        compactDeltas();
        sortCommands();
    }
    Packed p;
    p.autoExpand = true;
    p.init(static_cast<unsigned>(commands.size() * 21 + 64));
    p.addInteger(static_cast<int>(commands.size()));
    for (const ttCommand* c : commands) {
        p.addByte(static_cast<unsigned char>(c->code));
        for (int32_t v : c->params)
            p.addInteger(v);
    }
    // Three zero integers close the data. restoreProgram stops after the counted records and
    // doesn't read them.
    for (int i = 0; i < 3; ++i)
        p.addInteger(0);
    out.assign(reinterpret_cast<const char*>(p.data), reinterpret_cast<const char*>(p.data) + p.used());
    p.done(); // the buffer owns no destructor
}

// Reads the form written by storeProgram. The records gather in a separate list that replaces
// commands once all of them have passed their checks; on failure they are freed and false is
// returned.
bool ttInterpreter::restoreProgram(const std::vector<char>& data, int shift)
{
    deleteCommands();
    if (data.empty())
        return true;
    std::vector<unsigned char> bytes(data.begin(), data.end());
    Packed p;
    p.attach(bytes.data(), static_cast<unsigned>(bytes.size()));
    const int n = p.getInteger();
    // Every record takes at least its code byte; a larger count cannot be real.
    if (n > kMaxCommands || n > p.room()) {
        p.detach();
        return false;
    }
    Commands read;
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        const int code = p.getByte();
        std::unique_ptr<ttCommand> c(newCommand(code));
        if (!c)
            continue;
        for (size_t slot = 0; slot < c->params.size(); ++slot) {
            // A byte of 31 or less is taken as the next command's code, not as a number, so a
            // record may hold fewer parameters than its command has slots. For codes 13 and 14 the
            // slot where reading stopped becomes -1; otherwise it keeps the value newCommand gave
            // it.
            if (p.room() <= 0 || *p.cursor <= 31) {
                if (code == 13 || code == 14)
                    c->params[slot] = -1;
                break;
            }
            c->params[slot] = p.getInteger();
        }
        // The shift comes before the range check, so it is the shifted point indices that must fit
        // 0 to kMaxPointIndex.
        c->nodeShift(shift);
        for (int k = 0; k < c->nodesCount() && ok; ++k) {
            const int v = c->param(static_cast<size_t>(k));
            ok = v >= 0 && v <= kMaxPointIndex;
        }
        // Slots 2 and 3 of a delta are its first and last size. They must be in order and within
        // the limit, as compactDeltas later creates one command per size.
        if (c->isDelta())
            ok = ok && c->param(2) >= 0 && c->param(3) >= c->param(2) && c->param(3) <= kMaxDeltaPPM;
        read.push_back(c.release());
    }
    p.detach();
    if (!ok) {
        for (ttCommand* c : read)
            delete c;
        return false;
    }
    commands = std::move(read);
    return true;
}

// Each slot is looked up once by its old value, so a map that swaps 3 and 5 works without
// chaining. Points absent from the map keep their index.
bool ttInterpreter::remapProgram(const std::map<int, int>& map)
{
    for (ttCommand* c : commands) {
        const size_t n = std::min<size_t>(static_cast<size_t>(c->nodesCount()), c->params.size());
        for (size_t i = 0; i < n; ++i) {
            auto it = map.find(c->params[i]);
            if (it != map.end())
                c->params[i] = it->second;
        }
    }
    return true;
}

// Ranks by code first. Deltas of codes 20 and 21 then go by point and amount, and remaining ties
// fall back on order, so setOrder must have run just before.
bool ttInterpreter::compare_tth_commands(ttCommand* a, ttCommand* b)
{
    const int ra = sortRank(a->code), rb = sortRank(b->code);
    if (ra != rb)
        return ra < rb;
    if (a->code == b->code && (a->code == 20 || a->code == 21)) {
        if (a->param(0) != b->param(0))
            return a->param(0) < b->param(0);
        if (a->param(1) != b->param(1))
            return a->param(1) < b->param(1);
    }
    return a->order < b->order;
}

// Sorts by rank, then lets the instruction sorter arrange the links, interpolations and deltas of
// each direction by their dependencies. Loops it reports are added to problems.
void ttInterpreter::sortCommands()
{
    if (commands.empty())
        return;
    setOrder(commands);
    std::stable_sort(commands.begin(), commands.end(), compare_tth_commands);

    int n = static_cast<int>(unhinted.size());
    for (const ttCommand* c : commands)
        for (int k = 0; k < c->nodesCount(); ++k)
            n = std::max(n, c->param(static_cast<size_t>(k)) + 1);
    // Slots beyond any real glyph only enlarge the count so far; their instructions are not filed.
    n = std::min(n, kMaxPointIndex + 1);

    for (int pass = 0; pass < 2; ++pass) {
        const bool h = pass == 0;
        // The first pass takes the horizontal codes and the second the vertical ones. Each pass
        // permutes its own block, so positions recorded in the first stay valid after the second.
        const int single = h ? 3 : 4, smart = h ? 15 : 16, inter = h ? 13 : 14, delta = h ? 20 : 21;
        tthInstructionSorter sorter(n, this);
        std::vector<int32_t> output(commands.size());
        // Starting from the identity keeps commands outside the block in place, since the sorter
        // writes from outputStart on.
        for (size_t i = 0; i < output.size(); ++i)
            output[i] = static_cast<int32_t>(i);
        sorter.output = output.data();
        int first = -1;
        for (size_t j = 0; j < commands.size(); ++j) {
            const ttCommand* c = commands[j];
            const int cj = static_cast<int>(j);
            if (c->code == single || c->code == smart)
                sorter.addSingleLinkInstr(cj, c->param(1), c->param(0));
            else if (c->code == inter)
                sorter.addInterpolationInstr(cj, c->param(0), c->param(1), c->param(2));
            else if (c->code == delta)
                sorter.addMidDeltaInstr(cj, c->param(0));
            else
                continue;
            if (first < 0)
                first = cj;
        }
        if (first < 0)
            continue;
        sorter.outputStart = first;
        sorter.sort();

        Commands rebuilt(commands.size());
        // The inverse of output: it turns a command's index before the pass into its new one,
        // which the loop problems need because they were noted with old indices.
        std::vector<int32_t> position(commands.size());
        for (size_t k = 0; k < output.size(); ++k) {
            rebuilt[k] = commands[static_cast<size_t>(output[k])];
            position[static_cast<size_t>(output[k])] = static_cast<int32_t>(k);
        }
        commands.swap(rebuilt);
        for (int32_t loop : sorter.loops)
            problems.push_back({5, position[static_cast<size_t>(loop)], true});
    }
}

// Reduces deltas in three steps: split them into single sizes, merge those on the same point and
// size, then join equal amounts over adjoining sizes. Amount 1 at sizes 10 to 12 with amount 2 at
// 12 to 13 on one point becomes 1 at 10 to 11 and 2 at 12 to 13.
void ttInterpreter::compactDeltas()
{
    Commands expanded;
    expanded.reserve(commands.size());
    for (ttCommand* c : commands) {
        if (!c->isDelta()) {
            expanded.push_back(c);
            continue;
        }
        // A delta of zero moves nothing, so it is freed instead of expanded.
        if (c->param(1) == 0) {
            delete c;
            continue;
        }
        // Sizes beyond any that can be compiled are not expanded one by one.
        const int from = c->param(2), to = std::min(c->param(3), kMaxDeltaPPM);
        // The original command is narrowed to its first size and kept, so new commands are needed
        // from the second size on.
        c->params[3] = from;
        expanded.push_back(c);
        for (int size = from + 1; size <= to; ++size) {
            ttCommand* d = newCommand(c->code);
            d->params = {c->param(0), c->param(1), size, size};
            expanded.push_back(d);
        }
    }
    setOrder(expanded);
    std::stable_sort(expanded.begin(), expanded.end(), compare_delta_commands);

    Commands merged;
    merged.reserve(expanded.size());
    for (ttCommand* c : expanded) {
        ttCommand* taken = nullptr;
        if (c->isDelta())
            for (ttCommand* e : merged)
                if (e->code == c->code && e->param(0) == c->param(0) && c->param(2) >= e->param(2) &&
                    c->param(3) <= e->param(3)) {
                    taken = e;
                    break;
                }
        if (!taken) {
            merged.push_back(c);
            continue;
        }
        // The larger movement wins within the sign of the command already kept: 1 and 3 leave 3,
        // while -1 and 2 leave -1.
        taken->params[1] = taken->param(1) > 0 ? std::max(taken->param(1), c->param(1))
                                               : std::min(taken->param(1), c->param(1));
        delete c;
    }
    // Merging may have changed amounts, so the list is sorted again. Joining needs rising sizes:
    // taken as 10, 12, 11, the 11 would extend 10 and leave 12 on its own.
    setOrder(merged);
    std::stable_sort(merged.begin(), merged.end(), compare_delta_commands);

    Commands joined;
    joined.reserve(merged.size());
    for (ttCommand* c : merged) {
        ttCommand* taken = nullptr;
        // Ranges join when they overlap or touch. With 10 to 11 collected, size 12 extends it to
        // 12, but 13 would start a new range.
        if (c->isDelta())
            for (ttCommand* e : joined)
                if (e->code == c->code && e->param(0) == c->param(0) && e->param(1) == c->param(1) &&
                    e->param(2) - 1 <= c->param(2) && c->param(3) <= e->param(3) + 1 &&
                    c->param(2) <= e->param(3) + 1 && e->param(2) - 1 <= c->param(3)) {
                    taken = e;
                    break;
                }
        if (!taken) {
            joined.push_back(c);
            continue;
        }
        taken->params[2] = std::min(taken->param(2), c->param(2));
        taken->params[3] = std::max(taken->param(3), c->param(3));
        delete c;
    }
    // The old list now sits in joined and still holds pointers to freed commands. It is discarded
    // without touching them.
    commands.swap(joined);
}

} // namespace ts
