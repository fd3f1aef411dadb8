// Feeds arbitrary bytes to the EPS artwork reader, then writes what it read back out.
#include "tessaron/eps/EpsReader.h"
#include "tessaron/eps/EpsWriter.h"
#include "tessaron/geometry/Layer.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A valid header in front lets most inputs reach the operators.
    const bool withHeader = size > 0 && (data[0] & 1);
    std::string text = withHeader ? "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 1 1\n" : "";
    text.append(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    ts::Layer layer;
    ts::read_eps(&in, &layer);
    std::ostringstream out;
    ts::Matrix m;
    ts::white_eps(&out, &layer, &m, "");
    return 0;
}
