// The parts of a saved project that tell when it was saved: each glyph's time stamp (the time its
// object was made, UTF-16 "yyyy-MM-dd HH:mm:ss") and the "Generated on:" line of a generated
// feature text, whose date and hour carry no leading zeros. Two fonts opened or saved apart differ
// in those only, so comparisons blank their digits.
#pragma once

#include <QByteArray>
#include <QRegularExpression>

namespace savedstamps {

inline QByteArray blankStamps(QByteArray bytes)
{
    // Latin-1 keeps one character per byte (zeros too, given the length), so offsets in the text are
    // offsets in the bytes.
    static const QRegularExpression stamp(QStringLiteral("(\\x00\\d){4}\\x00-(\\x00\\d){2}\\x00-(\\x00\\d){2}\\x00 "
                                                         "(\\x00\\d){2}\\x00:(\\x00\\d){2}\\x00:(\\x00\\d){2}"
                                                         "|Generated on: \\d+-\\d+-\\d+ \\d+:\\d+"));
    const QString text = QString::fromLatin1(bytes.constData(), bytes.size());
    for (QRegularExpressionMatchIterator it = stamp.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (int at = m.capturedStart(); at < m.capturedEnd(); ++at)
            if (bytes[at] >= '0' && bytes[at] <= '9')
                bytes[at] = '#';
    }
    return bytes;
}

} // namespace savedstamps
