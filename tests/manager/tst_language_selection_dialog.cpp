// The language selection dialog: preselection from locale codes, the
// countries that follow the language, the code it yields and its OK.
#include "dialog_fixture.h"
#include "modal_answer.h"

#include "language_selection_dialog.h"
#include "languages.h"

#include <QComboBox>
#include <QtTest>

using namespace DialogTest;

namespace {

// Looks the box up by its object name in the form, so a renamed widget makes this return null and
// the first use of it crash.
QComboBox *languageBox(QWidget *dialog)
{
    return dialog->findChild<QComboBox *>(QStringLiteral("m_cb_language"));
}

QComboBox *countryBox(QWidget *dialog)
{
    return dialog->findChild<QComboBox *>(QStringLiteral("m_cb_country"));
}

bool okEnabled(QWidget *dialog)
{
    // Reads the OK button of the button box named m_buttons, so the tests see whatever enabling
    // the dialog did after its last change.
    return standardButton(dialog, QDialogButtonBox::Ok, "m_buttons")->isEnabled();
}

// Picks an entry as a user does, so that the box's own signals run.
void pick(QComboBox *box, int number)
{
    // Searches the item data rather than the text, because the boxes store the QLocale enum value
    // of each entry as its data.
    const int index = box->findData(number);
    // A number that is not listed fails the test with that number as the message, instead of going
    // on with index -1.
    QVERIFY2(index >= 0, qPrintable(QString::number(number)));
    // Changing the index this way emits the box's change signals, so the dialog updates the other
    // box just as it does for a mouse pick.
    box->setCurrentIndex(index);
}

} // namespace

class TestLanguageSelectionDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setLanguage_data();
    void setLanguage();
    void setLanguageNumbers();
    void countryFollowsLanguage_data();
    void countryFollowsLanguage();
    void languageWithoutCode();
    void boxesSortedByName();
    void defaultLocalePreselected();
    void cancelAndOk();
};

void TestLanguageSelectionDialog::initTestCase()
{
    initApplication();
}

// Each row gives the code passed in, the texts both boxes then show, the code that language()
// gives back and whether OK is enabled.
void TestLanguageSelectionDialog::setLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("languageText");
    QTest::addColumn<QString>("countryText");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("ok");

    QTest::newRow("language and country") << "de_CH" << "German" << "Switzerland" << "de_CH" << true;
    QTest::newRow("language alone") << "de" << "German" << "Any Country" << "de" << true;
    QTest::newRow("letter case") << "FR_ch" << "French" << "Switzerland" << "fr_CH" << true;
    // The C locale is listed under the name POSIX, with no country.
    QTest::newRow("C locale") << "C" << "POSIX" << "Any Country" << "C" << true;
    // An unknown language falls back to the POSIX entry and the code "C". As the next row shows, a
    // known country is dropped with it.
    QTest::newRow("unknown language") << "xx" << "POSIX" << "Any Country" << "C" << true;
    QTest::newRow("unknown language with country") << "xx_CH" << "POSIX" << "Any Country" << "C" << true;
    // Japan is not among German's countries, so the country falls back to "Any Country" and the
    // code keeps only the language part.
    QTest::newRow("country not of that language") << "de_JP" << "German" << "Any Country" << "de" << true;
    QTest::newRow("unknown country") << "de_XX" << "German" << "Any Country" << "de" << true;
    // A three-letter language code is parsed and given back just like a two-letter one.
    QTest::newRow("three-letter code") << "haw_US" << "Hawaiian" << "United States" << "haw_US" << true;
    // The language's own country has no code here: OK follows the
    // preselected "Any Country" all the same.
    QTest::newRow("default country without code") << "eo" << "Esperanto" << "Any Country" << "eo" << true;
}

