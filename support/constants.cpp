#include "constants.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace Vz {

// Parses "02:A7:5E", "02-a7-5e", "0x02A75E" or "02A75E" as hexadecimal; a
// number set by the program itself is taken as it is.
static unsigned parsePrefix(const QVariant &value, bool *ok)
{
    *ok = false;
    if (value.type() == QVariant::Int || value.type() == QVariant::UInt
        || value.type() == QVariant::LongLong || value.type() == QVariant::ULongLong) {
        // Range-checked before narrowing, so that no high bits are dropped.
        const qlonglong number = value.toLongLong(ok);
        *ok = *ok && number > 0 && number <= 0xFFFFFF;
        return *ok ? unsigned(number) : 0;
    }
    QString text = value.toString().trimmed();
    text.remove(QLatin1Char(':'));
    text.remove(QLatin1Char('-'));
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    if (text.isEmpty() || text.size() > 6)
        return 0;
    return text.toUInt(ok, 16);
}

unsigned macVendorPrefix()
{
    QSettings settings;
    const QVariant value = settings.value(QLatin1String(MacVendorPrefixKey));
    if (!value.isValid())
        return MacVendorPrefixDefault;
    bool ok = false;
    const unsigned prefix = parsePrefix(value, &ok);
    if (!ok || prefix == 0 || prefix > 0xFFFFFF)
        return MacVendorPrefixDefault;
    return prefix;
}

} // namespace Vz
