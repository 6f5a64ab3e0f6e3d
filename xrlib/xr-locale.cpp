/*
 * Holds the program's chosen language and country in two heap objects shared by the static
 * XrLocale functions and TranslatorLoader: LangData with the spec, search folders and cached
 * language list, and LocaleData with currency conventions and date and time formats.
 * XrLocale::init must run first. It builds LangData, lets a TranslatorLoader install the Qt and
 * application translations for the spec, then builds LocaleData, whose currency values are read
 * through those translations, and sets Qt's default locale to derive the editor formats. The
 * accessors read both objects directly, so they need init to have run. languages() scans the
 * translation folders once and caches the result until the next init.
 */
#include "xr-locale.h"

#include "xr-system.h"
#include "xr-trace.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QTranslator>

// Names are marked for extraction under context "Language" and translated only at lookup time; the
// final null row ends the loop in lookupLocTable.
const LocLookupTable languageTable[] = {
    { "de", QT_TRANSLATE_NOOP("Language", "German") },
    { "en", QT_TRANSLATE_NOOP("Language", "English") },
    { "fr", QT_TRANSLATE_NOOP("Language", "French") },
    { "it", QT_TRANSLATE_NOOP("Language", "Italian") },
    { "es", QT_TRANSLATE_NOOP("Language", "Spanish") },
    { "tr", QT_TRANSLATE_NOOP("Language", "Turkish") },
    { "gr", QT_TRANSLATE_NOOP("Language", "Greek") },
    { nullptr, nullptr }
};

// Two codes share one name here, so specs that differ only in them get the same description and
// languages() keeps just one of them.
const LocLookupTable countryTable[] = {
    { "DE", QT_TRANSLATE_NOOP("Country", "Germany") },
    { "CH", QT_TRANSLATE_NOOP("Country", "Switzerland") },
    { "AT", QT_TRANSLATE_NOOP("Country", "Austria") },
    { "GB", QT_TRANSLATE_NOOP("Country", "England") },
    { "UK", QT_TRANSLATE_NOOP("Country", "England") },
    { "FR", QT_TRANSLATE_NOOP("Country", "France") },
    { "CA", QT_TRANSLATE_NOOP("Country", "Canada") },
    { "US", QT_TRANSLATE_NOOP("Country", "USA") },
    { "IT", QT_TRANSLATE_NOOP("Country", "Italy") },
    { "MX", QT_TRANSLATE_NOOP("Country", "Mexico") },
    { "TR", QT_TRANSLATE_NOOP("Country", "Turkey") },
    { nullptr, nullptr }
};

namespace {

// Per-init language state: langspec is language, '_' and country, and languageList caches the
// result of languages(), empty until first asked.
struct LangData
{
    QString langspec;
    QString language;
    QString country;
    QStringList languageDirs;
    QStringList languageList;
    QString defaultSpec;
    int verbosity = 0;
};

// Both are null until XrLocale::init; each init deletes and replaces them.
LangData *langdata = nullptr;
LocaleData *locdata = nullptr;

// Before init this is 0, so trace calls made then stay silent.
int verbosity()
{
    return langdata ? langdata->verbosity : 0;
}

// The country is the two characters after an underscore at index 2, else the two right after the
// language: "fr_CA" gives "CA", "deCH" gives "CH". A bare language falls back to the table below:
// "de" gives "DE", and an unlisted language gives an empty string.
QString countryFromLangspec(const QString &spec)
{
    QString country;
    if (spec.size() > 3 && spec.at(2) == QLatin1Char('_'))
        country = spec.mid(3, 2);
    else
        country = spec.mid(2, 2);
    if (!country.isEmpty())
        return country;

    static const char *const defaults[][2] = {
        { "de", "DE" }, { "en", "US" }, { "fr", "FR" }, { "it", "IT" }, { "es", "ES" }, { "00", "00" }
    };
    const QString language = spec.left(2);
    for (const auto &row : defaults)
        if (language == QLatin1String(row[0]))
            return QLatin1String(row[1]);
    return QString();
}

// Compares the code's Latin-1 bytes exactly, so case matters; an unknown code is returned
// unchanged, e.g. countryName("ES") gives "ES" since that code is not in the table.
QString lookupLocTable(const QString &code, const char *context, const LocLookupTable *table)
{
    const QByteArray latin = code.toLatin1();
    for (const LocLookupTable *row = table; row->code; ++row)
        if (latin == row->code)
            return QCoreApplication::translate(context, row->name);
    return code;
}

// The currency conventions are translations of these source texts, so that
// each translation file brings its own.
QString hiddenTrans(const char *text)
{
    return QCoreApplication::translate("XrLocaleCurrency", text);
}

// Keeps the first occurrence of each entry in its original order.
void makeListUnique(QStringList &list)
{
    QStringList unique;
    for (const QString &entry : qAsConst(list))
        if (!unique.contains(entry))
            unique << entry;
    list = unique;
}

// The locale's short time without its seconds: "HH:mm:ss" gives "HH:mm".
QString withoutSeconds(QString format)
{
    // p > 0 requires a separator character before the seconds, which is removed with them; seconds
    // at the very start are left as they are. A single 's' works the same way: "H:mm:s" gives
    // "H:mm".
    int p = format.indexOf(QLatin1String("ss"));
    if (p > 0)
        return format.remove(p - 1, 3);
    p = format.indexOf(QLatin1Char('s'));
    if (p > 0)
        return format.remove(p - 1, 2);
    return format;
}

} // namespace

