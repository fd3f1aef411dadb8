// Notes of glyphs and layers as project files keep them.
#pragma once

#include <QString>

// The note without trailing blanks, carriage returns, line feeds and tabs. The readers take a
// note so; the writers store it so too, or a note ending in a line feed (the font-data reader
// ends every line of a glyph's variation sequences with one) would save one byte more before a
// reopen than after it.
inline QString storedNote(const QString& note)
{
    int end = note.size();
    while (end > 0) {
        const QChar c = note.at(end - 1);
        if (c != QLatin1Char(' ') && c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            break;
        --end;
    }
    return end == note.size() ? note : note.left(end);
}
