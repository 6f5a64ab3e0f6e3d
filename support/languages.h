#ifndef VZ_LANGUAGES_H
#define VZ_LANGUAGES_H

#include <QLocale>
#include <QString>

// Language and country codes of locale codes such as "de" or "de_CH".
namespace Tools {

// ISO 639 code of a language ("C" for QLocale::C), or null.
const char *languageCode(QLocale::Language language);
// ISO 3166 code of a country, an empty text for AnyCountry, or null.
const char *countryCode(QLocale::Country country);
// The language whose code equals the text in lower case, else QLocale::C.
QLocale::Language languageCode(const QString &code);
// The country whose code equals the text in upper case, else AnyCountry.
QLocale::Country countryCode(const QString &code);

// Splits a locale code at its first '_' and looks both parts up; false when
// neither part is known, unless the code is exactly "C".
bool findLanguage(const QString &code, QLocale::Language *language, QLocale::Country *country);
// "German/Switzerland" for de_CH; empty when findLanguage fails.
QString languageToString(const QString &code);
// "German/Switzerland (de_CH)"; the bare code when there is no name.
QString languageToVerboseString(const QString &code);

} // namespace Tools

#endif