LocaleData::LocaleData()
{
    // Without a translation, translate returns the source text, so these literals are the
    // defaults; left(1) keeps separators to one character whatever the translation holds.
    currencyDecimalSeparator = hiddenTrans(",").left(1);
    currencyThousandsSeparator = hiddenTrans(".").left(1);
    currencySymbol = hiddenTrans("\xe2\x82\xac");
    currencyName = hiddenTrans("EUR");
    bool ok = false;
    // A translation that is not an integer from 0 to 10 falls back to two digits.
    const int digits = hiddenTrans("2").toInt(&ok);
    currencyDecimalDigits = ok && digits >= 0 && digits <= 10 ? digits : 2;
    // The symbol goes before the amount only when the translation is exactly "PFX"; anything else
    // means suffix.
    currencySymbolPrefix = hiddenTrans("SFX") == QLatin1String("PFX");
}

void XrLocale::init(const QString &defaultSpec, const QString &spec, int verbosity)
{
    // An empty spec falls back to the default spec.
    const QString s = spec.isEmpty() ? defaultSpec : spec;

    // Recreating LangData also drops the cached language list, so a second init rescans.
    delete langdata;
    langdata = new LangData;
    // The default spec is normalised the same way, e.g. "en" becomes "en_US".
    langdata->defaultSpec = defaultSpec.left(2) + QLatin1Char('_') + countryFromLangspec(defaultSpec);
    langdata->language = s.left(2);
    langdata->country = countryFromLangspec(s);
    langdata->langspec = langdata->language + QLatin1Char('_') + langdata->country;
    langdata->verbosity = verbosity;
    // Set before the loader runs, because the loader reads the language, country and folders from
    // langdata.
    langdata->languageDirs = TranslatorLoader::languageDirs();

    // The loader is a temporary, but the translators it installs have the application as parent
    // and stay installed.
    TranslatorLoader().loadTranslators();

    // After the translators: the currency comes from them.
    delete locdata;
    locdata = new LocaleData;

    // A default-constructed QLocale takes the default just set, so the formats below follow the
    // chosen spec.
    QLocale::setDefault(QLocale(langdata->langspec));
    const QLocale locale;
    const QString time = withoutSeconds(locale.timeFormat(QLocale::ShortFormat));
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // Years are widened to four digits: "dd.MM.yy" becomes "dd.MM.yyyy".
    date.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    locdata->shortTimeFormat = time;
    locdata->timeEditFormat = time;
    locdata->timeFormat = locale.timeFormat(QLocale::LongFormat);
    locdata->dateFormat = date;
    locdata->dateEditFormat = date;
    locdata->dateTimeEditFormat = date + QLatin1Char(' ') + time;

    if (verbosity > 2) {
        qDebug("[XrLocale] Locale name: %s", qPrintable(locale.name()));
        qDebug("[XrLocale]   date format: %s", qPrintable(locale.dateFormat(QLocale::LongFormat)));
        qDebug("[XrLocale]   time format: %s", qPrintable(locale.timeFormat(QLocale::LongFormat)));
        qDebug("[XrLocale]   decimal point: %c", locale.decimalPoint().toLatin1());
        qDebug("[XrLocale]   exponential: %c", locale.exponential().toLatin1());
        qDebug("[XrLocale]   group separator: %c", locale.groupSeparator().toLatin1());
        qDebug("[XrLocale]   negativeSign: %c", locale.negativeSign().toLatin1());
        qDebug("[XrLocale]   percent: %c", locale.percent().toLatin1());
        qDebug("[XrLocale]   currency decimal separator: %s", qPrintable(locdata->currencyDecimalSeparator));
        qDebug("[XrLocale]   currency thousands separator: %s", qPrintable(locdata->currencyThousandsSeparator));
        qDebug("[XrLocale]   currency symbol: %s (%s)", qPrintable(locdata->currencySymbol),
               locdata->currencySymbolPrefix ? "Prefix" : "Suffix");
        qDebug("[XrLocale]   currency name: %s", qPrintable(locdata->currencyName));
        qDebug("[XrLocale]   currency decimal digits: %d", locdata->currencyDecimalDigits);
    }
}

