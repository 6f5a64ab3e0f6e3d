/*
 * Opens SDK documentation: the name overload wraps the SDK name in an otherwise default
 * ProjectSpec, SDKInfo::docPath finds the path or an error text, and openFile hands the path to
 * the system. A failure shows a critical box titled after the parent's window, or with a
 * translated generic title when there is no parent.
 */
#include "viewdoc.h"

#include "openfile.h"
#include "project_spec.h"
#include "sdkinfo.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

namespace {

void critical(QWidget *parent, const QString &text)
{
    const QString title = parent ? parent->window()->windowTitle() : QCoreApplication::translate("Tools", "Error");
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Close, parent);
    box.exec();
}

} // namespace

namespace Tools {

void viewDoc(QWidget *parent, const QString &sdk)
{
    ProjectSpec spec;
    spec.setSdk(sdk);
    viewDoc(parent, spec);
}

void viewDoc(QWidget *parent, const ProjectSpec &spec)
{
    QString error;
    const QString path = SDKInfo::docPath(spec, &error);
    if (path.isEmpty()) {
        critical(parent, error);
        return;
    }
    if (!openFile(parent, path, QCoreApplication::translate("Tools", "Opening documentation...")))
        critical(parent, QCoreApplication::translate("Tools", "Your operating system refused to open %1.").arg(path));
}

} // namespace Tools
