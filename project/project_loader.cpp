#include "project_loader.h"

#include "project_parser1.h"
#include "project_parser2.h"
#include "regularfile.h"
#include "xml_file_parser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

bool ProjectLoader::load(const QString &fileName, ProjectSpec *spec)
{
    error.clear();
    old = false;

    // A file that cannot be read is no project only in the sense that it
    // cannot be looked at: say why.
    QFile file(fileName);
    if (QFileInfo(fileName).isDir()) {
        error = QCoreApplication::translate("ProjectLoader", "The file cannot be read: it is a folder.");
        return false;
    }
    // Neither a pipe, which would block, nor a file far beyond any project.
    QString reason;
    if (!Tools::openRegularFile(&file, XmlFileParser::MaxFileSize, &reason)) {
        error = QCoreApplication::translate("ProjectLoader", "The file cannot be read: %1").arg(reason);
        return false;
    }
    file.close();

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
