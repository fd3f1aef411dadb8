/*
 * Compares an axis name with fixed spellings, ignoring case; the whole string must match, so
 * "Weight" passes but "weights" does not.
 */
#include "model/ovaxis.h"

bool ovAxis::isWeight(const QString& s)
{
    return s.compare(QLatin1String("wt"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("wg"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("weight"), Qt::CaseInsensitive) == 0;
}

bool ovAxis::isWidth(const QString& s)
{
    return s.compare(QLatin1String("wd"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("width"), Qt::CaseInsensitive) == 0;
}
