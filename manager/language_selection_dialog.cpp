/*
 * Offers a language box and a country box that depends on it, and turns the pair into a locale
 * code. The constructor fills the language box with QLocale's names sorted by text, puts POSIX
 * (QLocale::C) first and then selects the system language. Each language change makes
 * languageChanged refill the box with the countries QLocale knows for that language, keeping the
 * previous country while it is still valid. language() maps the pair through the Tools code
 * tables, and both OK and accept require that mapping to succeed. The setters block the boxes'
 * signals and run the follow-up steps themselves, so each change updates the dependent parts once.
 */
#include "language_selection_dialog.h"
#include "ui_language_selection_dialog.h"

#include "languages.h"

#include <QComboBox>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The languages of the locale database that the code tables are keyed by.
const int FirstLanguage = 2;
const int LastLanguage = 233;

using Entry = std::pair<QString, int>;

// Appends the entries sorted by name in plain character order.
void addSorted(QComboBox *box, std::vector<Entry> entries)
{
    // Equal names keep their input order, which for languages is ascending number.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.first < b.first; });
    for (const Entry &entry : entries)
        box->addItem(entry.first, entry.second);
}

bool selectData(QComboBox *box, int value)
{
    const int index = box->findData(value);
    // A value not in the box falls back to the first item, which in both boxes is the one inserted
    // at index 0 (POSIX or Any Country); the return tells whether it was found.
    box->setCurrentIndex(index < 0 ? 0 : index);
    return index >= 0;
}

} // namespace

LanguageSelectionDialog::LanguageSelectionDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_LanguageSelectionDialog)
{
    ui->setupUi(this);

    std::vector<Entry> languages;
    // Every number from FirstLanguage to LastLanguage, inclusive, gets an entry.
    for (int number = FirstLanguage; number <= LastLanguage; ++number)
        languages.emplace_back(QLocale::languageToString(QLocale::Language(number)), number);
    addSorted(ui->m_cb_language, std::move(languages));
    // Inserted after sorting, so POSIX stays at the top instead of being sorted in with the rest.
    ui->m_cb_language->insertItem(0, QStringLiteral("POSIX"), int(QLocale::C));

    // Runs before the connects below and calls languageChanged itself, so the country box is
    // filled once at start.
    setLanguageCode(QLocale().language());

    connect(ui->m_cb_language, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &LanguageSelectionDialog::languageChanged);
    connect(ui->m_cb_country, QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &LanguageSelectionDialog::updateButtons);
}

LanguageSelectionDialog::~LanguageSelectionDialog()
{
    delete ui;
}

bool LanguageSelectionDialog::setLanguageCode(QLocale::Language language)
{
    bool found;
    {
        const QSignalBlocker blocker(ui->m_cb_language);
        found = selectData(ui->m_cb_language, int(language));
    }
    // Called directly because the blocker hid the index change; it runs even when the language was
    // not found and the first item was chosen.
    languageChanged();
    return found;
}

bool LanguageSelectionDialog::setCountryCode(QLocale::Country country)
{
    bool found;
    {
        const QSignalBlocker blocker(ui->m_cb_country);
        found = selectData(ui->m_cb_country, int(country));
    }
    // The box's own signal was blocked, so OK follows the new country here.
    updateButtons();
    return found;
}

QLocale::Language LanguageSelectionDialog::languageCode() const
{
    return QLocale::Language(ui->m_cb_language->currentData().toInt());
}

QLocale::Country LanguageSelectionDialog::countryCode() const
{
    return QLocale::Country(ui->m_cb_country->currentData().toInt());
}

void LanguageSelectionDialog::languageChanged()
{
    const QLocale::Language language = languageCode();
    QSet<int> countries;
    const QList<QLocale> locales = QLocale::matchingLocales(language, QLocale::AnyScript, QLocale::AnyCountry);
    for (const QLocale &locale : locales) {
        // Locales without a country add nothing, and the set merges the same country reached
        // through several scripts.
        if (locale.country() != QLocale::AnyCountry)
            countries.insert(int(locale.country()));
    }

    // Read before the box is cleared, since clearing drops the current data.
    const int previous = ui->m_cb_country->currentData().toInt();
    {
        // Blocking keeps the clear and the refill from calling updateButtons for every interim
        // index.
        const QSignalBlocker blocker(ui->m_cb_country);
        ui->m_cb_country->clear();
        std::vector<Entry> entries;
        for (int country : qAsConst(countries))
            entries.emplace_back(QLocale::countryToString(QLocale::Country(country)), country);
        addSorted(ui->m_cb_country, std::move(entries));
        ui->m_cb_country->insertItem(0, tr("Any Country"), int(QLocale::AnyCountry));

        // Keep a country that the new language has too; otherwise take the
        // language's own country.
        if (previous == QLocale::AnyCountry || !countries.contains(previous))
            selectData(ui->m_cb_country, int(QLocale(language).country()));
        else
            selectData(ui->m_cb_country, previous);
    }
    updateButtons();
}

QString LanguageSelectionDialog::language() const
{
    const char *language = Tools::languageCode(languageCode());
    if (!language)
        return QString();
    const QLocale::Country country = countryCode();
    if (country == QLocale::AnyCountry)
        return QString::fromLatin1(language);
    // A country that has no code in the tables makes the whole result empty, not just the bare
    // language code.
    const char *countryText = Tools::countryCode(country);
    if (!countryText)
        return QString();
    return QString::fromLatin1(language) + QLatin1Char('_') + QString::fromLatin1(countryText);
}

void LanguageSelectionDialog::updateButtons()
{
    ui->m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!language().isEmpty());
}

void LanguageSelectionDialog::accept()
{
    if (!language().isEmpty())
        QDialog::accept();
}

void LanguageSelectionDialog::setLanguage(const QString &code)
{
    // These defaults stand unless findLanguage writes other values.
    QLocale::Language language = QLocale::C;
    QLocale::Country country = QLocale::AnyCountry;
    Tools::findLanguage(code, &language, &country);
    setLanguageCode(language);
    // Country comes after language, because setLanguageCode refills the country box that
    // setCountryCode then chooses from.
    setCountryCode(country);
}

bool LanguageSelectionDialog::setLanguage(QLocale::Language language, QLocale::Country country)
{
    // An unknown language stops here, leaving the country as languageChanged chose it.
    if (!setLanguageCode(language))
        return false;
    return setCountryCode(country);
}
