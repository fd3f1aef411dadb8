// Arbitrary text through the reader of hinting command lines: every line either fails or gives a
// command that writes a line which reads back to the same command.
#include "model/ovtthcommand.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    ovTTHCommand c;
    if (!c.fromString(line, nullptr) || !c.verify())
        return 0;
    const QString text = c.toString();
    ovTTHCommand again;
    if (!again.fromString(text, nullptr) || again.toString() != text)
        abort();
    return 0;
}
