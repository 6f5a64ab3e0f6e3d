#ifndef MTD16_EDITOR_VALIDATORS_H
#define MTD16_EDITOR_VALIDATORS_H

#include <QIntValidator>
#include <QValidator>

namespace MTD16 {

class Item;

// The validators of the editor's fields. Each judges the input and tells why
// through `message` (an empty text when the input is fine). With an item
// that has a parent, they also look for a sibling that has the same value:
// such a clash is allowed, only reported.

// A tag code in hexadecimal, with or without "0x".
class TagValidator : public QValidator
{
    Q_OBJECT

public:
    explicit TagValidator(const Item *item, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

signals:
    void message(const QString &text) const;

private:
    State judge(State state, const QString &text) const;

    const Item *item;
};

// A name of an entry: ASCII letters, digits and "_", not starting with a digit.
class IdentifierValidator : public QValidator
{
    Q_OBJECT

public:
    explicit IdentifierValidator(const Item *item, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

signals:
    void message(const QString &text) const;

private:
    State judge(State state, const QString &text) const;

    const Item *item;
};

// An enum value or bit number: a signed 32-bit integer in C notation
// (leading "0x" hexadecimal, leading "0" octal) within bottom() and top().
class NumberValidator : public QIntValidator
{
    Q_OBJECT

public:
    NumberValidator(const Item *item, int bottom, int top, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Reads the text as validate does; false when it does not read.
    static bool readNumber(const QString &text, qint32 *value);

signals:
    void message(const QString &text) const;

private:
    State judge(State state, const QString &text) const;

    const Item *item;
};

// A comment: any text that a definitions file can carry.
class CommentValidator : public QValidator
{
    Q_OBJECT

public:
    explicit CommentValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

signals:
    void message(const QString &text) const;
};

} // namespace MTD16

#endif // MTD16_EDITOR_VALIDATORS_H
