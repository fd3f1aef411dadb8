// Dependency ordering of hinting instructions.
#include "tessaron/hinting/TtInstructionSorter.h"

namespace ts {

// Orders hinting instructions by a depth-first walk over the points. The add methods store an
// instruction once and file its index under the point it positions, or under both points of a
// double link, where insert keeps the list ordered by kind through binary search. sort then takes
// the points by number, and outInstructions follows the reference points of a list before it emits
// the list itself. Adding has to be finished before sort, which empties the lists as it goes.
void SortedArray::insert(int32_t value)
{
    size_t lo = 0, hi = items.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int c = _compare(value, items[mid]);
        if (c == 0) {
            lo = mid;
            break;
        }
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(lo), value);
}

int InstructionList::_compare(int32_t a, int32_t b) const
{
    return (*instructions)[static_cast<size_t>(a)].kind - (*instructions)[static_cast<size_t>(b)].kind;
}

ttInstructionSorter::ttInstructionSorter(int pointCount) : count(pointCount < 0 ? 0 : pointCount)
{
    instructions.reserve(100);
    lists.resize(static_cast<size_t>(count));
    // The address is that of the vector member, so it stays good while the vector grows. It must
    // be set before the first insert, because _compare reads through it.
    for (InstructionList& l : lists)
        l.instructions = &instructions;
}

int ttInstructionSorter::add(const Instruction& instruction)
{
    instructions.push_back(instruction);
    return static_cast<int>(instructions.size()) - 1;
}

void ttInstructionSorter::addPointInstruction(int point, int instruction)
{
    // An instruction that ends up under no valid point stays stored but is never emitted.
    if (point < 0 || point >= count)
        return;
    lists[static_cast<size_t>(point)].insert(instruction);
}

void ttInstructionSorter::addSingleLinkInstr(int command, int point, int reference)
{
    addPointInstruction(point, add({command, 0, reference, -1, 0}));
}

void ttInstructionSorter::addInterpolationInstr(int command, int point, int reference1, int reference2)
{
    addPointInstruction(point, add({command, 0, reference1, reference2, 0}));
}

void ttInstructionSorter::addMidDeltaInstr(int command, int point)
{
    addPointInstruction(point, add({command, 1, point, -1, 0}));
}

void ttInstructionSorter::addDoubleLinkInstr(int command, int point1, int point2)
{
    const int i = add({command, 2, point1, point2, 0});
    addPointInstruction(point1, i);
    addPointInstruction(point2, i);
}

void ttInstructionSorter::sort()
{
    for (int p = 0; p < count; ++p)
        outInstructions(p);
}

void ttInstructionSorter::outInstructions(int point)
{
    if (point < 0 || point >= count)
        return;
    InstructionList& list = lists[static_cast<size_t>(point)];
    if (list.items.empty())
        return;
    // A finished list is empty and has returned above, so a visited list that still has items is
    // being worked on further up the recursion: a loop.
    if (list.visited) {
        outLoop(point);
        return;
    }
    list.visited = true;
    // Index loops: the recursion may insert nothing, but keep no references across it.
    for (size_t k = 0; k < list.items.size(); ++k) {
        const size_t i = static_cast<size_t>(list.items[k]);
        for (int r = 0; r < 2; ++r) {
            const int ref = r == 0 ? instructions[i].point1 : instructions[i].point2;
            // State 1 keeps a double link between 3 and 7 from being followed back: entered from
            // 3, it is passed over in the list of 7, then set to 0 again and emitted once from 3.
            if (ref != -1 && ref != point && instructions[i].state == 0) {
                instructions[i].state = 1;
                outInstructions(ref);
                instructions[i].state = 0;
            }
        }
    }
    for (size_t k = 0; k < list.items.size(); ++k) {
        Instruction& ins = instructions[static_cast<size_t>(list.items[k])];
        // State 2 stops the second list of a double link from emitting it again.
        if (ins.state == 0) {
            ins.state = 2;
            outInstruction(ins);
        }
    }
    list.items.clear();
}

} // namespace ts
