// Arbitrary bytes through the property-list key reader and the search for a plist's first entry.
#include "model/storage/plistsaxhandler.h"
#include "tessaron/ufo/PListObj.h"

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

// Runs the same bytes first through the SAX handler and then through a rapidxml tree, whose
// entries are walked from the first plist element on.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    PlistSAXHandler handler;
    handler.parseString(QString::fromUtf8(bytes));

    std::vector<char> buffer(bytes.begin(), bytes.end());
    // rapidxml parses in place and needs a writable, zero-terminated buffer; its nodes point into
    // it, so it must outlive doc.
    buffer.push_back('\0');
    rapidxml::xml_document<char> doc;
    try {
        doc.parse<0>(buffer.data());
    } catch (const rapidxml::parse_error&) {
        return 0;
    }
    for (auto* n = ufo::PListObj::getPListFirstElem(&doc); n; n = n->next_sibling())
        (void)n->name_size();
    return 0;
}
