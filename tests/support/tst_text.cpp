// Text helpers: CSV splitting, size printing, escaping, token names, language
// and country codes, and the shared Tristate and DefaultString types.
#include "defaultstring.h"
#include "escaped.h"
#include "languages.h"
#include "luastring.h"
#include "sizeprint.h"
#include "splitcsv.h"
#include "token.h"
#include "tristate.h"
#include "visible-controls.h"

#include <QtTest>

class TestText : public QObject
{
    Q_OBJECT

private slots:
    void splitCSV_data();
    void splitCSV();
    void formatSize_data();
    void formatSize();
    void escaped();
    void visibleControls_data();
    void visibleControls();
    void luaStringBody_data();
    void luaStringBody();
    void tokenName();

    void codeOfValue();
    void codesMatchThisQt();
    void valueOfCode_data();
    void valueOfCode();
    void findLanguage_data();
    void findLanguage();
    void languageNames_data();
    void languageNames();

    void tristateAndDefaultString();
};

// The rows fix the splitter's edge cases. One trailing comma adds no empty field, but "a,," still
// gives two fields. Line-end characters are dropped and surrounding spaces are kept. An empty
// line, or one holding only line ends, gives an empty list rather than a single empty field.
void TestText::splitCSV_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("three") << "a,b,c" << QStringList({ "a", "b", "c" });
    QTest::newRow("empty middle") << "a,,b" << QStringList({ "a", "", "b" });
    QTest::newRow("leading comma") << ",a" << QStringList({ "", "a" });
    QTest::newRow("trailing comma") << "a,b," << QStringList({ "a", "b" });
    QTest::newRow("two trailing commas") << "a,," << QStringList({ "a", "" });
    QTest::newRow("quoted comma") << "\"x,y\",z" << QStringList({ "x,y", "z" });
    // Inside a quoted field each doubled quote collapses to one quote character, so the field
    // reads say "hi".
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",b" << QStringList({ "say \"hi\"", "b" });
    // When a quoted field has text after its closing quote, only the opening quote is dropped.
    // Everything after it becomes one field, the later quote and comma included.
    QTest::newRow("stray quote") << "\"a\"b,c" << QStringList({ "a\"b,c" });
    // A quote that does not start a field is ordinary text and does not begin quoting.
    QTest::newRow("quote inside plain") << "a\"b,c" << QStringList({ "a\"b", "c" });
    QTest::newRow("crlf") << "a,b\r\n" << QStringList({ "a", "b" });
    // A lone quote is kept as text, not read as an empty quoted field.
    QTest::newRow("one quote") << "\"" << QStringList({ "\"" });
    QTest::newRow("quoted at end") << "a,\"b\"" << QStringList({ "a", "b" });
    // An unclosed quoted field runs to the end of the line and swallows the commas it passes.
    QTest::newRow("unclosed") << "\"a,b" << QStringList({ "a,b" });
    QTest::newRow("no trimming") << " a , b " << QStringList({ " a ", " b " });
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("only line end") << "\r\n\n" << QStringList();
    QTest::newRow("empty quoted") << "\"\",x" << QStringList({ "", "x" });
}

// The whole list is compared, so both the field count and every field's text must match the row.
void TestText::splitCSV()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(Tools::splitCSV(line), fields);
}