void TestLanguageSelectionDialog::setLanguage()
{
    QFETCH(QString, code);
    QFETCH(QString, languageText);
    QFETCH(QString, countryText);
    QFETCH(QString, result);
    QFETCH(bool, ok);

    LanguageSelectionDialog dialog;
    // The return value is ignored here; setLanguageNumbers checks what it reports.
    dialog.setLanguage(code);
    QCOMPARE(languageBox(&dialog)->currentText(), languageText);
    QCOMPARE(countryBox(&dialog)->currentText(), countryText);
    QCOMPARE(dialog.language(), result);
    QCOMPARE(okEnabled(&dialog), ok);
}

void TestLanguageSelectionDialog::setLanguageNumbers()
{
    LanguageSelectionDialog dialog;
    // True when both the language and the country are found in the boxes.
    QVERIFY(dialog.setLanguage(QLocale::German, QLocale::Austria));
    QCOMPARE(dialog.language(), QStringLiteral("de_AT"));

    // A country that the language does not list: "Any Country".
    QVERIFY(!dialog.setLanguage(QLocale::German, QLocale::Japan));
    // The language is kept while the country resets, so language() drops the country part.
    QCOMPARE(dialog.countryCode(), QLocale::AnyCountry);
    QCOMPARE(dialog.language(), QStringLiteral("de"));

    // A language that is not listed leaves the country alone.
    QVERIFY(dialog.setLanguage(QLocale::Italian, QLocale::Switzerland));
    // A number that is not in the language list returns false and selects C, so language() gives
    // "C" as the unknown-language rows do.
    QVERIFY(!dialog.setLanguage(QLocale::Language(300), QLocale::Italy));
    QCOMPARE(dialog.languageCode(), QLocale::C);
    QCOMPARE(dialog.language(), QStringLiteral("C"));
    // AnyLanguage is refused as well: it has no entry in the language box.
    QVERIFY(!dialog.setLanguageCode(QLocale::AnyLanguage));
}

void TestLanguageSelectionDialog::countryFollowsLanguage_data()
{
    QTest::addColumn<int>("startLanguage");
    QTest::addColumn<int>("startCountry");
    QTest::addColumn<int>("newLanguage");
    QTest::addColumn<int>("country");

    // Each row starts from a language and country set through numbers, then picks a new language
    // in the box and gives the country expected afterwards.
    QTest::newRow("listed country kept")
        << int(QLocale::German) << int(QLocale::Switzerland) << int(QLocale::French) << int(QLocale::Switzerland);
    QTest::newRow("unlisted country replaced by the language's own")
        << int(QLocale::German) << int(QLocale::Switzerland) << int(QLocale::Japanese) << int(QLocale::Japan);
    QTest::newRow("any country becomes the language's own")
        << int(QLocale::German) << int(QLocale::AnyCountry) << int(QLocale::Italian) << int(QLocale::Italy);
    QTest::newRow("language without countries")
        << int(QLocale::German) << int(QLocale::Germany) << int(QLocale::C) << int(QLocale::AnyCountry);
}

void TestLanguageSelectionDialog::countryFollowsLanguage()
{
    QFETCH(int, startLanguage);
    QFETCH(int, startCountry);
    QFETCH(int, newLanguage);
    QFETCH(int, country);

    LanguageSelectionDialog dialog;
    // The start is set through the API, but the change goes through pick() so that the dialog's
    // signal-driven country update runs.
    dialog.setLanguage(QLocale::Language(startLanguage), QLocale::Country(startCountry));
    // Checking the start first makes sure a failure below comes from the language pick and not
    // from the setup.
    QCOMPARE(int(dialog.countryCode()), startCountry);
    pick(languageBox(&dialog), newLanguage);
    QCOMPARE(int(dialog.countryCode()), country);
    QVERIFY(okEnabled(&dialog));
}

