// kzreset: resets one device by a serial control line, a TCP text line or
// the DISCOVER reset frame, or, without a target, every active reset entry
// of the pool state file in the current folder.
#include "constants.h"
#include "identity.h"
#include "namebytes.h"
#include "personal-name.h"
#include "reset.h"
#include "reset_options.h"
#include "reset_reader.h"
#include "sleep.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <ctime>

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

// This user's personal copy of the file on this machine when there is one,
// since that is the pool kzmgr keeps; else the file itself.
QString preferPersonalCopy(const QString &shared)
{
    const QString personal = Tools::personalFileName(shared, Tools::fileUserName(), Tools::fileHostName());
    // Whatever stands under that name: the reader refuses what is no file.
    const QFileInfo info(personal);
    return info.exists() && info.isReadable() ? personal : shared;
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

// The entries of the state file that the command line names, else of the
// one in the current folder; false, with the reason printed, when there are
// none to reset.
bool stateFileEntries(const ResetOptions &options, QList<ResetSpec> *entries)
{
    const char *name = programName.constData();
    QString file;
    if (!options.stateFile.isNull()) {
        file = preferPersonalCopy(options.stateFile);
        if (!QFileInfo::exists(file)) {
            std::fprintf(stderr, "%s: %s: No such state file.\n", name, options.stateFile.toLocal8Bit().constData());
            return false;
        }
    } else {
        // Listed under a name that Qt changed, the folder would be another.
        QString folder;
        QString error;
        if (!Tools::currentFolder(&folder, &error)) {
            std::fprintf(stderr, "%s: %s\n", name, error.toLocal8Bit().constData());
            return false;
        }
        const StateFileChoice choice = chooseStateFile(folder);
        if (!choice.several.isEmpty()) {
            std::fprintf(stderr, "%s: Several state files in current directory: %s\n", name,
                         choice.several.join(QStringLiteral(", ")).toLocal8Bit().constData());
            std::fprintf(stderr, "%s: Name the one to use: %s <file>.kzn\n", name, name);
            return false;
        }
        file = choice.file;
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "%s: No state file found in current directory.\n", name);
        return false;
    }
    ResetReader reader;
    if (!reader.load(file, options.force)) {
        const QString reason = reader.openFailureReason();
        // A file that did not open has no place to name.
        const QString text =
            reason.isEmpty() ? reader.errorString() : file + QStringLiteral(": ") + reason + QLatin1Char('.');
        std::fprintf(stderr, "%s: %s\n", name, text.toLocal8Bit().constData());
        return false;
    }
    *entries = reader.entries();
    if (entries->isEmpty()) {
        std::fprintf(stderr, "%s: No active resets found in state file.\n", name);
        return false;
    }
    return true;
}

// Resets every entry in order, once, or for ever with random pauses between
// the passes; the exit status: 1 at the first failure.
int resetAll(const QList<ResetSpec> &entries, const ResetOptions &options)
{
    for (;;) {
        for (const ResetSpec &spec : entries) {
            if (options.verbosity) {
                std::printf("[%s] %s\n", programName.constData(), spec.dump().toLocal8Bit().constData());
                std::fflush(stdout);
            }
            if (!spec.resetTarget()) {
                std::fprintf(stderr, "%s: %s\n", programName.constData(), spec.error.toLocal8Bit().constData());
                return 1;
            }
        }
        if (!options.random)
            return 0;
        const int pause = options.randomMin + std::rand() % (options.randomMax - options.randomMin + 1);
        if (options.verbosity) {
            std::printf("Next hit in %ds\n", pause);
            std::fflush(stdout);
        }
        Tools::sleepFor(qint64(pause) * 1000);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // kzmgr's settings store holds the MAC vendor prefix.
    Tools::setApplicationIdentity(QLatin1String(Vz::ManagerApplication));

    programName = QFileInfo(QString::fromLocal8Bit(argc > 0 ? argv[0] : "kzreset")).completeBaseName().toLocal8Bit();

    const ResetOptions options = parseResetOptions(argc, argv);
    if (options.usage)
        return usage();
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", programName.constData(), options.error.toLocal8Bit().constData());
        return 1;
    }
    if (options.random)
        std::srand(unsigned(std::time(nullptr)));

    QList<ResetSpec> entries;
    if (options.target.mode != ResetSpec::None)
        entries.append(options.target);
    else if (!stateFileEntries(options, &entries))
        return 1;
    return resetAll(entries, options);
}
