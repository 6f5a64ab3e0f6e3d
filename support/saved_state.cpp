/*
 * Stores settings blobs with a CRC-32 checksum under a derived key, and returns a blob only when
 * its checksum still matches.
 */
#include "saved_state.h"
#include "crc32.h"

#include <QSettings>

namespace Tools {

namespace {

QString checkKey(const QString &key)
{
    return key + QLatin1String("Check");
}

quint32 checksum(const QByteArray &state)
{
    return ~crc32_buf(state.constData(), unsigned(state.size()), 0xFFFFFFFFu);
}

} // namespace

void storeCheckedState(QSettings &settings, const QString &key, const QByteArray &state)
{
    settings.setValue(key, state);
    settings.setValue(checkKey(key), checksum(state));
}

QByteArray checkedState(const QSettings &settings, const QString &key)
{
    const QByteArray state = settings.value(key).toByteArray();
    bool ok = false;
    const quint32 stored = settings.value(checkKey(key)).toUInt(&ok);
    // An empty blob, a missing or non-numeric checksum, or a mismatch each give an empty result.
    if (state.isEmpty() || !ok || stored != checksum(state))
        return QByteArray();
    return state;
}

} // namespace Tools