// Bytes switch to kB from 1024 on, but each larger unit is used only above 1024 of the one below:
// 1048576 stays 1024kB while 1048577 becomes 1MB. Fractions are cut, not rounded, to two decimals,
// and trailing zeros are dropped. For example, 10340/1024 = 10.0977 prints 10.09, 1034/1024 =
// 1.0098 prints 1, and 1536 prints 1.5.
void TestText::formatSize_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("withBytes");

    QTest::newRow("0") << Q_UINT64_C(0) << "0B" << "0B";
    QTest::newRow("1023") << Q_UINT64_C(1023) << "1023B" << "1023B";
    QTest::newRow("1024") << Q_UINT64_C(1024) << "1kB" << "1kB";
    QTest::newRow("1034") << Q_UINT64_C(1034) << "1kB" << "1kB";
    QTest::newRow("1100") << Q_UINT64_C(1100) << "1.07kB" << "1.07kB";
    QTest::newRow("1536") << Q_UINT64_C(1536) << "1.5kB" << "1.5kB";
    QTest::newRow("10340") << Q_UINT64_C(10340) << "10.09kB" << "10.09kB";
    QTest::newRow("1 MiB") << Q_UINT64_C(1048576) << "1024kB" << "1024kB";
    QTest::newRow("1 MiB + 1") << Q_UINT64_C(1048577) << "1MB" << "1MB";
    QTest::newRow("5000000") << Q_UINT64_C(5000000) << "4.76MB" << "4.76MB";
    QTest::newRow("10 MiB") << Q_UINT64_C(10485760) << "10MB" << "10MB";
    QTest::newRow("500 MiB") << Q_UINT64_C(524288000) << "500MB" << "500MB";
    QTest::newRow("1 GiB") << Q_UINT64_C(1073741824) << "1024MB" << "1024MB";
    QTest::newRow("1 TiB + 1 GiB") << (Q_UINT64_C(1) << 40) + (Q_UINT64_C(1) << 30) << "1TB" << "1TB";
    // PB is the largest unit: 2^60 bytes is 1024PB. One TiB more has no unit, so the plain decimal
    // count is printed, and SizeOverflow::Bytes then appends a B.
    QTest::newRow("last PB") << Q_UINT64_C(1048576) * (Q_UINT64_C(1) << 40) << "1024PB" << "1024PB";
    QTest::newRow("beyond PB") << Q_UINT64_C(1048577) * (Q_UINT64_C(1) << 40)
                               << "1152922604118474752" << "1152922604118474752B";
    QTest::newRow("largest") << std::numeric_limits<quint64>::max()
                             << "18446744073709551615" << "18446744073709551615B";
}

void TestText::formatSize()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QFETCH(QString, withBytes);
    QCOMPARE(Tools::formatSize(bytes), text);
    // This call differs from the default one only past the largest unit, where it adds the B
    // suffix.
    QCOMPARE(Tools::formatSize(bytes, Tools::SizeOverflow::Bytes), withBytes);
    // The decimal point does not follow the locale.
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(Tools::formatSize(bytes), text);
    // Restores the C locale so that later rows and later tests do not run under German.
    QLocale::setDefault(QLocale::c());
}

// Only <, > and & are replaced; double quotes and apostrophes pass through unchanged, and empty
// input gives empty output.
void TestText::escaped()
{
    QCOMPARE(Tools::escaped(QStringLiteral("a<b & c")), QStringLiteral("a&lt;b &amp; c"));
    QCOMPARE(Tools::escaped(QStringLiteral("x > \"y\" 'z'")), QStringLiteral("x &gt; \"y\" 'z'"));
    QCOMPARE(Tools::escaped(QString()), QString());
}

// Tab, LF and CR-LF stay as they are. Other C0 controls and DEL become caret notation: the code
// plus 0x40, so 0x07 shows as ^G and ESC as ^[, with DEL as ^?. C1 controls 0x80 to 0x9F become \x
// and two hex digits. Non-ASCII characters above that range are left alone.
void TestText::visibleControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain, tab, line ends") << QStringLiteral("a\tb\nc\r\nd") << QStringLiteral("a\tb\nc\r\nd");
    QTest::newRow("non-ASCII beyond C1") << QString::fromUtf8("caf\xc3\xa9 \xc2\xa0\xef\xbf\xbd")
                                         << QString::fromUtf8("caf\xc3\xa9 \xc2\xa0\xef\xbf\xbd");
    QTest::newRow("escape sequences") << QStringLiteral("\x1b[2J\x1b[33m[FWS] x\x1b[0m")
                                      << QStringLiteral("^[[2J^[[33m[FWS] x^[[0m");
    QTest::newRow("C0 and DEL") << QString(QChar(0)) + QStringLiteral("\x07\x08\x0b\x0c\x1f\x7f")
                                << QStringLiteral("^@^G^H^K^L^_^?");
    // A CR not followed by LF is shown, so on a terminal it cannot return the cursor and let later
    // text overwrite what came before.
    QTest::newRow("lone CR") << QStringLiteral("ok\rforged\r") << QStringLiteral("ok^Mforged^M");
    QTest::newRow("C1") << QString(QChar(0x80)) + QChar(0x85) + QChar(0x9b) + QStringLiteral("2J") + QChar(0x9f)
                        << QStringLiteral("\\x80\\x85\\x9b2J\\x9f");
}

