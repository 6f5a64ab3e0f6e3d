#include "project_loader.h"

#include "project_parser1.h"
#include "project_parser2.h"

#include <QCoreApplication>

bool ProjectLoader::load(const QString &fileName, ProjectSpec *spec)
{
    error.clear();
    old = false;

    ProjectParser2 parser2;
    if (parser2.parseProjectFile(fileName, spec))
        return true;
    if (parser2.formatRecognised) {
        error = parser2.errorString();
        return false;
    }

    // The old reader adds to the description: start it from scratch.
    *spec = ProjectSpec();
    ProjectParser1 parser1;
    if (parser1.parseProjectFile(fileName, spec)) {
        old = true;
        return true;
    }
    if (parser1.formatRecognised)
        error = parser1.errorString();
    else
        error = QCoreApplication::translate("ProjectLoader",
                                            "This is not a VantrelManager project file.");
    return false;
}
