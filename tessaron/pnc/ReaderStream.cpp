// Preparing and decoding the object stream of a Pennacrafter database.
#include "tessaron/pnc/ReaderImpl.h"

#include <cstring>
#include <iterator>

namespace {

// Deeper nesting than any editor writes: a hostile file must not exhaust the stack.
constexpr int MaxDepth = 256;

// Classes listed here are stored as entries of tag, type and value, and readTagDict decodes them.
// BackgroundFont, LODict and Kerning also end up as pnc_TagDict but are left out, because their
// keys are plain numbers and readAtom handles them.
bool isDictionary(int klass)
{
    using namespace pnc;
    switch (klass) {
    case cPncDoc: case cBackgroundCharacter: case cOutlineFont: case cOutlineCharacter: case cTagDict:
    case cPncStyle: case cGuidesCharacter: case cBitmapFont: case cBitmapCharacter:
        return true;
    default:
        return false;
    }
}

// Tells readAtom whether a 32-bit count precedes the fields. A class not listed counts as counted,
// so a new class without a count has to be added here, or each of its fields would be read four
// bytes too late.
bool isCounted(int klass)
{
    using namespace pnc;
    switch (klass) {
    case cObject: case cMesaPoint: case cMesaRect: case cCompPath: case cCharCompPath: case cXform:
        return false;
    default:
        return true;
    }
}

// Counts the nesting of readObject for as long as a call lasts, also when an exception unwinds it.
// The 257th nested level throws Abandon, which readDocument turns into false.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d)
    {
        if (++depth > MaxDepth) {
            // A constructor that throws gets no destructor call, so the increment is taken back by
            // hand.
            --depth;
            throw pnc_ReaderImpl::Abandon();
        }
    }
    ~DepthGuard() { --depth; }
};

} // namespace

// The registry owns every decoded atom. Pointers between atoms, and `document` itself, only
// borrow, so shared and cyclic references are freed once.
pnc_ReaderImpl::~pnc_ReaderImpl()
{
    for (auto& r : registry)
        delete r.second;
}

// Past the end this yields 0 and parks the position one beyond the size, so atEnd() stays true and
// the multi-byte readers need no checks of their own.
uint8_t pnc_ReaderImpl::u8()
{
    return position < buffer.size() ? buffer[position++] : (position = buffer.size() + 1, 0);
}

uint16_t pnc_ReaderImpl::u16()
{
    // The high byte is fetched in its own statement because the operands of | have no fixed
    // evaluation order. Bytes 0x12 0x34 give 0x1234.
    const uint16_t hi = u8();
    return uint16_t(hi << 8 | u8());
}

uint32_t pnc_ReaderImpl::u32()
{
    const uint32_t hi = u16();
    return hi << 16 | u16();
}

// A jump beyond the remaining bytes parks the position as u8 does. Comparing n with the remainder,
// rather than adding first, keeps a huge n from wrapping around.
void pnc_ReaderImpl::skip(size_t n) { position = n > buffer.size() - std::min(position, buffer.size()) ? buffer.size() + 1 : position + n; }