void TestLanguageSelectionDialog::languageWithoutCode()
{
    // Languages past the code table have names but no code.
    const QLocale::Language swissGerman = QLocale::SwissGerman;
    // Guards what the test relies on: the enum value must lie above 165 and at most 233, and
    // Tools::languageCode must give nothing for it.
    QVERIFY(int(swissGerman) > 165 && int(swissGerman) <= 233);
    QVERIFY(!Tools::languageCode(swissGerman));

    LanguageSelectionDialog dialog;
    // The dialog is shown so that the later visibility check after accept() means something.
    dialog.show();
    pick(languageBox(&dialog), swissGerman);
    QCOMPARE(dialog.language(), QString());
    QVERIFY(!okEnabled(&dialog));
    // Trying every country shows that no country can make a language without a code acceptable.
    for (int i = 0; i < countryBox(&dialog)->count(); ++i) {
        countryBox(&dialog)->setCurrentIndex(i);
        QVERIFY(!okEnabled(&dialog));
    }
    // accept() is refused while OK is off: the dialog stays visible and its result stays Rejected.
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestLanguageSelectionDialog::boxesSortedByName()
{
    LanguageSelectionDialog dialog;
    dialog.setLanguage(QStringLiteral("es"));

    QComboBox *languages = languageBox(&dialog);
    // POSIX comes first, whatever the sorting of the rest.
    QCOMPARE(languages->itemText(0), QStringLiteral("POSIX"));
    QCOMPARE(languages->itemData(0).toInt(), int(QLocale::C));
    // One POSIX entry and 232 named languages.
    QCOMPARE(languages->count(), 1 + 232);
    QSet<int> numbers;
    for (int i = 1; i < languages->count(); ++i) {
        const int number = languages->itemData(i).toInt();
        numbers.insert(number);
        QCOMPARE(languages->itemText(i), QLocale::languageToString(QLocale::Language(number)));
        // Languages are compared with <=, so neighbours may share a name. Countries below use
        // strict <, so no two countries may share one.
        if (i > 1)
            QVERIFY2(languages->itemText(i - 1) <= languages->itemText(i), qPrintable(languages->itemText(i)));
    }
    // All 232 numbers are distinct, so no language appears twice under another name.
    QCOMPARE(numbers.size(), 232);
    QVERIFY(numbers.contains(2) && numbers.contains(233));

    QComboBox *countries = countryBox(&dialog);
    QCOMPARE(countries->itemText(0), QStringLiteral("Any Country"));
    QVERIFY(countries->count() > 10);
    // Starting at 2 keeps "Any Country" at index 0 out of the alphabetical check.
    for (int i = 2; i < countries->count(); ++i)
        QVERIFY2(countries->itemText(i - 1) < countries->itemText(i), qPrintable(countries->itemText(i)));
    // With Spanish selected, Mexico is listed somewhere after "Any Country".
    QVERIFY(countries->findData(int(QLocale::Mexico)) > 0);
}

void TestLanguageSelectionDialog::defaultLocalePreselected()
{
    // The default locale is copied and restored right after construction, so a failing compare
    // cannot leak the Austrian default into later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
    LanguageSelectionDialog dialog;
    QLocale::setDefault(saved);
    QCOMPARE(dialog.languageCode(), QLocale::German);
    // Only the language comes from the default locale: the expected code is de_DE, not the de_AT
    // of the default.
    QCOMPARE(dialog.language(), QStringLiteral("de_DE"));
}

void TestLanguageSelectionDialog::cancelAndOk()
{
    LanguageSelectionDialog dialog;
    dialog.setLanguage(QStringLiteral("it_CH"));
    {
        // The callback clicks Cancel on the dialog that exec() shows. answered() then confirms
        // that the callback ran, and it was not some other close.
        const auto answer = TestModal::answer<LanguageSelectionDialog>([](LanguageSelectionDialog *d) {
            QTest::mouseClick(standardButton(d, QDialogButtonBox::Cancel, "m_buttons"), Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(answer->answered());
    }
    {
        const auto answer = TestModal::answer<LanguageSelectionDialog>([](LanguageSelectionDialog *d) {
            QTest::mouseClick(standardButton(d, QDialogButtonBox::Ok, "m_buttons"), Qt::LeftButton);
        });
        // The same dialog is run a second time: Cancel before did not clear the selection, so OK
        // yields it_CH unchanged.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(answer->answered());
        QCOMPARE(dialog.language(), QStringLiteral("it_CH"));
    }
}

QTEST_MAIN(TestLanguageSelectionDialog)
#include "tst_language_selection_dialog.moc"
