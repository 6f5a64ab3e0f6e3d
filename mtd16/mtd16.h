#ifndef MTD16_H
#define MTD16_H

#include <QString>
#include <QtGlobal>

// The 16-bit tag code of an MTD16 element: bits 15..12 give the data type and
// bits 11..0 the code. Nibble 8 marks an extended type: then bits 15..8 give
// the type (0x80..0x8F) and bits 7..0 the code.
namespace MTD16 {

enum class DataType {
    Binary = 0,
    Integer = 1,
    Bool = 2,
    String = 3,
    Date = 4,
    Time = 5,
    DateTime = 6,
    BitArray = 7,
    NetworkAddress = 9,
    List = 12,
    Request = 13,
    Answer = 14,
    Message = 15,
    ExtPoint = 0x80,
    ExtRect = 0x81,
    ExtSize = 0x82
};

// How a number of a definition is shown.
struct DisplayMode
{
    enum Mode { Default = 0, Signed = 1, Unsigned = 2, Hex = 3, Octal = 4, Binary = 5 };

    int mode = Default;
    // Minimum count of characters of the number part; 0 means as needed.
    int digits = 0;

    bool operator==(const DisplayMode &other) const
    { return mode == other.mode && digits == other.digits; }
    bool operator!=(const DisplayMode &other) const { return !(*this == other); }
};

// Padding beyond the longest number part (64 binary digits) shows nothing
// more, so formatNumber fills to at most this many characters.
const int MaxDisplayDigits = 64;

unsigned dataType(unsigned tag);
// The same as the enumeration, for switches over the types.
inline DataType tagDataType(int tag) { return DataType(dataType(unsigned(tag))); }
int setDataType(unsigned tag, DataType type);
int answerCode(int tag);
bool isNestedTag(int tag);
QString tag2hex(unsigned tag);
QString typeName(unsigned tag);
QString formatNumber(quint64 value, const DisplayMode &displayMode);
bool isValidIdentifier(const QString &name, QString *errorText);

} // namespace MTD16

#endif // MTD16_H
