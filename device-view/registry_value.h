#ifndef DEVICE_VIEW_REGISTRY_VALUE_H
#define DEVICE_VIEW_REGISTRY_VALUE_H

#include <QByteArray>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QVariant>

class TagMapItem;

// The value types of registry entries: the top byte of a key. A holder of
// names only, so that the model can offer them as its own.
struct RegistryType
{
    enum Type {
        Binary = 0x00, Int = 0x01, Bool = 0x02, String = 0x03, Date = 0x04, Time = 0x05,
        DateTime = 0x06, BitArray = 0x07, Int64 = 0x08, Enum = 0x10, UInt = 0x11, IPv4Address = 0x14,
        MacAddress = 0x15, IPv6Address = 0x16, UInt64 = 0x18, Password = 0x19, Point = 0x20,
        Rect = 0x21, Size = 0x22, Section = 0xFF
    };
    // Longest Binary or BitArray value that has an edit text.
    enum { MaxEditBytes = 1024 };
};

// A registry value's bytes as text and back, one rule per type; no store
// and no model, so each rule can be checked on its own.
//
//     const QVariant text = RegistryValue::read(type, bytes, RegistryValue::Edit);
//     QByteArray stored;
//     if (RegistryValue::encode(type, text, &stored))
//         ... // stored == bytes for every value read in its own byte form
namespace RegistryValue {

enum Form { Display, Edit };

// The bytes of a value of `type` as the text shown (Display) or the value
// an editor starts from (Edit). `item` is the key's tag-map entry, whose
// named values Int, UInt, Int64, UInt64 and Enum show by name; may be null.
// No value where the form has none: an edit value of an unlisted type, of
// a wrong length, or of a Binary or BitArray longer than MaxEditBytes.
QVariant read(unsigned type, const QByteArray &bytes, Form form, const TagMapItem *item = nullptr);

// An edited value as the bytes of `type`. False, with `bytes` untouched,
// unless the whole input is valid; also for Section and unlisted types. A
// Password is stored as its MD5-crypt text with a new random salt, the
// empty text as no bytes.
bool encode(unsigned type, const QVariant &value, QByteArray *bytes);

// Length of the zero value a new entry of the type gets; -1 for a type that
// cannot be created (Password, Section, unlisted types).
int newEntryLength(unsigned type);
// Whether values of the type have a rule of their own; the others show as
// Binary and cannot be edited.
bool isListed(unsigned type);

// Point and size: two signed 16-bit numbers in 4 bytes or two signed 32-bit
// ones in 8; rectangle: x, y, width, height in 8 or 16 bytes. Other lengths
// read as zero, or as an empty rectangle.
QPoint toPoint(const void *data, unsigned length);
QSize toSize(const void *data, unsigned length);
QRectF toRect(const void *data, unsigned length);
// The narrow form when every number fits 16 bits, else the wide one; false
// for a number beyond 32 bits.
bool pointOrSizeBytes(qint64 a, qint64 b, QByteArray *bytes);
bool rectBytes(qint64 x, qint64 y, qint64 width, qint64 height, QByteArray *bytes);

} // namespace RegistryValue

#endif
