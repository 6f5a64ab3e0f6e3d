/*
 * Provides the byte strings and the registry image the device-view tests build on: the helpers
 * turn integers into little-endian bytes, and Image keeps one FWSClientRegistry buffer opened with
 * the registry store for its whole lifetime. Tests create sections and values under root with
 * section() and set(), read them back with value(), and compare used() or dirty() before and after
 * an edit. fillEveryType() fills a fixed tree of sections and values, then cleans the store.
 */
#ifndef DEVICE_VIEW_REGISTRY_FIXTURE_H
#define DEVICE_VIEW_REGISTRY_FIXTURE_H

// A device image of 4096 bytes opened with the registry store, and the
// little-endian byte forms the tests build values from.

#include "fws_state.h"
#include "registry.h"

#include <QByteArray>
#include <QtEndian>

namespace RegistryTest {

// Keeps the low 16 bits in two's complement: le16(-5) gives the bytes FB FF.
inline QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<qint16>(qint16(v), b.data());
    return b;
}

// Takes a qint64 so that unsigned 32-bit values fit; only the low 32 bits are kept, so le32(-5)
// gives FB FF FF FF.
inline QByteArray le32(qint64 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}

inline QByteArray le64(qint64 v)
{
    QByteArray b(8, '\0');
    qToLittleEndian<quint64>(quint64(v), b.data());
    return b;
}

// Each int is cut to one byte by the char cast, so 255 becomes 0xFF.
inline QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// A stored MD5-crypt text of "secret".
inline QByteArray passwordText()
{
    return QByteArray("$1$abcdefgh$cHJi5PXp/ki/ktXzqlk6I1");
}

class Image
{
public:
    Image()
    {
        root = reg_open(image.buffer(), FWSClientRegistry::Size);
        // Cleaned right after opening, as fillEveryType does at its end, so each test starts from
        // a clean store.
        reg_clean(root);
    }
    ~Image() { reg_close(root); }
    // Copying is deleted so that two Images never close the same handle.
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    registry_handle *section(registry_handle *in, quint32 key) { return reg_create_section(in, key); }
    bool set(registry_handle *in, quint32 key, const QByteArray &value)
    {
        // The store reports success as a nonzero result.
        return reg_set_value(in, key, value.constData(), unsigned(value.size())) != 0;
    }
    QByteArray value(registry_handle *in, quint32 key) const
    {
        unsigned length = 0;
        const void *p = reg_query_value(in, key, &length);
        // A missing key gives a null pointer and so an empty array; the length is read only when
        // the value was found.
        return p ? QByteArray(static_cast<const char *>(p), int(length)) : QByteArray();
    }
    bool dirty() const { return reg_is_dirty(root) != 0; }
    QByteArray used() const
    {
        // Only the used prefix is returned, so comparisons ignore the unused rest of the buffer.
        return QByteArray(reinterpret_cast<const char *>(image.buffer()), int(reg_used_size(root)));
    }

    // One entry of every value type, in the sections of the built-in key map
    // and a section of its own; clean afterwards.
    void fillEveryType()
    {
        registry_handle *general = section(root, 0xFFC40000);
        set(general, 0x02C40001, bytes({ 1 }));
        set(general, 0x03C40003, QByteArray("Europe/Berlin"));
        set(general, 0x11C40004, le32(400000000));
        set(general, 0x19C40005, passwordText());
        set(general, 0x10C40006, le32(1));
        set(general, 0x22C40008, le16(800) + le16(480));
        registry_handle *network = section(root, 0xFFC40100);
        set(network, 0x10C40100, le32(2));
        set(network, 0x14C40101, bytes({ 192, 0, 2, 10 }));
        set(network, 0x14C40102, bytes({ 255, 255, 255, 0 }));
        set(network, 0x14C40103, bytes({ 0, 0, 0, 0 }));
        set(network, 0x11C40106, le32(0));
        // This section holds a nested section rather than a value of its own.
        registry_handle *serial = section(root, 0xFFC402FF);
        set(section(serial, 0xFFC40200), 0x11C40200, le32(115200));
        registry_handle *display = section(root, 0xFFC403FF);
        set(display, 0x00C40300, bytes({ 0x12, 0x34, 0xAB, 0xCD }));
        set(display, 0x11C40301, le32(3));
        registry_handle *own = section(root, 0xFFC40F00);
        set(own, 0x01C40F01, le32(-5));
        set(own, 0x04C40F02, le32(11000));
        set(own, 0x05C40F03, le32(13 * 3600 + 45 * 60 + 30));
        set(own, 0x06C40F04, le32(11000) + le32(2 * 3600 + 30 * 60));
        set(own, 0x07C40F05, bytes({ 0x01, 0x80 }));
        set(own, 0x08C40F06, le64(-1234567890123LL));
        set(own, 0x15C40F07, bytes({ 0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC }));
        set(own, 0x16C40F08, QByteArray::fromHex("20010db8000000000000000000000001"));
        set(own, 0x18C40F09, le64(-1));
        set(own, 0x20C40F0A, le16(-5) + le16(3));
        set(own, 0x21C40F0B, le16(0) + le16(0) + le16(640) + le16(480));
        set(own, 0x09C40F0C, bytes({ 0xDE, 0xAD }));
        reg_clean(root);
    }

    FWSClientRegistry image;
    // Points into `image`, which is declared first and is destroyed only after the destructor has
    // closed this handle.
    registry_handle *root = nullptr;
};

} // namespace RegistryTest

#endif
