/*
 * Walks both names in step, comparing digit runs as numbers and other characters one by one; the
 * first difference decides.
 */
#include "core/LogicalOrder.h"

int CompareLogically(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype i2 = i, j2 = j;
            while (i2 < a.size() && a[i2] == u'0')
                ++i2;
            while (j2 < b.size() && b[j2] == u'0')
                ++j2;
            qsizetype ie = i2, je = j2;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            // With leading zeros skipped, the longer run is the larger number, so nothing is
            // converted and no length can overflow.
            if (ie - i2 != je - j2)
                return ie - i2 < je - j2 ? -1 : 1;
            if (const int c = QStringView(a).mid(i2, ie - i2).compare(QStringView(b).mid(j2, je - j2)))
                return c;
            i = ie;
            j = je;
            continue;
        }
        const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // The name with text left sorts after; "a01" and "a1" both end here and give 0.
    return (i < a.size()) - (j < b.size());
}
