// The CFF and CFF2 table object: a thin handle over its implementation.
#include "tessaron/sfnt/Cff.h"

#include "tessaron/sfnt/CffImpl.h"
#include "tessaron/sfnt/CffModel.h"

namespace ot {

// Forwards loading, saving and recalculation to a CffImpl that it owns, and sets the new table
// state only after that call returns, so a throw leaves the former state.
tCff::tCff()
{
    metrics.init(1000);
    impl = new CffImpl(this, file);
    init();
}

tCff::~tCff()
{
    for (ts::Glyph* g : glyphs) cffmodel::release(g);
    delete impl;
}

void tCff::init()
{
    majorVersion = 1;
    minorVersion = 0;
    isCID = false;
    impl->file = file;
    state = StateInitialised;
}

void tCff::get(Stream* s)
{
    // The implementation keeps its own file pointer, refreshed before each operation in case the
    // table's has changed since.
    impl->file = file;
    impl->get(s);
    state = StateLoaded;
}

void tCff::put(Stream* s)
{
    impl->file = file;
    impl->put(s);
    state = StateWritten;
}

void tCff::recalc()
{
    impl->file = file;
    impl->recalc();
    state = StateRecalculated;
}

void tCff::setAutohint(ts::AutohintGlyph* a) { impl->autohinter = a; }

void tCff::setAdobe(bool b) { impl->adobe = b; }

}  // namespace ot
