#ifndef LANGUAGE_SELECTION_DIALOG_H
#define LANGUAGE_SELECTION_DIALOG_H

#include <QDialog>
#include <QLocale>
#include <QString>

class Ui_LanguageSelectionDialog;

// Picks a language and optionally a country; yields a locale code such as
// "de" or "de_CH" through language().
class LanguageSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LanguageSelectionDialog(QWidget *parent = nullptr);
    ~LanguageSelectionDialog() override;

    void setLanguage(const QString &code);
    bool setLanguage(QLocale::Language language, QLocale::Country country);
    bool setLanguageCode(QLocale::Language language);
    bool setCountryCode(QLocale::Country country);

    QLocale::Language languageCode() const;
    QLocale::Country countryCode() const;
    // The locale code of the selection; empty when the code tables have
    // no code for it.
    QString language() const;

public slots:
    void accept() override;
    void languageChanged();
    void updateButtons();

private:
    Ui_LanguageSelectionDialog *ui;
};

#endif
