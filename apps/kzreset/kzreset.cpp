// kzreset: resets one device by a serial control line, a TCP text line or
// the DISCOVER reset frame, or, without a target, every active reset entry
// of the pool state file in the current folder.
#include "constants.h"
#include "identity.h"
#include "namebytes.h"
#include "personal-name.h"
#include "reset.h"
#include "reset_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <getopt.h>
#include <unistd.h>

namespace {

QByteArray programName;

int usage()
{
    const char *p = programName.constData();
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "Usage: %s --device=<serial-device> [--pin=RTS|DTR] [--random=<min>-<max>]\n", p);
    std::fprintf(stderr, "       %s --host=<host> --port=<port> --text=<text> [--random=<min>-<max>]\n", p);
    std::fprintf(stderr, "       %s --mac=<mac> [--source=<source-ip>] [--random=<min>-<max>]\n", p);
    std::fprintf(stderr, "       %s\n", p);
    std::fprintf(stderr, "\n");
    return 1;
}

// The leading decimal digits of a text, as atoi reads them; false when the
// number does not fit in an int.
bool leadingNumber(const char *text, long long *value)
{
    errno = 0;
    char *end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    if (end == text) {
        *value = 0;
        return true;
    }
    if (errno == ERANGE || n > INT_MAX || n < INT_MIN)
        return false;
    *value = n;
    return true;
}

// "<min>-<max>" with 0 < min <= max.
bool parseRandom(const char *text, int *min, int *max)
{
    const char *dash = std::strchr(text, '-');
    if (!dash)
        return false;
    const std::string low(text, size_t(dash - text));
    long long a = 0, b = 0;
    if (!leadingNumber(low.c_str(), &a) || !leadingNumber(dash + 1, &b))
        return false;
    if (a <= 0 || b <= 0 || a > b)
        return false;
    *min = int(a);
    *max = int(b);
    return true;
}

QString optionText(const char *value)
{
    return value ? QString::fromLocal8Bit(value) : QString();
}

// A file named on the command line (a serial device, a state file). False,
// with the refusal printed, for a name that Qt would change: it would name
// another file.
bool fileArgument(const char *value, QString *name)
{
    QString error;
    if (Tools::fileNameFromBytes(value, name, &error))
        return true;
    std::fprintf(stderr, "%s: %s\n", programName.constData(), error.toLocal8Bit().constData());
    return false;
}

// This user's personal copy of the file on this machine when there is one,
// since that is the pool kzmgr keeps; else the file itself.
QString preferPersonalCopy(const QString &shared)
{
    const QString personal = Tools::personalFileName(shared, Tools::fileUserName(), Tools::fileHostName());
    // Whatever stands under that name: the reader refuses what is no file.
    const QFileInfo info(personal);
    return info.exists() && info.isReadable() ? personal : shared;
}

// A bare word that names a pool state file rather than a MAC.
bool isStateFileName(const char *word)
{
    return QString::fromLocal8Bit(word).endsWith(QLatin1String(".kzn"), Qt::CaseInsensitive);
}

// "<base>-<user>-<host>.<suffix>" beside "<base>.<suffix>": the personal copy
// that kzmgr keeps of a project's shared pool state file for some user and
// machine. User and host names hold letters and digits only.
bool isPersonalCopy(const QString &name, const QStringList &names)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
    static const QRegularExpression personal(QStringLiteral("^(.+)-[A-Za-z0-9]+-[A-Za-z0-9]+$"));
    const QRegularExpressionMatch m = personal.match(base);
    return m.hasMatch() && names.contains(m.captured(1) + suffix);
}

struct StateFileChoice
{
    QString file;        // the file to read; empty when there is none or no single one
    QStringList several; // the projects' files when there are several
};

// The pool state file of the current folder (`folder`) as kzmgr picks it:
// among the projects' shared files the one named like the folder, else the
// only one; then this user's personal copy of it on this machine when there
// is one.
StateFileChoice chooseStateFile(const QString &folder)
{
    StateFileChoice choice;
    const QDir dir(folder);
    // Name filters compare without regard to case; hidden files are left
    // out. Pipes and devices are listed, so that the reader can refuse them.
    const QStringList names = dir.entryList(QStringList(QStringLiteral("*.kzn")),
                                            QDir::Files | QDir::System | QDir::Readable, QDir::Name);
    QStringList projects;
    for (const QString &name : names)
        if (!isPersonalCopy(name, names))
            projects << name;
    const QString folderName = QFileInfo(dir.absolutePath()).fileName();
    QString shared;
    for (const QString &name : qAsConst(projects))
        if (name.section(QLatin1Char('.'), 0, 0) == folderName) {
            shared = name;
            break;
        }
    if (shared.isEmpty() && projects.size() == 1)
        shared = projects.first();
    if (shared.isEmpty()) {
        if (projects.size() > 1)
            choice.several = projects;
        return choice;
    }
    choice.file = preferPersonalCopy(shared);
    return choice;
}

enum { OptRandom = 256 };

} // namespace

