// The block form of a font's naming, legal, version, coding and embedding values.
#include "model/storage/blockvalueskip.h"
#include "model/package/packageimpl.h"
#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <cstdio>

namespace {

// Writes a font's descriptive values as one tagged block and reads them back into the package's
// style and font. writeInfo opens the block, then appends text, numbers, range bits as hex text
// and name records found through a shared tag-to-key table. readInfo first resets the style's
// names, coding, flags and values, then takes the tags in whatever order they come, so an absent
// tag leaves the reset value. Unknown tags are skipped. Both directions use the same tags and hex
// forms, so a change on one side needs the same change on the other.
constexpr int kTagInfo = 202;
constexpr int kTagTfn = -160, kTagSgn = -161, kTagCreationDate = -164;
constexpr int kTagVersionMajor = -173, kTagVersionMinor = -174, kTagVersion = -999;
constexpr int kTagCodepageRange = -178, kTagUnicodeRange = -179, kTagSymbol = -127;
constexpr int kTagUseTypoMetrics = -453, kTagEmbedding = -195, kTagYear = -175;

// Links a block tag to its key in the names dictionary. Writing walks the table in order; reading
// searches it by tag, so a new name record needs just one more row.
struct DictEntry {
    int tag;
    const char* key;
};
// Block tokens and name-record keys differ for four of them.
constexpr DictEntry kDict[] = {{-162, "copyright"},   {-163, "trademark"},   {-165, "designer"},
                               {-166, "url_designer"}, {-167, "license"},    {-168, "url_license"},
                               {-169, "source"},       {-170, "url_vendor"}, {-171, "description"},
                               {-172, "vendor_code"}};

// Turns the bits into hex text, four bits to a digit, with bit 0 in the rightmost digit.
// Prepending puts later groups further left: eight bits with 0 and 5 set give digits 1 and 2,
// hence "21". Leading zeros stay, and no bits give an empty text.
QString rangeText(const std::vector<bool>& bits)
{
    QString out;
    for (size_t i = 0; i < bits.size(); i += 4) {
        int digit = 0;
        // The second bound covers a length that is not a multiple of four.
        for (size_t b = 0; b < 4 && i + b < bits.size(); ++b)
            if (bits[i + b])
                digit |= 1 << b;
        out.prepend(QString::number(digit, 16));
    }
    return out;
}

// Reverses rangeText by reading from the right end: "21" with size 8 sets bits 0 and 5. Short text
// leaves the upper bits false, surplus digits on the left are ignored, and a character that is not
// hex leaves its four bits false.
void parseRange(const QString& text, std::vector<bool>& bits, size_t size)
{
    bits.assign(size, false);
    const int digits = static_cast<int>(size / 4);
    for (int i = 0; i < digits && i < text.size(); ++i) {
        bool ok = false;
        const int d = QString(text.at(text.size() - 1 - i)).toInt(&ok, 16);
        if (!ok)
            continue;
        for (int b = 0; b < 4; ++b)
            if (d & (1 << b))
                bits[size_t(4 * i + b)] = true;
    }
}

} // namespace

void PackageImpl::_append_string(BlockWriter& w, int tag, const std::string& utf8) const
{
    w.appendValue(tag, QString::fromStdString(utf8), QString());
}

// A key missing from the dictionary writes nothing, whereas a key with empty text still goes to
// the writer.
void PackageImpl::_append_dict(BlockWriter& w, int tag, const ts::StyleNames& names, const char* key) const
{
    auto it = names.dict.find(key);
    if (it != names.dict.end())
        _append_string(w, tag, it->second);
}