int pnc_ReaderImpl::prepareFileBuffer()
{
    nameBuffer.clear();
    version = 0;
    buffer.clear();
    position = 0;
    // Reference numbers gain their meaning as the stream introduces names, so a new pass from the
    // start has to begin with empty tables.
    for (auto& r : classRefs)
        r = int16_t(pnc::cUnresolved);
    for (auto& r : tagRefs)
        r = int16_t(-1);
    if (!input)
        return -2;
    // An earlier read may have left the end or fail bit set, and seekg would then fail.
    input->clear();
    input->seekg(0, std::ios::end);
    const std::streamoff size = input->tellg();
    // Eight header bytes and at least one byte of content are required. A failed tellg gives -1
    // and is refused here too.
    if (size < 9)
        return -2;
    input->seekg(0);
    std::vector<uint8_t> file(static_cast<size_t>(size));
    if (!input->read(reinterpret_cast<char*>(file.data()), size))
        return -2;
    if (std::memcmp(file.data(), "PNC\0", 4) == 0)
        return 1;
    static const uint8_t cff1[8] = {'C', 'f', 'f', '1', 0xBC, 0x99, 0x99, 0xCE};
    static const uint8_t cff2[8] = {'C', 'f', 'f', '2', 0xBC, 0x99, 0x99, 0xCD};
    if (std::memcmp(file.data(), cff1, 8) == 0 || std::memcmp(file.data(), cff2, 8) == 0) {
        version = file[3] == '1' ? 1 : 2;
        // Blocks: expanded length, literal count, one presence bit per output byte, the literals.
        auto be16 = [&](size_t at) { return uint16_t(file[at] << 8 | file[at + 1]); };
        // The first pass only checks that each block fits the file and adds up the output size.
        // The second pass can then index without bounds checks, except for the literals, whose use
        // depends on the presence bits.
        size_t total = 0;
        for (size_t at = 8; at < file.size();) {
            if (at + 4 > file.size())
                return -2;
            const size_t l = be16(at), n = be16(at + 2);
            if (l == 0)
                return -2;
            // One bit per output byte, rounded up: l = 10 needs 2 flag bytes, and with n = 3
            // literals the block takes 4 + 2 + 3 = 9 bytes.
            const size_t flagBytes = (l + 7) / 8;
            if (at + 4 + flagBytes + n > file.size())
                return -2;
            total += l;
            at += 4 + flagBytes + n;
        }
        buffer.reserve(total);
        for (size_t at = 8; at < file.size();) {
            const size_t l = be16(at), n = be16(at + 2);
            const size_t flagBytes = (l + 7) / 8;
            const uint8_t* flagsAt = &file[at + 4];
            const uint8_t* literal = flagsAt + flagBytes;
            size_t used = 0;
            for (size_t j = 0; j < l; ++j) {
                // Bits run from the highest down. A set bit takes the next literal and a clear one
                // stands for a zero byte, so flags 0xA0 with literals 7 and 9 and l = 4 expand to
                // 7, 0, 9, 0.
                if (flagsAt[j / 8] & (0x80 >> (j % 8))) {
                    // More set flags than literals: a damaged block.
                    if (used == n)
                        return -2;
                    buffer.push_back(literal[used++]);
                } else {
                    buffer.push_back(0);
                }
            }
            // Advances by the declared literal count, so literals that no bit asked for are passed
            // over.
            at += 4 + flagBytes + n;
        }
    } else {
        buffer.swap(file);
    }
    if (buffer.empty() && version != 0)
        return -3;
    // In a compressed file the signature is not copied to the buffer, so this skips the first
    // eight expanded bytes. In a plain file it skips the first eight bytes of the file itself.
    position = 8;
    return 0;
}

// Hands the atom to the registry, which deletes whatever the identity held before. Callers
// register an atom before reading its children, so that references back to it resolve and an
// abandoned reading does not leak it.
void pnc_ReaderImpl::registerObject(uint32_t identity, pnc_Atom* atom)
{
    auto& slot = registry[identity];
    if (slot != atom)
        delete slot;
    slot = atom;
}

bool pnc_ReaderImpl::readDocument()
{
    try {
        // A root that is null or no dictionary makes the cast null and the result false. After
        // Abandon the atoms read so far stay in the registry.
        document = dynamic_cast<pnc_TagDict*>(readObject());
        return document != nullptr;
    } catch (const Abandon&) {
        return false;
    }
}

// Reads a length byte and the class name, and remembers the class under the reference. An unknown
// name leaves the slot unresolved, so the next use of that number expects the name in the stream
// again, as do numbers above 1023.
int pnc_ReaderImpl::classOfName(uint16_t reference)
{
    const uint8_t n = u8();
    std::string name;
    for (uint8_t k = 0; k < n && !atEnd(); ++k)
        name.push_back(char(u8()));
    int klass = pnc::cUnresolved;
    const auto& names = pnc::classNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            klass = int(i);
            break;
        }
    if (reference <= 1023)
        classRefs[reference] = int16_t(klass);
    return klass;
}