void TestText::visibleControls()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Tools::visibleControls(text), shown);
}

// The result is the bytes that go between the quotes of a double-quoted Lua string. Quote and
// backslash get a backslash, and LF, CR and tab become \n, \r and \t. Other controls and DEL
// become a backslash with three decimal digits. Non-ASCII text is written as its UTF-8 bytes.
void TestText::luaStringBody_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("plain") << QStringLiteral("Demo 1") << QByteArray("Demo 1");
    QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c") << QByteArray("a\\\"b\\\\c");
    QTest::newRow("line ends and tab") << QStringLiteral("a\nb\rc\td") << QByteArray("a\\nb\\rc\\td");
    // Three digits, so that a digit after the escape stays a digit of its own.
    QTest::newRow("control before digit") << QString(QChar(1)) + QStringLiteral("2") << QByteArray("\\0012");
    QTest::newRow("delete") << QString(QChar(0x7f)) << QByteArray("\\127");
    // The embedded quotes are escaped, so they cannot end the Lua string, and the text after them
    // stays string content instead of code.
    QTest::newRow("end of string and code") << QStringLiteral("\"..os.exit()..\"") << QByteArray("\\\"..os.exit()..\\\"");
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("M\xc3\xbcnze") << QByteArray("M\xc3\xbcnze");
}

void TestText::luaStringBody()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, body);
    QCOMPARE(Tools::luaStringBody(text), body);
}

// Values 0 to 10 map, in order, to the TokenType enumerator names. A value past them falls back to
// its decimal number, so 11 gives "11".
void TestText::tokenName()
{
    const char *const names[] = { "NoToken", "Invalid", "StartDocument", "EndDocument", "StartElement", "EndElement",
                                  "Characters", "Comment", "DTD", "EntityReference", "ProcessingInstruction" };
    for (int i = 0; i < 11; ++i)
        QCOMPARE(Tools::tokenName(QXmlStreamReader::TokenType(i)), QString::fromLatin1(names[i]));
    QCOMPARE(Tools::tokenName(QXmlStreamReader::TokenType(11)), QStringLiteral("11"));
}

// The two lookups differ on missing entries. languageCode gives null for AnyLanguage and for
// unlisted languages such as Filipino, but "C" for C. countryCode gives an empty string for
// AnyCountry and null for unlisted countries such as Guernsey and Serbia. Language codes may have
// three letters, as Konkani's "kok" shows.
void TestText::codeOfValue()
{
    QCOMPARE(Tools::languageCode(QLocale::C), "C");
    QCOMPARE(Tools::languageCode(QLocale::AnyLanguage), static_cast<const char *>(nullptr));
    QCOMPARE(Tools::languageCode(QLocale::English), "en");
    QCOMPARE(Tools::languageCode(QLocale::German), "de");
    QCOMPARE(Tools::languageCode(QLocale::Nyanja), "ny");
    QCOMPARE(Tools::languageCode(QLocale::Walloon), "wa");
    QCOMPARE(Tools::languageCode(QLocale::Konkani), "kok");
    QCOMPARE(Tools::languageCode(QLocale::Filipino), static_cast<const char *>(nullptr));
    QCOMPARE(Tools::countryCode(QLocale::AnyCountry), "");
    QCOMPARE(Tools::countryCode(QLocale::Afghanistan), "AF");
    QCOMPARE(Tools::countryCode(QLocale::EastTimor), "TL");
    QCOMPARE(Tools::countryCode(QLocale::Zimbabwe), "ZW");
    QCOMPARE(Tools::countryCode(QLocale::Guernsey), static_cast<const char *>(nullptr));
    QCOMPARE(Tools::countryCode(QLocale::Serbia), static_cast<const char *>(nullptr));
}

