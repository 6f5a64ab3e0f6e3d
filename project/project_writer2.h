#ifndef PROJECT_WRITER2_H
#define PROJECT_WRITER2_H

#include "project_spec.h"
#include "xml_file_writer.h"

#include <QCoreApplication>
#include <QString>

class QIODevice;

// Writes a project description as a project file of format 2.
class ProjectWriter2 : public XmlFileWriter
{
    Q_DECLARE_TR_FUNCTIONS(ProjectWriter2)

public:
    explicit ProjectWriter2(const ProjectSpec &spec);

    // Refuses a description that the reader would reject, before anything
    // is written; errorString() then says why.
    bool saveFile(const QString &path);
    bool save(QIODevice *device) override;
    void writeProcess(const ProcessSpec &level);

    // Why the last save failed: a refused description or the base's reason.
    QString errorString() const;

private:
    bool check();
    bool checkText(const QString &what, const QString &text);

    const ProjectSpec *spec;
    QString error;
};

#endif // PROJECT_WRITER2_H