int pnc_ReaderImpl::readClassData(uint32_t reference)
{
    // Given cUnresolved, the reference number itself comes from the stream, followed by the name
    // if the number is still new. Otherwise the caller has already read the reference, and its low
    // 16 bits select the slot.
    if (reference == pnc::cUnresolved) {
        const uint16_t r = u16();
        if (r <= 1023 && classRefs[r] != int16_t(pnc::cUnresolved))
            return classRefs[r];
        return classOfName(r);
    }
    const uint16_t r = uint16_t(reference & 0xFFFF);
    if (r <= 1023 && classRefs[r] != int16_t(pnc::cUnresolved))
        return classRefs[r];
    // Only under the "Cff2" signature does a new reference of this kind carry its name inline. In
    // other files no further bytes are consumed and the raw number is returned.
    if (version == 2)
        return classOfName(r);
    return int(reference);
}

// A tag is a 16-bit reference whose first use is followed by a name object. Unknown names come
// back as lastTag, so their entries are still read in full and the stream stays aligned.
uint32_t pnc_ReaderImpl::readTag()
{
    const int16_t r = i16();
    if (r >= 0 && r <= 1023 && tagRefs[r] != -1)
        return uint32_t(tagRefs[r]);
    auto* name = dynamic_cast<pnc_MName*>(readObject());
    if (!name)
        throw Abandon();
    const uint32_t tag = pnc::tagIndex(name->text);
    // Unknown names and numbers beyond the table are resolved every time they come.
    if (tag != pnc::lastTag && r >= 0 && r <= 1023)
        tagRefs[r] = int16_t(tag);
    return tag;
}

// An object starts with its identity. Zero means none, and a known identity returns the earlier
// atom after only these four bytes; otherwise class and body follow. Null also results at the end
// of the bytes and for an unknown class, whose length cannot be known.
pnc_Atom* pnc_ReaderImpl::readObject()
{
    DepthGuard guard(depth_);
    if (atEnd())
        return nullptr;
    const uint32_t identity = u32();
    if (identity == 0)
        return nullptr;
    auto it = registry.find(identity);
    if (it != registry.end())
        return it->second;
    const int klass = readClassData(pnc::cUnresolved);
    if (klass < 0 || klass >= pnc::cClassCount)
        return nullptr;
    pnc_Atom* atom = isDictionary(klass) ? readTagDict(klass, identity) : readAtom(klass, identity);
    // Set only once the body is complete, so a cyclic reference met while reading the children
    // yields an atom whose class and contents are not final yet.
    if (atom)
        atom->classIndex = klass;
    return atom;
}

// Each entry adds one element to all four vectors, so index i describes the same entry in keys,
// kinds, items and numbers. The registry keeps the dictionary if an entry throws.
pnc_Atom* pnc_ReaderImpl::readTagDict(int, uint32_t identity)
{
    auto* dict = new pnc_TagDict;
    registerObject(identity, dict);
    const uint32_t count = u32();
    u16();
    static const uint32_t documentTag = pnc::tagIndex("document");
    static const uint32_t nameTag = pnc::tagIndex("name");
    for (uint32_t k = 0; k < count; ++k) {
        if (atEnd())
            throw Abandon();
        const uint32_t tag = readTag();
        const uint16_t type = u16();
        pnc_Atom* value = nullptr;
        int32_t number = 0;
        // Only the low byte selects the layout: 4 is an object, 3 a class reference, anything else
        // a 32-bit number. The full type word is kept in kinds.
        switch (type & 0xFF) {
        case 4:
            if (tag == documentTag) {
                // The back link to the document is not followed.
                skip(4);
                break;
            }
            value = readObject();
            // In the name-only pass the first "name" entry ends the reading whether or not its
            // value is usable. A value that is no PSString leaves nameBuffer empty, which
            // getFontName reports as false.
            if ((flags & 1) && tag == nameTag) {
                auto* text = dynamic_cast<pnc_MName*>(value);
                if (text && value->classIndex == pnc::cPSString)
                    nameBuffer = text->text.substr(0, 512);
                throw Abandon();
            }
            if (!value)
                throw Abandon();
            break;
        case 3:
            number = int32_t(readClassData(u32()));
            break;
        default:
            number = i32();
            break;
        }
        dict->keys.push_back(tag);
        dict->kinds.push_back(type);
        dict->items.push_back(value);
        dict->numbers.push_back(number);
    }
    return dict;
}

