#ifndef VZ_DEFAULTSTRING_H
#define VZ_DEFAULTSTRING_H

#include <QString>

// A string with a default: an empty value means "not set", and the default
// applies. Two are equal when their effective values are equal.
struct DefaultString
{
    QString defaultValue;
    QString value;

    DefaultString() = default;
    explicit DefaultString(const QString &defaultText) : defaultValue(defaultText) {}
    DefaultString(const QString &defaultText, const QString &text)
        : defaultValue(defaultText), value(text) {}

    QString effectiveValue() const { return value.isEmpty() ? defaultValue : value; }
    bool isSet() const { return !value.isEmpty(); }
    // True when the own value must be stored: set and different from the default.
    bool differsFromDefault() const { return !value.isEmpty() && value != defaultValue; }

    bool operator==(const DefaultString &other) const
    { return effectiveValue() == other.effectiveValue(); }
    bool operator!=(const DefaultString &other) const { return !(*this == other); }
};

#endif
