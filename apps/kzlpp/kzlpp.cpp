// kzlpp: applies C-preprocessor-style directives to one Lua source.
#include "lua-parser.h"
#include "namebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

void usage()
{
    static const char *const lines[] = {
        "",
        "Usage: %s [arguments] [<infile>]",
        "",
        "  <infile>                    Input file (default: stdin)",
        "  -o, --out=<file>            Output file (default: stdout)",
        "",
        "  -I <path>                   Add <path> to search path for include files",
        "  -R, --root <path>           Generate filename directives relative to this",
        "",
        "  -D XXX                      Define symbol XXX to 1",
        "  -D XXX=YYY                  Define symbol XXX to YYY",
        "  -U XXX                      Remove definition of symbol XXX",
        "",
        "  -s, --strip                 Strip comments from output file",
        "  -t, --trim                  Remove most of unnecessary whitespace",
        "  -C, --collapse              Collapse multiple newlines",
        "  -E, -Werror                 Treat warnings as errors",
        "  -P, --nolines               Don't generate #line directives",
        "",
    };
    QByteArray text;
    for (const char *line : lines)
        text += QByteArray(line).replace("%s", myname) + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

// Whether an option word takes the next word as its argument, so that
// the next word is no option of its own ("-o", "-PI", "--out", "--ro").
bool takesNextWord(const char *word)
{
    if (word[0] != '-' || word[1] == '\0')
        return false;
    if (word[1] == '-') {
        const char *name = word + 2;
        const size_t n = std::strlen(name);
        if (n == 0 || std::strchr(name, '='))
            return false;
        return std::strncmp("out", name, n) == 0 || std::strncmp("root", name, n) == 0;
    }
    for (const char *p = word + 1; *p; ++p) {
        if (std::strchr("oIRDU", *p))
            return p[1] == '\0';
    }
    return false;
}

// A path argument with its separators made '/'. False, with the refusal on
// standard error, for a name that Qt cannot carry unchanged.
bool pathArgument(const char *text, QString *path)
{
    QString name;
    QString error;
    if (!Tools::fileNameFromBytes(text, &name, &error)) {
        const QByteArray line = myname + ": " + error.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return false;
    }
    *path = QDir::fromNativeSeparators(name);
    return true;
}

int run(int argc, char **argv)
{
    LuaParser parser;

    // The option parser's own diagnostics name the program as myname.
    std::vector<char *> args(argv, argv + argc);
    args.push_back(nullptr);
    QByteArray name = myname;
    args[0] = name.data();
    // The usage text shows -Werror with one dash; take it as --Werror
    // where it stands as an option, not as another option's argument.
    static char werror[] = "--Werror";
    for (int i = 1; i < argc && std::strcmp(args[size_t(i)], "--") != 0; ++i) {
        if (std::strcmp(args[size_t(i)], "-Werror") == 0)
            args[size_t(i)] = werror;
        else if (takesNextWord(args[size_t(i)]))
            ++i;
    }

    static const option longOptions[] = {
        {"out", required_argument, nullptr, 'o'},
        {"root", required_argument, nullptr, 'R'},
        {"strip", no_argument, nullptr, 's'},
        {"trim", no_argument, nullptr, 't'},
        {"collapse", no_argument, nullptr, 'C'},
        {"Werror", no_argument, nullptr, 'E'},
        {"nolines", no_argument, nullptr, 'P'},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    static const char shortOptions[] = "o:I:R:D:U:stCEPvh?";

    QString outputName;
    QString path;
    optind = 1;
    opterr = 1;
    for (;;) {
        const int c = getopt_long(argc, args.data(), shortOptions, longOptions, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 'o':
            if (!pathArgument(optarg, &outputName))
                return 1;
            break;
        case 'I':
            if (!pathArgument(optarg, &path))
                return 1;
            parser.addIncludePath(path);
            break;
        case 'R':
            if (!pathArgument(optarg, &path))
                return 1;
            parser.setRootDirectory(path);
            break;
        case 'D': {
            const QByteArray text(optarg);
            const int eq = text.indexOf('=');
            if (eq < 0)
                parser.addDefinition(text, "1");
            else
                parser.addDefinition(text.left(eq), text.mid(eq + 1));
            break;
        }
        case 'U':
            parser.removeDefinition(QByteArray(optarg));
            break;
        case 's':
            parser.strip = true;
            break;
        case 't':
            parser.trim = true;
            break;
        case 'C':
            parser.collapse = true;
            break;
        case 'E':
            parser.warningsAsErrors = true;
            break;
        case 'P':
            parser.lineDirectives = false;
            break;
        case 'v':
            ++verbose;
            break;
        default:  // -h, -?, unknown options, missing arguments
            usage();
            return 1;
        }
        if (parser.aborted())
            return 1;
    }

    QString inputName = QStringLiteral("-");
    const int rest = argc - optind;
    if (rest > 1) {
        usage();
        return 1;
    }
    if (rest == 1 && !pathArgument(args[size_t(optind)], &inputName))
        return 1;

    const bool ok = parser.parse(inputName, outputName);
    if (parser.scannerFailed())
        return 2;
    return ok ? 0 : 1;
}

// A closed standard descriptor is held by a placeholder of the wrong
// direction, so that no file opened later takes its number and the
// program reports it as unusable instead of reading or writing elsewhere.
void holdClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0)
            continue;
        const int placeholder = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (placeholder >= 0 && placeholder != fd) {
            ::dup2(placeholder, fd);
            ::close(placeholder);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    holdClosedStandardDescriptors();
    QCoreApplication app(argc, argv);
    myname = QFile::encodeName(QFileInfo(QFile::decodeName(argv[0])).baseName());
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "%s: Out of memory\n", myname.constData());
        return 2;
    }
}
