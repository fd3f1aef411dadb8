// libFuzzer target over packed TrueType hinting programs: the first byte sizes a small outline
// made of the next bytes, the rest is the packed program, which is then sorted, compacted,
// checked, evaluated at a size, compiled and stored again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tessaron/hinting/TtCompiler.h"
#include "tessaron/hinting/TtInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t pointCount = std::min<size_t>(data[0] % 16, (size - 1) / 2);
    ts::ttInterpreter in;
    in.font_begin("fuzz", 1);
    in.font_value(0, 1000);
    in.stem(80, true, false, "h", {{2, 20}});
    in.stem(90, false, false, "v", {});
    in.zone(0, 15, false, false, false, "base", {{12, -3}});
    in.zone(700, 15, true, false, false, "cap", {});
    in.glyph_begin("g", 0);
    for (size_t i = 0; i < pointCount; ++i) {
        const ts::Point p(data[1 + 2 * i] * 4.0, data[2 + 2 * i] * 3.0);
        if (i % 5 == 0)
            in.move(p, false);
        else if (i % 3 == 0)
            in.off(p, false);
        else
            in.line(p, false);
    }
    in.glyph_metrics(ts::Point(600, 0));
    const size_t used = 1 + 2 * pointCount;
    const std::vector<char> program(reinterpret_cast<const char*>(data) + used, reinterpret_cast<const char*>(data) + size);
    if (!in.restoreProgram(program, 0))
        return 0;
    in.sortCommands();
    in.testProgram();
    in.interprete(9 + data[0] % 40, false);
    ts::ttCompiler compiler;
    compiler.initTables({}, {}, {}, false, 0, 0, 40, 0, 255);
    compiler.interpreter = &in;
    compiler.makeTables();
    compiler.makeProgram(true);

    std::vector<char> stored;
    in.storeProgram(stored, true);
    ts::ttInterpreter again;
    if (!again.restoreProgram(stored, 0) || again.commands.size() != in.commands.size())
        std::abort();
    return 0;
}
