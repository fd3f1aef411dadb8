// Style flags and their bit-field packings.
#include "tessaron/core/StyleFlags.h"

#include "tessaron/geometry/Transfer.h"

namespace ts {

namespace {

// Converts sets of named booleans to and from the packed words that font files store. The head
// flags go through a table of bit numbers and member pointers, while the embedding permissions and
// the Macintosh style use explicit masks. Macintosh styles are also compared by their packed word.
// StyleFlags resets its own flags and passes them on to a Transfer.
struct HeadBit {
    int bit;
    bool FlagsHead::*member;
};

// Both directions of FlagsHead walk this one table, so a new flag needs only a new row. For
// example, word 0x0009 sets baselineAtZero and forceIntegerPpem, and packs back to 0x0009.
const HeadBit kHeadBits[] = {
    {0, &FlagsHead::baselineAtZero},      {1, &FlagsHead::lsbAtZero},
    {2, &FlagsHead::instructionsDependOnSize}, {3, &FlagsHead::forceIntegerPpem},
    {4, &FlagsHead::instructionsAlterAdvance}, {5, &FlagsHead::verticalLayout},
    {7, &FlagsHead::linguisticRendering}, {8, &FlagsHead::metamorphosis},
    {9, &FlagsHead::strongRightToLeft},   {10, &FlagsHead::indicRearrangement},
    {11, &FlagsHead::losslessData},       {12, &FlagsHead::fontConverted},
    {13, &FlagsHead::clearTypeOptimized},
};

} // namespace

void FlagsHead::init(unsigned short word)
{
    for (const HeadBit& b : kHeadBits)
        this->*b.member = (word >> b.bit) & 1;
}

FlagsHead::operator unsigned short() const
{
    unsigned word = 0;
    for (const HeadBit& b : kHeadBits)
        if (this->*b.member)
            word |= 1u << b.bit;
    return static_cast<unsigned short>(word);
}

// Level 0, or one outside 1 to 3, adds no level bit. Level 2 with noSubsetting gives 0x0004 |
// 0x0100 = 0x0104.
unsigned short Embedding::fsType() const
{
    unsigned word = 0;
    switch (level) {
    case 1: word = 0x0002; break;
    case 2: word = 0x0004; break;
    case 3: word = 0x0008; break;
    default: break;
    }
    if (noSubsetting)
        word |= 0x0100;
    if (bitmapOnly)
        word |= 0x0200;
    return static_cast<unsigned short>(word);
}

void Embedding::setFsType(unsigned short word)
{
    noSubsetting = word & 0x0100;
    bitmapOnly = word & 0x0200;
    // The level is read from the low byte alone. If several level bits are set, the lowest wins:
    // 0x000C gives level 2, which fsType() writes back as 0x0004.
    const unsigned low = word & 0xFF;
    if (low == 0)
        level = 0;
    else if (low & 0x0002)
        level = 1;
    else if (low & 0x0004)
        level = 2;
    else if (low & 0x0008)
        level = 3;
}

void FlagsMacStyle::init(unsigned short w)
{
    bold = w & 0x01;
    italic = w & 0x02;
    underline = w & 0x04;
    outline = w & 0x08;
    shadow = w & 0x10;
    condensed = w & 0x20;
    extended = w & 0x40;
}

FlagsMacStyle::operator unsigned short() const
{
    return static_cast<unsigned short>((bold ? 0x01 : 0) | (italic ? 0x02 : 0) | (underline ? 0x04 : 0) |
                                       (outline ? 0x08 : 0) | (shadow ? 0x10 : 0) | (condensed ? 0x20 : 0) |
                                       (extended ? 0x40 : 0));
}

// The short form has no underline bit, so the bits from outline upward sit one place lower than in
// the full word: bold with outline is 0x09 there and 0x05 here. When condensed and extended are
// both set, only condensed is written.
unsigned char FlagsMacStyle::shortStyle() const
{
    unsigned b = (bold ? 0x01 : 0) | (italic ? 0x02 : 0) | (outline ? 0x04 : 0) | (shadow ? 0x08 : 0) |
                 (condensed ? 0x10 : 0);
    if (extended && !condensed)
        b |= 0x20;
    return static_cast<unsigned char>(b);
}

void FlagsMacStyle::shortInit(unsigned char b)
{
    bold = b & 0x01;
    italic = b & 0x02;
    // The byte cannot carry underline, so it is cleared rather than left over from an earlier
    // value.
    underline = false;
    outline = b & 0x04;
    shadow = b & 0x08;
    condensed = b & 0x10;
    extended = b & 0x20;
}

bool FlagsMacStyle::operator==(const FlagsMacStyle& o) const
{
    return static_cast<unsigned short>(*this) == static_cast<unsigned short>(o);
}

// Orders by packed value, so bold (1) comes before italic (2), and bold italic (3) after both.
bool FlagsMacStyle::operator<(const FlagsMacStyle& o) const
{
    return static_cast<unsigned short>(*this) < static_cast<unsigned short>(o);
}

void FlagsMacStyle::dump(std::ostream& out) const
{
    const std::pair<bool, const char*> words[] = {{bold, "Bold "},       {italic, "Italic "},
                                                  {underline, "Underline "}, {outline, "Outline "},
                                                  {shadow, "Shadow "},   {condensed, "Condensed "},
                                                  {extended, "Extended "}};
    for (const auto& w : words)
        if (w.first)
            out << w.second;
}

void StyleFlags::init()
{
    bold = false;
    italic = false;
    monospaced = false;
    // A new Embedding has level 2, so fsType() gives 0x0004 after a reset, not 0.
    embedding = Embedding();
    fsSelection = OS2FsSelectionFlags();
    named.clear();
}

// The three fixed flags are sent under the numbers 0 to 2, the named ones under their own names in
// map order.
void StyleFlags::send(Transfer& t) const
{
    t.font_flag(0, bold);
    t.font_flag(1, italic);
    t.font_flag(2, monospaced);
    t.font_embedding(embedding.fsType(), embedding.noSubsetting, embedding.bitmapOnly);
    for (const auto& entry : named)
        t.font_flag(entry.first, entry.second);
}

} // namespace ts
