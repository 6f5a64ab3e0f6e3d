// kzmsgui's command line from arbitrary arguments (one per line of the
// input, the program path first): whatever comes, each file named is an
// argument that follows its option, and nothing else is taken.

#include "mainwindow.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Whether `value` is an argument after the program path that follows one of
// the two spellings of an option.
bool follows(const QStringList &args, const QString &value, const char *longName, const char *shortName)
{
    for (int i = 2; i < args.size(); ++i)
        if (args.at(i) == value && (args.at(i - 1) == QLatin1String(longName) || args.at(i - 1) == QLatin1String(shortName)))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QStringList args =
        QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QLatin1Char('\n'));
    const MainWindow::CommandLine line = MainWindow::parseCommandLine(args);
    check(line.definitions.isEmpty() || follows(args, line.definitions, "--definitions", "-d"));
    check(line.bookmarks.isEmpty() || follows(args, line.bookmarks, "--bookmarks", "-b"));
    // Without any option nothing is taken.
    if (!args.mid(1).contains(QStringLiteral("-d")) && !args.mid(1).contains(QStringLiteral("--definitions")))
        check(line.definitions.isEmpty());
    return 0;
}
