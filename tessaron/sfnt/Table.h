// The base of every sfnt table: tag, place in the file, load state and the plain byte copy.
#pragma once

#include "tessaron/sfnt/Tag.h"

#include <cstdint>
#include <string>

namespace ot {

class FontFile;
class Stream;

class TagObject {
public:
    Tag tag;

    virtual ~TagObject() = default;
};

class Table : public TagObject {
public:
    // Where the table's content currently is.
    enum State {
        StateNew = 0,
        StateInitialised = 2,
        StateLoaded = 3,
        StateInFile = 4,
        StateInMemory = 5,
        StateRecalculated = 6,
        StateWritten = 7,
    };

    uint32_t offset = 0;
    uint32_t length = 0; // without the alignment bytes
    uint32_t checkSum = 0;
    std::string rawData; // bytes handed over whole by a table server
    int state = StateNew;
    FontFile* file = nullptr;

    Table();
    ~Table() override = default;

    // A null stream means the owning file's input (get) or output (put).
    virtual void get(Stream* in);
    // The base form copies the table's bytes unchanged from the owning file's input.
    virtual void put(Stream* out);
    virtual void recalc();
    // True when the table can be written: parsed, recalculated or written before.
    virtual bool prepare();
    virtual void putTail(Stream* out);

    void construct();

protected:
    // The stream to read from: the argument, else the owning file's input; code 2 without one.
    Stream* input(Stream* in) const;
    // The stream to write to: the argument, else the owning file's output; code 6 without one.
    Stream* output(Stream* out) const;
    // Throws code 2 when `bytes` more bytes from `pos` would run past the end of the table.
    void need(uint64_t pos, uint64_t bytes) const;
};

} // namespace ot
