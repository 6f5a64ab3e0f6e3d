#ifndef PROJECT_PARSER1_H
#define PROJECT_PARSER1_H

#include "project_spec.h"

#include <QString>
#include <QXmlDefaultHandler>

// The older project file format is read with the SAX reader, which Qt 5.15
// marks deprecated; it is still the right tool for this event-driven handler.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

// Reads a project file of format 1 (read-only; files are saved in format 2).
class ProjectParser1 : public QXmlDefaultHandler
{
public:
    ProjectParser1();
    ~ProjectParser1() override;

    bool parseProjectFile(const QString &fileName, ProjectSpec *spec);
    QString errorString() const override;

    bool startDocument() override;
    bool startElement(const QString &namespaceURI, const QString &localName,
                      const QString &qName, const QXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceURI, const QString &localName,
                    const QString &qName) override;
    bool characters(const QString &text) override;

    // True once the root element and its namespace matched (current or last parse).
    bool formatRecognised;

private:
    bool checkNameSpace(const QString &uri);
    bool decodeTristate(const QXmlAttributes &attributes, const QString &name, Tristate *out);
    bool enterProject(const QXmlAttributes &attributes);
    bool enterFilesystem(const QXmlAttributes &attributes);
    bool enterMerge(const QXmlAttributes &attributes);
    bool enterTarget(const QXmlAttributes &attributes);
    void charactersMerge(const QString &text);
    void resetParser();
    bool fail(const QString &message);

    ProjectSpec *spec;
    int state;
    QString error;
    FilesystemSpec filesystem;
    MergeSpec merge;
    TargetSpec target;
};

QT_WARNING_POP

#endif // PROJECT_PARSER1_H
