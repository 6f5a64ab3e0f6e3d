#ifndef PROJECT_LOADER_H
#define PROJECT_LOADER_H

#include "project_spec.h"

#include <QString>

// Loads a project file of either format: format 2 first, format 1 only when
// the format-2 reader did not recognise the root element and its namespace.
class ProjectLoader
{
public:
    bool load(const QString &fileName, ProjectSpec *spec);

    // The message of the last failed load.
    QString errorString() const { return error; }
    // True when the last load read the old format (it is saved as format 2).
    bool oldFormat() const { return old; }

private:
    QString error;
    bool old = false;
};

#endif // PROJECT_LOADER_H