void TestText::codesMatchThisQt()
{
    // Wherever this Qt has locale data for a listed language or country, its
    // own locale name must agree with the table.
    int checked = 0;
    // Starting at 1 skips AnyLanguage, whose value is 0 and has no code.
    for (int v = 1; v <= QLocale::LastLanguage; ++v) {
        const char *code = Tools::languageCode(QLocale::Language(v));
        if (!code || v == QLocale::C)
            continue;
        const QLocale locale{QLocale::Language(v)};
        // Without locale data for the language, QLocale falls back to another language, and
        // comparing its name would test nothing.
        if (locale.language() != QLocale::Language(v))
            continue;
        QCOMPARE(locale.name().section(QLatin1Char('_'), 0, 0), QString::fromLatin1(code));
        // The string overload must map the code back to the same value, so the table round-trips.
        QCOMPARE(Tools::languageCode(QString::fromLatin1(code)), QLocale::Language(v));
        ++checked;
    }
    // Shows the loop did not pass by skipping almost every language.
    QVERIFY(checked > 100);
    checked = 0;
    for (int v = 1; v <= QLocale::LastCountry; ++v) {
        const char *code = Tools::countryCode(QLocale::Country(v));
        if (!code)
            continue;
        // The round trip is checked for every listed country, even those for which this Qt has no
        // locale.
        QCOMPARE(Tools::countryCode(QString::fromLatin1(code)), QLocale::Country(v));
        const QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::Country(v));
        if (locales.isEmpty())
            continue;
        // The country is the second underscore-separated part of the first matching locale's name.
        QCOMPARE(locales.first().name().section(QLatin1Char('_'), 1, 1), QString::fromLatin1(code));
        ++checked;
    }
    QVERIFY(checked > 150);
}

// A single code string goes to both lookups. Case does not matter ("DE" and "de" both give German
// and Germany), and some codes are valid for only one side. An unknown code gives C as the
// language and AnyCountry as the country. For example, "mo" names only a country and "CS" only a
// language, while "FX", "AN" and "YU" match neither.
void TestText::valueOfCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("country");

    QTest::newRow("DE") << "DE" << int(QLocale::German) << int(QLocale::Germany);
    QTest::newRow("de") << "de" << int(QLocale::German) << int(QLocale::Germany);
    QTest::newRow("fr") << "fr" << int(QLocale::French) << int(QLocale::France);
    QTest::newRow("AF") << "AF" << int(QLocale::Afrikaans) << int(QLocale::Afghanistan);
    QTest::newRow("C") << "C" << int(QLocale::C) << int(QLocale::AnyCountry);
    QTest::newRow("unlisted") << "xx" << int(QLocale::C) << int(QLocale::AnyCountry);
    QTest::newRow("mo") << "mo" << int(QLocale::C) << int(QLocale::Macau);
    QTest::newRow("tl") << "tl" << int(QLocale::C) << int(QLocale::EastTimor);
    QTest::newRow("sh") << "sh" << int(QLocale::C) << int(QLocale::SaintHelena);
    QTest::newRow("tw") << "tw" << int(QLocale::C) << int(QLocale::Taiwan);
    QTest::newRow("bh") << "bh" << int(QLocale::C) << int(QLocale::Bahrain);
    QTest::newRow("FX") << "FX" << int(QLocale::C) << int(QLocale::AnyCountry);
    QTest::newRow("AN") << "AN" << int(QLocale::C) << int(QLocale::AnyCountry);
    QTest::newRow("YU") << "YU" << int(QLocale::C) << int(QLocale::AnyCountry);
    QTest::newRow("CS") << "CS" << int(QLocale::Czech) << int(QLocale::AnyCountry);
    QTest::newRow("wa") << "wa" << int(QLocale::Walloon) << int(QLocale::AnyCountry);
    QTest::newRow("gaa") << "gaa" << int(QLocale::Ga) << int(QLocale::AnyCountry);
}

void TestText::valueOfCode()
{
    QFETCH(QString, code);
    QFETCH(int, language);
    QFETCH(int, country);
    // Cast to int so that a mismatch prints as numbers.
    QCOMPARE(int(Tools::languageCode(code)), language);
    QCOMPARE(int(Tools::countryCode(code)), country);
}

