#ifndef PROJECT_PARSER2_H
#define PROJECT_PARSER2_H

#include "project_spec.h"
#include "xml_file_parser.h"

#include <QString>

// Reads a project file of format 2, the current format.
class ProjectParser2 : public XmlFileParser
{
public:
    ProjectParser2();

    bool parseProjectFile(const QString &fileName, ProjectSpec *description);

    // The description being filled; null outside parseProjectFile.
    ProjectSpec *spec;
    // True once the root element and the format-2 namespace matched.
    bool formatRecognised;

private:
    enum Step { Child, End, Failed };

    bool parse();
    bool readProjectAttributes();
    bool readStartup();
    bool readTranslation();
    bool readMTD16();
    bool readProcessSpec(ProcessSpec *level);
    bool readPreprocess(ProcessSpec *level);
    bool readCompile(ProcessSpec *level);
    bool readTarget();
    bool readFilesystem();
    bool readMerge(FilesystemSpec *filesystem);

    Step nextChild();
    QString text(const char *attribute) const;
    bool readText(QString *out);
    bool readTristate(const char *attribute, Tristate *out);
    bool readInt(const char *attribute, int *out);
};

#endif // PROJECT_PARSER2_H
