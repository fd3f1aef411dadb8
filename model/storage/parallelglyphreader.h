// The glyphs of a font's list in a compact project file, read on several threads ahead of the
// reading thread, which takes each of them in the list's order as if it had read it there.
#pragma once

#include "model/object/ovobject.h"

#include <memory>

class BlockReader;
class StorageInfo;

class ParallelGlyphList {
public:
    // To be made where the reader stands at the first glyph of the list, right after the list
    // opened. The threads start only for a list long enough, in a file whose glyphs may leave
    // their layers stored; otherwise nothing is read apart and take() always declines.
    ParallelGlyphList(BlockReader& reader, StorageInfo* storage);
    // Stops the threads and lets go of what they read that was not taken.
    ~ParallelGlyphList();
    ParallelGlyphList(const ParallelGlyphList&) = delete;
    ParallelGlyphList& operator=(const ParallelGlyphList&) = delete;

    // The glyph at the reader's place as read on another thread: its objects take their places
    // in the storage's numbering and the reader stands after it, as reading it there leaves them.
    // False when the glyph is to be read in place: it needs objects read before it, or reading it
    // failed, which reading it in place then reports as ever.
    bool take(ovObject& glyph);
    // How many glyphs were taken, and how many declined, for the tests.
    int takenCount() const;
    int declinedCount() const;

private:
    struct State;
    std::unique_ptr<State> d;
};
