#ifndef VZ_BOOKMARK_DIALOG_H
#define VZ_BOOKMARK_DIALOG_H

#include <QDialog>
#include <QPointer>
#include <QTextCursor>

#include <functional>

class BookmarkModel;
class QAction;
class QImage;
class QModelIndex;
class StyleSettings;

namespace MTD16 {
class TagDataLut;
}

namespace Ui {
class BookmarkDialog;
}

// The editor of the bookmark list: creates, deletes and reorders bookmarks
// and edits one at a time, checking its message while it is typed. Edits
// reach the list only with Apply.
class BookmarkDialog : public QDialog
{
    Q_OBJECT
public:
    // Hands out the name table in use at the moment of asking (or none);
    // the window replaces its table while the dialog stays open.
    using NameTable = std::function<const MTD16::TagDataLut *()>;

    explicit BookmarkDialog(QWidget *parent = nullptr);
    ~BookmarkDialog() override;

    // A new model (or none) empties the editor.
    void setModel(BookmarkModel *model);
    void setStyle(const StyleSettings &style);
    void setNameTable(NameTable table);

    // Loads a bookmark (or nothing) into the editor.
    void setEdit(QAction *action);
    void setModified(bool modified);
    QModelIndex currentIndex() const;

    void updateSpellCheck();
    void highlightError(int start, int length);

signals:
    void bookmarksChanged();

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private slots:
    void onUpdateSelection();
    void onApply();
    void onRevert();
    void onEdited();
    void onIcon();
    void onUp();
    void onDown();
    void onNew();
    void onDelete();
    void onTextChanged();
    void onMessageChanged();
    void onSelectIndex(const QModelIndex &index);

private:
    // Shows the image on the icon button; false when it makes no pixmap.
    bool takeIcon(const QImage &image);
    void selectRow(int row);

    Ui::BookmarkDialog *m_ui;
    QPointer<BookmarkModel> m_model;
    NameTable m_nameTable;
    // Guarded: the window deletes the list, and its actions, when it
    // installs another.
    QPointer<QAction> m_action;
    bool m_busy = true;
    QTextCursor m_errorCursor;
};

#endif
