// Dependency ordering of hinting instructions: every point is placed before the instructions that
// use it as a reference; cycles are reported, never followed twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ts {

struct Instruction {
    int32_t command = 0;
    int32_t kind = 0; // 0 single link or interpolation, 1 middle delta, 2 double link
    int32_t point1 = -1;
    int32_t point2 = -1;
    int32_t state = 0; // 0 waiting, 1 on the current path, 2 emitted
};

// A vector of int32 kept sorted by a virtual comparison.
class SortedArray {
public:
    std::vector<int32_t> items;

    virtual ~SortedArray() = default;
    virtual int _compare(int32_t a, int32_t b) const { return a - b; }
    // Binary insertion; a new element goes in front of an equal one the search meets.
    void insert(int32_t value);
};

class InstructionList : public SortedArray {
public:
    const std::vector<Instruction>* instructions = nullptr;
    bool visited = false;

    int _compare(int32_t a, int32_t b) const override;
};

class ttInstructionSorter {
public:
    explicit ttInstructionSorter(int pointCount);
    virtual ~ttInstructionSorter() = default;
    virtual void outLoop(int point) = 0;
    virtual void outInstruction(const Instruction& instruction) = 0;

    void addSingleLinkInstr(int command, int point, int reference);
    void addInterpolationInstr(int command, int point, int reference1, int reference2);
    void addMidDeltaInstr(int command, int point);
    void addDoubleLinkInstr(int command, int point1, int point2);
    void addPointInstruction(int point, int instruction);
    void sort();

protected:
    int count;
    std::vector<Instruction> instructions;
    std::vector<InstructionList> lists;

private:
    int add(const Instruction& instruction);
    void outInstructions(int point);
};

} // namespace ts
