#ifndef VZ_KEYGEN_TOOLS_H
#define VZ_KEYGEN_TOOLS_H

#include <QString>
#include <QStringList>

// What a key generation run is made of, apart from any window: the companion
// file names, the subject text, the validity, the key size and the argument
// list handed to openssl.
namespace Keygen {

// Index of the mode list; the settings store it and the run switches on it.
enum Mode {
    SelfSigned = 0,
    SigningRequest = 1,
    Authority = 2,
    SignRequest = 3,
    ModeCount = 4
};

// The six file names of the form, in the order of the overwrite question.
struct Files
{
    QString keyPrivate;
    QString keyPublic;
    QString keyRequest;
    QString caPrivate;
    QString caPublic;
    QString caSerial;
};

// The subject fields as typed.
struct Subject
{
    QString commonName;
    QString organization;
    QString organizationalUnit;
    QString locality;
    QString country;
    QString state;

    bool isEmpty() const;
};

// `path` ('/' separators) with the suffix of its file name part replaced by
// `suffix`; empty when the file name has no suffix. A dot in a folder name
// does not count.
QString companionName(const QString &path, const QString &suffix);

// The suffix of the file name part of `path`: the text after its last '.'.
QString fileSuffix(const QString &path);

// The "-subj" text: "/CN=", "/O=", "/OU=", "/L=", "/C=", "/ST=" for each
// non-empty field, with the characters that syntax treats specially ('\',
// '/' and '+') escaped by a backslash, so the name holds the typed text.
QString subjectText(const Subject &subject);

// Validity in days: a year counts 365 days plus one leap day in four.
int validityDays(int years, int days);

// The decimal number at the start of `text` ("2048 bits" gives 2048); 0 when
// the text does not begin with a digit. Stops growing past a million.
int leadingNumber(const QString &text);

// The files a mode writes, in the order of the overwrite question.
QStringList outputFiles(int mode, const Files &files);
// Every file a mode reads or writes.
QStringList usedFiles(int mode, const Files &files);

// The arguments of openssl for a mode; empty for an unknown mode.
QStringList arguments(int mode, const Files &files, int days, const QString &subject, int bits);

} // namespace Keygen

#endif
