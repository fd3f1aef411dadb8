// The 8-bit encodings compiled into the library: Adobe Standard, Windows 1252, the PFM character set
// and Mac OS Roman. They need no data file and do not consult the glyph-name table.
#pragma once

#include <string>

namespace ts {

struct EncodingRow {
    const char* name;
    int code;
};

class BuiltinEncoding {
public:
    // The glyph name of a code; empty outside 0 to 255 and for an empty code.
    std::string name(int code) const;
    // The code of a glyph name, exact and case-sensitive; -1 when the table does not hold it.
    int code(const std::string& name) const;

protected:
    BuiltinEncoding(const EncodingRow* rows, int count);

private:
    const EncodingRow* rows_;
    int count_;
    short slotIndex_[256];
};

class StandardEncoding : public BuiltinEncoding {
public:
    static const StandardEncoding T;
    StandardEncoding();
};

class Encoding1252 : public BuiltinEncoding {
public:
    static const Encoding1252 T;
    Encoding1252();
};

class EncodingPFM : public BuiltinEncoding {
public:
    static const EncodingPFM T;
    EncodingPFM();
};

class EncodingMacRoman : public BuiltinEncoding {
public:
    static const EncodingMacRoman T;
    EncodingMacRoman();
};

extern const EncodingRow kEncodingRowsStandard[];
extern const int kEncodingRowCountStandard;
extern const EncodingRow kEncodingRows1252[];
extern const int kEncodingRowCount1252;
extern const EncodingRow kEncodingRowsPFM[];
extern const int kEncodingRowCountPFM;
extern const EncodingRow kEncodingRowsMacRoman[];
extern const int kEncodingRowCountMacRoman;

} // namespace ts
