/*
 * Hands a local file to the desktop's default handler, optionally showing a notice box without
 * buttons while that handler is asked to start.
 */
#include "openfile.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace Tools {

bool openFile(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openFile(QWidget *parent, const QString &path, const QString &text)
{
    // The box lives on the stack and closes when the function returns, after openUrl has returned.
    QMessageBox box(parent);
    box.setText(text);
    box.setStandardButtons(QMessageBox::NoButton);
    box.show();
    // Paint the notice, but take no user input meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    return openFile(path);
}

} // namespace Tools
