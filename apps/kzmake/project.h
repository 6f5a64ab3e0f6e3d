#ifndef KZMAKE_PROJECT_H
#define KZMAKE_PROJECT_H

#include "project_spec.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// kzmake's build driver: one operation on one project description, every
// outside program started through the tool runner (runCommand).
class Project
{
    Q_DECLARE_TR_FUNCTIONS(Project)

public:
    enum Operation {
        Build = 0,
        RebuildAll = 1,
        ClearObsolete = 2,
        CleanFirmwareFolder = 3
    };

    explicit Project(const ProjectSpec &spec);

    // Reports one line of progress, a warning or a logged command.
    virtual void msg(const QString &text) = 0;

    bool run(Operation op);

    // Sets the error text; always returns false.
    bool raiseError(const QString &text);

    bool runTool(const QString &name, const QStringList &args, int verbosity);
    bool runToolIn(const QString &dir, const QString &name, const QStringList &args,
                   int verbosity);
    // `direct`: pass the arguments as they are, however many (for a tool
    // without a response-file form).
    bool runCommand(const QString &dir, const QString &name, const QString &program,
                    const QStringList &args, int verbosity, bool direct = false);

    // runTool for a step that makes `outputs`: when the tool fails or is
    // interrupted, they are removed, as make removes the target of a recipe
    // that failed, so that nothing half made passes for up to date.
    bool runToolMaking(const QString &name, const QStringList &args, int verbosity,
                       const QStringList &outputs);

    // Makes room for the object file `name` and remembers its path in *path.
    bool prepareTemporaryFile(const QString &name, QString *path);

    bool buildProject(bool force);
    bool clearObsolete();
    // Removes this project's images from the output folder; a file that
    // cannot be removed is reported, and the operation goes on.
    void cleanFirmwareFolder();

    QString generateVersion();
    QString runSvnversion();

    QString errorString() const { return error; }

    const ProjectSpec &spec;
    QString error;
    // The project file's modification time in milliseconds (Tools::modificationTime).
    qint64 projectTime = -1;

protected:
    // Made and destroyed as the concrete type only.
    ~Project() = default;

private:
    bool checkPlainNames();
};

#endif // KZMAKE_PROJECT_H
