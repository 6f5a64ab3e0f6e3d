/*
 * Stateless helpers behind a run: suffix-based companion names, the escaped -subj text, validity
 * in days, a key size read from text, and, per Mode, the files touched and openssl's arguments.
 */
#include "keygen_tools.h"

namespace Keygen {

bool Subject::isEmpty() const
{
    return commonName.isEmpty() && organization.isEmpty() && organizationalUnit.isEmpty()
        && locality.isEmpty() && country.isEmpty() && state.isEmpty();
}

QString fileSuffix(const QString &path)
{
    const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the file name belongs to a folder: in "/a.b/key" the dot at 2 lies before the
    // name start 5, so the suffix is empty; "/d/key.pem" gives "pem".
    if (dot < nameStart)
        return QString();
    return path.mid(dot + 1);
}

QString companionName(const QString &path, const QString &suffix)
{
    const QString old = fileSuffix(path);
    if (old.isEmpty())
        return QString();
    // "/d/key.pem" with "csr" keeps "/d/key." and gives "/d/key.csr"; a trailing dot counts as no
    // suffix.
    return path.left(path.size() - old.size()) + suffix;
}

static QString escapedSubjectValue(const QString &text)
{
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Example: a/b+c becomes a\/b\+c, so a typed slash cannot start another field.
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char('+'))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

QString subjectText(const Subject &subject)
{
    const struct {
        const char *key;
        const QString &value;
    } parts[] = {
        { "/CN=", subject.commonName },
        { "/O=", subject.organization },
        { "/OU=", subject.organizationalUnit },
        { "/L=", subject.locality },
        { "/C=", subject.country },
        { "/ST=", subject.state },
    };
    QString text;
    for (const auto &part : parts) {
        // Empty fields are left out: common name web with country DE gives /CN=web/C=DE, and an
        // all-empty subject gives empty text.
        if (!part.value.isEmpty())
            text += QLatin1String(part.key) + escapedSubjectValue(part.value);
    }
    return text;
}

int validityDays(int years, int days)
{
    // Integer division adds one day per whole four years: 4 years and 10 days give 1460 + 1 + 10 =
    // 1471, and 3 years give 1095.
    return years * 365 + years / 4 + days;
}

int leadingNumber(const QString &text)
{
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        // The check runs after each digit, so the result stays under about ten million: "12345678"
        // stops at 1234567.
        if (value > 1000000)
            break;
    }
    return value;
}

QStringList outputFiles(int mode, const Files &files)
{
    switch (mode) {
    case SelfSigned: return { files.keyPrivate, files.keyPublic };
    case SigningRequest: return { files.keyPrivate, files.keyRequest };
    case Authority: return { files.caPrivate, files.caPublic, files.caSerial };
    case SignRequest: return { files.keyPublic };
    default: return {};
    }
}

QStringList usedFiles(int mode, const Files &files)
{
    if (mode == SignRequest)
        return { files.keyPublic, files.keyRequest, files.caPrivate, files.caPublic, files.caSerial };
    return outputFiles(mode, files);
}

QStringList arguments(int mode, const Files &files, int days, const QString &subject, int bits)
{
    const QString d = QString::number(days);
    const QString rsa = QLatin1String("rsa:") + QString::number(bits);
    // The req modes make a new key with -newkey and leave it unencrypted with -nodes, and -x509
    // makes req write a self-signed certificate; SignRequest signs the request with the
    // authority's key.
    switch (mode) {
    case SelfSigned:
        return { "req", "-x509", "-sha256", "-nodes", "-days", d, "-subj", subject, "-text", "-utf8",
                 "-newkey", rsa, "-keyout", files.keyPrivate, "-out", files.keyPublic };
    case SigningRequest:
        return { "req", "-sha256", "-nodes", "-subj", subject, "-text", "-utf8",
                 "-newkey", rsa, "-keyout", files.keyPrivate, "-out", files.keyRequest };
    case Authority:
        return { "req", "-x509", "-sha256", "-nodes", "-days", d, "-text", "-utf8", "-subj", subject,
                 "-newkey", rsa, "-keyout", files.caPrivate, "-out", files.caPublic };
    case SignRequest:
        return { "x509", "-req", "-sha256", "-days", d, "-text", "-CA", files.caPublic,
                 "-CAkey", files.caPrivate, "-in", files.keyRequest, "-out", files.keyPublic };
    default:
        return {};
    }
}

} // namespace Keygen