int main(int argc, char **argv)
{
    // kzmgr's settings store holds the MAC vendor prefix.
    Tools::setApplicationIdentity(QLatin1String(Vz::ManagerApplication));

    programName = QFileInfo(QString::fromLocal8Bit(argc > 0 ? argv[0] : "kzreset")).completeBaseName().toLocal8Bit();

    static const option longOptions[] = {
        {"verbose", no_argument, nullptr, 'v'},
        {"quiet", no_argument, nullptr, 'q'},
        {"force", no_argument, nullptr, 'F'},
        {"device", required_argument, nullptr, 'd'},
        {"pin", required_argument, nullptr, 'p'},
        {"host", required_argument, nullptr, 'h'},
        {"port", required_argument, nullptr, 'P'},
        {"text", required_argument, nullptr, 't'},
        {"mac", required_argument, nullptr, 'm'},
        {"source", required_argument, nullptr, 's'},
        {"random", required_argument, nullptr, OptRandom},
        {"help", no_argument, nullptr, '?'},
        {nullptr, 0, nullptr, 0},
    };

    const char *device = nullptr, *pin = nullptr, *host = nullptr, *port = nullptr;
    const char *text = nullptr, *mac = nullptr, *source = nullptr;
    bool force = false;
    int verbosity = 1;
    bool random = false;
    int randomMin = 0, randomMax = 0;

    int c;
    while ((c = getopt_long(argc, argv, "vqFd:p:h:P:t:m:s:?", longOptions, nullptr)) != -1) {
        switch (c) {
        case 'v':
            ++verbosity;
            break;
        case 'q':
            verbosity = 0;
            break;
        case 'F':
            force = true;
            break;
        case 'd':
            device = optarg;
            break;
        case 'p':
            pin = optarg;
            break;
        case 'h':
            host = optarg;
            break;
        case 'P':
            port = optarg;
            break;
        case 't':
            text = optarg;
            break;
        case 'm':
            mac = optarg;
            break;
        case 's':
            source = optarg;
            break;
        case OptRandom:
            if (!parseRandom(optarg, &randomMin, &randomMax))
                return usage();
            random = true;
            std::srand(unsigned(std::time(nullptr)));
            break;
        default: // --help, -?, an unknown option or a missing argument
            return usage();
        }
    }
    // A bare word names the MAC, or the state file to work through.
    const char *named = nullptr;
    if (!mac && optind < argc) {
        if (isStateFileName(argv[optind]))
            named = argv[optind];
        else
            mac = argv[optind];
    }
    if (named && (device || host))
        return usage();

    QList<ResetSpec> entries;
    if (device) {
        if (port || host || mac || text || source)
            return usage();
        ResetSpec spec;
        spec.mode = ResetSpec::Serial;
        if (!fileArgument(device, &spec.location))
            return 1;
        spec.pin = pin ? optionText(pin) : QStringLiteral("RTS");
        entries.append(spec);
    } else if (mac) {
        if (pin || port || host || text)
            return usage();
        ResetSpec spec;
        spec.mode = ResetSpec::MAC;
        spec.location = optionText(mac);
        spec.source = optionText(source);
        entries.append(spec);
    } else if (host) {
        if (pin || source)
            return usage();
        ResetSpec spec;
        spec.mode = ResetSpec::TCP;
        spec.location = optionText(host) + QLatin1Char(':')
            + (port ? optionText(port) : QString::fromLatin1(ResetSpec::DefaultTcpPort));
        spec.pin = text ? optionText(text) : QStringLiteral("RTS=1 PAUSE=10 RTS=0");
        entries.append(spec);
    } else {
        QString file;
        if (named) {
            if (!fileArgument(named, &file))
                return 1;
            file = preferPersonalCopy(file);
            if (!QFileInfo::exists(file)) {
                std::fprintf(stderr, "%s: %s: No such state file.\n", programName.constData(), named);
                return 1;
            }
        } else {
            // Listed under a name that Qt changed, the folder would be another.
            QString folder;
            QString error;
            if (!Tools::currentFolder(&folder, &error)) {
                std::fprintf(stderr, "%s: %s\n", programName.constData(), error.toLocal8Bit().constData());
                return 1;
            }
            const StateFileChoice choice = chooseStateFile(folder);
            if (!choice.several.isEmpty()) {
                std::fprintf(stderr, "%s: Several state files in current directory: %s\n", programName.constData(),
                             choice.several.join(QStringLiteral(", ")).toLocal8Bit().constData());
                std::fprintf(stderr, "%s: Name the one to use: %s <file>.kzn\n", programName.constData(),
                             programName.constData());
                return 1;
            }
            file = choice.file;
        }
        if (file.isEmpty()) {
            std::fprintf(stderr, "%s: No state file found in current directory.\n", programName.constData());
            return 1;
        }
        ResetReader reader;
        if (!reader.load(file, force)) {
            const QString reason = reader.openFailureReason();
            // A file that did not open has no place to name.
            const QString text =
                reason.isEmpty() ? reader.errorString() : file + QStringLiteral(": ") + reason + QLatin1Char('.');
            std::fprintf(stderr, "%s: %s\n", programName.constData(), text.toLocal8Bit().constData());
            return 1;
        }
        entries = reader.entries();
        if (entries.isEmpty()) {
            std::fprintf(stderr, "%s: No active resets found in state file.\n", programName.constData());
            return 1;
        }
    }

    for (;;) {
        for (const ResetSpec &spec : qAsConst(entries)) {
            if (verbosity) {
                std::printf("[%s] %s\n", programName.constData(), spec.dump().toLocal8Bit().constData());
                std::fflush(stdout);
            }
            if (!spec.resetTarget()) {
                std::fprintf(stderr, "%s: %s\n", programName.constData(), spec.error.toLocal8Bit().constData());
                return 1;
            }
        }
        if (!random)
            return 0;
        const int pause = randomMin + std::rand() % (randomMax - randomMin + 1);
        if (verbosity) {
            std::printf("Next hit in %ds\n", pause);
            std::fflush(stdout);
        }
        ::sleep(unsigned(pause));
    }
}
