// Language choice, derived formats, currency texts, language and country
// names, the list of installed languages and the order in which translation
// files are installed. The translation files are made by lrelease here.

#include "child_process.h"
#include "requirement.h"
#include "test_files.h"
#include "xr-locale.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <climits>

// makeQm splits each key at its first '|', giving the context and the source text.
typedef QMap<QString, QString> Texts;   // "context|source" -> translation

namespace {

// Filled by catchTrace. It sits at file scope because a plain function installed as the message
// handler cannot capture anything.
QStringList traced;

// Ignores the message type and context and keeps only the text. It is installed only around one
// init() call in translatorOrder.
void catchTrace(QtMsgType, const QMessageLogContext &, const QString &message)
{
    traced << message;
}

} // namespace

// Each case starts the locale afresh in its own project folder, so translation files from earlier
// cases are never found.
class TestXrLocale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void specs_data();
    void specs();
    void derivedFormats_data();
    void derivedFormats();
    void currencyDefaults_data();
    void currencyDefaults();
    void currencyTranslated_data();
    void currencyTranslated();
    void names();
    void languages();
    void translatorOrder();

private:
    // A translation file made from the texts, at path (folders made).
    void makeQm(const QString &path, const Texts &texts);
    // Starts the locale with QTPROJECTDIR set to a fresh folder.
    QString freshProject();
    // Forwards to XrLocale::init.
    static void init(const QString &defaultSpec, const QString &spec, int verbosity = 0);

    // A single folder for the whole run. Every project and the source.ts written by makeQm live
    // below it.
    QTemporaryDir tmp{ TestFiles::tempBase("xr-locale") };
    QString lrelease;
    // Counts projects so that each freshProject() call gets a new name: project1, project2, and so
    // on.
    int projects = 0;
};

// The application name "glyphkiln" matters: the cases below name the application's translation
// files glyphkiln_<language>.qm.
void TestXrLocale::initTestCase()
{
    QVERIFY(tmp.isValid());
    QCoreApplication::setApplicationName(QStringLiteral("glyphkiln"));
    lrelease = QStandardPaths::findExecutable(QStringLiteral("lrelease"));
    // Every case that builds translation files needs lrelease.
    VZ_REQUIRE_PROGRAM(!lrelease.isEmpty(), "lrelease");
}

// Every case starts without translators.
void TestXrLocale::cleanup()
{
    for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// Builds a TS document from the texts, grouped by context, writes it to source.ts, and runs
// lrelease to turn it into a .qm file at path. The run fails if lrelease exits non-zero or leaves
// no file.
void TestXrLocale::makeQm(const QString &path, const Texts &texts)
{
    QMap<QString, QStringList> byContext;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        byContext[it.key().section(QLatin1Char('|'), 0, 0)] << it.key();
    QString ts = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\">\n");
    for (auto it = byContext.cbegin(); it != byContext.cend(); ++it) {
        ts += QStringLiteral("<context><name>%1</name>\n").arg(it.key().toHtmlEscaped());
        for (const QString &key : it.value())
            ts += QStringLiteral("<message><source>%1</source><translation>%2</translation></message>\n")
                      .arg(key.section(QLatin1Char('|'), 1).toHtmlEscaped(), texts.value(key).toHtmlEscaped());
        ts += QStringLiteral("</context>\n");
    }
    ts += QStringLiteral("</TS>\n");

    // The project folder does not exist yet; only the folders leading to the .qm file are created
    // here.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QString source = tmp.filePath(QStringLiteral("source.ts"));
    // source.ts is overwritten on every call, which is harmless since lrelease has finished with
    // it before the next call.
    TestFiles::writeAll(source, ts.toUtf8());
    TestChild::Options options;
    options.timeoutMs = 30000;
    const TestChild::Run r = TestChild::run(lrelease, { "-silent", source, "-qm", path }, options);
    QVERIFY2(r.exitCode == 0 && QFileInfo::exists(path), r.err.constData());
}

// Only sets the path in QTPROJECTDIR; the folder itself is created later by makeQm. The following
// init() then sees only this case's files.
QString TestXrLocale::freshProject()
{
    const QString project = tmp.filePath(QStringLiteral("project%1").arg(++projects));
    qputenv("QTPROJECTDIR", QFile::encodeName(project));
    return project;
}

void TestXrLocale::init(const QString &defaultSpec, const QString &spec, int verbosity)
{
    XrLocale::init(defaultSpec, spec, verbosity);
}

