/*
 * Writes and reads the romfs image as a ustar tar archive of 512-byte blocks. encode emits a
 * header block per entry, then its data padded with zeros to a whole block, and ends with two zero
 * blocks. read walks those blocks back, parsing octal sizes and times and NUL-ended names to
 * rebuild the entries with their leading "/". An optional label travels as a 'V' header with no
 * data.
 */
#include "romfs.h"
#include "stubtool.h"

#include "boundedread.h"

#include <QFile>

#include <cstring>

namespace Romfs {

namespace {

const int Block = 512;

// Writes width - 1 zero-padded octal digits and a closing NUL; 0644 in an 8-byte field becomes
// "0000644" and a NUL.
void putOctal(char *field, int width, qint64 value)
{
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    std::memcpy(field, digits.constData(), size_t(width - 1));
    field[width - 1] = '\0';
}

bool putText(char *field, int width, const QByteArray &text)
{
    if (text.size() > width)
        return false;
    std::memcpy(field, text.constData(), size_t(text.size()));
    return true;
}

QByteArray header(const QByteArray &name, const QByteArray &prefix, char type, qint64 size,
                  qint64 mtime)
{
    char h[Block] = {};
    putText(h, 100, name);
    putOctal(h + 100, 8, type == '5' ? 0755 : 0644);
    putOctal(h + 108, 8, 0);
    putOctal(h + 116, 8, 0);
    putOctal(h + 124, 12, size);
    putOctal(h + 136, 12, mtime);
    std::memset(h + 148, ' ', 8);
    h[156] = type;
    std::memcpy(h + 257, "ustar", 6);
    std::memcpy(h + 263, "00", 2);
    putText(h + 345, 155, prefix);
    // The checksum is the byte sum of the header with its own eight bytes counted as spaces; it is
    // stored as six digits, a NUL and a space.
    unsigned sum = 0;
    for (int i = 0; i < Block; ++i)
        sum += uchar(h[i]);
    putOctal(h + 148, 7, sum);
    h[155] = ' ';
    return QByteArray(h, Block);
}

// Splits a name longer than 100 bytes at a "/" into prefix and name.
bool splitName(const QByteArray &path, QByteArray *name, QByteArray *prefix)
{
    if (path.size() <= 100) {
        *name = path;
        prefix->clear();
        return true;
    }
    // Slashes are tried from the left, so the split taken keeps the longest non-empty name of at
    // most 100 bytes. A 150-byte path with a slash at 60 gives a 60-byte prefix and an 89-byte
    // name.
    for (int slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1)) {
        if (slash <= 155 && path.size() - slash - 1 <= 100 && path.size() - slash - 1 > 0) {
            *prefix = path.left(slash);
            *name = path.mid(slash + 1);
            return true;
        }
    }
    return false;
}

qint64 octal(const char *field, int width, bool *ok)
{
    qint64 value = 0;
    *ok = true;
    int i = 0;
    while (i < width && field[i] == ' ')
        ++i;
    // Reading stops at the first non-octal byte, such as the field's NUL; a value past 2 to the
    // 40th before another digit sets ok false.
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value > (Q_INT64_C(1) << 40)) {
            *ok = false;
            return 0;
        }
        value = value * 8 + (field[i] - '0');
    }
    return value;
}

QByteArray text(const char *field, int width)
{
    return QByteArray(field, int(qstrnlen(field, uint(width))));
}

} // namespace

bool encode(const QString &label, const QList<Entry> &entries, QByteArray *out, QString *error)
{
    out->clear();
    if (!label.isEmpty())
        *out += header(label.toUtf8().left(100), QByteArray(), 'V', 0, 0);
    for (const Entry &entry : entries) {
        QByteArray name, prefix;
        const QByteArray path = entry.path.mid(1).toUtf8();
        // A ".." component anywhere rejects the whole image before this entry's header is written.
        if (path.split('/').contains("..")) {
            *error = QStringLiteral("%1 leads outside the image").arg(entry.path);
            return false;
        }
        if (path.isEmpty() || !splitName(path, &name, &prefix)) {
            *error = QStringLiteral("path too long for the image: %1").arg(entry.path);
            return false;
        }
        *out += header(name, prefix, '0', entry.data.size(), entry.mtime);
        *out += entry.data;
        // 700 bytes of data get 324 zeros; 1024 bytes get none.
        const int pad = (Block - entry.data.size() % Block) % Block;
        *out += QByteArray(pad, '\0');
    }
    *out += QByteArray(2 * Block, '\0');
    return true;
}

bool read(const QString &fileName, QString *label, QList<Entry> *entries, QString *error)
{
    QByteArray data;
    if (!Tools::readBounded(fileName, StubTool::MaxImageSize, QStringLiteral("an image"), &data, error))
        return false;
    const auto damaged = [&]() {
        *error = QStringLiteral("%1 is not a romfs image").arg(fileName);
        return false;
    };
    label->clear();
    entries->clear();
    qint64 pos = 0;
    while (pos + Block <= data.size()) {
        const char *h = data.constData() + pos;
        // Only a header starting with NUL ends the archive; running out of blocks first counts as
        // damage.
        if (h[0] == '\0')
            return true; // end of archive
        if (std::memcmp(h + 257, "ustar", 5) != 0)
            return damaged();
        bool sizeOk = false;
        bool timeOk = false;
        const qint64 size = octal(h + 124, 12, &sizeOk);
        const qint64 mtime = octal(h + 136, 12, &timeOk);
        if (!sizeOk || !timeOk || size < 0 || pos + Block + size > data.size())
            return damaged();
        QByteArray name = text(h, 100);
        const QByteArray prefix = text(h + 345, 155);
        if (!prefix.isEmpty())
            name = prefix + '/' + name;
        const char type = h[156];
        // Other types, such as directories, give no entry, but their data is still skipped.
        if (type == 'V') {
            *label = QString::fromUtf8(name);
        } else if (type == '0' || type == '\0') {
            Entry entry;
            entry.path = QLatin1Char('/') + QString::fromUtf8(name);
            entry.data = data.mid(int(pos + Block), int(size));
            entry.mtime = mtime;
            entries->append(entry);
        }
        // Size 700 moves pos by 512 for the header plus 1024 for the data.
        pos += Block + (size + Block - 1) / Block * Block;
    }
    return damaged();
}

} // namespace Romfs