bool XrLocale::isInitialized()
{
    return langdata && locdata;
}

const QString &XrLocale::langspec() { return langdata->langspec; }
const QString &XrLocale::language() { return langdata->language; }
const QString &XrLocale::country() { return langdata->country; }

QString XrLocale::currencyDecimalSeparator() { return locdata->currencyDecimalSeparator; }
QString XrLocale::currencyThousandsSeparator() { return locdata->currencyThousandsSeparator; }
QString XrLocale::currencySymbol() { return locdata->currencySymbol; }
QString XrLocale::currencyName() { return locdata->currencyName; }
int XrLocale::currencyDecimalDigits() { return locdata->currencyDecimalDigits; }
bool XrLocale::currencySymbolPrefix() { return locdata->currencySymbolPrefix; }

// Traced with digits 2 and the source-text separators: 123456789 gives "123456789", fraction "89",
// integer "1234567", grouped to "1.234.567", so the result is "1.234.567,89"; -12345 gives
// "-123,45".
QString XrLocale::currencyValueText(qint64 value, int digits)
{
    if (digits < 0)
        digits = currencyDecimalDigits();
    // The magnitude as unsigned, so that the smallest value has one too.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    QString text = QString::number(magnitude);
    // Pads with zeros so at least one integer digit remains: 5 with two digits becomes "005",
    // giving "0,05".
    if (text.size() < digits + 1)
        text = QString(digits + 1 - text.size(), QLatin1Char('0')) + text;

    const QString fraction = text.right(digits);
    QString integer = text.left(text.size() - digits);
    const QString separator = currencyThousandsSeparator();
    // Inserts from the right every three digits; at > 0 keeps a separator from being placed in
    // front of the first digit.
    if (!separator.isEmpty())
        for (int at = integer.size() - 3; at > 0; at -= 3)
            integer.insert(at, separator);

    return (value < 0 ? QStringLiteral("-") : QString()) + integer + currencyDecimalSeparator() + fraction;
}

// A suffix symbol always follows a space; a prefix symbol gets a space only when it is two or more
// characters, so "Fr." gives "Fr. 12,50" while a one-character symbol is joined directly.
QString XrLocale::currencyText(qint64 value, int digits)
{
    const QString amount = currencyValueText(value, digits);
    const QString symbol = currencySymbol();
    if (!currencySymbolPrefix())
        return amount + QLatin1Char(' ') + symbol;
    if (symbol.size() >= 2)
        return symbol + QLatin1Char(' ') + amount;
    return symbol + amount;
}

QString XrLocale::shortTimeFormat() { return locdata->shortTimeFormat; }
QString XrLocale::timeFormat() { return locdata->timeFormat; }
QString XrLocale::dateFormat() { return locdata->dateFormat; }
QString XrLocale::timeEditFormat() { return locdata->timeEditFormat; }
QString XrLocale::dateEditFormat() { return locdata->dateEditFormat; }
QString XrLocale::dateTimeEditFormat() { return locdata->dateTimeEditFormat; }

