// The font variations table: axes with their ranges, names and short names, and named instances.
#pragma once

#include "tessaron/sfnt/Table.h"
#include "tessaron/core/Axes.h"

#include <map>
#include <vector>

namespace ot {

class tName;
class tStat;

// Only read: variable fonts are compiled outside this library. Writing passes the table's bytes
// through unchanged, so a font written back keeps its variations.
class tFvar : public Table {
public:
    ts::Axes axes;

    tFvar() { init(); }
    void init() { state = StateInitialised; }
    // Records are located by the sizes the header gives; a size below the published record fails
    // the table (code 1), records past the table's end too (code 2). A broken avar is only logged.
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override { state = StateRecalculated; }

    // Gives every master a readable style name (Bold, CondensedBold...) with its style words and
    // classes, in vector order, and adds an entry from its previous name to the new one. The
    // axis values of `stat` (already read into the axes) are tried first; it may be null. A name
    // already taken by a master is never given again.
    void buildLayerNames(tStat* stat, std::map<std::string, std::string>& names);
};

// Appends a word, with one space in between when the text is not empty.
void _append_style_name(std::string& text, const std::string& word);

// The axis variations table: per axis, from the mapped normalised coordinate back to the default
// normalised one, handed to the fvar axes.
class tAvar : public Table {
public:
    tFvar* fvar = nullptr;
    std::vector<std::map<double, double>> maps;

    tAvar() { init(); }
    void init()
    {
        fvar = nullptr;
        state = StateInitialised;
    }
    // Code 3 without fvar, code 9 when the axis count differs from fvar's.
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override { state = StateRecalculated; }
};

// True when one of the axes before the last bears exactly this name.
bool _has_name(const ts::Axes& axes, const std::string& name);

// Loads a table that the caller reads alongside its own, from the file or from its bytes in
// memory. Read here rather than through the file, so that the log names the table's own code; a
// failure leaves it unloaded and gives false.
bool loadLogged(Table& table, const char* tag);

// The bytes the table was read from, written unchanged.
void putAsRead(Table& table, Stream* out);

// The English text of a name ID without a trailing line break; empty without a name table.
std::string englishName(tName* names, uint16_t id);

double fixed1616(int32_t v);
double f2dot14(int16_t v);

} // namespace ot
