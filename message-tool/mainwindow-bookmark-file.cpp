// The main window's bookmark files: opening, saving, and the question
// about bookmarks that no file holds yet.

#include "mainwindow.h"

#include "allfiles.h"
#include "bookmark-file.h"
#include "bookmark-list.h"
#include "lastpath.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Settings key for the path the bookmark file dialogs start from; loading and saving through the
// dialogs store the chosen path under it.
const char LastBookmarksPathKey[] = "MainWindow/LastBookmarksPath";

QString bookmarkDialogStart()
{
    return Tools::lastPath(QLatin1String(LastBookmarksPathKey));
}

void rememberBookmarkPath(const QString &path)
{
    Tools::rememberPath(QLatin1String(LastBookmarksPathKey), path);
}

} // namespace

QString MainWindow::bookmarkFilter() const
{
    return tr("Bookmarks") + QLatin1String(" (*.mtdbm);;") + Tools::allFilesFilter();
}

// The file is parsed into a fresh list; warnings are shown even when parsing fails. On failure
// that list is deleted and the current bookmarks stay as they were. On success it replaces them
// and its path is the one a plain save writes to.
bool MainWindow::loadBookmarks(const QString &name)
{
    auto *list = new BookmarkList(this);
    BookmarkParser reader(list);
    const bool ok = reader.parse(name);
    // Marked clean so that a freshly loaded list does not count as unsaved.
    list->setClean();
    if (!reader.warnings.isEmpty())
        message(reader.warnings);
    if (!ok) {
        delete list;
        message(reader.formatError(), StyleColor::Error, tr("Bookmarks"));
        return false;
    }
    setBookmarks(list);
    message(tr("Loaded bookmarks from %1").arg(QDir::toNativeSeparators(QFileInfo(name).fileName())));
    m_bookmarksPath = name;
    return true;
}

bool MainWindow::saveBookmarks(const QString &name)
{
    BookmarkWriter writer;
    // Only a successful write marks the list clean; after a failure it stays dirty, so closing
    // still asks.
    if (!writer.write(m_bookmarkList, name)) {
        message(writer.errorString(), StyleColor::Error, tr("Bookmarks"));
        return false;
    }
    m_bookmarkList->setClean();
    if (!writer.warningString().isEmpty())
        message(writer.warningString(), StyleColor::Error, tr("Bookmarks"));
    return true;
}

void MainWindow::onOpenBookmarks()
{
    if (!canDiscard())
        return;
    const QString name =
        QFileDialog::getOpenFileName(this, tr("Open Bookmarks"), bookmarkDialogStart(), bookmarkFilter());
    if (!name.isEmpty() && loadBookmarks(name))
        rememberBookmarkPath(name);
}

bool MainWindow::onSaveBookmarks()
{
    // With no path yet, saving asks for a file name first.
    return m_bookmarksPath.isEmpty() ? onSaveBookmarksAs() : saveBookmarks(m_bookmarksPath);
}

bool MainWindow::onSaveBookmarksAs()
{
    const QString name =
        QFileDialog::getSaveFileName(this, tr("Save Bookmarks"), bookmarkDialogStart(), bookmarkFilter());
    if (name.isEmpty() || !saveBookmarks(name))
        return false;
    rememberBookmarkPath(name);
    return true;
}

// True when there is nothing to lose, when the user discards, or when the save succeeds. Cancel,
// closing the box, or a cancelled or failed save all keep the bookmarks and return false.
bool MainWindow::canDiscard()
{
    if (!m_bookmarkList || !m_bookmarkList->isDirty())
        return true;
    switch (QMessageBox::question(this, windowTitle(), tr("There are unsaved bookmarks. What do you want to do?"),
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                  QMessageBox::Cancel)) {
    case QMessageBox::Discard:
        return true;
    case QMessageBox::Save:
        // A cancelled file dialog or a failed write returns false, so the caller stops too.
        return onSaveBookmarks();
    default:
        return false;
    }
}
