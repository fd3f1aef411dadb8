// A painted shape flattened into a plain black outline: its dense fill plus its expanded pen, through
// the path library (process-wide state: one thread at a time, never from a pool task).
#pragma once

namespace ts {

class Shape;

// Path-library cap code of a cap kind: butt 0, square 1, round 2, horizontal and vertical 0, fixed 3
// (angled); anything else 0.
int apu_cap(int kind);

// The body of ts::Shape::makeBlack: fills `dst` (a fresh shape) with a black version of `self`.
// The pen carries no cap records, so both of its ends are butt ends.
void shapeMakeBlack(const Shape& self, Shape& dst);

} // namespace ts
