#ifndef XR_LOCALE_H
#define XR_LOCALE_H

#include <QString>
#include <QStringList>

// A row of a code table: a code and its English name. A null code ends the
// table.
struct LocLookupTable
{
    const char *code;
    const char *name;
};

extern const LocLookupTable languageTable[];
extern const LocLookupTable countryTable[];

// Currency conventions, read from the installed translations (context
// "XrLocaleCurrency"), and the date and time formats derived for editors.
class LocaleData
{
public:
    LocaleData();

    QString currencyDecimalSeparator;
    QString currencyThousandsSeparator;
    QString currencySymbol;
    QString currencyName;
    int currencyDecimalDigits = 2;
    bool currencySymbolPrefix = false;
    QString shortTimeFormat;
    QString timeFormat;
    QString dateFormat;
    QString timeEditFormat;
    QString dateEditFormat;
    QString dateTimeEditFormat;
};

// The language and country of the program: chosen at start-up, with the Qt
// and application translations for them installed and Qt's default locale
// set. Every accessor but isInitialized needs init to have run.
class XrLocale
{
public:
    XrLocale() = delete;

    static void init(const QString &defaultSpec, const QString &spec, int verbosity);
    static bool isInitialized();

    static const QString &langspec();
    static const QString &language();
    static const QString &country();

    static QString currencyDecimalSeparator();
    static QString currencyThousandsSeparator();
    static QString currencySymbol();
    static QString currencyName();
    static int currencyDecimalDigits();
    static bool currencySymbolPrefix();
    // An amount in the smallest currency unit as text; a negative number of
    // digits takes the currency's own.
    static QString currencyValueText(qint64 value, int digits);
    static QString currencyText(qint64 value, int digits);

    static QString shortTimeFormat();
    static QString timeFormat();
    static QString dateFormat();
    static QString timeEditFormat();
    static QString dateEditFormat();
    static QString dateTimeEditFormat();

    static QString languageName(const QString &code);
    static QString countryName(const QString &code);
    static QString languageDescription(const QString &language, const QString &country);
    static QString languageDescription(const QString &spec);
    static QString languageDescription();
    // The specs for which the application has translations, ordered by their
    // descriptions; the default spec first joins them.
    static QStringList languages();
};

// Finds and installs the translation files of one language choice.
class TranslatorLoader
{
public:
    static QStringList languageDirs();

    void loadTranslators();
    void scanTranslators(const QString &spec);
    QString searchQtTranslator(const QString &fileName);
    QString searchTranslator(const QString &fileName);
    bool loadTranslatorFile(const QString &path);

private:
    QString qtTranslatorPath;
};

#endif