// Each row gives a default and a spec, then the expected language, country, langspec and
// description.
void TestXrLocale::specs_data()
{
    QTest::addColumn<QString>("defaultSpec");
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("langspec");
    QTest::addColumn<QString>("description");

    QTest::newRow("de") << "en_GB" << "de" << "de" << "DE" << "de_DE" << "German (Germany)";
    QTest::newRow("en") << "de_DE" << "en" << "en" << "US" << "en_US" << "English (USA)";
    // A spec written without an underscore, such as "deCH", is still split into language "de" and
    // country "CH".
    QTest::newRow("deCH") << "de_DE" << "deCH" << "de" << "CH" << "de_CH" << "German (Switzerland)";
    QTest::newRow("it_CH") << "de_DE" << "it_CH" << "it" << "CH" << "it_CH" << "Italian (Switzerland)";
    // A language alone with no country gives an empty country, the langspec "tr_" and empty
    // brackets in the description.
    QTest::newRow("tr") << "de_DE" << "tr" << "tr" << "" << "tr_" << "Turkish ()";
    QTest::newRow("00") << "de_DE" << "00" << "00" << "00" << "00_00" << "00 (00)";
    // An empty spec falls back to the default spec.
    QTest::newRow("empty: the default") << "de_DE" << "" << "de" << "DE" << "de_DE" << "German (Germany)";
    // A country without a known name appears in the description as its code.
    QTest::newRow("gr") << "de_DE" << "gr_GR" << "gr" << "GR" << "gr_GR" << "Greek (GR)";
}

// After init, both the no-argument description and the description looked up by spec must match
// the row.
void TestXrLocale::specs()
{
    QFETCH(QString, defaultSpec);
    QFETCH(QString, spec);
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, langspec);
    QFETCH(QString, description);

    freshProject();
    init(defaultSpec, spec);
    QVERIFY(XrLocale::isInitialized());
    QCOMPARE(XrLocale::language(), language);
    QCOMPARE(XrLocale::country(), country);
    QCOMPARE(XrLocale::langspec(), langspec);
    QCOMPARE(XrLocale::languageDescription(), description);
    // With an empty spec, the lookup uses the default spec, as init() itself did.
    QCOMPARE(XrLocale::languageDescription(spec.isEmpty() ? defaultSpec : spec), description);
}

void TestXrLocale::derivedFormats_data()
{
    QTest::addColumn<QString>("spec");
    QTest::addColumn<QString>("shortTime");
    QTest::addColumn<QString>("date");

    QTest::newRow("de_DE") << "de_DE" << "HH:mm" << "dd.MM.yyyy";
    // The US short time uses a 12-hour clock with AM/PM, and the date has no leading zeros.
    QTest::newRow("en_US") << "en_US" << "h:mm AP" << "M/d/yyyy";
    // Qt's own locale has seconds in its short time.
    QTest::newRow("00: the C locale") << "00" << "HH:mm" << "d MMM yyyy";
}

// Each spec is given against a de_DE default. The formats are compared with the ones expected for
// that spec.
void TestXrLocale::derivedFormats()
{
    QFETCH(QString, spec);
    QFETCH(QString, shortTime);
    QFETCH(QString, date);

    freshProject();
    init(QStringLiteral("de_DE"), spec);
    // init() also sets the process-wide default QLocale to the chosen langspec.
    QCOMPARE(QLocale().name(), QLocale(XrLocale::langspec()).name());
    QCOMPARE(XrLocale::shortTimeFormat(), shortTime);
    // The edit formats follow the display formats; only the long time format comes straight from
    // QLocale.
    QCOMPARE(XrLocale::timeEditFormat(), shortTime);
    QCOMPARE(XrLocale::timeFormat(), QLocale().timeFormat(QLocale::LongFormat));
    QCOMPARE(XrLocale::dateFormat(), date);
    QCOMPARE(XrLocale::dateEditFormat(), date);
    // For de_DE this gives "dd.MM.yyyy HH:mm".
    QCOMPARE(XrLocale::dateTimeEditFormat(), date + QLatin1Char(' ') + shortTime);
}

// value is in the smallest unit and digits is the number of places after the separator. For 123456
// with 2 digits, the result is "1.234,56".
void TestXrLocale::currencyDefaults_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");

    QTest::newRow("thousands") << qint64(123456) << 2 << "1.234,56";
    QTest::newRow("negative cents") << qint64(-5) << 2 << "-0,05";
    // With 0 digits the whole value is printed, and the decimal separator still ends the text.
    QTest::newRow("no digits keeps the separator") << qint64(1234) << 0 << "1.234,";
    // digits -1 uses the currency's own count, 2 for de_DE, so -1 becomes "-0,01".
    QTest::newRow("the currency's digits") << qint64(-1) << -1 << "-0,01";
    QTest::newRow("zero") << qint64(0) << 3 << "0,000";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << 0 << "9.223.372.036.854.775.807,";
    // The smallest qint64, -9223372036854775808, split at two digits gives
    // "-92.233.720.368.547.758,08", a value whose negation does not fit in qint64.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << 2 << "-92.233.720.368.547.758,08";
}

