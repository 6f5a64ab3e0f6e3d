/*
 * Runs the editor's main window, which holds one Font, the FontScanner that re-measures it, the
 * central editor and three docks for the font table, the stats and system-font import. Glyph and
 * font edits start a scan; the scanner's scanDone and the font's mapChanged both lead to
 * fontChanged, which gives the new metrics and the current glyph to the editor and panels and
 * enables Save. The Save action's enabled state is the unsaved-changes flag that checkChanged asks
 * about and that open and saveTo clear. Saving first waits for a running scan. Geometry, dock
 * layout, zoom and the selected glyph go into g_settings on close and come back in the
 * constructor.
 */
#include "mainwindow.h"

#include "edit_widget.h"
#include "font-header.h"
#include "font-scanner.h"
#include "font.h"
#include "font_widget.h"
#include "geometry.h"
#include "glyph_editor_resources.h"
#include "glyph_widget.h"
#include "import_widget.h"
#include "mode_selector.h"
#include "regularfile.h"
#include "lastpath.h"
#include "saved_state.h"
#include "stats_widget.h"
#include "xr-system.h"
#include "xr-tools.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QToolBar>

namespace {

// Settings keys: the first five are written in closeEvent and read back in the constructor.
const char GeometryKey[] = "MainWindow/Geometry";
const char WindowStateKey[] = "MainWindow/WindowState";
const char StateKey[] = "MainWindow/State";
const char ZoomKey[] = "MainWindow/Zoom";
const char GlyphKey[] = "MainWindow/Glyph";
// Shared by open, saveTo and startPath, so both dialogs start at the last file opened or saved.
const char LastOpenKey[] = "LastOpenFilename";
// Only read here, in saveAs, where it adds the cfn and tfn filters to the save dialog.
const char OldFormatsKey[] = "EnableOldFormats";

// Whether Save may write the large format back into the file it was read
// from: not into a gzipped file (the loader would inflate it) and not into
// a PC Screen Font (whose reader also answers "lfn").
bool savesInPlace(const QString &path, const QByteArray &format)
{
    if (path.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive))
        return false;
    // A format that Font::isValidFormat rejects returns true at once, without the file being read.
    if (!Font::isValidFormat(format))
        return true;
    // For a valid format, the file must open as a regular file and its first 64 bytes must decode
    // as a FontHeader; otherwise Save goes through Save As.
    QFile file(path);
    FontHeader header;
    QString reason;
    return Tools::openRegularFile(&file, -1, &reason) && header.decode(file.read(64));
}

} // namespace

const int Version::version = 1;
const int Version::revision = 0;
const int Version::patchlevel = 0;

QString Version::versionString()
{
    // With the numbers above this gives "1.0.0".
    return QStringLiteral("%1.%2.%3").arg(version).arg(revision).arg(patchlevel);
}

QString Version::build()
{
    // QStringLiteral needs a literal, so GLYPHKILN_BUILD must expand to a string literal when this
    // is compiled.
    return QStringLiteral(GLYPHKILN_BUILD);
}

qint64 Version::buildDate()
{
    // Read as seconds since the epoch by buildDateString.
    return GLYPHKILN_BUILD_DATE;
}

