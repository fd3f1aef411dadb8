/*
 * Splits a trailing number off a name with a regular expression, so "stem_2" gives the base "stem"
 * and the counter 3.
 */
#include "model/layer/namecounter.h"

#include <QRegularExpression>

void updateNameCounter(QString& base, int& counter)
{
    static const QRegularExpression tail(QStringLiteral("[._][+-]?\\d+$"));
    const QRegularExpressionMatch m = tail.match(base);
    if (m.hasMatch() && m.capturedStart() > 0) {
        bool ok = false;
        const int n = m.captured().mid(1).toInt(&ok);
        // Digits too large for an int fail here, and the name stays whole.
        if (ok) {
            base.truncate(m.capturedStart());
            counter = n + 1;
            return;
        }
    }
    counter = 1;
}
