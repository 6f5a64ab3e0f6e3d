/*
 * Builds a per-user, per-host file name by reducing the user and host names to ASCII letters and
 * digits, with fixed fallbacks when nothing remains, and inserting them before the file name's
 * suffix.
 */
#include "personal-name.h"

#include <QSysInfo>

#include <cstdlib>
#include <cstring>

namespace Tools {

QString plainNameChars(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // The test is on UTF-16 code units, so accented letters are dropped: "José" gives "Jos".
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            out += c;
    }
    return out;
}

QString fileHostName()
{
    const QString name = plainNameChars(QSysInfo::machineHostName());
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

QString fileUserName()
{
    // getenv returns null when USER is unset, which leads to the "user" fallback.
    const char *user = std::getenv("USER");
    // Bytes above 127 are no ASCII letters; Latin-1 keeps them out of the
    // filter's accepted range.
    const QString name = user ? plainNameChars(QString::fromLatin1(user, int(std::strlen(user)))) : QString();
    return name.isEmpty() ? QStringLiteral("user") : name;
}

QString personalFileName(const QString &path, const QString &user, const QString &host)
{
    // Without any '/', lastIndexOf gives -1 and the whole path counts as the file name.
    const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const QString tag = QLatin1Char('-') + user + QLatin1Char('-') + host;
    // Searching from the name's start ignores dots in folder names: /p.d/demo gives /p.d/demo-u-h.
    // A name beginning with a dot gets the tag first: /p/.cfg gives /p/-u-h.cfg.
    const int dot = path.indexOf(QLatin1Char('.'), nameStart);
    if (dot < 0)
        return path + tag;
    return path.left(dot) + tag + path.mid(dot);
}

} // namespace Tools
