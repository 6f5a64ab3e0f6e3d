/*
 * Converts MTD16 tag codes to and from their data types, and formats tags, numbers and names for
 * display. dataType and setDataType mirror each other: a plain type fills the top nibble, while
 * nibble 8 widens the type field to the whole top byte. answerCode and isNestedTag both build on
 * dataType.
 */
#include "mtd16.h"

namespace MTD16 {

unsigned dataType(unsigned tag)
{
    // Example: 0x8105 has top nibble 8, so its type is 0x81 (ExtRect), while 0x3105 gives 3
    // (String).
    if ((tag >> 12) == 8)
        return tag >> 8;
    return tag >> 12;
}

int setDataType(unsigned tag, DataType type)
{
    const unsigned t = unsigned(type);
    // Types above 15 are the extended ones and keep only the low byte as code: ExtPoint on 0x1234
    // gives 0x8034.
    if (t > 15)
        return int((t << 8) | (tag & 0xFFu));
    return int((t << 12) | (tag & 0x0FFFu));
}

int answerCode(int tag)
{
    // Only a Request has an answer code, which keeps the low 12 bits under type 14, so 0xD012
    // gives 0xE012.
    if (dataType(unsigned(tag)) == unsigned(DataType::Request))
        return int(0xE000u | (unsigned(tag) & 0x0FFFu));
    return -1;
}

bool isNestedTag(int tag)
{
    // The unsigned subtraction wraps for types below 12, so one comparison accepts only 12 to 15;
    // extended type 0x80 gives 116 and fails.
    return dataType(unsigned(tag)) - 12u < 4u;
}

QString tag2hex(unsigned tag)
{
    // Pads to at least four upper-case hex digits: 0x1A gives "0x001A".
    return QStringLiteral("0x") + QString::number(tag, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString typeName(unsigned tag)
{
    static const char *const names[16] = {
        "Binary", "Integer", "Bool", "String", "Date", "Time", "DateTime", "BitArray",
        "Int64", "IPAddress", "", "", "List", "Request", "Answer", "Message"
    };
    // Only the top nibble picks the entry, so the index stays within the 16 names for any tag.
    return QString::fromLatin1(names[(tag >> 12) & 0xFu]);
}

QString formatNumber(quint64 value, const DisplayMode &displayMode)
{
    QString prefix;
    QString number;
    switch (displayMode.mode) {
    case DisplayMode::Unsigned:
        number = QString::number(value);
        break;
    case DisplayMode::Hex:
        prefix = QStringLiteral("0x");
        number = QString::number(value, 16).toUpper();
        break;
    case DisplayMode::Octal:
        prefix = QStringLiteral("0o");
        number = QString::number(value, 8);
        break;
    case DisplayMode::Binary:
        prefix = QStringLiteral("0y");
        number = QString::number(value, 2);
        break;
    // The 64 bits are read as signed, so 0xFFFFFFFFFFFFFFFF shows as -1.
    default: // Default, Signed and unknown modes
        number = QString::number(qint64(value));
        break;
    }
    // Only the number part is padded, after the prefix: Hex with 4 digits turns 255 into "0x00FF".
    const int digits = qMin(displayMode.digits, MaxDisplayDigits);
    if (digits > 0)
        number = number.rightJustified(digits, QLatin1Char('0'));
    return prefix + number;
}

static bool isAsciiIdentifierChar(QChar c)
{
    const ushort u = c.unicode();
    return u == '_' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

// Fills the message only when the caller passed a target, and returns false so that callers can
// return its result directly.
static bool identifierError(QString *errorText, const QString &text)
{
    if (errorText)
        *errorText = text;
    return false;
}

bool isValidIdentifier(const QString &name, QString *errorText)
{
    if (name.isEmpty())
        return identifierError(errorText, QStringLiteral("Empty name not allowed."));
    // The first character, which may be a surrogate pair.
    const uint first = name.at(0).isHighSurrogate() && name.size() > 1 && name.at(1).isLowSurrogate()
        ? QChar::surrogateToUcs4(name.at(0), name.at(1)) : name.at(0).unicode();
    if (QChar::category(first) == QChar::Number_DecimalDigit)
        return identifierError(errorText, QStringLiteral("Name must not start with a digit."));
    if (name == QLatin1String("Tag"))
        return identifierError(errorText, QStringLiteral("The name \"Tag\" is reserved."));
    // Runs after the digit and reserved-name tests, so "1a" reports the digit rule; each UTF-16
    // unit must be an ASCII letter, digit or underscore.
    for (QChar c : name) {
        if (!isAsciiIdentifierChar(c))
            return identifierError(errorText, QStringLiteral("Invalid characters in name."));
    }
    if (errorText)
        errorText->clear();
    return true;
}

} // namespace MTD16
