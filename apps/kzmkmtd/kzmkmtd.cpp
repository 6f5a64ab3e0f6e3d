// kzmkmtd: reads one MTD16 definition file and writes any of the generated
// sources (C header, Lua tables, C++ enumerations, C++ lookup tables, C#).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <getopt.h>

#include <cstdio>
#include <memory>

#include "mtd16-cheader.h"
#include "mtd16-cppenum.h"
#include "mtd16-cpplut.h"
#include "mtd16-csharp.h"
#include "mtd16-lua.h"
#include "mtd16-parser.h"
#include "namebytes.h"
#include "regularfile.h"

// Base name of argv[0] without its last suffix, set in main before run; usage and prefixappname
// put it in front of every message, e.g. "/usr/bin/kzmkmtd" gives "kzmkmtd".
QByteArray myname;
// Raised once for each -v given; main sets it to 0 before the options are read.
int verbose = 0;

namespace {

// Indentation beyond this many blanks is refused rather than allocated.
const unsigned MaxIndent = 1000;
// Prepend and append texts are a few lines; a larger file is refused rather
// than read without end (a device such as /dev/zero never ends).
const int MaxTextFileSize = 16 * 1024 * 1024;

// The codes lie above the range of any single character, so getopt_long can return them for the
// long-only options without clashing with a short letter.
enum OptionCode {
    OptDump = 1001,
    OptPrepend = 1100,
    OptAppend = 1101,
    OptSuffix = 1102,
    OptIndent = 1103,
    OptCppHeader = 1200,
    OptCppLut = 1201
};

// A colon after a letter means the option takes an argument, so -# takes a file name; the plain
// "?" makes -? come back as '?', the same code getopt_long gives for an error, and both end in the
// usage text.
const char shortOptions[] = "T:H:L:#:v?";

const struct option longOptions[] = {
    { "trace", required_argument, nullptr, 'T' },
    { "verbose", no_argument, nullptr, 'v' },
    { "help", no_argument, nullptr, '?' },
    { "header", required_argument, nullptr, 'H' },
    { "lua", required_argument, nullptr, 'L' },
    { "csharp", required_argument, nullptr, '#' },
    { "c++-header", required_argument, nullptr, OptCppHeader },
    { "c++-lut", required_argument, nullptr, OptCppLut },
    { "prepend", required_argument, nullptr, OptPrepend },
    { "append", required_argument, nullptr, OptAppend },
    { "suffix", required_argument, nullptr, OptSuffix },
    { "indent", required_argument, nullptr, OptIndent },
    { "dump", required_argument, nullptr, OptDump },
    { nullptr, 0, nullptr, 0 }
};

const char usageText[] =
    "\n"
    "Usage: %s [<options>] <inputfile>\n"
    "\n"
    "    -T,--trace=<n>          Enable tracing level <n>\n"
    "    -H,--header=<filename>  Write C-Style header\n"
    "    -L,--lua=<filename>     Write Lua-Style code\n"
    "    --c++-header=<filename> Write C++-Style header\n"
    "    --c++-lut=<filename>    Write C++-Style lookup table\n"
    "    -#,--csharp=<filename>  Write C#-Style code\n"
    "    --prepend=<filename>    (C++,C#) Prefix output with contents from file\n"
    "    --append=<filename>     (C++,C#) Add contents from file to end of output\n"
    "    --suffix=<text>         (C++,C#) Append text at end of each identifier\n"
    "\n";

// An empty path means that output was not asked for and is skipped; an indent of -1 means --indent
// was not given, and the writers keep their own layout.
struct Options
{
    int trace = 0;
    bool dump = false;
    int firstIndent = -1;
    int secondIndent = -1;
    QString header;
    QString lua;
    QString cppHeader;
    QString cppLut;
    QString csharp;
    QString prepend;
    QString append;
    QString suffix;
    QString input;
};

enum ParseResult { ParseOk, ParseUsage, ParseFailed };

// Returns the exit status, so that run can return it directly.
int usage()
{
    fprintf(stderr, usageText, myname.constData());
    return 1;
}

// Text that is not an unsigned decimal number counts as 0: "abc", "" and "-3" all give 0.
unsigned indentCount(const QString &text)
{
    bool ok = false;
    const unsigned count = text.toUInt(&ok, 10);
    return ok ? count : 0;
}

} // namespace

