#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QByteArray>
#include <QChar>
#include <QMainWindow>
#include <QString>

class EditWidget;
class Font;
class FontScanner;
class FontWidget;
class ImportWidget;
class ModeSelector;
class StatsWidget;
class QAction;
class QDockWidget;
class QMenu;
class QToolBar;

// glyphkiln's version and build.
class Version
{
public:
    static const int version;
    static const int revision;
    static const int patchlevel;
    static QString versionString();
    static QString build();
    static qint64 buildDate();
    static QString buildDateString();
    static QString fullVersionString();
};

// glyphkiln's window: the glyph editor in the centre, the glyph table, the
// statistics and the import of installed fonts in docks around it, and the
// commands that open, save, import and merge fonts.
class GlyphkilnMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit GlyphkilnMainWindow(QWidget *parent = nullptr);
    ~GlyphkilnMainWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    Font *font() const { return m_font; }
    QString currentFile() const { return m_fileName; }
    QByteArray currentFormat() const { return m_format; }
    QChar currentCodepoint() const { return m_codepoint; }

public slots:
    void open();
    void save();
    void saveAs();
    void zoomIn();
    void zoomOut();
    void about();
    void fontChanged();
    void fontNameChanged(const QString &name);
    void updateGlyph();
    void selectGlyph(QChar ch);
    void importSystemFont();
    void mergeSystemFont();
    bool checkChanged();
    void fontGlyphMoved(QChar old_codepoint, QChar new_codepoint);
    void fontMapAboutToChange();
    void fontGlyphDeleted(QChar codepoint);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool saveTo(const QString &file, const QByteArray &format);
    void updateWindowTitle();
    void createActions();
    void createMenus();
    void createToolbars();
    QDockWidget *addDock(QWidget *content, const char *objectName, const QString &title, Qt::DockWidgetArea area);
    bool fontDockFilter(QEvent *event);
    bool statsDockFilter(QEvent *event);
    bool importDockFilter(QEvent *event);
    QString startPath() const;

    EditWidget *m_editor;
    ImportWidget *m_import;
    QDockWidget *m_importDock;
    FontWidget *m_fontWidget;
    QDockWidget *m_fontDock;
    StatsWidget *m_stats;
    QDockWidget *m_statsDock;
    ModeSelector *m_modeSelector;
    QAction *m_openAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    QAction *m_exitAction = nullptr;
    QAction *m_zoomInAction = nullptr;
    QAction *m_zoomOutAction = nullptr;
    QAction *m_importAction = nullptr;
    QAction *m_fontTableAction = nullptr;
    QAction *m_statsAction = nullptr;
    QAction *m_cutAction = nullptr;
    QAction *m_copyAction = nullptr;
    QAction *m_pasteAction = nullptr;
    QAction *m_aboutAction = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_editMenu = nullptr;
    QMenu *m_toolsMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QToolBar *m_toolBar = nullptr;
    FontScanner *m_scanner;
    QChar m_codepoint;
    Font *m_font;
    QString m_fileName;
    QByteArray m_format;
    // False for a file that holds another format than the one Save writes
    // (a PC Screen Font, anything gzipped): Save then asks for a name.
    bool m_saveInPlace = true;
};

#endif
