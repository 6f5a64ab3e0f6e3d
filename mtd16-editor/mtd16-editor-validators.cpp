/*
 * Checks the text of the editor's fields as it is typed: tag codes in hexadecimal, entry names,
 * signed 32-bit numbers in C notation, and comments. Each validate returns through a judge helper,
 * which emits the reason as message and passes the state on, so a field can show why text is held
 * back. Invalid makes a line edit refuse the keystroke, and Intermediate keeps the text without
 * accepting it. A clash with a sibling's value stays Acceptable and only gives a message.
 */
#include "mtd16-editor-validators.h"

#include "mtd16-item.h"
#include "mtd16-writer.h"
#include "numbers.h"

#include <limits>

namespace MTD16 {

namespace {

bool isHexDigit(ushort c)
{
    // The unsigned cast turns any negative result of cton into a large value, so one comparison
    // rejects both negative results and values from 16 up.
    return unsigned(Numbers::cton(c)) < 16;
}

bool isIdentifierChar(ushort c)
{
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool hasHexPrefix(const QString &text)
{
    return text.size() >= 2 && text.at(0) == QLatin1Char('0')
        && (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'));
}

// A sibling of `item` other than itself that has the number as its id.
bool siblingHasId(const Item *item, quint32 id)
{
    return item && item->parent && item->parent->findBut(unsigned(id), item) >= 0;
}

} // namespace

// ------------------------------------------------------------ TagValidator

TagValidator::TagValidator(const Item *item, QObject *parent)
    : QValidator(parent)
    , item(item)
{
}

QValidator::State TagValidator::judge(State state, const QString &text) const
{
    emit message(text);
    return state;
}

QValidator::State TagValidator::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return judge(Acceptable, QString());
    // Past 64 characters the keystroke is refused. Shorter text is refused too when it holds
    // anything other than hex digits and x.
    if (input.size() > 64)
        return judge(Invalid, tr("Input too long"));
    for (QChar c : input) {
        const ushort u = c.unicode();
        if (!isHexDigit(u) && u != 'x' && u != 'X')
            return judge(Invalid, tr("Non numeric input"));
    }
    // Text longer than "0x" plus eight digits (10 characters) is Intermediate rather than Invalid,
    // so pasted text stays in the field and can be trimmed.
    if (input.size() > 10)
        return judge(Intermediate, tr("Input too long"));
    const QString digits = hasHexPrefix(input) ? input.mid(2) : input;
    // A bare "0x" is Intermediate with no message, while the digits are still to come.
    if (digits.isEmpty())
        return judge(Intermediate, QString());
    bool ok = false;
    const qulonglong code = digits.toULongLong(&ok, 16);
    // The loop above let an x through anywhere, so an x after the prefix, as in "12x4" or "0x0x1",
    // is held back here.
    if (!ok || digits.contains(QLatin1Char('x'), Qt::CaseInsensitive))
        return judge(Intermediate, tr("Not a hexadecimal number"));
    // Codes go up to 0xFFFF: "0x10000" reads as 65536 and is Intermediate.
    if (code > 0xFFFF)
        return judge(Intermediate, tr("Tag code out of range"));
    if (siblingHasId(item, quint32(code)))
        return judge(Acceptable, tr("Tag code already exists"));
    return judge(Acceptable, QString());
}

// ----------------------------------------------------- IdentifierValidator

IdentifierValidator::IdentifierValidator(const Item *item, QObject *parent)
    : QValidator(parent)
    , item(item)
{
}

QValidator::State IdentifierValidator::judge(State state, const QString &text) const
{
    emit message(text);
    return state;
}

QValidator::State IdentifierValidator::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return judge(Acceptable, QString());
    if (input.size() > 1024)
        return judge(Invalid, tr("Input too long"));
    const ushort first = input.at(0).unicode();
    // A leading digit gives Intermediate rather than Invalid, so "1abc" stays in the field and can
    // be fixed by typing in front of it.
    if (first >= '0' && first <= '9')
        return judge(Intermediate, tr("Identifier must not start with a digit"));
    for (QChar c : input) {
        if (!isIdentifierChar(c.unicode()))
            return judge(Intermediate, tr("Only a-z, A-Z, 0-9 and _ allowed in identifier"));
    }
    // The definition reader refuses this name, so a file holding it would
    // not read back.
    if (input == QLatin1String("Tag"))
        return judge(Intermediate, tr("The name \"Tag\" is reserved."));
    // A name that a sibling already has is still Acceptable. It is only reported.
    if (item && item->parent && item->parent->findBut(input, item) >= 0)
        return judge(Acceptable, tr("Identifier already exists"));
    return judge(Acceptable, QString());
}

// --------------------------------------------------------- NumberValidator

NumberValidator::NumberValidator(const Item *item, int bottom, int top, QObject *parent)
    : QIntValidator(bottom, top, parent)
    , item(item)
{
}

QValidator::State NumberValidator::judge(State state, const QString &text) const
{
    emit message(text);
    return state;
}

bool NumberValidator::readNumber(const QString &text, qint32 *value)
{
    // Reads an optional sign, then the base from the prefix, then the digits. For example,
    // "-0x80000000" has sign -, base 16 and magnitude 2147483648. That equals the negative limit,
    // so value becomes -2147483648, while "+0x80000000" is over the positive limit and fails.
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (hasHexPrefix(text.mid(i))) {
        base = 16;
        i += 2;
    } else if (i + 1 < text.size() && text.at(i) == QLatin1Char('0')) {
        base = 8;
        ++i;
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", does not read.
    if (i >= text.size())
        return false;
    const qint64 limit = negative ? qint64(std::numeric_limits<qint32>::max()) + 1
                                  : qint64(std::numeric_limits<qint32>::max());
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = Numbers::cton(text.at(i).unicode());
        if (digit < 0 || digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        // The check runs after each digit, so magnitude never grows past the limit times the base
        // and stays well inside qint64.
        if (magnitude > limit)
            return false;
    }
    *value = qint32(negative ? -magnitude : magnitude);
    return true;
}

QValidator::State NumberValidator::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return judge(Acceptable, QString());
    qint32 value = 0;
    if (!readNumber(input, &value))
        return judge(Intermediate, tr("Non numeric input"));
    // bottom() and top() are the bounds given to the QIntValidator base in the constructor.
    if (value < bottom() || value > top())
        return judge(Intermediate, tr("Number out of range"));
    // A negative value reaches the sibling search as its quint32 bit pattern.
    if (siblingHasId(item, quint32(value)))
        return judge(Acceptable, tr("This number already exists"));
    return judge(Acceptable, QString());
}

CommentValidator::CommentValidator(QObject *parent)
    : QValidator(parent)
{
}

// Invalid, so that a line edit does not even take such text in.
QValidator::State CommentValidator::validate(QString &input, int &) const
{
    // isXmlText decides whether the definitions file can hold the text. Anything else is refused
    // keystroke by keystroke, with the reason emitted.
    if (isXmlText(input)) {
        emit message(QString());
        return Acceptable;
    }
    emit message(tr("Control characters, U+FFFE, U+FFFF and halves of surrogate pairs cannot be stored"));
    return Invalid;
}

} // namespace MTD16
