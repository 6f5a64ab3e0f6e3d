#ifndef VZ_MSG_MAINWINDOW_H
#define VZ_MSG_MAINWINDOW_H

#include "style-settings.h"

#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

class BookmarkDialog;
class BookmarkList;
class BookmarkModel;
class BookmarkWidget;
class Channel;
class QAction;
class QDockWidget;
class QLabel;
class QTimer;
class QtToolBarDialog;
class QtToolBarManager;
class StyleSettingsDialog;
class TraceModel;
class TraceViewFollower;
class Ui_MainWindow;
class WholeFile;

namespace MTD16 {
class EditorWindow;
class Item;
class TagDataLut;
} // namespace MTD16

// kzmsgui's main window: the trace of both channels, the send row, the
// definitions that name what is traced and sent, the display toggles and
// the bookmark dock. It owns and wires everything the message tool is made
// of; its own status and error rows go into the trace through message().
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The entries of global, in their fixed order.
    enum Toggle {
        AutoScroll = 0,
        TraceRelTime = 1,
        HungarianNotation = 2,
        TraceRaw = 3,
        TraceMessage = 4,
        TraceLut = 5,
        HideDup = 6,
        LinkChannels = 7,
        Pause = 8,
        ToggleCount = 9
    };

    // On a first start the "#" column holds whole the labels of message
    // rows of the loaded definitions' tags up to this share of the trace
    // view's width; longer ones are cut, so that the texts keep their room.
    static constexpr double LabelColumnMaxShare = 0.25;

    // The toggles' states as the window's actions show them; all false until
    // the window copies its actions in. Read on the GUI thread only.
    static bool global[ToggleCount];

    // The files named on a command line (program path first): "--definitions"
    // or "-d" and "--bookmarks" or "-b", each followed by its file; a later
    // one wins, an option in the last place and anything else is ignored.
    struct CommandLine
    {
        QString definitions;
        QString bookmarks;
    };
    static CommandLine parseCommandLine(const QStringList &arguments);

    // One category of the actions offered for the user's own tool bars.
    using ActionCategory = QPair<QString, QList<QAction *>>;

    explicit MainWindow(QWidget *parent = nullptr);
    // As above with the given command line in place of the application's.
    explicit MainWindow(const QStringList &arguments, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The commands that may go on tool bars, by translated category, in the
    // order they are offered.
    QList<ActionCategory> toolBarCategories() const;

    bool loadDefinitionFile(const QString &path);
    void setTags(MTD16::Item *tags);
    void selectTarget(int channel);
    void updateStyle();
    void setBookmarks(BookmarkList *list);

    QString definitionsPath() const { return m_definitionsPath; }
    QString bookmarksPath() const { return m_bookmarksPath; }
    Channel *channel(int number) const { return number == 2 ? m_channel2 : m_channel1; }
    Channel *target() const { return m_target; }
    TraceModel *traceModel() const { return m_traceModel; }
    const MTD16::TagDataLut *lookupTable() const { return m_lut; }
    const StyleSettings *style() const { return m_style; }
    BookmarkList *bookmarkList() const { return m_bookmarkList; }
    BookmarkModel *bookmarkModel() const { return m_bookmarkModel; }
    BookmarkWidget *bookmarkWidget() const { return m_bookmarkWidget; }
    QDockWidget *bookmarkDock() const { return m_bookmarkDock; }
    QLabel *hideDuplicatesLabel() const { return m_hideDupLabel; }
    MTD16::EditorWindow *editor() const;
    QtToolBarManager *toolBarManager() const { return m_toolBarManager; }

signals:
    void globalsChanged();

public slots:
    void about();
    void message(const QString &str);
    void message(const QString &str, const QString &context);
    void message(const QString &str, StyleColor color);
    void message(const QString &str, StyleColor color, const QString &context);

    void saveSettings();
    void saveHistory();
    void updateToggles();

    void onEnter();
    void onGo1();
    void onGo2();
    void onOpenDefinitions();
    void onEditDefinitions();
    void onDefinitionsEdited(MTD16::Item *tags, const QString &filename);
    void initialize();
    void onStateChanged1();
    void onStateChanged2();
    void onExpandAll();
    void onCollapseAll();
    void onEditBookmarks();
    void onShowBookmarks();
    void onBookmarkActivated(QAction *act);
    void onDeleteLine();
    void onAddSeparator();
    void onClearAll();
    void onEditToolbars();
    void onToolbarsChanged();
    void onAppended(const QModelIndex &index);
    void onStyle();
    void onApplyStyle(const StyleSettings &set);
    void onLogStart();
    void onLogStop();
    void onLogFlush();
    void onLogPlay();
    void onLogPlayHex();
    void onOpenBookmarks();
    bool onSaveBookmarks();
    bool onSaveBookmarksAs();

public:
    bool loadBookmarks(const QString &name);
    bool saveBookmarks(const QString &name);
    // Whether the current bookmarks may be given up; asks when they hold
    // changes that no file has.
    bool canDiscard();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void createChannel(Channel *channel, int firstColour, QAction *connect, QAction *edit, QAction *disturb,
                       QAction *ssl);
    void connectActions();
    void restoreHistory();
    void restoreToggles();
    void restoreLayout();
    void fitColumnsOnFirstStart();
    void fitLabelColumn(const MTD16::Item *tags);
    QString logFilter() const;
    void logRow(const QModelIndex &index);
    void logFailed();
    void closeLog(const QString &failure);
    void replayLog(int mode);
    QString bookmarkFilter() const;

    Ui_MainWindow *m_ui;
    QString m_definitionsPath;
    QString m_bookmarksPath;
    QPointer<MTD16::EditorWindow> m_editor;
    Channel *m_channel1 = nullptr;
    Channel *m_channel2 = nullptr;
    Channel *m_target = nullptr;
    TraceModel *m_traceModel = nullptr;
    TraceViewFollower *m_follower = nullptr;
    MTD16::TagDataLut *m_lut = nullptr;
    StyleSettings *m_style = nullptr;
    QPointer<StyleSettingsDialog> m_styleDialog;
    QtToolBarManager *m_toolBarManager = nullptr;
    QPointer<QtToolBarDialog> m_toolBarDialog;
    QPointer<BookmarkDialog> m_bookmarkDialog;
    BookmarkList *m_bookmarkList = nullptr;
    BookmarkModel *m_bookmarkModel = nullptr;
    WholeFile *m_logFile = nullptr;
    QTimer *m_flushTimer = nullptr;
    bool m_replaying = false;
    QDockWidget *m_bookmarkDock = nullptr;
    BookmarkWidget *m_bookmarkWidget = nullptr;
    bool m_dockWasShown = false;
    // No column widths were stored: the definitions of the start widen the
    // "#" column to their labels.
    bool m_fitLabelsOnStart = false;
    QLabel *m_hideDupLabel = nullptr;
    QWidget *m_cornerWidget = nullptr;
};

#endif
