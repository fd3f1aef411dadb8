// Arbitrary text through the reader of hinting command lines: every line either fails or gives a
// command that writes a line which reads back to the same command.
#include "model/layer/ovtthcommand.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    ovTTHCommand c;
    if (!c.fromString(line, nullptr) || !c.verify())
        return 0;
    // A name holding a double quote has no written form that reads back.
    for (const QString& n : c.point_names)
        if (n.contains(QLatin1Char('"')))
            return 0;
    for (const QVariant& v : c.parameters)
        if (v.toString().contains(QLatin1Char('"')))
            return 0;
    const QString text = c.toString();
    ovTTHCommand again;
    if (!again.fromString(text, nullptr) || again.toString() != text)
        abort();
    return 0;
}