QString XrLocale::languageName(const QString &code)
{
    return lookupLocTable(code, "Language", languageTable);
}

QString XrLocale::countryName(const QString &code)
{
    return lookupLocTable(code, "Country", countryTable);
}

QString XrLocale::languageDescription(const QString &language, const QString &country)
{
    return languageName(language) + QLatin1String(" (") + countryName(country) + QLatin1Char(')');
}

QString XrLocale::languageDescription(const QString &spec)
{
    // The first two characters are the language and the country is derived as in
    // countryFromLangspec, so "de" describes as German with Germany.
    return languageDescription(spec.left(2), countryFromLangspec(spec));
}

QString XrLocale::languageDescription()
{
    return languageDescription(langdata->language, langdata->country);
}

// Returns the cached list after the first call; an empty result is not cached and causes a rescan
// each time.
QStringList XrLocale::languages()
{
    if (!langdata->languageList.isEmpty())
        return langdata->languageList;
    if (verbosity() >= 2)
        xrTraceContext("XrLocale", __LINE__, "scanning for supported languages (Default=%s)",
                       qPrintable(langdata->defaultSpec));

    QStringList found;
    if (!langdata->defaultSpec.isEmpty())
        found << langdata->defaultSpec;

    const QString application = QCoreApplication::applicationName();
    for (const QString &folder : qAsConst(langdata->languageDirs)) {
        const QFileInfo info(folder);
        if (!info.exists() || !info.isDir())
            continue;
        const QStringList files = QDir(folder).entryList(
            QStringList() << QStringLiteral("*_*.qm"), QDir::Files | QDir::Readable | QDir::CaseSensitive, QDir::Name);
        for (const QString &file : files) {
            // Skips files starting with "locale" and those of other programs, judged by the
            // application-name prefix.
            if (file.startsWith(QLatin1String("locale")) || !file.startsWith(application))
                continue;
            // Caps the list at 100 specs including the default; the break leaves only this
            // folder's loop, so each later folder stops at its first file.
            if (found.size() >= 100)
                break;
            // The spec part is the text between the last '_' and the last '.': "app_de.qm" gives
            // "de" and the spec "deDE", which the description map below treats like "de_DE".
            const int u = file.lastIndexOf(QLatin1Char('_'));
            const int d = file.lastIndexOf(QLatin1Char('.'));
            if (u >= 0 && d > u + 1) {
                const QString t = file.mid(u + 1, d - u - 1);
                found << t.left(2) + countryFromLangspec(t);
            }
        }
    }
    makeListUnique(found);

    // One entry per description, the later one winning, in description order.
    QMap<QString, QString> byDescription;
    for (const QString &spec : qAsConst(found))
        byDescription.insert(languageDescription(spec), spec);
    // QMap iterates by key, so the list comes out sorted by description text.
    langdata->languageList = byDescription.values();

    if (verbosity() >= 2)
        xrTraceContext("XrLocale", __LINE__, "found: %s", qPrintable(langdata->languageList.join(QLatin1String(", "))));
    return langdata->languageList;
}

// Candidate folders, in search order: the library's translations folder when it differs from the
// executable folder, the executable's own, then three under QTPROJECTDIR when that variable is
// set.
QStringList TranslatorLoader::languageDirs()
{
    QStringList dirs;
    const QString libDir = XrSystem::libDir();
    QString exeDir = XrSystem::appExePath();
    if (!libDir.isEmpty() && libDir != exeDir)
        dirs << libDir + QLatin1String("/translations");
    if (!exeDir.isEmpty()) {
        // A build-configuration subfolder is stripped, so ".../app/Release" searches
        // ".../app/translations".
        if (exeDir.endsWith(QLatin1String("/Release")))
            exeDir.chop(8);
        else if (exeDir.endsWith(QLatin1String("/Debug")))
            exeDir.chop(6);
        dirs << exeDir + QLatin1String("/translations");
    }
    const QString project = QDir::fromNativeSeparators(XrSystem::getenvQString("QTPROJECTDIR"));
    if (!project.isEmpty())
        dirs << project + QLatin1String("/translations") << project + QLatin1String("/qtdist/translations")
             << project + QLatin1String("/XrLib/translations");

    // Made absolute before deduplication so two spellings of one folder collapse into the first.
    for (QString &dir : dirs)
        dir = QDir(dir).absolutePath();
    makeListUnique(dirs);
    return dirs;
}

