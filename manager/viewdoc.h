#ifndef VIEWDOC_H
#define VIEWDOC_H

#include <QString>

class ProjectSpec;
class QWidget;

namespace Tools {

// Opens the SDK documentation in the desktop's browser; every failure ends
// in a message box over `parent`.
void viewDoc(QWidget *parent, const QString &sdk);
void viewDoc(QWidget *parent, const ProjectSpec &spec);

} // namespace Tools

#endif