// Puts the program name before every line of a reader or writer message.
QString prefixappname(const QString &message)
{
    // Trailing empty parts are dropped so that a message ending in a newline gets no bare prefix
    // line: "a\nb\n" becomes "kzmkmtd: a\nkzmkmtd: b\n", and an empty message prints nothing.
    QStringList parts = message.split(QLatin1Char('\n'));
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    const QString prefix = QString::fromLocal8Bit(myname) + QStringLiteral(": ");
    QString result;
    for (const QString &part : parts)
        result += prefix + part + QLatin1Char('\n');
    return result;
}

namespace {

void printMessage(const QString &message)
{
    fputs(prefixappname(message).toLocal8Bit().constData(), stderr);
}

// A file named on the command line. False, with the refusal printed, for a
// name that Qt cannot carry unchanged.
bool nameArgument(const char *arg, QString *name)
{
    QString error;
    if (Tools::fileNameFromBytes(arg, name, &error))
        return true;
    printMessage(error);
    return false;
}

// The same with its separators made '/'.
bool pathArgument(const char *arg, QString *path)
{
    if (!nameArgument(arg, path))
        return false;
    *path = QDir::fromNativeSeparators(*path);
    return true;
}

// --indent: one count for both indentations, or two separated by ",".
bool parseIndent(const char *arg, Options *options)
{
    // "4" sets both indentations to 4, and "4,8" sets 4 and 8; any part after the second comma is
    // not read.
    const QStringList parts = QString::fromLocal8Bit(arg).split(QLatin1Char(','));
    const unsigned first = indentCount(parts.at(0));
    const unsigned second = parts.size() > 1 ? indentCount(parts.at(1)) : first;
    // Huge counts are refused, also those past the range of a signed number.
    if (first < MaxIndent && second < MaxIndent) {
        options->firstIndent = int(first);
        options->secondIndent = int(second);
        return true;
    }
    printMessage(QStringLiteral("Indentation too large: ") + QString::fromLocal8Bit(arg));
    return false;
}

ParseResult parseOptions(int argc, char *argv[], Options *options)
{
    int c;
    while ((c = getopt_long(argc, argv, shortOptions, longOptions, nullptr)) != -1) {
        switch (c) {
        case 'T': {
            bool ok = false;
            // A level that is not a decimal number turns tracing off rather than failing.
            const int level = QString::fromLocal8Bit(optarg).toInt(&ok, 10);
            options->trace = ok ? level : 0;
            break;
        }
        case 'v':
            ++verbose;
            break;
        case 'H':
            if (!pathArgument(optarg, &options->header))
                return ParseFailed;
            break;
        case 'L':
            if (!pathArgument(optarg, &options->lua))
                return ParseFailed;
            break;
        case '#':
            if (!pathArgument(optarg, &options->csharp))
                return ParseFailed;
            break;
        case OptCppHeader:
            if (!pathArgument(optarg, &options->cppHeader))
                return ParseFailed;
            break;
        case OptCppLut:
            if (!pathArgument(optarg, &options->cppLut))
                return ParseFailed;
            break;
        case OptPrepend:
            if (!pathArgument(optarg, &options->prepend))
                return ParseFailed;
            break;
        case OptAppend:
            if (!pathArgument(optarg, &options->append))
                return ParseFailed;
            break;
        case OptSuffix:
            // Taken as text, not as a file name, so its separators are left unchanged.
            options->suffix = QString::fromLocal8Bit(optarg);
            break;
        case OptIndent:
            if (!parseIndent(optarg, options))
                return ParseFailed;
            break;
        case OptDump:
            options->dump = true;
            break;
        default: // '?': unknown option, missing argument, -? or --help
            return ParseUsage;
        }
    }
    // Exactly one bare word must remain after the options; none or several bring the usage text.
    if (argc - optind != 1)
        return ParseUsage;
    // Only decoded, as the reader takes it.
    return nameArgument(argv[optind], &options->input) ? ParseOk : ParseFailed;
}

// Reads the whole of a prepend or append file as UTF-8.
bool readTextFile(const QString &path, QString *text)
{
    // Kept in the system's separators and encoding, for the messages only.
    const QByteArray native = QDir::toNativeSeparators(path).toLocal8Bit();
    // Only a regular file: a pipe would wait for a writer for ever.
    QFile file(path);
    QString reason;
    if (!Tools::openRegularFile(&file, -1, &reason)) {
        fprintf(stderr, "Failed to open %s\n", native.constData());
        return false;
    }
    // Line ends are read as '\n'.
    file.setTextModeEnabled(true);
    QByteArray data;
    char chunk[65536];
    qint64 count;
    while ((count = file.read(chunk, sizeof chunk)) > 0) {
        // Written as a subtraction so that the sum cannot overflow: data never grows past the
        // limit, so the right side stays non-negative. A file of exactly 16 MiB is read whole, and
        // one more byte is refused.
        if (count > MaxTextFileSize - data.size()) {
            fprintf(stderr, "Failed to read %s: file too large\n", native.constData());
            return false;
        }
        data.append(chunk, int(count));
    }
    // A negative count is a read error, which the loop above would otherwise end on silently.
    if (count < 0 || file.error() != QFileDevice::NoError) {
        fprintf(stderr, "Failed to read %s\n", native.constData());
        return false;
    }
    *text = QString::fromUtf8(data);
    return true;
}

template <class W>
bool writeOutput(W &writer, const MTD16::Item *tree, const QString &path)
{
    // An output that was not asked for counts as written, so the chain in run goes on.
    if (path.isEmpty())
        return true;
    if (writer.write(tree, path))
        return true;
    printMessage(writer.formatError());
    return false;
}

// The C++, C++ lookup-table and C# outputs take the layout options.
template <class W>
bool writeWithOptions(const Options &options, const QString &prependText, const QString &appendText,
                      const MTD16::Item *tree, const QString &path)
{
    if (path.isEmpty())
        return true;
    // Each output gets a fresh writer. parseIndent sets both indentations together, so the check
    // is true only when --indent was given.
    W writer;
    if (options.firstIndent >= 0 && options.secondIndent >= 0)
        writer.setIndent(options.firstIndent, options.secondIndent);
    writer.prependText = prependText;
    writer.appendText = appendText;
    writer.suffix = options.suffix;
    return writeOutput(writer, tree, path);
}

int run(int argc, char *argv[])
{
    Options options;
    switch (parseOptions(argc, argv, &options)) {
    case ParseUsage:
        return usage();
    case ParseFailed:
        return 1;
    case ParseOk:
        break;
    }

    MTD16::Parser parser;
    // Only whether tracing is on reaches the parser, not the level.
    parser.trace = options.trace != 0;
    parser.parse(options.input);
    // Warnings are printed even when the parse fails, and they come before the error.
    printMessage(parser.warnings);
    // The tree is taken over from the parser and stays owned here; the writers only get a raw
    // pointer, which is valid for as long as run lasts.
    const std::unique_ptr<MTD16::Item> tree = std::move(parser.root);
    if (!tree) {
        printMessage(parser.formatError());
        return 1;
    }
    if (options.dump)
        tree->dump(0);

    QString prependText;
    QString appendText;
    // Both texts are read before any output is written, so a missing or refused file stops the run
    // with nothing written, even when only the header or Lua output was asked for.
    if (!options.prepend.isEmpty() && !readTextFile(options.prepend, &prependText))
        return 1;
    if (!options.append.isEmpty() && !readTextFile(options.append, &appendText))
        return 1;

    // Fixed order; the first failed output stops the run.
    MTD16::WriterHeader header;
    MTD16::WriterLua lua;
    // The || chain writes in the order header, Lua, C++ header, C++ lookup table, C#; files
    // written before a failure stay on disk.
    if (!writeOutput(header, tree.get(), options.header) || !writeOutput(lua, tree.get(), options.lua)
        || !writeWithOptions<MTD16::WriterCpp>(options, prependText, appendText, tree.get(), options.cppHeader)
        || !writeWithOptions<MTD16::WriterCppLut>(options, prependText, appendText, tree.get(), options.cppLut)
        || !writeWithOptions<MTD16::WriterCs>(options, prependText, appendText, tree.get(), options.csharp))
        return 1;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object is made before any other Qt call.
    QCoreApplication app(argc, argv);
    myname = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toLocal8Bit();
    verbose = 0;
    return run(argc, argv);
}
