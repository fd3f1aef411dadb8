// The UFO 2 glyph file naming convention.
#include "model/storage/xmlwriterhelper.h"

#include <QList>

#include <cstring>

namespace {

bool startsWithCapital(const QByteArray& s)
{
    return !s.isEmpty() && s.at(0) >= 'A' && s.at(0) <= 'Z';
}

// The characters ufoLib replaces: control characters and those Windows, macOS or a path refuse.
bool isIllegal(unsigned char c)
{
    // Bytes from 0x80 up are not refused, so multi-byte UTF-8 characters stay whole.
    static const char illegal[] = "\"*+/:<>?[\\]|";
    return c < 0x20 || c == 0x7F || (c && std::strchr(illegal, c));
}

bool isReserved(const QByteArray& part)
{
    const QByteArray p = part.toLower();
    static const char* const names[] = {"con", "prn", "aux", "clock$", "nul"};
    for (const char* n : names)
        if (p == n)
            return true;
    return p.size() == 4 && (p.startsWith("com") || p.startsWith("lpt")) && p.at(3) >= '1' && p.at(3) <= '9';
}

} // namespace

QByteArray XMLWriterHelper::makeGlyphFileNameUFO2(const QByteArray& glyphName) const
{
    if (glyphName.isEmpty())
        return QByteArray();
    QByteArray name = glyphName;
    // ".notdef" becomes "_notdef.glif"; without this the name would start with an empty part and
    // give a hidden file.
    if (name.at(0) == '.')
        name[0] = '_';
    QList<QByteArray> parts = name.split('.');
    QByteArray& base = parts[0];
    // Capitals are marked so that "a" and "A" do not collide on a file system that ignores case:
    // "A.alt" gives "A_.alt.glif", and "F_I" gives "F__I_.glif". Only the part before the first
    // dot is marked.
    if (!base.contains('_')) {
        if (startsWithCapital(base))
            base += '_';
    } else {
        QList<QByteArray> pieces = base.split('_');
        for (QByteArray& piece : pieces)
            if (startsWithCapital(piece))
                piece += '_';
        base = pieces.join('_');
    }
    for (QByteArray& part : parts) {
        // The cast matters where char is signed: UTF-8 bytes would be negative there and count as
        // control characters.
        for (char& c : part)
            if (isIllegal(static_cast<unsigned char>(c)))
                c = '_';
        // Tested on each dot-separated part after the replacements: "con.alt" gives
        // "_con.alt.glif".
        if (isReserved(part))
            part.prepend('_');
    }
    return parts.join('.') + ".glif";
}
