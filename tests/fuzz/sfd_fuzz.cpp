// Reads arbitrary bytes as an SFD source into a package: the reader must end cleanly on any text,
// never crash, never read outside its input and never allocate what a count in the text asks for.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfd/SfdParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    {
        ts::Package package(style, font);
        style->remove();
        font->remove();
        fontforge_sfd::SfdParserImpl reader;
        reader.goText(reinterpret_cast<const char*>(data), size, &package);
    }
    return 0;
}