// Null items are kept, so positions match the file and users of the list have to check each one.
// readKeyList, in contrast, abandons the reading on a null value.
void pnc_ReaderImpl::readList(pnc_List& list, uint32_t count)
{
    for (uint32_t k = 0; k < count && !atEnd(); ++k)
        list.items.push_back(readObject());
}

void pnc_ReaderImpl::readKeyList(pnc_TagDict& list, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k) {
        if (atEnd())
            throw Abandon();
        const uint32_t key = u32();
        pnc_Atom* value = readObject();
        if (!value)
            throw Abandon();
        // The key is the raw number from the file, not a tag index. Kinds and numbers get zeros to
        // keep the four vectors equally long.
        list.keys.push_back(key);
        list.items.push_back(value);
        list.numbers.push_back(0);
        list.kinds.push_back(0);
    }
}

void pnc_ReaderImpl::readMatrix(pnc_Matrix& m)
{
    m.flags = u16();
    // With this bit set no coefficients follow, so the matrix takes 2 bytes instead of 26 and is
    // filled in here. Reading on regardless would consume the next fields.
    if (m.flags & 0x0400) {
        m.a = m.d = 65536;
        m.b = m.c = m.e = m.f = 0;
        return;
    }
    m.a = i32();
    m.b = i32();
    m.c = i32();
    m.d = i32();
    m.e = i32();
    m.f = i32();
}

namespace {

// Creates the atom and registers it at once, before any field is read, as cyclic references need.
template <class T> T* made(pnc_ReaderImpl& r, uint32_t identity)
{
    T* atom = new T;
    r.registerObject(identity, atom);
    return atom;
}

} // namespace