QString Version::buildDateString()
{
    return QDateTime::fromSecsSinceEpoch(buildDate()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString Version::fullVersionString()
{
    // Joins the parts as version, '#', build, a space, then the date.
    return versionString() + QLatin1Char('#') + build() + QLatin1Char(' ') + buildDateString();
}

// Order matters here: the scanner and the editor take the font, createActions uses the editor's
// glyph widget and the docks, and createToolbars uses the mode selector.
GlyphkilnMainWindow::GlyphkilnMainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    initGlyphEditorResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/i32_font.png")));
    setWindowIcon(QIcon(QStringLiteral(":/icons/i16_font.png")));
    setAcceptDrops(false);

    m_font = new Font(this);
    m_scanner = new FontScanner(m_font, this);
    // Both a finished scan and a changed glyph map end in fontChanged.
    connect(m_scanner, &FontScanner::scanDone, this, &GlyphkilnMainWindow::fontChanged);
    connect(m_font, &Font::mapAboutToChange, this, &GlyphkilnMainWindow::fontMapAboutToChange);
    connect(m_font, &Font::glyphMoved, this, &GlyphkilnMainWindow::fontGlyphMoved);
    connect(m_font, &Font::glyphDeleted, this, &GlyphkilnMainWindow::fontGlyphDeleted);
    connect(m_font, &Font::mapChanged, this, &GlyphkilnMainWindow::fontChanged);
    m_editor = new EditWidget(m_font, this);
    setCentralWidget(m_editor);
    GlyphWidget *glyphs = m_editor->glyphWidget();
    // Every glyph edit and every font-level edit starts a new scan.
    connect(glyphs, &GlyphWidget::glyphChanged, m_scanner, &FontScanner::scanFont);
    connect(m_editor, &EditWidget::fontChanged, m_scanner, &FontScanner::scanFont);

    m_fontWidget = new FontWidget(m_font, this);
    // addDock installs the window's event filter on each dock before createActions has made the
    // dock actions.
    m_fontDock = addDock(m_fontWidget, "FontDock", tr("Font"), Qt::LeftDockWidgetArea);
    connect(m_fontWidget, &FontWidget::rowSelected, this, &GlyphkilnMainWindow::selectGlyph);
    connect(m_fontWidget, &FontWidget::nameChanged, this, &GlyphkilnMainWindow::fontNameChanged);

    m_stats = new StatsWidget(m_font, this);
    m_statsDock = addDock(m_stats, "StatsDock", tr("Stats"), Qt::LeftDockWidgetArea);
    connect(m_scanner, &FontScanner::scanDone, m_stats, &StatsWidget::scanDone);
    connect(m_scanner, &FontScanner::scanStarted, m_stats, &StatsWidget::scanStarted);
    connect(m_stats, &StatsWidget::glyphClicked, this, &GlyphkilnMainWindow::selectGlyph);

    m_import = new ImportWidget(this);
    m_importDock = addDock(m_import, "ImportDock", tr("Import System Fonts"), Qt::RightDockWidgetArea);
    connect(m_import, &ImportWidget::importClicked, this, &GlyphkilnMainWindow::importSystemFont);
    connect(m_import, &ImportWidget::mergeClicked, this, &GlyphkilnMainWindow::mergeSystemFont);

    m_modeSelector = new ModeSelector(this);
    connect(m_modeSelector, &ModeSelector::modeChanged, glyphs, &GlyphWidget::setMode);

    createActions();
    createMenus();
    createToolbars();
    updateWindowTitle();

    // The window is first placed from its size hint; the stored geometry, window state and dock
    // state are then applied over that placement.
    Tools::placeFirstStart(this, sizeHint());
    XrTools::restoreWidgetGeometry(this, g_settings->value(QLatin1String(GeometryKey)).toByteArray());
    XrTools::restoreWindowState(this, g_settings->value(QLatin1String(WindowStateKey)).toByteArray());
    restoreState(Tools::checkedState(*g_settings, QLatin1String(StateKey)));
    // Without a stored zoom, the glyph widget keeps its own current zoom.
    glyphs->setZoom(g_settings->value(QLatin1String(ZoomKey), glyphs->zoom()).toInt());
    // The default 32 selects the space character; the stored int is cast to a QChar.
    m_codepoint = QChar(g_settings->value(QLatin1String(GlyphKey), 32).toInt());
}

GlyphkilnMainWindow::~GlyphkilnMainWindow()
{
    // The editor and the panels work on the font: they go first.
    m_font->disconnect(this);
    // The font and scanner are children of this window too; deleting the editor and docks here
    // makes them go while the font still exists.
    delete m_editor;
    delete m_fontDock;
    delete m_statsDock;
    delete m_importDock;
}

// Wraps a panel in a scroll area inside a new dock and adds it to the given area.
QDockWidget *GlyphkilnMainWindow::addDock(QWidget *content, const char *objectName, const QString &title,
                                          Qt::DockWidgetArea area)
{
    auto *dock = new QDockWidget(title, this);
    // saveState and restoreState match docks by object name, so each name must be unique and stay
    // the same.
    dock->setObjectName(QLatin1String(objectName));
    // A panel scrolls where the screen leaves it too little room, rather
    // than make the whole window taller or wider than the screen.
    auto *scroll = new QScrollArea(dock);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    dock->setWidget(scroll);
    addDockWidget(area, dock);
    // Show and hide events of the dock reach eventFilter, which keeps its action in step.
    dock->installEventFilter(this);
    return dock;
}

// Builds every action from one table, then wires the actions and extra shortcuts to the window and
// the glyph widget.
void GlyphkilnMainWindow::createActions()
{
    struct Spec
    {
        QAction **action;
        const char *name;
        QString text;
        QKeySequence shortcut;
        const char *icon;
    };
    // Each entry gives the member that receives the action, its object name, text, shortcut and
    // icon name.
    const Spec specs[] = {
        { &m_openAction, "actionOpen", tr("&Open..."), QKeySequence(tr("Ctrl+O")), "i16_open" },
        { &m_saveAction, "actionSave", tr("&Save"), QKeySequence(tr("Ctrl+S")), "i16_save" },
        { &m_saveAsAction, "actionSaveAs", tr("Save &as..."), QKeySequence(), "i16_save_as" },
        { &m_exitAction, "actionExit", tr("E&xit"), QKeySequence(tr("Ctrl+Q")), "i16_exit" },
        { &m_zoomInAction, "actionZoomIn", tr("Zoom &in"), QKeySequence(Qt::CTRL | Qt::Key_Plus), "i16_zoomin" },
        { &m_zoomOutAction, "actionZoomOut", tr("Zoom &out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), "i16_zoomout" },
        { &m_importAction, "actionImportFont", tr("&Import Font"), QKeySequence(tr("Ctrl+I")), "i16_open_font" },
        { &m_fontTableAction, "actionShowFontTable", tr("Show &font table"), QKeySequence(tr("Ctrl+F")), "i16_font" },
        { &m_statsAction, "actionShowStats", tr("Show &stats"), QKeySequence(), "i16_stats" },
        { &m_cutAction, "actionCut", tr("Cut"), QKeySequence(tr("Ctrl+X")), "i16_cut" },
        { &m_copyAction, "actionCopy", tr("Copy"), QKeySequence(tr("Ctrl+C")), "i16_copy" },
        { &m_pasteAction, "actionPaste", tr("Paste"), QKeySequence(tr("Ctrl+V")), "i16_paste" },
        { &m_aboutAction, "actionAbout", tr("About Font Converter"), QKeySequence(), "i16_information" },
    };
    for (const Spec &spec : specs) {
        // The icon name becomes a resource path, e.g. "i16_open" gives ":/icons/i16_open.png".
        QAction *action = new QAction(QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(spec.icon))),
                                      spec.text, this);
        action->setObjectName(QLatin1String(spec.name));
        action->setShortcut(spec.shortcut);
        *spec.action = action;
    }
    // Save starts disabled because its enabled state marks unsaved changes, and nothing has
    // changed yet.
    m_saveAction->setEnabled(false);

    GlyphWidget *glyphs = m_editor->glyphWidget();
    connect(m_openAction, &QAction::triggered, this, &GlyphkilnMainWindow::open);
    connect(m_saveAction, &QAction::triggered, this, &GlyphkilnMainWindow::save);
    connect(m_saveAsAction, &QAction::triggered, this, &GlyphkilnMainWindow::saveAs);
    connect(m_exitAction, &QAction::triggered, this, &QWidget::close);
    connect(m_zoomInAction, &QAction::triggered, this, &GlyphkilnMainWindow::zoomIn);
    connect(m_zoomOutAction, &QAction::triggered, this, &GlyphkilnMainWindow::zoomOut);
    // These only show a dock; followDock disables each action while its dock is visible.
    connect(m_importAction, &QAction::triggered, m_importDock, &QWidget::show);
    connect(m_fontTableAction, &QAction::triggered, m_fontDock, &QWidget::show);
    connect(m_statsAction, &QAction::triggered, m_statsDock, &QWidget::show);
    connect(m_cutAction, &QAction::triggered, glyphs, &GlyphWidget::cut);
    connect(m_copyAction, &QAction::triggered, glyphs, &GlyphWidget::copy);
    connect(m_pasteAction, &QAction::triggered, glyphs, &GlyphWidget::paste);
    connect(m_aboutAction, &QAction::triggered, this, &GlyphkilnMainWindow::about);

    // Select all, cancel and delete are window shortcuts with no menu or toolbar entry.
    auto *selectAll = new QShortcut(QKeySequence(tr("Ctrl+A", "Select all")), this);
    connect(selectAll, &QShortcut::activated, glyphs, &GlyphWidget::selectAll);
    auto *cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, glyphs, &GlyphWidget::cancelOperation);
    auto *remove = new QShortcut(QKeySequence(QKeySequence::Delete), this);
    connect(remove, &QShortcut::activated, glyphs, &GlyphWidget::deleteSelection);
}

