// Names of the files written for UFO glyphs.
#pragma once

#include <QByteArray>

class XMLWriterHelper {
public:
    // The UFO 2 glyph file name of a UTF-8 glyph name, ".glif" included. The result is always a
    // plain name inside the glyph folder: characters that file systems refuse or read as
    // separators become "_", and parts that Windows reserves get a leading "_".
    QByteArray makeGlyphFileNameUFO2(const QByteArray& glyphName) const;
};
