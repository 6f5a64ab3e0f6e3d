/*
 * Lets a byte-string file name into Qt only when decoding it with QFile::decodeName and encoding
 * the result with QFile::encodeName returns the same bytes. The command-line and current-folder
 * helpers pass their bytes through that check, and visibleBytes shows refused bytes in the error
 * text.
 */
#include "namebytes.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextCodec>

#include <cstdlib>
#include <unistd.h>

namespace Tools {

bool fileNameFromBytes(const QByteArray &bytes, QString *name, QString *error)
{
    // Checked first: a QByteArray can carry a NUL byte, but the system would read the name only up
    // to it.
    if (bytes.contains('\0')) {
        *error = QCoreApplication::translate("Tools", "%1: a file name cannot hold a NUL byte")
                     .arg(visibleBytes(bytes));
        return false;
    }
    const QString decoded = QFile::decodeName(bytes);
    if (QFile::encodeName(decoded) != bytes) {
        *error = QCoreApplication::translate("Tools", "%1: this name is not valid %2 and cannot be used")
                     .arg(visibleBytes(bytes), QString::fromLatin1(QTextCodec::codecForLocale()->name()));
        return false;
    }
    *name = decoded;
    return true;
}

bool argumentsFromBytes(int argc, char **argv, QStringList *args, QString *error)
{
    args->clear();
    // The program path is decoded without the round-trip check.
    if (argc > 0)
        args->append(QFile::decodeName(argv[0]));
    for (int i = 1; i < argc; ++i) {
        QString arg;
        // On failure `args` keeps the arguments appended before the failing one.
        if (!fileNameFromBytes(argv[i], &arg, error))
            return false;
        args->append(arg);
    }
    return true;
}

bool currentFolder(QString *path, QString *error)
{
    // Given a null buffer and size 0, getcwd allocates the result, which is freed once copied into
    // `bytes`.
    char *cwd = ::getcwd(nullptr, 0);
    if (!cwd) {
        path->clear();
        // A failed getcwd yields an empty path and true, with `error` untouched.
        return true;
    }
    const QByteArray bytes(cwd);
    std::free(cwd);
    return fileNameFromBytes(bytes, path, error);
}

QString visibleBytes(const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const uchar u = uchar(c);
        // Doubling a real backslash keeps it apart from an escape: byte 0xE9 shows as \xE9, and
        // the text "\x" as "\\x".
        if (u == '\\') {
            text += QLatin1String("\\\\");
        } else if (u >= 0x20 && u < 0x7f) {
            text += QLatin1Char(c);
        } else {
            text += QLatin1String("\\x");
            text += QLatin1Char(hex[u >> 4]);
            text += QLatin1Char(hex[u & 15]);
        }
    }
    return text;
}

} // namespace Tools