pnc_Atom* pnc_ReaderImpl::readAtom(int klass, uint32_t identity)
{
    using namespace pnc;
    // The count comes before all other fields, so it has to be consumed before the switch, even
    // for a class that then has no case.
    const uint32_t count = isCounted(klass) ? u32() : 0;
    // Counts are not trusted: every loop also ends with the bytes.
    auto more = [&](uint32_t k) { return k < count && !atEnd(); };
    switch (klass) {
    case cMName: case cPSString: case cMString: {
        auto* a = made<pnc_MName>(*this, identity);
        skip(4);
        std::string text;
        // The count is in groups of four bytes and the text is padded with zeros: "Roman" comes
        // with count 2 as eight bytes, and the cut at the first zero leaves five.
        for (uint32_t k = 0; more(k); ++k)
            for (int b = 0; b < 4; ++b)
                text.push_back(char(u8()));
        a->text = text.substr(0, text.find('\0'));
        return a;
    }
    case cMesaPoint: {
        auto* a = made<pnc_MesaPoint>(*this, identity);
        a->x = i32();
        a->y = i32();
        return a;
    }
    case cMesaRect: {
        auto* a = made<pnc_MesaRect>(*this, identity);
        for (double& v : a->values)
            v = i32();
        return a;
    }
    case cMListExt: {
        auto* a = made<pnc_List>(*this, identity);
        skip(12);
        readList(*a, count);
        return a;
    }
    case cClusters: case cPSArray: case cOidArray: {
        auto* a = made<pnc_List>(*this, identity);
        skip(2);
        readList(*a, count);
        return a;
    }
    case cBackgroundFont: case cLODict: case cKerning: {
        auto* a = made<pnc_TagDict>(*this, identity);
        // The fixed part is two bytes longer for Kerning. A wrong length here would misalign every
        // key that follows.
        skip(klass == cKerning ? 4 : 2);
        readKeyList(*a, count);
        return a;
    }
    case cCharHint: {
        auto* a = made<pnc_Hints>(*this, identity);
        skip(2);
        a->first = i16();
        a->second = i32();
        readList(*a, count);
        return a;
    }
    case cStemHint: {
        auto* a = made<pnc_StemHint>(*this, identity);
        skip(2);
        for (uint32_t k = 0; more(k); ++k) {
            // Flags and records grow together, so flags[k] belongs to records[k]; the serif hints
            // keep the same pairing.
            a->flags.push_back(u16());
            pnc_StemHintRecord r;
            r.first = i32();
            r.second = i32();
            a->records.push_back(r);
        }
        return a;
    }
    case cSerifHint: {
        auto* a = made<pnc_SerifHint>(*this, identity);
        skip(2);
        for (uint32_t k = 0; more(k); ++k) {
            a->flags.push_back(u16());
            pnc_SerifHintRecord r;
            for (int32_t& v : r.values)
                v = i32();
            a->records.push_back(r);
        }
        return a;
    }
    case cDiagonalHint: {
        auto* a = made<pnc_DiagonalHint>(*this, identity);
        skip(2);
        for (uint32_t k = 0; more(k); ++k) {
            a->flags.push_back(u16());
            // Only the flags of a diagonal hint are kept, but its 32 bytes of values must still be
            // passed over to reach the next one.
            skip(32);
        }
        return a;
    }
    case cCompPath: {
        auto* a = made<pnc_CompPath>(*this, identity);
        a->first = i32();
        a->second = i32();
        a->object = readObject();
        return a;
    }
    case cCubicPath: {
        auto* a = made<pnc_CubicPath>(*this, identity);
        a->flags = i32();
        a->second = i32();
        a->third = i32();
        for (uint32_t k = 0; more(k); ++k) {
            pnc_PathPoint p;
            p.x = i32();
            p.y = i32();
            p.flags = u16();
            p.type = u8();
            p.spare = u8();
            a->points.push_back(p);
        }
        return a;
    }
    case cCluster: {
        auto* a = made<pnc_Cluster>(*this, identity);
        skip(2);
        for (uint32_t k = 0; more(k); ++k) {
            skip(16);
            // The result is not stored in the cluster, yet the object has to be decoded to move
            // the position, and later references to its identity find it in the registry.
            readObject();
            skip(2);
        }
        return a;
    }
    case cMRealArray: {
        auto* a = made<pnc_MRealArray>(*this, identity);
        for (uint32_t k = 0; more(k); ++k)
            a->values.push_back(i32());
        return a;
    }
    case cULArray: {
        auto* a = made<pnc_ULArray>(*this, identity);
        for (uint32_t k = 0; more(k); ++k)
            a->values.push_back(u32());
        return a;
    }
    case cBlueZone: {
        auto* a = made<pnc_BlueZone>(*this, identity);
        skip(2);
        a->value = i32();
        for (uint32_t k = 0; more(k); ++k) {
            pnc_BlueZoneRecord r;
            for (int32_t& v : r.values)
                v = i32();
            a->records.push_back(r);
        }
        return a;
    }
    case cGuidelines: {
        auto* a = made<pnc_Guidelines>(*this, identity);
        a->firstCount = i16();
        a->secondCount = i16();
        // The loop follows the leading count alone. The two smaller counts are stored as read and
        // not compared with the number of values.
        for (uint32_t k = 0; more(k); ++k)
            a->values.push_back(i32());
        return a;
    }
    case cCCBitmap: case cBitmap: {
        pnc_Bitmap* a = klass == cCCBitmap ? made<pnc_CCBitmap>(*this, identity) : made<pnc_Bitmap>(*this, identity);
        for (int32_t& v : a->bounds)
            v = i32();
        readMatrix(a->matrix);
        a->rowBytes = u16();
        // The extra values of a CCBitmap lie between the row length and the pixels, and the cast
        // is valid because the same test on klass chose the type above.
        if (klass == cCCBitmap)
            for (int32_t& v : static_cast<pnc_CCBitmap*>(a)->more)
                v = i32();
        // Pixel data is counted in groups of four bytes, so count 3 gives 12 bytes. The amount is
        // not compared with rowBytes or the bounds.
        for (uint32_t k = 0; more(k); ++k)
            for (int b = 0; b < 4; ++b)
                a->data.push_back(u8());
        return a;
    }
    case cLLDict: {
        auto* a = made<pnc_LLDict>(*this, identity);
        skip(2);
        for (uint32_t k = 0; more(k); ++k) {
            a->firsts.push_back(i32());
            a->seconds.push_back(i32());
        }
        return a;
    }
    case cCharCompPath: {
        auto* a = made<pnc_CharCompPath>(*this, identity);
        a->first = i32();
        a->second = i32();
        a->transform = readObject();
        skip(4);
        a->character = i32();
        return a;
    }
    case cXform: {
        auto* a = made<pnc_Xform>(*this, identity);
        readMatrix(a->first);
        readMatrix(a->second);
        return a;
    }
    case cMEItem: {
        auto* a = made<pnc_MEItem>(*this, identity);
        skip(2);
        a->first = i32();
        a->second = i32();
        a->third = i32();
        for (uint32_t k = 0; more(k); ++k)
            a->values.push_back(i32());
        return a;
    }
    case cTrueType: {
        auto* a = made<pnc_TrueType>(*this, identity);
        a->value = i32();
        for (int16_t& v : a->shorts)
            v = i16();
        for (uint32_t k = 0; more(k); ++k)
            skip(16);
        return a;
    }
    default:
        return nullptr;
    }
}