void PackageImpl::writeInfo(BlockWriter& w)
{
    const QString masterSgn = currentMaster().sgn;
    w.dictCreate(kTagInfo);
    // Without a style or font the block is still opened and closed, so it comes out empty.
    if (package && package->style && package->font) {
        const ts::Style& s = *package->style;
        _append_string(w, kTagTfn, s.names.tfn);
        w.appendValue(kTagSgn, masterSgn, QString());
        // std::tm counts years from 1900 and months from 0, so tm_year 100 and tm_mon 0 print as
        // 2000/01.
        const std::tm& t = package->font->created;
        char date[64];
        std::snprintf(date, sizeof date, "%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
        w.appendValue(kTagCreationDate, QString::fromLatin1(date), QString());
        for (const DictEntry& e : kDict)
            _append_dict(w, e.tag, s.names, e.key);
        w.appendValueNoDefault(kTagVersionMajor, s.names.versionMajor);
        w.appendValueNoDefault(kTagVersionMinor, s.names.versionMinor);
        _append_string(w, kTagVersion, s.names.version);
        w.appendValueNoDefault(kTagCodepageRange, rangeText(s.coding.codepageRanges));
        w.appendValueNoDefault(kTagUnicodeRange, rangeText(s.coding.unicodeRanges));
        w.appendValue(kTagSymbol, s.coding.encodingFlag, false);
        // The default given here has to match the true that readInfo sets before it reads any tag.
        w.appendValue(kTagUseTypoMetrics, s.flags.fsSelection.useTypoMetrics, true);
        // Written as hex padded to four digits, so 8 becomes "0008"; readInfo parses it in base
        // 16.
        w.appendValueNoDefault(kTagEmbedding,
                               QString::number(s.flags.embedding.fsType(), 16).rightJustified(4, QLatin1Char('0')).toUtf8());
        // A year of zero counts as no year and is left out.
        auto year = s.values.find("year");
        if (year != s.values.end() && year->second != 0)
            w.appendValueNoDefault(kTagYear, year->second);
    }
    w.dictClose();
}

bool PackageImpl::readInfo(BlockReader& r)
{
    // With nowhere to store the values, the block is still consumed tag by tag, and the result is
    // a success unless the reader reports an error.
    if (!package || !package->style || !package->font) {
        int tag = 0;
        while (!r.hasErrorMsg() && r.readTag(tag))
            if (!skipBlockValue(r))
                break;
        return !r.hasErrorMsg();
    }
    ts::Style& s = *package->style;
    s.names.init();
    s.coding.init();
    s.flags.init();
    s.flags.fsSelection = ts::OS2FsSelectionFlags();
    s.flags.fsSelection.useTypoMetrics = true;
    // Drops every entry in the style's values, not just the year read below.
    s.values.clear();
    s.names.tfn = "Untitled";
    int tag = 0;
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        QString text;
        switch (tag) {
        case kTagTfn:
            r.readValue(text);
            s.names.tfn = text.toStdString();
            continue;
        case kTagSgn:
            r.readValue(text);
            s.names.sgn = text.toStdString();
            continue;
        case kTagCreationDate: {
            r.readValue(text);
            int y = 1970, mo = 1, d = 1, h = 0, mi = 0, sec = 0;
            // Missing parts keep the start of the epoch.
            std::sscanf(text.toLatin1().constData(), "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec);
            // Starting from an empty tm also clears the weekday, day of year and daylight fields,
            // which the text does not carry.
            std::tm& t = package->font->created;
            t = std::tm{};
            t.tm_sec = sec;
            t.tm_min = mi;
            t.tm_hour = h;
            t.tm_mday = d;
            t.tm_mon = mo - 1;
            t.tm_year = y - 1900;
            continue;
        }
        case kTagVersionMajor: r.readValue(s.names.versionMajor); continue;
        case kTagVersionMinor: r.readValue(s.names.versionMinor); continue;
        case kTagVersion:
            r.readValue(text);
            s.names.version = text.toStdString();
            continue;
        case kTagCodepageRange:
            r.readValue(text);
            parseRange(text, s.coding.codepageRanges, 64);
            continue;
        case kTagUnicodeRange:
            r.readValue(text);
            parseRange(text, s.coding.unicodeRanges, 128);
            continue;
        case kTagSymbol: r.readValue(s.coding.encodingFlag); continue;
        case kTagUseTypoMetrics: r.readValue(s.flags.fsSelection.useTypoMetrics); continue;
        case kTagEmbedding: {
            r.readValueUTF8(text);
            bool ok = false;
            const unsigned word = text.toUInt(&ok, 16);
            if (ok) {
                const int before = s.flags.embedding.level;
                s.flags.embedding.setFsType(static_cast<unsigned short>(word));
                // A low byte that is not zero but has none of bits 1 to 3 set keeps the earlier
                // level. With 0x0001 the level is restored; with 0x0004 or 0x0100 the one from
                // setFsType stands.
                const unsigned low = word & 0xFF;
                if (low != 0 && !(low & 0x0E))
                    s.flags.embedding.level = before;
            }
            continue;
        }
        case kTagYear: {
            int year = 1971;
            r.readValue(year);
            s.values["year"] = year;
            continue;
        }
        default: break;
        }
        // Reached just by tags without a case of their own, since those cases continue the loop. A
        // tag missing from the table too is skipped, and a failed skip ends the reading.
        bool known = false;
        for (const DictEntry& e : kDict) {
            if (e.tag != tag)
                continue;
            known = true;
            r.readValue(text);
            if (tag == -172)
                text = text.trimmed();
            s.names.dict[e.key] = text.toStdString();
        }
        if (!known && !skipBlockValue(r))
            break;
    }
    // Built after the loop because the version numbers may follow any other tag. Major 1 and minor
    // 5 give "Version 1.005".
    if (s.names.version.empty()) {
        char v[64];
        std::snprintf(v, sizeof v, "Version %d.%03d", s.names.versionMajor, s.names.versionMinor);
        s.names.version = v;
    }
    return !r.hasErrorMsg();
}