// The zoom actions are left out of the menus; they are reached from the toolbar and their
// shortcuts.
void GlyphkilnMainWindow::createMenus()
{
    m_fileMenu = menuBar()->addMenu(tr("&File"));
    m_fileMenu->addAction(m_openAction);
    m_fileMenu->addAction(m_saveAction);
    m_fileMenu->addAction(m_saveAsAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAction);

    m_editMenu = menuBar()->addMenu(tr("&Edit"));
    m_editMenu->addAction(m_cutAction);
    m_editMenu->addAction(m_copyAction);
    m_editMenu->addAction(m_pasteAction);

    m_toolsMenu = menuBar()->addMenu(tr("&Tools"));
    m_toolsMenu->addAction(m_importAction);
    m_toolsMenu->addAction(m_fontTableAction);
    m_toolsMenu->addAction(m_statsAction);

    m_helpMenu = menuBar()->addMenu(tr("&Help"));
    m_helpMenu->addAction(m_aboutAction);
}

void GlyphkilnMainWindow::createToolbars()
{
    m_toolBar = new QToolBar(tr("&File"), this);
    // The object name lets saveState and restoreState keep the toolbar's place.
    m_toolBar->setObjectName(QStringLiteral("ToolbarAll"));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    m_toolBar->addAction(m_exitAction);
    m_toolBar->addSeparator();
    m_toolBar->addActions({ m_openAction, m_saveAction, m_saveAsAction });
    m_toolBar->addSeparator();
    m_toolBar->addActions({ m_cutAction, m_copyAction, m_pasteAction });
    m_toolBar->addSeparator();
    m_toolBar->addActions({ m_zoomInAction, m_zoomOutAction });
    m_toolBar->addSeparator();
    m_toolBar->addActions({ m_importAction, m_fontTableAction, m_statsAction });
    m_toolBar->addSeparator();
    // The drawing-mode actions come from the mode selector's action group, so they stay mutually
    // exclusive.
    m_toolBar->addActions(m_modeSelector->actionGroup()->actions());
}

