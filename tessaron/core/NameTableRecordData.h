// A name record without its storage details, as the font-data model and other tables hand it over.
#pragma once

#include <cstdint>
#include <string>

namespace ot {

struct NameTableRecordData {
    int32_t platformID = 0;
    uint16_t encodingID = 0;
    uint16_t languageID = 0;
    uint16_t nameID = 0;
    std::string text; // UTF-8

    NameTableRecordData() = default;
    NameTableRecordData(int32_t platform, uint16_t encoding, uint16_t language, uint16_t name,
                        std::string utf8)
        : platformID(platform), encodingID(encoding), languageID(language), nameID(name),
          text(std::move(utf8)) {}

    bool operator==(NameTableRecordData const& o) const {
        return platformID == o.platformID && encodingID == o.encodingID && languageID == o.languageID &&
               nameID == o.nameID && text == o.text;
    }
    bool operator!=(NameTableRecordData const& o) const { return !(*this == o); }
};

} // namespace ot
