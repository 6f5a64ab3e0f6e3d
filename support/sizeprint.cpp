/*
 * Renders a byte count as text in binary units, truncating to two decimals and dropping trailing
 * zeros.
 */
#include "sizeprint.h"

namespace Tools {

QString formatSize(quint64 bytes, SizeOverflow overflow)
{
    if (bytes < 1024)
        return QString::number(bytes) + QLatin1Char('B');

    static const char *const units[] = { "kB", "MB", "GB", "TB", "PB" };
    quint64 value = bytes;
    int unit = 0;
    // A value stays in the smaller unit up to and including 1024 x 1024.
    if (value > 1048576) {
        // For 5000000 bytes, value becomes 4882 in MB; the whole part is 4 and the hundredths are
        // (786 * 100) >> 10 = 76, giving "4.76MB".
        value >>= 10;
        unit = 1;
        while (value > 1048576) {
            value >>= 10;
            // Reaching index 5 means the value exceeds 1024 PB, so the raw decimal count is
            // printed instead.
            if (++unit == 5) {
                const QString number = QString::number(bytes);
                return overflow == SizeOverflow::Bytes ? number + QLatin1Char('B') : number;
            }
        }
    }
    const quint64 whole = value >> 10;
    // The hundredths are truncated, not rounded, so they stay in 0..99.
    const unsigned hundredths = unsigned(((value & 1023) * 100) >> 10);
    QString text = QString::number(whole);
    if (hundredths % 10 == 0) {
        if (hundredths != 0)
            text += QLatin1Char('.') + QString::number(hundredths / 10);
    } else {
        // A single digit is padded, so 7 prints as "1.07kB".
        text += QLatin1Char('.') + QString::number(hundredths).rightJustified(2, QLatin1Char('0'));
    }
    return text + QLatin1String(units[unit]);
}

} // namespace Tools
