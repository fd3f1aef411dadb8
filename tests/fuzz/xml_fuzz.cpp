// Feeds arbitrary bytes to the library's XML event parser with a reader that touches every
// element, attribute and text run it is given.
#include "tessaron/support/XmlParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace {

class Walker : public xml::XmlParser {
public:
    size_t bytes = 0;
    int depth = 0;
    void startElement(const char* name, const char** attributes) override {
        ++depth;
        bytes += std::strlen(name);
        for (const char** a = attributes; a && *a; ++a)
            bytes += std::strlen(*a);
    }
    void endElement(const char* name) override {
        --depth;
        bytes += std::strlen(name);
    }
    void contentData(const char* text, int length) override {
        for (int i = 0; i < length; ++i)
            bytes += static_cast<unsigned char>(text[i]) & 1;
    }
    void processingInstruction(const char* target, const char* data) override {
        bytes += std::strlen(target) + (data ? std::strlen(data) : 0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Walker walker;
    walker.go(&in);
    return 0;
}
