#ifndef MTD16_EDITOR_WINDOW_H
#define MTD16_EDITOR_WINDOW_H

#include "mtd16-item.h"

#include "filestamp.h"

#include <QMainWindow>
#include <QModelIndex>

class QDockWidget;
class QSyntaxHighlighter;
class QTextEdit;
class QUndoStack;
class Ui_MTD16EditorWindow;

namespace MTD16 {

class EditorModel;

// The definition editor: one "mtdef" file as a tree, with undo, clipboard,
// the item dialog, views of the generated sources, a messages pane and a
// bar that tells when the file changes on disk. Hosts create it, call
// initialize and listen to `opened` and `saved`; the trees those signals
// carry stay the editor's and are valid only during the call.
class EditorWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit EditorWindow(QWidget *parent = nullptr);
    ~EditorWindow() override;

    // Loads the file (the last one opened when `path` is empty) and shows
    // `displayName`, or the file's name, in the title.
    void initialize(const QString &path, const QString &displayName);
    // Whether the tree may be dropped: nothing unsaved, or the user chose
    // Discard, or chose Save and the save succeeded.
    bool canDiscard();
    // Writes the tree to `path`, keeping the previous file as ".bak". When
    // `path` is the file loaded or last saved and someone else has written
    // it since, asks first whether to overwrite it, reload it or cancel.
    bool save(const QString &path);

public slots:
    void popupMessage(const QString &text);
    void message(const QString &text);
    void error(const QString &text);

signals:
    void opened(MTD16::Item *tags, QString filename);
    void saved(MTD16::Item *tags, QString filename);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void onOpen();
    void onSave();
    void onSaveAs();
    void onInsertBefore();
    void onInsertAfter();
    void onAddBits();
    void onAddEnums();
    void onCut();
    void onCopy();
    void onPaste();
    void onDelete();
    void onNew();
    void onViewHeader();
    void onViewLua();
    void onViewCpp();
    void onViewCppLut();
    void onViewCs();
    void onFixedFont();
    void onCommentFont();
    void onExpanded(const QModelIndex &index);
    void onDoubleClicked(const QModelIndex &index);
    void onReloadClicked();
    void onApplyItem(const MTD16::Item *item, MTD16::ItemData data);
    void updateActions();
    void updateCleanState();
    void setCurrentItem(const QModelIndex &index);

private:
    void createDocks();
    void createUndoActions();
    void restoreSettings();
    Item *loadDefinitionFile(const QString &path, FileStamp *stamp);
    void takeFile(const QString &path, const FileStamp &stamp);
    bool reload(const QString &path);
    bool mayOverwrite(const QString &path);
    bool saveToFile();
    bool saveAs();
    bool writeFile(const QString &path, QByteArray *content, QString *warning);
    void insertNewRow(bool before);
    void addList(ItemType type);
    template <class Generator>
    void viewGenerated(const QString &title, QSyntaxHighlighter *highlighter);
    void showMessageDock();
    void createViewer(const QString &text, QSyntaxHighlighter *highlighter, const QString &title);
    void chooseFont(const QFont &current, const QString &title, const char *key,
                    void (EditorModel::*apply)(const QFont &));
    QString fileFilter() const;

    Ui_MTD16EditorWindow *ui;
    QString fileName;
    // The file as it was loaded or last saved, to tell someone else's write.
    FileStamp diskStamp;
    QString displayName;
    EditorModel *model;
    QUndoStack *undoStack;
    QDockWidget *undoDock = nullptr;
    bool undoDockHiddenWithWindow = false;
    QDockWidget *messageDock = nullptr;
    bool messageDockHiddenWithWindow = false;
    // Whether a stored layout gave the docks their sizes.
    bool layoutRestored = false;
    bool messageDockShown = false;
    QTextEdit *messages = nullptr;
};

} // namespace MTD16

Q_DECLARE_METATYPE(MTD16::Item *)

#endif // MTD16_EDITOR_WINDOW_H