// Looks in the first OutlineFont stored under "font". A "name" entry wins unless family and style
// were both met before it; these are joined without a separator, "Sans" and "Bold" giving
// "SansBold". With only one of the two, the name stays empty.
void pnc_ReaderImpl::extractFontName(std::string& name)
{
    name.clear();
    if (!document || document->classIndex != pnc::cPncDoc)
        return;
    static const uint32_t fontTag = pnc::tagIndex("font"), nameTag = pnc::tagIndex("name"),
                          familyTag = pnc::tagIndex("FamilyName"), styleTag = pnc::tagIndex("StyleName");
    const pnc_TagDict* font = nullptr;
    for (size_t i = 0; i < document->keys.size() && !font; ++i)
        if (document->keys[i] == fontTag && document->items[i] && document->items[i]->classIndex == pnc::cOutlineFont)
            font = dynamic_cast<const pnc_TagDict*>(document->items[i]);
    if (!font)
        return;
    std::string family, style;
    bool haveFamily = false, haveStyle = false;
    for (size_t i = 0; i < font->keys.size(); ++i) {
        // Null items and values that are not text fail the cast and are skipped, which also covers
        // the plain numbers among the entries.
        auto* text = dynamic_cast<const pnc_MName*>(font->items[i]);
        if (!text)
            continue;
        if (font->keys[i] == nameTag) {
            name = text->text.substr(0, 512);
            return;
        }
        if (font->keys[i] == familyTag && !haveFamily) {
            family = text->text.substr(0, 512);
            haveFamily = true;
        } else if (font->keys[i] == styleTag && !haveStyle) {
            style = text->text.substr(0, 512);
            haveStyle = true;
        }
        if (haveFamily && haveStyle) {
            name = family + style;
            return;
        }
    }
}