void TranslatorLoader::loadTranslators()
{
    qtTranslatorPath.clear();
    if (verbosity() >= 2) {
        xrTraceContext("Translate", __LINE__, "Language='%s' country='%s'", qPrintable(langdata->language),
                       qPrintable(langdata->country));
        xrTraceContext("Translate", __LINE__, "Looking for translators in %s",
                       qPrintable(langdata->languageDirs.join(QLatin1Char(','))));
    }

    // The dots are dropped from the Qt version, and the version-specific file is tried before the
    // generic "qt_" one.
    const QString version = QString::fromLatin1(qVersion()).remove(QLatin1Char('.'));
    qtTranslatorPath = searchQtTranslator(QStringLiteral("qt%1_%2.qm").arg(version, langdata->language));
    if (qtTranslatorPath.isEmpty())
        qtTranslatorPath = searchQtTranslator(QStringLiteral("qt_%1.qm").arg(langdata->language));

    // Qt searches the most recently installed translator first, so the language-and-country files
    // scanned second override the language-only ones.
    scanTranslators(langdata->language);
    scanTranslators(langdata->language + QLatin1Char('_') + langdata->country);

    if (verbosity() != 0)
        xrTraceContext("Translate", __LINE__, "Language set to %s: \"%s\"", qPrintable(langdata->langspec),
                       qPrintable(XrLocale::languageDescription()));
}

void TranslatorLoader::scanTranslators(const QString &spec)
{
    if (verbosity() >= 2)
        xrTraceContext("XrLocale", __LINE__, "scanning for '%s'", qPrintable(spec));

    const QString applicationFile = QStringLiteral("%1_%2.qm").arg(QCoreApplication::applicationName(), spec);
    // The pattern matches files of any program for this spec, including the Qt translator already
    // found.
    const QString pattern = QStringLiteral("*_%1.qm").arg(spec);
    QString applicationPath;

    for (QString folder : qAsConst(langdata->languageDirs)) {
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        const QFileInfo info(folder);
        if (!info.exists() || !info.isDir())
            continue;
        const QStringList files = QDir(folder).entryList(
            QStringList() << pattern, QDir::Files | QDir::Readable | QDir::CaseSensitive, QDir::Unsorted);
        // The Qt translator found earlier is skipped here, so it is not installed a second time.
        for (const QString &file : files) {
            const QString path = folder + QLatin1Char('/') + file;
            if (applicationPath.isEmpty() && file == applicationFile)
                applicationPath = path;   // loaded last, so that it wins
            else if (path != qtTranslatorPath)
                loadTranslatorFile(path);
        }
    }
    if (!applicationPath.isEmpty())
        loadTranslatorFile(applicationPath);
}

// Looks in the language folders first, then directly in QTDIR and QTDIR/bin; returns the path that
// was loaded, or empty.
QString TranslatorLoader::searchQtTranslator(const QString &fileName)
{
    const QString found = searchTranslator(fileName);
    if (!found.isEmpty())
        return found;
    const QString qtdir = XrSystem::getenvQString("QTDIR");
    if (qtdir.isEmpty())
        return QString();
    for (const QString &path : { qtdir + QLatin1Char('/') + fileName, qtdir + QLatin1String("/bin/") + fileName })
        if (loadTranslatorFile(path))
            return path;
    return QString();
}

// Loading is the test of success, so the first folder whose file loads wins and that translator is
// installed as a side effect.
QString TranslatorLoader::searchTranslator(const QString &fileName)
{
    if (fileName.isEmpty())
        return QString();
    for (const QString &folder : qAsConst(langdata->languageDirs)) {
        const QString path = folder + QLatin1Char('/') + fileName;
        if (loadTranslatorFile(path))
            return path;
    }
    return QString();
}

// Returns true only when the file exists, loads and has been installed; a translator that fails to
// load is deleted again.
bool TranslatorLoader::loadTranslatorFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    // Parenting to the application instance keeps the translator alive after the loader object is
    // gone.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(path)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    if (verbosity() >= 2)
        xrTraceContext("Translate", __LINE__, "%s loaded", qPrintable(path));
    return true;
}