void GlyphkilnMainWindow::updateWindowTitle()
{
    const QString caption = XrSystem::applicationCaption();
    if (m_fileName.isEmpty())
        setWindowTitle(caption);
    else
        setWindowTitle(QFileInfo(m_fileName).fileName() + QLatin1String(" [") + caption + QLatin1Char(']'));
}

bool GlyphkilnMainWindow::checkChanged()
{
    // A disabled Save means no unsaved changes, so there is nothing to ask.
    if (!m_saveAction->isEnabled())
        return true;
    // Yes is the default button, so Enter continues and drops the changes.
    return QMessageBox::question(this, XrSystem::applicationCaption(), tr("There are unsaved changes. Continue?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

QString GlyphkilnMainWindow::startPath() const
{
    // The current file when there is one, else the last path remembered in the settings.
    return m_fileName.isEmpty() ? Tools::lastPath(*g_settings, QLatin1String(LastOpenKey), QString()) : m_fileName;
}

void GlyphkilnMainWindow::open()
{
    if (!checkChanged())
        return;
    const QString filters = tr("Supported file formats") + QLatin1String(" (*.cfn *.tfn *.lfn *.psf *.psf.gz *.fxt *.txt);;")
                            + tr("QVX Fonts") + QLatin1String(" (*.cfn *.tfn *.lfn);;")
                            + tr("PSF Fonts") + QLatin1String(" (*.psf *.psf.gz);;")
                            + tr("Plain Text Fonts") + QLatin1String(" (*.fxt *.txt);;")
                            + XrTools::allFilesFilter();
    const QString file = QFileDialog::getOpenFileName(this, tr("Open font"), startPath(), filters);
    if (file.isEmpty())
        return;

    // The editor lets go of its glyph before the load replaces the font's glyphs.
    m_editor->glyphWidget()->setGlyph(nullptr);
    // An empty format means the load failed; errorString then holds the reason.
    const QByteArray format = m_font->loadFont(file);
    if (!format.isEmpty()) {
        m_fileName = file;
        m_format = format;
        // Decides once per open whether a later Save may overwrite this file.
        m_saveInPlace = savesInPlace(file, format);
        Tools::rememberPath(*g_settings, QLatin1String(LastOpenKey), file);
        m_fontWidget->setName(m_font->name);
    } else {
        QMessageBox::information(this, XrSystem::applicationCaption(),
                                 tr("Cannot load %1: %2").arg(file, m_font->errorString), QMessageBox::Ok);
        // On failure the window is left with an empty, unnamed font and no file.
        m_fileName.clear();
        m_format.clear();
        m_font->clear();
        m_fontWidget->setName(QString());
    }
    updateWindowTitle();
    // The scan ends in fontChanged, which enables Save; waiting for it and then disabling Save
    // leaves a just-opened font marked unchanged.
    m_scanner->scanFont();
    m_scanner->waitScan();
    m_saveAction->setEnabled(false);
}

void GlyphkilnMainWindow::save()
{
    // Without a file, or when the file may not be overwritten, Save asks for a name.
    if (m_fileName.isEmpty() || !m_saveInPlace)
        saveAs();
    else
        saveTo(m_fileName, m_format);
}

void GlyphkilnMainWindow::saveAs()
{
    // Only the large format is offered unless EnableOldFormats is set in the settings.
    QString filters = tr("QVX Large Fonts") + QLatin1String(" (*.lfn)");
    if (g_settings->value(QLatin1String(OldFormatsKey), false).toBool())
        filters += tr(";;QVX Fonts Type 1") + QLatin1String(" (*.cfn)") + tr(";;QVX Fonts Type 2")
                   + QLatin1String(" (*.tfn)");
    const QString start = startPath();
    QString filter;
    if (!start.isEmpty())
        filter = XrTools::suffixToFilter(filters, QFileInfo(start).suffix());
    const QString file = QFileDialog::getSaveFileName(this, tr("Open font"), start, filters, &filter);
    if (file.isEmpty())
        return;

    const QString suffix = QFileInfo(file).suffix();
    // The format comes from the typed suffix, e.g. "a.lfn" gives "lfn".
    QByteArray format = suffix.toLatin1();
    if (!Font::isValidFormat(format)) {
        // A name without a usable suffix takes the chosen filter's suffix as format, e.g. "a" with
        // the "*.lfn" filter is written as lfn under the name "a".
        const QString filterSuffix = XrTools::suffixFromFilter(filter);
        // A font written under a ".gz" name could not be opened again: every
        // such file is inflated on reading.
        const bool gzip = suffix.compare(QLatin1String("gz"), Qt::CaseInsensitive) == 0;
        if (gzip || !Font::isValidFormat(filterSuffix.toLatin1())) {
            QMessageBox::information(this, XrSystem::applicationCaption(),
                                     tr("Cannot save %1 using a *.%2 file format")
                                         .arg(file, suffix.isEmpty() ? filterSuffix : suffix),
                                     QMessageBox::Ok);
            return;
        }
        format = filterSuffix.toLatin1();
    }
    saveTo(file, format);
}

bool GlyphkilnMainWindow::saveTo(const QString &file, const QByteArray &format)
{
    // The scan of the last edit sets the bearings that the file keeps; a
    // glyph written before it ends would lose its ink outside the old ones.
    m_scanner->waitScan();
    if (!m_font->saveFont(file, format)) {
        QMessageBox::information(this, XrSystem::applicationCaption(),
                                 tr("Cannot save %1: %2").arg(file, m_font->errorString), QMessageBox::Ok);
        return false;
    }
    // Only a successful save changes the current file, format and title.
    m_fileName = file;
    updateWindowTitle();
    m_format = format;
    // A file this window has written may later be saved in place.
    m_saveInPlace = true;
    Tools::rememberPath(*g_settings, QLatin1String(LastOpenKey), file);
    // The saved font has no unsaved changes.
    m_saveAction->setEnabled(false);
    return true;
}

void GlyphkilnMainWindow::closeEvent(QCloseEvent *event)
{
    if (!checkChanged()) {
        // Ignoring the event keeps the window open and the settings unwritten.
        event->ignore();
        return;
    }
    g_settings->setValue(QLatin1String(GeometryKey), XrTools::saveWidgetGeometry(this));
    g_settings->setValue(QLatin1String(WindowStateKey), XrTools::saveWindowState(this));
    // Version 0 is the default version that restoreState in the constructor checks against.
    Tools::storeCheckedState(*g_settings, QLatin1String(StateKey), saveState(0));
    g_settings->setValue(QLatin1String(ZoomKey), m_editor->glyphWidget()->zoom());
    g_settings->setValue(QLatin1String(GlyphKey), m_codepoint);
    event->accept();
}

// Replaces the whole font with the imported one, so unsaved changes are asked about first.
void GlyphkilnMainWindow::importSystemFont()
{
    if (!checkChanged())
        return;
    // The imported font has no file: the next Save goes through Save As.
    m_fileName.clear();
    updateWindowTitle();
    m_import->import(m_font);
    m_fontWidget->setName(m_font->name);
    // The scan ends in fontChanged, which marks the imported font as unsaved.
    m_scanner->scanFont();
}

void GlyphkilnMainWindow::mergeSystemFont()
{
    // Merging adds to the current font and keeps its file, so no question is asked.
    m_import->merge(m_font);
    m_scanner->scanFont();
}

// Reached from scanDone and mapChanged: brings the editor and panels up to date and marks the font
// as changed.
void GlyphkilnMainWindow::fontChanged()
{
    m_editor->glyphWidget()->setMetrics(m_font->metrics);
    m_fontWidget->fontChanged();
    m_stats->fontChanged();
    updateGlyph();
    m_saveAction->setEnabled(true);
}

void GlyphkilnMainWindow::updateGlyph()
{
    m_editor->glyphWidget()->setGlyph(m_font->at(m_codepoint));
    m_fontWidget->selectCodepoint(m_codepoint);
}

void GlyphkilnMainWindow::selectGlyph(QChar ch)
{
    // A repeated selection of the current codepoint does not push the same glyph to the editor and
    // the table again.
    if (ch == m_codepoint)
        return;
    m_codepoint = ch;
    updateGlyph();
}

void GlyphkilnMainWindow::fontGlyphMoved(QChar old_codepoint, QChar new_codepoint)
{
    // The selection follows the current glyph when it moves to another codepoint.
    if (old_codepoint == m_codepoint)
        m_codepoint = new_codepoint;
}

void GlyphkilnMainWindow::fontMapAboutToChange()
{
    // The editor lets go of its glyph before the map change can replace it.
    m_editor->glyphWidget()->setGlyph(nullptr);
}

void GlyphkilnMainWindow::fontGlyphDeleted(QChar)
{
    // Any deletion is an unsaved change.
    m_saveAction->setEnabled(true);
}

void GlyphkilnMainWindow::fontNameChanged(const QString &name)
{
    // The name typed in the font panel is kept in the font and marks it changed.
    m_font->name = name;
    m_saveAction->setEnabled(true);
}

void GlyphkilnMainWindow::zoomIn()
{
    GlyphWidget *glyphs = m_editor->glyphWidget();
    // The glyph widget's setZoom receives the stepped value and decides its range.
    glyphs->setZoom(glyphs->zoom() + 1);
}

void GlyphkilnMainWindow::zoomOut()
{
    GlyphWidget *glyphs = m_editor->glyphWidget();
    glyphs->setZoom(glyphs->zoom() - 1);
}

void GlyphkilnMainWindow::about()
{
    const QString text =
        QStringLiteral("<h3>%1 %2</h3>").arg(XrSystem::applicationCaption().toHtmlEscaped(), Version::versionString())
        + tr("<p>Makes and edits the bitmap fonts of the Vantrel Z7 controllers.</p>")
        + tr("<p>Copyright Morvane.</p>")
        + tr("<p><small>Icons drawn for glyphkiln by Morvane.</small></p>");
    QMessageBox::about(this, windowTitle(), text);
}

// A dock's action is offered only while the dock is hidden.
static void followDock(QEvent *event, QAction *action)
{
    // Other events leave the action as it is.
    if (event->type() == QEvent::Show)
        action->setEnabled(false);
    else if (event->type() == QEvent::Hide)
        action->setEnabled(true);
}

bool GlyphkilnMainWindow::fontDockFilter(QEvent *event)
{
    followDock(event, m_fontTableAction);
    // Returning false lets the dock handle the event as usual.
    return false;
}

bool GlyphkilnMainWindow::statsDockFilter(QEvent *event)
{
    followDock(event, m_statsAction);
    return false;
}

bool GlyphkilnMainWindow::importDockFilter(QEvent *event)
{
    followDock(event, m_importAction);
    return false;
}

// Sends each dock's events to its own filter; events of any other watched object go to
// QMainWindow.
bool GlyphkilnMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The docks get their filter before the actions exist.
    if (m_fontTableAction) {
        if (watched == m_fontDock)
            return fontDockFilter(event);
        if (watched == m_statsDock)
            return statsDockFilter(event);
        if (watched == m_importDock)
            return importDockFilter(event);
    }
    return QMainWindow::eventFilter(watched, event);
}
