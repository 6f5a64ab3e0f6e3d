#ifndef VZ_BYTEORDER_H
#define VZ_BYTEORDER_H

#include <QByteArray>
#include <QtEndian>

#include <cstring>

// Byte order is spelled one way: a field of fixed width is read and written
// with QtEndian directly, its type named (qFromLittleEndian<quint16>(p),
// qToBigEndian<quint32>(v, p)). The helpers here serve what QtEndian has no
// call for: widths chosen at run time, and a value's bytes to append.
namespace Tools {

// Little-endian numbers of 0 to 8 bytes at any alignment, for formats
// whose fields have a width chosen at run time.
// The usual widths go straight to a load of their own size.
inline quint64 peekLittleEndian(const void *p, int n)
{
    switch (n) {
    case 1:
        return *static_cast<const uchar *>(p);
    case 2:
        return qFromLittleEndian<quint16>(p);
    case 4:
        return qFromLittleEndian<quint32>(p);
    case 8:
        return qFromLittleEndian<quint64>(p);
    default: {
        uchar bytes[8] = {};
        std::memcpy(bytes, p, size_t(qBound(0, n, 8)));
        return qFromLittleEndian<quint64>(bytes);
    }
    }
}

// The low n bytes of v.
inline void pokeLittleEndian(void *p, quint64 v, int n)
{
    switch (n) {
    case 1:
        *static_cast<uchar *>(p) = uchar(v);
        return;
    case 2:
        qToLittleEndian<quint16>(quint16(v), p);
        return;
    case 4:
        qToLittleEndian<quint32>(quint32(v), p);
        return;
    default: {
        uchar bytes[8];
        qToLittleEndian<quint64>(v, bytes);
        std::memcpy(p, bytes, size_t(qBound(0, n, 8)));
    }
    }
}

// The bytes of `v`, lowest first or highest first, to append to a byte form.
template<typename T>
QByteArray littleEndianBytes(T v)
{
    QByteArray bytes(int(sizeof(T)), Qt::Uninitialized);
    qToLittleEndian<T>(v, bytes.data());
    return bytes;
}

template<typename T>
QByteArray bigEndianBytes(T v)
{
    QByteArray bytes(int(sizeof(T)), Qt::Uninitialized);
    qToBigEndian<T>(v, bytes.data());
    return bytes;
}

} // namespace Tools

#endif