// The result is true when at least one part is recognized: "de_XX" and "xx_DE" succeed with the
// unknown side reset. An unrecognized part becomes C or AnyCountry. "C" must be upper case, and
// the country part is matched in any case ("pt_br").
void TestText::findLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("country");

    QTest::newRow("de") << "de" << true << int(QLocale::German) << int(QLocale::AnyCountry);
    QTest::newRow("de_CH") << "de_CH" << true << int(QLocale::German) << int(QLocale::Switzerland);
    QTest::newRow("de_XX") << "de_XX" << true << int(QLocale::German) << int(QLocale::AnyCountry);
    QTest::newRow("xx_DE") << "xx_DE" << true << int(QLocale::C) << int(QLocale::Germany);
    QTest::newRow("C") << "C" << true << int(QLocale::C) << int(QLocale::AnyCountry);
    QTest::newRow("c") << "c" << false << int(QLocale::C) << int(QLocale::AnyCountry);
    QTest::newRow("xx") << "xx" << false << int(QLocale::C) << int(QLocale::AnyCountry);
    QTest::newRow("empty") << "" << false << int(QLocale::C) << int(QLocale::AnyCountry);
    QTest::newRow("pt_br lower") << "pt_br" << true << int(QLocale::Portuguese) << int(QLocale::Brazil);
}

void TestText::findLanguage()
{
    QFETCH(QString, code);
    QFETCH(bool, ok);
    QFETCH(int, language);
    QFETCH(int, country);

    // Starting from values no row expects shows that both outputs are written on every path,
    // failures included.
    QLocale::Language l = QLocale::Zulu;
    QLocale::Country c = QLocale::Zambia;
    QCOMPARE(Tools::findLanguage(code, &l, &c), ok);
    QCOMPARE(int(l), language);
    QCOMPARE(int(c), country);
    // Null output pointers are allowed and do not change the result.
    QCOMPARE(Tools::findLanguage(code, nullptr, nullptr), ok);
}

// The name joins language and country with a slash; the verbose form adds the code in parentheses.
// For an unknown code the name is empty and the verbose form is just the code.
void TestText::languageNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("verbose");

    QTest::newRow("de") << "de" << "German" << "German (de)";
    QTest::newRow("de_CH") << "de_CH" << "German/Switzerland" << "German/Switzerland (de_CH)";
    QTest::newRow("xx") << "xx" << "" << "xx";
    QTest::newRow("empty") << "" << "" << "";
}

void TestText::languageNames()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, verbose);
    QCOMPARE(Tools::languageToString(code), name);
    QCOMPARE(Tools::languageToVerboseString(code), verbose);
}

void TestText::tristateAndDefaultString()
{
    // -1 is the undecided state: tristateOnUnlessFalse counts it as on and tristateOnlyWhenTrue as
    // off. 2 turns both on, and 0 turns both off.
    QVERIFY(tristateOnUnlessFalse(-1));
    QVERIFY(!tristateOnUnlessFalse(0));
    QVERIFY(tristateOnUnlessFalse(2));
    QVERIFY(!tristateOnlyWhenTrue(-1));
    QVERIFY(!tristateOnlyWhenTrue(0));
    QVERIFY(tristateOnlyWhenTrue(2));

    // The first argument is the default and the second an explicit value; without one,
    // effectiveValue falls back to the default.
    const DefaultString unset(QStringLiteral("include/mtd16.lh"));
    const DefaultString same(QStringLiteral("include/mtd16.lh"), QStringLiteral("include/mtd16.lh"));
    const DefaultString own(QStringLiteral("include/mtd16.lh"), QStringLiteral("gen.lh"));
    QCOMPARE(unset.effectiveValue(), QStringLiteral("include/mtd16.lh"));
    QCOMPARE(own.effectiveValue(), QStringLiteral("gen.lh"));
    // An explicit value equal to the default compares equal to an unset string and does not count
    // as differing.
    QVERIFY(unset == same);
    QVERIFY(unset != own);
    QVERIFY(!same.differsFromDefault());
    QVERIFY(own.differsFromDefault());
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
