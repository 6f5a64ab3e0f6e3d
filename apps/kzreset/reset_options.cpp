#include "reset_options.h"

#include "namebytes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <vector>

namespace {

enum { OptRandom = 256, OptHelp };

const char ShortOptions[] = "vqFd:p:h:P:t:m:s:?";

const option LongOptions[] = {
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
    {"help", no_argument, nullptr, OptHelp},
    {nullptr, 0, nullptr, 0},
};

// The values of the target options as given, null when absent; the last of
// each counts.
struct Given
{
    QString device;
    QByteArray deviceBytes; // the device's name as given, for the file name
    QString pin;
    QString host;
    QString port;
    QString text;
    QString mac; // --mac, else the first bare word unless it names a state file
    QString source;
};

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
bool parseRandom(const char *text, ResetOptions *options)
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
    options->random = true;
    options->randomMin = int(a);
    options->randomMax = int(b);
    return true;
}

// A bare word that names a pool state file rather than a MAC.
bool isStateFileName(const char *word)
{
    return QString::fromLocal8Bit(word).endsWith(QLatin1String(".kzn"), Qt::CaseInsensitive);
}

// Whether the '?' that the option parser returned stands for -? rather than
// an option it refused. It came from the word it went past, or, within a
// group of short options, from the word it is in (`before`: optind before
// the call); there the first letter other than the plain flags is the one.
bool askedForHelp(char **args, int before)
{
    // (A fresh scan starts with optind 0, at the word after the program's.)
    const int past = optind - 1;
    const char *word = past >= before && past > 0 && args[past][0] == '-' ? args[past] : args[optind];
    if (!word || word[0] != '-' || word[1] == '-')
        return false;
    const char *letter = word + 1;
    for (const char *known; *letter && *letter != '?' && (known = std::strchr(ShortOptions, *letter))
                            && known[1] != ':';)
        ++letter;
    return *letter == '?';
}

// Reads the options in order; false at the first that makes the usage text
// due, which ends the reading there.
bool readOptions(int argc, char **args, ResetOptions *options, Given *given)
{
    optind = 0; // a fresh scan, whatever ran before
    opterr = 1;
    for (;;) {
        const int before = optind;
        const int c = getopt_long(argc, args, ShortOptions, LongOptions, nullptr);
        switch (c) {
        case -1: return true;
        case 'v': ++options->verbosity; break;
        case 'q': options->verbosity = 0; break;
        case 'F': options->force = true; break;
        case 'd':
            given->device = QString::fromLocal8Bit(optarg);
            given->deviceBytes = optarg;
            break;
        case 'p': given->pin = QString::fromLocal8Bit(optarg); break;
        case 'h': given->host = QString::fromLocal8Bit(optarg); break;
        case 'P': given->port = QString::fromLocal8Bit(optarg); break;
        case 't': given->text = QString::fromLocal8Bit(optarg); break;
        case 'm': given->mac = QString::fromLocal8Bit(optarg); break;
        case 's': given->source = QString::fromLocal8Bit(optarg); break;
        case OptRandom:
            if (!parseRandom(optarg, options))
                return false;
            break;
        case OptHelp:
            options->help = true;
            return false;
        default: // -?, an unknown option or a missing argument
            options->help = c == '?' && askedForHelp(args, before);
            return false;
        }
    }
}

// The entry of the target options, in the order of precedence device, MAC,
// host; false when others stand beside the one chosen.
bool chooseTarget(const Given &given, ResetSpec *target)
{
    if (!given.device.isNull()) {
        if (!given.port.isNull() || !given.host.isNull() || !given.mac.isNull() || !given.text.isNull()
            || !given.source.isNull())
            return false;
        target->mode = ResetSpec::Serial;
        target->location = given.device;
        target->pin = given.pin.isNull() ? QStringLiteral("RTS") : given.pin;
    } else if (!given.mac.isNull()) {
        if (!given.pin.isNull() || !given.port.isNull() || !given.host.isNull() || !given.text.isNull())
            return false;
        target->mode = ResetSpec::MAC;
        target->location = given.mac;
        target->source = given.source;
    } else if (!given.host.isNull()) {
        if (!given.pin.isNull() || !given.source.isNull())
            return false;
        target->mode = ResetSpec::TCP;
        target->location = given.host + QLatin1Char(':')
            + (given.port.isNull() ? QString::fromLatin1(ResetSpec::DefaultTcpPort) : given.port);
        target->pin = given.text.isNull() ? QStringLiteral("RTS=1 PAUSE=10 RTS=0") : given.text;
    }
    return true;
}

} // namespace

ResetOptions parseResetOptions(int argc, char *const argv[])
{
    ResetOptions options;
    // The parser moves the bare words behind the options: it works on a
    // copy of the pointers.
    std::vector<char *> args(argv, argv + argc);
    args.push_back(nullptr);
    Given given;
    if (!readOptions(argc, args.data(), &options, &given)) {
        options.usage = true;
        return options;
    }
    // A bare word names the MAC, or the state file to work through.
    QByteArray stateFile;
    if (given.mac.isNull() && optind < argc) {
        const char *word = args[size_t(optind)];
        if (isStateFileName(word)) {
            options.stateFile = QString::fromLocal8Bit(word);
            stateFile = word;
        } else {
            given.mac = QString::fromLocal8Bit(word);
        }
    }
    if ((!options.stateFile.isNull() && (!given.device.isNull() || !given.host.isNull()))
        || !chooseTarget(given, &options.target)) {
        options.usage = true;
        return options;
    }
    // The files, by their bytes: a name that Qt would change names another.
    if (options.target.mode == ResetSpec::Serial)
        Tools::fileNameFromBytes(given.deviceBytes, &options.target.location, &options.error);
    else if (!options.stateFile.isNull())
        Tools::fileNameFromBytes(stateFile, &options.stateFile, &options.error);
    return options;
}
