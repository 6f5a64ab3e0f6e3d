// kzmake: builds one project from the command line.

#include "filetime.h"
#include "findprofile.h"
#include "interruption.h"
#include "namebytes.h"
#include "project.h"
#include "project_loader.h"
#include "report_parser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <getopt.h>

namespace {

// Set first in main from argv[0] without its last suffix, in the local 8-bit encoding; it prefixes
// every message line.
QByteArray programName;

void printLine(const QString &text)
{
    // Flushed at once so that each line is out before anything started afterwards writes to
    // standard error.
    std::fprintf(stderr, "[%s] %s\n", programName.constData(), text.toLocal8Bit().constData());
    std::fflush(stderr);
}

int usage()
{
    std::fprintf(stderr, "\nUsage: %s [--all] [--clearobsolete] <projectfile>\n",
                 programName.constData());
    // Returns 1 so that callers can hand it straight back as the exit status.
    return 1;
}

// The one concrete project of kzmake: progress goes to standard error.
class MakeProject : public Project
{
public:
    explicit MakeProject(const ProjectSpec &spec) : Project(spec) {}

    void msg(const QString &text) override { printLine(text); }
};

// Codes from 256 up cannot collide with the one-character codes that getopt_long returns for the
// short options.
enum LongOnly { OptClearObsolete = 256, OptCleanFirmwareFolder };

// Reads the translation report from the object folder, when there is one, and prints one line per
// report to standard output; a parse failure is only reported and leaves the exit status at 0.
void printReport(const ProjectSpec &spec)
{
    const QString path = spec.objectFilePath(QStringLiteral("translations/report.xml"));
    if (!QFileInfo::exists(path))
        return;
    TranslationReportParser parser;
    if (!parser.parse(path)) {
        printLine(parser.errorString());
        return;
    }
    for (const TranslationReport &report : qAsConst(parser.reports)) {
        std::printf("%s: %s->%s: %u total, %u unfinished, %u obsolete\n",
                    report.fileName.toLocal8Bit().constData(),
                    report.sourceLanguage.toLocal8Bit().constData(),
                    report.language.toLocal8Bit().constData(), report.total, report.unfinished,
                    report.obsolete);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    programName = QFileInfo(QFile::decodeName(argv[0])).completeBaseName().toLocal8Bit();

    static const option longOptions[] = {
        {"all", no_argument, nullptr, 'A'},
        {"clearobsolete", no_argument, nullptr, OptClearObsolete},
        {"noobsolete", no_argument, nullptr, OptClearObsolete},
        {"cleanfirmwarefolder", no_argument, nullptr, OptCleanFirmwareFolder},
        {"report", no_argument, nullptr, 'R'},
        {"verbose", no_argument, nullptr, 'v'},
        {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, '?'},
        {nullptr, 0, nullptr, 0},
    };

    // The operation options overwrite one another: the last one given wins.
    Project::Operation operation = Project::Build;
    int verbosity = 1;
    bool report = false;
    for (;;) {
        // getopt_long returns '?' both for --help and for an unknown option, so both end in the
        // usage text.
        const int c = getopt_long(argc, argv, "AvDqR?", longOptions, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 'A': operation = Project::RebuildAll; break;
        case OptClearObsolete: operation = Project::ClearObsolete; break;
        case OptCleanFirmwareFolder: operation = Project::CleanFirmwareFolder; break;
        case 'R': report = true; break;
        case 'v': ++verbosity; break;
        // Order counts: "-q -v" ends at verbosity 1, "-v -q" at 0.
        case 'q': verbosity = 0; break;
        default: return usage();
        }
    }

    QString file;
    if (optind < argc) {
        if (optind + 1 < argc)
            return usage();
        // Names are file-system bytes: one that Qt would change is refused.
        QString error;
        if (!Tools::fileNameFromBytes(argv[optind], &file, &error)) {
            printLine(error);
            return 1;
        }
    }
    {
        // The build makes paths absolute from here: under a changed name
        // they would lead into another folder.
        QString folder;
        QString error;
        // Only the success of the call matters here; the folder it returns is not used.
        if (!Tools::currentFolder(&folder, &error)) {
            printLine(error);
            return 1;
        }
    }
    if (file.isEmpty()) {
        // Without an operand, the one .kzp file of the current folder is built.
        file = Tools::findProfile(QString(), QStringLiteral("kzp"));
        if (file.isEmpty()) {
            printLine(QCoreApplication::translate("kzmake",
                                                  "Cannot find a unique profile in current directory."));
            return 1;
        }
    }

    ProjectSpec spec;
    spec.verbose = verbosity;
    {
        ProjectLoader loader;
        if (!loader.load(file, &spec)) {
            printLine(file + QStringLiteral(": ") + loader.errorString());
            return 1;
        }
    }
    // Set again after loading, so the command-line verbosity holds even if the loaded description
    // changed it.
    spec.verbose = verbosity;

    // Ctrl-C ends the running step like a failed one, which removes what it
    // was making; then kzmake ends as interrupted.
    Interruption::catchSignals();
    MakeProject project(spec);
    project.projectTime = Tools::modificationTime(file);
    const bool ok = project.run(operation);
    // Checked before the result, so an interrupted run ends through endProgram even when run
    // reported success.
    if (Interruption::pending()) {
        printLine(project.errorString());
        Interruption::endProgram();
    }
    if (!ok) {
        printLine(project.errorString());
        return 1;
    }
    // The report is printed only after a successful run.
    if (report)
        printReport(spec);
    return 0;
}
