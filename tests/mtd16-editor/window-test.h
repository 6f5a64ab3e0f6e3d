// Reaches into the editor window the way a user does: menus by their texts,
// the tree, and the parts a user sees (title, bar, docks).
#ifndef TESTS_MTD16_EDITOR_WINDOW_TEST_H
#define TESTS_MTD16_EDITOR_WINDOW_TEST_H

#include "editor-test.h"
#include "dialog_answers.h"

#include "file-changed-widget.h"
#include "mtd16-editor-model.h"
#include "mtd16-editor-window.h"
#include "tree-view.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextEdit>
#include <QUndoStack>

namespace WindowTest {

inline RowTreeView *view(const MTD16::EditorWindow &w)
{
    return w.findChild<RowTreeView *>(QStringLiteral("m_view"));
}

inline MTD16::EditorModel *model(const MTD16::EditorWindow &w)
{
    return qobject_cast<MTD16::EditorModel *>(view(w)->model());
}

inline QUndoStack *stack(const MTD16::EditorWindow &w)
{
    return w.findChild<QUndoStack *>();
}

inline FileChangedWidget *bar(const MTD16::EditorWindow &w)
{
    return w.findChild<FileChangedWidget *>(QStringLiteral("m_wdg_file_changed"));
}

inline QDockWidget *dock(const MTD16::EditorWindow &w, const char *name)
{
    return w.findChild<QDockWidget *>(QLatin1String(name));
}

inline QString messages(const MTD16::EditorWindow &w)
{
    return dock(w, "MessageDock")->findChild<QTextEdit *>()->toPlainText();
}

inline QMenu *menu(const MTD16::EditorWindow &w, const QString &title)
{
    for (QAction *a : w.menuBar()->actions()) {
        if (a->menu() && a->text() == title)
            return a->menu();
    }
    return nullptr;
}

// The entry of a menu whose text is or begins with `text`.
inline QAction *action(const MTD16::EditorWindow &w, const QString &menuTitle, const QString &text)
{
    QMenu *m = menu(w, menuTitle);
    if (!m)
        return nullptr;
    for (QAction *a : m->actions()) {
        if (!a->isSeparator() && (a->text() == text || a->text().startsWith(text + QLatin1Char(' '))))
            return a;
    }
    return nullptr;
}

// Triggers an enabled menu entry; false when there is none or it is disabled.
inline bool trigger(const MTD16::EditorWindow &w, const QString &menuTitle, const QString &text)
{
    QAction *a = action(w, menuTitle, text);
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

// Selects one cell and makes it current, as a click does.
inline void select(const MTD16::EditorWindow &w, const QModelIndex &index)
{
    view(w)->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

inline QModelIndex at(const MTD16::EditorWindow &w, const QString &path, int column = 0)
{
    return EditorTest::at(*model(w), path, column);
}

using EditorTest::pathOf;

using Pending = std::unique_ptr<TestModal::Pending>;
using TestModal::chooseFile;
using TestModal::chooseFont;
using TestModal::press;

} // namespace WindowTest

#endif // TESTS_MTD16_EDITOR_WINDOW_TEST_H
