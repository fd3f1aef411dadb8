// The 8-bit encodings compiled into the library.
#include "tessaron/core/BuiltinEncodings.h"

#include <cstring>

namespace ts {

// The rows are generated sorted by name, so no table is sorted at start-up.
BuiltinEncoding::BuiltinEncoding(const EncodingRow* rows, int count) : rows_(rows), count_(count) {
    for (short& s : slotIndex_)
        s = -1;
    for (int r = 0; r < count_; ++r)
        if (rows_[r].code >= 0 && rows_[r].code < 256)
            slotIndex_[rows_[r].code] = short(r);
}

std::string BuiltinEncoding::name(int code) const {
    if (code < 0 || code > 255 || slotIndex_[code] < 0)
        return std::string();
    return rows_[slotIndex_[code]].name;
}

int BuiltinEncoding::code(const std::string& name) const {
    int lo = 0, hi = count_ - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = std::strcmp(rows_[mid].name, name.c_str());
        if (c == 0)
            return rows_[mid].code;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// The tables are constant-initialised data, so the instances may be built in any order.
StandardEncoding::StandardEncoding() : BuiltinEncoding(kEncodingRowsStandard, 149) {}
Encoding1252::Encoding1252() : BuiltinEncoding(kEncodingRows1252, 223) {}
EncodingPFM::EncodingPFM() : BuiltinEncoding(kEncodingRowsPFM, 228) {}
EncodingMacRoman::EncodingMacRoman() : BuiltinEncoding(kEncodingRowsMacRoman, 255) {}

const StandardEncoding StandardEncoding::T;
const Encoding1252 Encoding1252::T;
const EncodingPFM EncodingPFM::T;
const EncodingMacRoman EncodingMacRoman::T;

} // namespace ts