// With no translation files, de_DE gives a comma for decimals, a dot for thousands, and EUR with
// two digits.
void TestXrLocale::currencyDefaults()
{
    QFETCH(qint64, value);
    QFETCH(int, digits);
    QFETCH(QString, text);

    freshProject();
    init(QStringLiteral("de_DE"), QString());
    QCOMPARE(XrLocale::currencyDecimalSeparator(), QStringLiteral(","));
    QCOMPARE(XrLocale::currencyThousandsSeparator(), QStringLiteral("."));
    QCOMPARE(XrLocale::currencySymbol(), QString(QChar(0x20AC)));
    QCOMPARE(XrLocale::currencyName(), QStringLiteral("EUR"));
    QCOMPARE(XrLocale::currencyDecimalDigits(), 2);
    QVERIFY(!XrLocale::currencySymbolPrefix());
    QCOMPARE(XrLocale::currencyValueText(value, digits), text);
    // The symbol follows the number after a space, because it is not a prefix.
    QCOMPARE(XrLocale::currencyText(value, digits), text + QLatin1Char(' ') + QChar(0x20AC));
}

// Translations in the XrLocaleCurrency context override the currency settings. "SFX" translated as
// "PFX" moves the symbol to the front, and "2" translated gives the number of digits.
void TestXrLocale::currencyTranslated_data()
{
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("digits");

    const QString euro = QString(QChar(0x20AC));
    // A digit count translated as "11" is not taken; the count stays 2. A one-character symbol in
    // front gets no space.
    QTest::newRow("prefix, one character") << Texts{ { "XrLocaleCurrency|SFX", "PFX" }, { "XrLocaleCurrency|2", "11" } }
                                           << euro + "1.234,56" << 2;
    // The euro sign is translated as "CHF" and the two separators are swapped for "." and "'". A
    // symbol longer than one character in front is followed by a space.
    QTest::newRow("prefix, a longer symbol")
        << Texts{ { "XrLocaleCurrency|SFX", "PFX" }, { QString("XrLocaleCurrency|") + euro, "CHF" },
                  { "XrLocaleCurrency|,", "." }, { "XrLocaleCurrency|.", "'" }, { "XrLocaleCurrency|2", "3" } }
        << "CHF 123'456.000" << 3;
    // A digit count that is not a number is ignored, and everything else stays at the defaults.
    QTest::newRow("digits not a number") << Texts{ { "XrLocaleCurrency|2", "two" } } << "1.234,56 " + euro << 2;
}

// The translations go into the application's German file in this case's project, then de_DE is
// started.
void TestXrLocale::currencyTranslated()
{
    QFETCH(Texts, texts);
    QFETCH(QString, text);
    QFETCH(int, digits);

    const QString project = freshProject();
    makeQm(project + QStringLiteral("/translations/glyphkiln_de.qm"), texts);
    init(QStringLiteral("de_DE"), QString());
    QCOMPARE(XrLocale::currencyDecimalDigits(), digits);
    // For 3 digits, 123456000 gives "123'456.000"; otherwise 123456 with 2 digits gives
    // "1.234,56". The -1 asks for the currency's own digits, as translated.
    QCOMPARE(XrLocale::currencyText(digits == 3 ? 123456000 : 123456, -1), text);
}

// Starts in French with a file translating one country and one language. Other names fall back to
// their English names or to their codes.
void TestXrLocale::names()
{
    const QString project = freshProject();
    makeQm(project + QStringLiteral("/translations/glyphkiln_fr.qm"),
           Texts{ { "Country|England", "Angleterre" }, { "Language|German", "allemand" } });
    init(QStringLiteral("de_DE"), QStringLiteral("fr"));
    QCOMPARE(XrLocale::languageName(QStringLiteral("el")), QStringLiteral("el"));
    // Codes keep their case, so upper-case "DE" is not taken as German and comes back unchanged.
    QCOMPARE(XrLocale::languageName(QStringLiteral("DE")), QStringLiteral("DE"));   // codes keep their case
    QCOMPARE(XrLocale::languageName(QStringLiteral("de")), QStringLiteral("allemand"));
    // "gr" has no translation but is known, so its English name is returned.
    QCOMPARE(XrLocale::languageName(QStringLiteral("gr")), QStringLiteral("Greek"));
    QCOMPARE(XrLocale::countryName(QStringLiteral("UK")), QStringLiteral("Angleterre"));
    // "UK" and "GB" both lead to the same translated country.
    QCOMPARE(XrLocale::countryName(QStringLiteral("GB")), QStringLiteral("Angleterre"));
    QCOMPARE(XrLocale::countryName(QStringLiteral("XX")), QStringLiteral("XX"));
    // The language part is translated; Austria has no translation and keeps its English name.
    QCOMPARE(XrLocale::languageDescription(QStringLiteral("de"), QStringLiteral("AT")),
             QStringLiteral("allemand (Austria)"));
}

// Only files named glyphkiln_<code>.qm count as languages; other_fr.qm and locale_it.qm are
// ignored. Codes in the list have no underscore.
void TestXrLocale::languages()
{
    const QString project = freshProject();
    const QString folder = project + QStringLiteral("/translations/");
    for (const char *name : { "glyphkiln_de.qm", "glyphkiln_en.qm", "other_fr.qm", "locale_it.qm" })
        makeQm(folder + QLatin1String(name), Texts{ { "X|x", "y" } });
    init(QStringLiteral("de_DE"), QString());
    // English (USA) before German (Germany); the file's deDE has taken the
    // place of the default de_DE, whose description is the same.
    QCOMPARE(XrLocale::languages(), QStringList() << "enUS" << "deDE");
    // A file added after init() does not show up, because the list is kept from start-up.
    makeQm(folder + QStringLiteral("glyphkiln_it.qm"), Texts{ { "X|x", "y" } });
    QCOMPARE(XrLocale::languages(), QStringList() << "enUS" << "deDE");   // kept until the next start

    // A second init() scans again and adds Italian at the end.
    init(QStringLiteral("de_DE"), QString());
    QCOMPARE(XrLocale::languages(), QStringList() << "enUS" << "deDE" << "itIT");
}

// Five files in three folders. This case checks which translation wins for each text and the order
// in which the files are loaded.
void TestXrLocale::translatorOrder()
{
    const QString project = freshProject();
    const QString first = project + QStringLiteral("/translations/");
    const QString qtdist = project + QStringLiteral("/qtdist/translations/");
    const QString second = project + QStringLiteral("/XrLib/translations/");
    makeQm(first + QStringLiteral("glyphkiln_de.qm"),
           Texts{ { "T|Hello", "first" }, { "T|Both", "language" }, { "T|Only", "first only" } });
    makeQm(first + QStringLiteral("other_de.qm"), Texts{ { "T|Hello", "other" }, { "T|Other", "other only" } });
    makeQm(second + QStringLiteral("glyphkiln_de.qm"), Texts{ { "T|Hello", "second" }, { "T|Second", "second only" } });
    makeQm(first + QStringLiteral("glyphkiln_de_DE.qm"), Texts{ { "T|Both", "country" } });
    makeQm(qtdist + QStringLiteral("qt_de.qm"), Texts{ { "QShortcut|Del", "Entf" } });

    traced.clear();
    // Verbosity 2 makes init() trace each file it loads. The earlier handler is restored right
    // after, so later output goes where it did before.
    const QtMessageHandler previous = qInstallMessageHandler(catchTrace);
    init(QStringLiteral("de_DE"), QString(), 2);
    qInstallMessageHandler(previous);

    // The application file of the first folder is installed last of the
    // language's files and wins; the language-and-country file comes after.
    QCOMPARE(QCoreApplication::translate("T", "Hello"), QStringLiteral("first"));
    QCOMPARE(QCoreApplication::translate("T", "Both"), QStringLiteral("country"));
    // Texts found only in the second folder's file or only in other_de.qm are still translated.
    QCOMPARE(QCoreApplication::translate("T", "Second"), QStringLiteral("second only"));
    QCOMPARE(QCoreApplication::translate("T", "Other"), QStringLiteral("other only"));
    // Qt's own file from qtdist is installed too.
    QCOMPARE(QCoreApplication::translate("QShortcut", "Del"), QStringLiteral("Entf"));

    QStringList loaded;
    for (const QString &line : qAsConst(traced))
        if (line.startsWith(QLatin1String("[Translate] ")) && line.endsWith(QLatin1String(" loaded")))
            loaded << line.mid(12, line.size() - 19).remove(project);
    // Qt's own file matches the scan's pattern but is not installed twice.
    QVERIFY2(loaded.size() == 5, qPrintable(loaded.join(", ")));
    // As many translators hang under the application object as files were loaded.
    QCOMPARE(QCoreApplication::instance()->findChildren<QTranslator *>().size(), 5);
    QCOMPARE(loaded.first(), QStringLiteral("/qtdist/translations/qt_de.qm"));
    QVERIFY2(loaded.indexOf("/XrLib/translations/glyphkiln_de.qm") < loaded.indexOf("/translations/glyphkiln_de.qm"),
             qPrintable(loaded.join(", ")));
    // The file for language and country comes last, which is why its "Both" wins over the language
    // file's.
    QCOMPARE(loaded.last(), QStringLiteral("/translations/glyphkiln_de_DE.qm"));
    QVERIFY(traced.contains(QStringLiteral("[Translate] Language set to de_DE: \"German (Germany)\"")));
}

// Creates a QCoreApplication without a GUI and runs every slot of the test class.
QTEST_GUILESS_MAIN(TestXrLocale)
#include "tst_xr_locale.moc"
