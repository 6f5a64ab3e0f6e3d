/*
 * Builds the main window and wires its parts together: two channels that send messages and append
 * rows to one trace model, a follower that shows that model in the tree view, a bookmark list with
 * its dock and dialog, the definition table that decodes messages, and the style and tool bar
 * settings. The constructor reads stored settings and command-line paths, restores toggles, style
 * and layout, and loads bookmarks. Definitions load and channels connect later, in initialize,
 * once the event loop runs. Checked actions are mirrored into the static global array by
 * updateToggles and stored by saveSettings. Closing asks about unsaved bookmarks and then writes
 * layout, toggles and history back to settings.
 */
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "allfiles.h"
#include "bookmark-dialog.h"
#include "bookmark-list.h"
#include "bookmark-model.h"
#include "bookmark-widget.h"
#include "channel.h"
#include "geometry.h"
#include "lastpath.h"
#include "message-tool-resources.h"
#include "mtd16-editor-resources.h"
#include "mtd16-editor-window.h"
#include "mtd16-item.h"
#include "mtd16-lut.h"
#include "mtd16-parser.h"
#include "raise.h"
#include "saved_state.h"
#include "sharedicons.h"
#include "style-dialog.h"
#include "toolbar-dialog.h"
#include "toolbar-manager.h"
#include "trace-model.h"
#include "trace-view-follower.h"
#include "trace-view-model.h"
#include "wholefile.h"

#include <QCloseEvent>
#include <QCompleter>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <iterator>

// Static, so every MainWindow shares one flag per toggle; updateToggles writes them and then emits
// globalsChanged.
bool MainWindow::global[MainWindow::ToggleCount] = {};

namespace {

const char HistoryKey[] = "MainWindow/History";
const char HistoryIndexKey[] = "MainWindow/HistoryIndex";
const char TargetChannelKey[] = "MainWindow/TargetChannel";
const char LastDefinitionsKey[] = "MainWindow/LastDefinitionsPath";
// The same key the bookmark file dialogs remember their path under, so a start without a
// command-line path loads the bookmark file last stored there.
const char LastBookmarksKey[] = "MainWindow/LastBookmarksPath";
const char StyleGroup[] = "MainWindow/Style";
const char StateKey[] = "MainWindow/State";
const char ToolBarsKey[] = "MainWindow/ToolBars";
const char GeometryKey[] = "MainWindow/Geometry";
const char TreeHeaderKey[] = "MainWindow/TreeHeader";

// The stored toggles: key and the state of a first start.
struct StoredToggle
{
    const char *key;
    bool byDefault;
};

// Rich text shown in the menu bar's corner while duplicates are hidden. An empty label text means
// it is not shown, which updateToggles checks.
const char HideDuplicatesText[] = "<font color=\"red\"><b>HIDE DUPLICATES</b></font>";

} // namespace

// Scans from index 1 on, since index 0 is the program, taking each flag together with the argument
// after it. A flag counts only when a value follows, so a trailing "-b" is ignored: {"tool", "-d",
// "a.mtdef", "-b"} gives definitions "a.mtdef" and no bookmarks. A repeated flag keeps its last
// value. Unknown arguments are skipped one at a time, and a value that looks like a flag is still
// taken as the value.
MainWindow::CommandLine MainWindow::parseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == QLatin1String("--definitions") || arg == QLatin1String("-d"))
            result.definitions = arguments.at(++i);
        else if (arg == QLatin1String("--bookmarks") || arg == QLatin1String("-b"))
            result.bookmarks = arguments.at(++i);
    }
    return result;
}

MainWindow::MainWindow(QWidget *parent) : MainWindow(QCoreApplication::arguments(), parent)
{
}

// The order matters: the ui comes first, then the model before the follower and the channels that
// write into it, then settings, and bookmarks before the layout, which restores the dock.
MainWindow::MainWindow(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), m_ui(new Ui_MainWindow)
{
    Tools::initSharedIcons();
    MTD16::initEditorResources();
    initMessageToolResources();

    m_ui->setupUi(this);

    // The bookmark dock, hidden until a list is made current.
    m_bookmarkDock = new QDockWidget(this);
    m_bookmarkDock->hide();
    m_bookmarkDock->setObjectName(QStringLiteral("BookmarkDock"));
    m_bookmarkDock->setWindowTitle(tr("Bookmarks"));
    m_bookmarkDock->setFloating(false);
    m_bookmarkWidget = new BookmarkWidget(m_bookmarkDock);
    m_bookmarkDock->setWidget(m_bookmarkWidget);
    addDockWidget(Qt::LeftDockWidgetArea, m_bookmarkDock);

    m_hideDupLabel = new QLabel;
    m_cornerWidget = new QWidget;
    auto *cornerLayout = new QHBoxLayout(m_cornerWidget);
    cornerLayout->setContentsMargins(0, 0, 0, 0);
    cornerLayout->addWidget(m_hideDupLabel);
    m_ui->menubar->setCornerWidget(m_cornerWidget, Qt::TopRightCorner);

    // The follower shows the model in the view: it must hear of trims first.
    m_traceModel = new TraceModel(this);
    m_follower = new TraceViewFollower(m_ui->m_tv_trace, m_traceModel, this);
    m_ui->m_tv_trace->setItemDelegate(new TraceDelegate(this));

    m_channel1 = new Channel(1, this);
    // The channel uses six consecutive colour entries starting at its base. Channel 1's range
    // overlaps channel 2's unless RawRx2 is at least RawRx1 + 6.
    createChannel(m_channel1, StyleColor::RawRx1, m_ui->m_act_connect1, m_ui->m_act_connection1,
                  m_ui->m_act_disturb1, m_ui->m_act_ssl1);
    connect(m_channel1, &Channel::stateChanged, this, &MainWindow::onStateChanged1);
    m_channel2 = new Channel(2, this);
    createChannel(m_channel2, StyleColor::RawRx2, m_ui->m_act_connect2, m_ui->m_act_connection2,
                  m_ui->m_act_disturb2, m_ui->m_act_ssl2);
    connect(m_channel2, &Channel::stateChanged, this, &MainWindow::onStateChanged2);
    // Each channel is told of the other, in both directions.
    m_channel1->setOtherChannel(m_channel2);
    m_channel2->setOtherChannel(m_channel1);
    // A default target; restoreHistory then selects the stored one.
    m_target = m_channel1;

    connect(m_ui->m_cb_message->lineEdit(), &QLineEdit::returnPressed, this, &MainWindow::onEnter);
    connect(m_ui->m_pb_go1, &QToolButton::clicked, this, &MainWindow::onGo1);
    connect(m_ui->m_pb_go2, &QToolButton::clicked, this, &MainWindow::onGo2);
    connectActions();

    // Completes from the entries; case-sensitive, as the box's own check
    // for an existing entry then is.
    auto *completer = new QCompleter(this);
    completer->setModel(m_ui->m_cb_message->model());
    completer->setCaseSensitivity(Qt::CaseSensitive);
    m_ui->m_cb_message->setCompleter(completer);

    QSettings settings;
    restoreHistory();

    // Paths given on the command line take precedence; a missing one falls back to the path last
    // stored in settings.
    const CommandLine given = parseCommandLine(arguments);
    m_definitionsPath = given.definitions;
    m_bookmarksPath = given.bookmarks;
    if (m_definitionsPath.isEmpty())
        m_definitionsPath = settings.value(QLatin1String(LastDefinitionsKey)).toString();
    if (m_bookmarksPath.isEmpty())
        m_bookmarksPath = settings.value(QLatin1String(LastBookmarksKey)).toString();

    // Must run before the follower reads Auto scroll below and before updateToggles copies the
    // actions into the global array.
    restoreToggles();
    // While Auto scroll is off the rows in sight stay in sight.
    m_follower->setKeepingPlace(!m_ui->m_act_autoscroll->isChecked());
    connect(m_ui->m_act_autoscroll, &QAction::toggled, m_follower,
            [this](bool on) { m_follower->setKeepingPlace(!on); });

    // The style is owned by the window and deleted in its destructor; the model keeps only the
    // pointer, so later changes go into this same object.
    m_style = new StyleSettings;
    m_style->restoreFromSettings(QLatin1String(StyleGroup));
    m_traceModel->setStyle(m_style);

    m_toolBarManager = new QtToolBarManager(this);
    m_toolBarManager->setMainWindow(this);
    for (const ActionCategory &category : toolBarCategories())
        for (QAction *action : category.second)
            m_toolBarManager->addAction(action, category.first);

    // Runs once the actions are restored, so the global array and the duplicates label start in
    // step with them.
    updateToggles();
    updateStyle();

    // If no file was given or the load failed, no list is set yet and an empty one is made, so the
    // window always has a list from here on.
    if (!m_bookmarksPath.isEmpty())
        loadBookmarks(m_bookmarksPath);
    if (!m_bookmarkList)
        setBookmarks(new BookmarkList(this));

    // Runs after the dock, the actions and the tool bar manager exist, so the stored state finds
    // everything it places.
    restoreLayout();

    // Deferred by 250 ms on the event loop, so the window is built and can show before definitions
    // load and the channels connect.
    QTimer::singleShot(250, this, &MainWindow::initialize);
}

MainWindow::~MainWindow()
{
    // The trace view reads the style through the model, also while the
    // window's own destruction lays it out once more: it goes first.
    delete m_ui->m_tv_trace;
    delete m_toolBarDialog;
    delete m_bookmarkWidget;
    // The widget and model that show the list go before the list they are built on.
    delete m_bookmarkModel;
    delete m_bookmarkList;
    delete m_ui;
    delete m_lut;
    delete m_style;
    delete m_logFile;
}

void MainWindow::createChannel(Channel *channel, int firstColour, QAction *connectAction, QAction *edit,
                               QAction *disturb, QAction *ssl)
{
    channel->setTraceModel(m_traceModel);
    channel->setColors(firstColour, firstColour + 1, firstColour + 2, firstColour + 3, firstColour + 4,
                       firstColour + 5);
    connect(connectAction, &QAction::triggered, channel, &Channel::toggleConnected);
    connect(edit, &QAction::triggered, channel, &Channel::editConnection);
    connect(channel, &Channel::appended, this, &MainWindow::onAppended);
    connect(disturb, &QAction::triggered, channel, &Channel::disturb);
    connect(ssl, &QAction::triggered, channel, &Channel::showSslInformation);
    // Starts disabled; updateStateActions changes it whenever the channel's state changes.
    ssl->setEnabled(false);
}

void MainWindow::connectActions()
{
    Ui_MainWindow *ui = m_ui;
    connect(ui->m_act_open_definitions, &QAction::triggered, this, &MainWindow::onOpenDefinitions);
    connect(ui->m_act_edit_definitions, &QAction::triggered, this, &MainWindow::onEditDefinitions);
    connect(ui->m_act_expand_all, &QAction::triggered, this, &MainWindow::onExpandAll);
    connect(ui->m_act_collapse_all, &QAction::triggered, this, &MainWindow::onCollapseAll);
    connect(ui->m_act_edit_bookmarks, &QAction::triggered, this, &MainWindow::onEditBookmarks);
    connect(ui->m_act_show_bookmarks, &QAction::triggered, this, &MainWindow::onShowBookmarks);
    connect(ui->m_act_style, &QAction::triggered, this, &MainWindow::onStyle);
    connect(ui->m_act_add_separator, &QAction::triggered, this, &MainWindow::onAddSeparator);
    connect(ui->m_act_delete_line, &QAction::triggered, this, &MainWindow::onDeleteLine);
    connect(ui->m_act_clear_all, &QAction::triggered, this, &MainWindow::onClearAll);
    connect(ui->m_act_edit_toolbars, &QAction::triggered, this, &MainWindow::onEditToolbars);
    connect(ui->m_act_about, &QAction::triggered, this, &MainWindow::about);

    connect(ui->m_act_log_start, &QAction::triggered, this, &MainWindow::onLogStart);
    connect(ui->m_act_log_stop, &QAction::triggered, this, &MainWindow::onLogStop);
    connect(ui->m_act_log_play, &QAction::triggered, this, &MainWindow::onLogPlay);
    connect(ui->m_act_log_play_hex, &QAction::triggered, this, &MainWindow::onLogPlayHex);
    connect(ui->m_act_open_bookmarks, &QAction::triggered, this, &MainWindow::onOpenBookmarks);
    connect(ui->m_act_save_bookmarks, &QAction::triggered, this, &MainWindow::onSaveBookmarks);
    connect(ui->m_act_save_bookmarks_as, &QAction::triggered, this, &MainWindow::onSaveBookmarksAs);
    // Stop stays disabled until a log is started.
    ui->m_act_log_stop->setEnabled(false);
}

// Each pair is a category name and its actions; the constructor hands them all to the tool bar
// manager, which offers them for user tool bars.
QList<MainWindow::ActionCategory> MainWindow::toolBarCategories() const
{
    const Ui_MainWindow *ui = m_ui;
    return {
        { tr("File"), { ui->m_act_open_definitions, ui->m_act_close } },
        { tr("Trace"),
          { ui->m_act_trace_raw, ui->m_act_trace_msg, ui->m_act_trace_lut, ui->m_act_reltime, ui->m_act_link,
            ui->m_act_autoscroll, ui->m_act_hungarian, ui->m_act_hide_dup, ui->m_act_delete_line,
            ui->m_act_add_separator, ui->m_act_clear_all, ui->m_act_log_start, ui->m_act_log_stop,
            ui->m_act_log_play, ui->m_act_log_play_hex } },
        { tr("Bookmark Manager"),
          { ui->m_act_open_bookmarks, ui->m_act_edit_bookmarks, ui->m_act_save_bookmarks,
            ui->m_act_save_bookmarks_as } },
        { tr("Preferences"),
          { ui->m_act_connection1, ui->m_act_connection2, ui->m_act_edit_definitions, ui->m_act_style } },
        { tr("Connection"),
          { ui->m_act_connect1, ui->m_act_ssl1, ui->m_act_connect2, ui->m_act_ssl2, ui->m_act_pause,
            ui->m_act_disturb1, ui->m_act_disturb2 } },
        { tr("View"), { ui->m_act_expand_all, ui->m_act_collapse_all } },
    };
}

// Entries are added in stored order. A missing index gives 0, and a missing channel gives 1.
void MainWindow::restoreHistory()
{
    QSettings settings;
    QComboBox *box = m_ui->m_cb_message;
    for (const QString &entry : settings.value(QLatin1String(HistoryKey)).toStringList())
        box->addItem(entry);
    box->setCurrentIndex(settings.value(QLatin1String(HistoryIndexKey), 0).toInt());
    selectTarget(settings.value(QLatin1String(TargetChannelKey), 1).toInt());
}

void MainWindow::restoreToggles()
{
    const Ui_MainWindow *ui = m_ui;
    const QList<QPair<QAction *, StoredToggle>> stored = {
        { ui->m_act_trace_raw, { "MainWindow/TraceRaw", false } },
        { ui->m_act_trace_msg, { "MainWindow/TraceMessage", false } },
        { ui->m_act_trace_lut, { "MainWindow/TraceLut", true } },
        { ui->m_act_reltime, { "MainWindow/TraceRelTime", false } },
        { ui->m_act_autoscroll, { "MainWindow/AutoScroll", true } },
        { ui->m_act_hungarian, { "MainWindow/HungarianNotation", false } },
        { ui->m_act_hide_dup, { "MainWindow/HideDup", false } },
        { ui->m_act_link, { "MainWindow/LinkChannels", true } },
    };
    QSettings settings;
    for (const auto &toggle : stored)
        toggle.first->setChecked(settings.value(QLatin1String(toggle.second.key), toggle.second.byDefault).toBool());
    // Pause always starts off; saveSettings never stores it.
    ui->m_act_pause->setChecked(false);

    // Auto scroll is read from its action where it is needed.
    for (QAction *a : { ui->m_act_trace_raw, ui->m_act_trace_msg, ui->m_act_trace_lut, ui->m_act_reltime,
                        ui->m_act_hungarian, ui->m_act_hide_dup, ui->m_act_link, ui->m_act_pause })
        connect(a, &QAction::triggered, this, &MainWindow::updateToggles);
    // Any trigger writes every toggle at once, not only the one that changed.
    for (QAction *a : { ui->m_act_trace_raw, ui->m_act_trace_msg, ui->m_act_trace_lut, ui->m_act_reltime,
                        ui->m_act_link, ui->m_act_pause, ui->m_act_autoscroll, ui->m_act_hungarian,
                        ui->m_act_hide_dup })
        connect(a, &QAction::triggered, this, &MainWindow::saveSettings);
}

void MainWindow::restoreLayout()
{
    QSettings settings;
    // Tools::checkedState presumably guards what restoreState gets; version 0 must match the
    // saveState(0) in closeEvent.
    restoreState(Tools::checkedState(settings, QLatin1String(StateKey)), 0);
    // Own tool bars did not exist for the line above; they take their
    // places beside the window's tool bars here.
    m_toolBarManager->restoreState(settings.value(QLatin1String(ToolBarsKey)).toByteArray(), 0);
    // The form's size, on the screen; a stored geometry replaces it.
    Tools::placeFirstStart(this, size());
    Tools::restoreWidgetGeometry(this, settings.value(QLatin1String(GeometryKey)).toByteArray());
    // restoreState returns false when no usable header state was stored, as on a first start; only
    // then are the columns fitted. The flag stays set until initialize, so the definitions loaded
    // there can widen the label column once.
    m_fitLabelsOnStart =
        !m_ui->m_tv_trace->header()->restoreState(Tools::checkedState(settings, QLatin1String(TreeHeaderKey)));
    if (m_fitLabelsOnStart)
        fitColumnsOnFirstStart();
}

// Without stored column widths each column but the last is as wide as the
// texts a start shows in it, whole, and no wider: the last one, the rows'
// texts, takes the rest of the view.
void MainWindow::fitColumnsOnFirstStart()
{
    RowTreeView *view = m_ui->m_tv_trace;
    QHeaderView *header = view->header();
    const QFont &font = m_style->textFont;
    // The time column is measured with a real timestamp of now, so its width fits whatever format
    // the model uses.
    const QList<QPair<int, QStringList>> columns = {
        { TraceModel::TimeColumn, { m_traceModel->timestamp(TraceModel::now()) } },
        // None at start: the header, and the shortest pair of bus addresses.
        { TraceModel::AddressColumn, { QStringLiteral("0 -> 0") } },
    };
    for (const auto &column : columns)
        header->resizeSection(column.first, view->columnWidthFor(column.first, column.second, font));
    // Without tags, only the connection labels and "Main" are measured.
    fitLabelColumn(nullptr);
    // The last column stretches over the rest of the view, and never gets
    // narrower than the width it is given here: make that its header alone.
    header->resizeSection(TraceModel::TextColumn, view->columnWidthFor(TraceModel::TextColumn, {}, font));
}

// The "#" column holds the labels a start shows and, with definitions,
// those of message rows of their tags: the channel's number and the tag's
// name.
void MainWindow::fitLabelColumn(const MTD16::Item *tags)
{
    RowTreeView *view = m_ui->m_tv_trace;
    const QFont &font = m_style->textFont;
    // The labels of the start rows set the minimum width; the tags can only widen the column.
    int width = view->columnWidthFor(
        TraceModel::LabelColumn, { m_channel1->connectionLabel(), m_channel2->connectionLabel(), tr("Main") }, font);
    if (tags) {
        QStringList labels;
        // Only valid tag children count, each with both channels' labels, since either channel may
        // carry the message.
        for (const MTD16::Item *item : tags->children) {
            if (item->isValid(MTD16::Tag))
                labels << m_channel1->messageLabel(int(item->id)) << m_channel2->messageLabel(int(item->id));
        }
        // The tags widen the column at most to LabelColumnMaxShare of the viewport's width.
        // Example: start labels need 80 px, tag labels need 400, cap is 300, so the width is 300;
        // if tag labels need only 60, it stays 80.
        const int cap = int(view->viewport()->width() * LabelColumnMaxShare);
        width = qMax(width, qMin(cap, view->columnWidthFor(TraceModel::LabelColumn, labels, font)));
    }
    view->header()->resizeSection(TraceModel::LabelColumn, width);
}

void MainWindow::initialize()
{
    // Loaded while m_fitLabelsOnStart may still be true, so setTags fits the label column to these
    // tags only on a first start.
    if (!m_definitionsPath.isEmpty())
        loadDefinitionFile(m_definitionsPath);
    // Later definitions leave the columns as the user has them.
    m_fitLabelsOnStart = false;
    // Both channels already hold the lookup table from any load above when they connect.
    m_channel1->connect();
    m_channel2->connect();
}

// ---- status rows

void MainWindow::message(const QString &str)
{
    message(str, StyleColor::Text, tr("Main"));
}

void MainWindow::message(const QString &str, const QString &context)
{
    message(str, StyleColor::Text, context);
}

void MainWindow::message(const QString &str, StyleColor color)
{
    message(str, color, tr("Main"));
}

// Splits the text into one row per line, dropping empty lines at the start and end but keeping
// inner ones; rows get a null QDateTime. Example: "\nA\n\nB\n" splits into "", "A", "", "B", "",
// and the trimming leaves "A", "", "B". An empty string gives no row at all.
void MainWindow::message(const QString &str, StyleColor color, const QString &context)
{
    QStringList lines = str.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : qAsConst(lines))
        m_traceModel->append(context, line, color, QDateTime());
}

void MainWindow::about()
{
    const QString text = tr("<p><b>Message Testing Tool</b> %1 (build %2)</p>"
                            "<p>Traces and sends the messages of the Vantrel Z7 controllers.</p>"
                            "<p>Copyright Morvane. All rights reserved.</p>"
                            "<p style=\"font-size:8pt\">Icons drawn for this program by Morvane.</p>")
                             .arg(QStringLiteral("1.0"), QStringLiteral("1"));
    QMessageBox::about(this, windowTitle(), text);
}

// ---- toggles and settings

void MainWindow::updateToggles()
{
    const Ui_MainWindow *ui = m_ui;
    global[AutoScroll] = ui->m_act_autoscroll->isChecked();
    global[TraceRelTime] = ui->m_act_reltime->isChecked();
    global[HungarianNotation] = ui->m_act_hungarian->isChecked();
    global[TraceRaw] = ui->m_act_trace_raw->isChecked();
    global[TraceMessage] = ui->m_act_trace_msg->isChecked();
    global[TraceLut] = ui->m_act_trace_lut->isChecked();
    global[LinkChannels] = ui->m_act_link->isChecked();
    global[Pause] = ui->m_act_pause->isChecked();

    // The label follows the toggle; the window shows it from its own state,
    // which equals entry 6 except when another window wrote the array.
    const bool hide = ui->m_act_hide_dup->isChecked();
    const bool shown = !m_hideDupLabel->text().isEmpty();
    // The corner is rebuilt only when the toggle differs from the array or from the label shown.
    // globalsChanged is still emitted on every call.
    if (hide != global[HideDup] || hide != shown) {
        global[HideDup] = hide;
        // Taken off and put back, so that the menu bar lays it out anew.
        m_ui->menubar->setCornerWidget(nullptr, Qt::TopRightCorner);
        m_hideDupLabel->setText(hide ? QLatin1String(HideDuplicatesText) : QString());
        m_ui->menubar->setCornerWidget(m_cornerWidget, Qt::TopRightCorner);
        m_cornerWidget->show();
    }
    emit globalsChanged();
}

void MainWindow::saveSettings()
{
    const Ui_MainWindow *ui = m_ui;
    QSettings settings;
    settings.setValue(QStringLiteral("MainWindow/TraceRaw"), ui->m_act_trace_raw->isChecked());
    settings.setValue(QStringLiteral("MainWindow/TraceMessage"), ui->m_act_trace_msg->isChecked());
    settings.setValue(QStringLiteral("MainWindow/TraceLut"), ui->m_act_trace_lut->isChecked());
    settings.setValue(QStringLiteral("MainWindow/TraceRelTime"), ui->m_act_reltime->isChecked());
    settings.setValue(QStringLiteral("MainWindow/HungarianNotation"), ui->m_act_hungarian->isChecked());
    settings.setValue(QStringLiteral("MainWindow/HideDup"), ui->m_act_hide_dup->isChecked());
    settings.setValue(QStringLiteral("MainWindow/LinkChannels"), ui->m_act_link->isChecked());
    settings.setValue(QStringLiteral("MainWindow/AutoScroll"), ui->m_act_autoscroll->isChecked());
    // Written out at once rather than whenever QSettings syncs on its own.
    settings.sync();
}

// ---- definitions

bool MainWindow::loadDefinitionFile(const QString &path)
{
    MTD16::Parser parser;
    // A failed parse leaves root null; the current table then stays in use.
    parser.parse(path);
    if (!parser.warnings.isEmpty())
        message(parser.warnings);
    if (!parser.root) {
        message(parser.formatError(), StyleColor::Error, tr("Definitions"));
        return false;
    }
    setTags(parser.root.get());
    message(tr("Loaded definitions from %1").arg(QFileInfo(path).fileName()));
    return true;
}

void MainWindow::setTags(MTD16::Item *tags)
{
    // The new table is handed out before the old one goes, so that no
    // holder ever points at a deleted table.
    MTD16::TagDataLut *old = m_lut;
    m_lut = new MTD16::TagDataLut(tags);
    m_channel1->setLookupTable(m_lut);
    m_channel2->setLookupTable(m_lut);
    m_traceModel->setLookupTable(m_lut);
    delete old;
    // Only while the first start's fitting is still pending; later tables leave the column widths
    // alone.
    if (m_fitLabelsOnStart)
        fitLabelColumn(tags);
}

void MainWindow::onOpenDefinitions()
{
    // The dialog opens at the current definitions path. That path and its stored copy change only
    // after a successful load.
    const QString chosen = QFileDialog::getOpenFileName(
        this, tr("Open MTD16 definitions"), m_definitionsPath,
        tr("MTD16 Definition Files") + QLatin1String(" (*.mtdef);;") + Tools::allFilesFilter());
    if (chosen.isEmpty() || !loadDefinitionFile(chosen))
        return;
    m_definitionsPath = chosen;
    Tools::rememberPath(QLatin1String(LastDefinitionsKey), m_definitionsPath);
}

void MainWindow::onEditDefinitions()
{
    // When openOnce returns false nothing more is done; otherwise the editor's signals are
    // connected and it opens the current definitions.
    if (!Tools::openOnce(m_editor, this))
        return;
    connect(m_editor, &MTD16::EditorWindow::opened, this, &MainWindow::onDefinitionsEdited);
    connect(m_editor, &MTD16::EditorWindow::saved, this, &MainWindow::onDefinitionsEdited);
    m_editor->show();
    m_editor->initialize(m_definitionsPath, QString());
}

// Both opening and saving in the editor replace the table. The path is stored only when it
// changed, and it is written at once.
void MainWindow::onDefinitionsEdited(MTD16::Item *tags, const QString &filename)
{
    setTags(tags);
    message(tr("Updated from %1").arg(QFileInfo(filename).fileName()));
    if (filename == m_definitionsPath)
        return;
    m_definitionsPath = filename;
    QSettings settings;
    settings.setValue(QLatin1String(LastDefinitionsKey), m_definitionsPath);
    settings.sync();
}

// ---- sending

void MainWindow::selectTarget(int channel)
{
    const QToolButton *button = channel == 2 ? m_ui->m_pb_go2 : m_ui->m_pb_go1;
    m_target = channel == 2 ? m_channel2 : m_channel1;
    m_ui->m_lbl_target->setPixmap(button->icon().pixmap(16, 16, QIcon::Normal, QIcon::Off));
}

void MainWindow::onEnter()
{
    // Sends the box's current text to the selected channel, then stores the history together with
    // that channel.
    m_target->sendMessage(m_ui->m_cb_message->currentText());
    saveHistory();
}

void MainWindow::onGo1()
{
    selectTarget(1);
    onEnter();
}

void MainWindow::onGo2()
{
    selectTarget(2);
    onEnter();
}

void MainWindow::saveHistory()
{
    const QComboBox *box = m_ui->m_cb_message;
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    QSettings settings;
    settings.setValue(QLatin1String(HistoryKey), entries);
    settings.setValue(QLatin1String(HistoryIndexKey), box->currentIndex());
    // Stored as 1 or 2, the form selectTarget reads back in restoreHistory.
    settings.setValue(QLatin1String(TargetChannelKey), m_target == m_channel2 ? 2 : 1);
    settings.sync();
}

// ---- bookmarks

void MainWindow::setBookmarks(BookmarkList *list)
{
    BookmarkList *oldList = m_bookmarkList;
    BookmarkModel *oldModel = m_bookmarkModel;
    // Both fields are null while the lists are swapped; passing a null list leaves the widget with
    // no model.
    m_bookmarkList = nullptr;
    m_bookmarkModel = nullptr;
    if (list) {
        list->setParent(this);
        m_bookmarkList = list;
        m_bookmarkModel = new BookmarkModel(list, this);
        // The dock is shown now, so a pending flag from hideEvent must not show it a second time.
        m_dockWasShown = false;
        m_bookmarkDock->showNormal();
        connect(list, &BookmarkList::activated, this, &MainWindow::onBookmarkActivated);
        // Save is enabled only while the list has unsaved changes.
        connect(list, &BookmarkList::dirtyChanged, m_ui->m_act_save_bookmarks, &QAction::setEnabled);
        m_ui->m_act_save_bookmarks->setEnabled(list->isDirty());
    }
    m_bookmarkWidget->setModel(m_bookmarkModel);
    // Emptied on deletion, the old list would report itself changed.
    if (oldList)
        oldList->disconnect();
    // The open dialog lets go of the old list's actions before they go.
    if (m_bookmarkDialog)
        m_bookmarkDialog->setModel(m_bookmarkModel);
    delete oldList;
    delete oldModel;
}

void MainWindow::onBookmarkActivated(QAction *act)
{
    // The action's data holds the message text; an empty text sends nothing, and anything else
    // goes to the current target.
    const QString text = act->data().toString();
    if (!text.isEmpty())
        m_target->sendMessage(text);
}

void MainWindow::onEditBookmarks()
{
    if (!Tools::openOnce(m_bookmarkDialog, this))
        return;
    m_bookmarkDialog->setStyle(*m_style);
    m_bookmarkDialog->setModel(m_bookmarkModel);
    // Asked at each check: the window replaces its table when it loads
    // other definitions.
    m_bookmarkDialog->setNameTable([this] { return lookupTable(); });
    m_bookmarkDialog->show();
}

void MainWindow::onShowBookmarks()
{
    m_bookmarkDock->show();
}

// ---- trace commands

void MainWindow::onStateChanged1()
{
    m_channel1->updateStateActions(m_ui->m_act_connect1, m_ui->m_act_ssl1);
}

void MainWindow::onStateChanged2()
{
    m_channel2->updateStateActions(m_ui->m_act_connect2, m_ui->m_act_ssl2);
}

void MainWindow::onExpandAll()
{
    // With a current row only its subtree expands; with none, the whole tree does.
    const QModelIndex current = m_ui->m_tv_trace->currentIndex();
    if (current.isValid())
        m_ui->m_tv_trace->expandSubtree(current);
    else
        m_ui->m_tv_trace->expandAll();
}

void MainWindow::onCollapseAll()
{
    const QModelIndex current = m_ui->m_tv_trace->currentIndex();
    if (current.isValid())
        m_ui->m_tv_trace->collapseSubtree(current);
    else
        m_ui->m_tv_trace->collapseAll();
    // Rows held back while much was expanded are shown now, and the
    // follower looks again whether holding back still pays.
    if (m_follower->viewModel()->isHeld())
        m_follower->release();
}

// Only top-level rows are removed, mapped from the follower's view model to the trace model. For a
// child row, its top-level message becomes current instead, so a second delete removes it.
void MainWindow::onDeleteLine()
{
    const QModelIndex current = m_ui->m_tv_trace->currentIndex();
    if (!current.isValid())
        return;
    if (!current.parent().isValid()) {
        m_traceModel->remove(m_follower->viewModel()->mapToSource(current));
        return;
    }
    // A decoded field: its message first becomes current.
    QModelIndex top = current;
    while (top.parent().isValid())
        top = top.parent();
    m_ui->m_tv_trace->setCurrentIndex(top);
}

void MainWindow::onAddSeparator()
{
    m_traceModel->appendSeparator();
}

void MainWindow::onClearAll()
{
    m_traceModel->clear();
}

void MainWindow::onAppended(const QModelIndex &index)
{
    // The view follows new rows only while Auto scroll is on; logRow decides on its own whether
    // the row is logged.
    if (m_ui->m_act_autoscroll->isChecked())
        m_follower->follow(index);
    logRow(index);
}

// ---- style

void MainWindow::onStyle()
{
    if (!Tools::openOnce(m_styleDialog, this))
        return;
    connect(m_styleDialog, &StyleSettingsDialog::apply, this, &MainWindow::onApplyStyle);
    m_styleDialog->setSettings(*m_style);
    m_styleDialog->show();
}

// Every change in the style dialog is stored and shown at once.
void MainWindow::onApplyStyle(const StyleSettings &set)
{
    // Only the colours and both fonts are copied, into the same object the model and dialogs point
    // at; the style's other fields stay as they were.
    std::copy(std::begin(set.colors), std::end(set.colors), std::begin(m_style->colors));
    m_style->textFont = set.textFont;
    m_style->codeFont = set.codeFont;
    m_style->saveToSettings(QLatin1String(StyleGroup));
    updateStyle();
}

void MainWindow::updateStyle()
{
    // The palette goes to the trace view, the bookmark widget and the message box, and the trace
    // viewport is repainted for the new colours.
    const QPalette palette = m_style->palette();
    m_ui->m_tv_trace->setPalette(palette);
    m_bookmarkWidget->setPalette(palette);
    m_ui->m_cb_message->setPalette(palette);
    if (m_bookmarkDialog)
        m_bookmarkDialog->setStyle(*m_style);
    m_traceModel->setStyle(m_style);
    m_ui->m_tv_trace->viewport()->update();
}

// ---- window events

void MainWindow::hideEvent(QHideEvent *event)
{
    // Only a floating dock is hidden with the window, since it is a window of its own; showEvent
    // shows it again. A docked one follows the window by itself.
    m_dockWasShown = m_bookmarkDock->isFloating() && m_bookmarkDock->isVisible();
    if (m_dockWasShown)
        m_bookmarkDock->hide();
    QMainWindow::hideEvent(event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    if (m_dockWasShown) {
        m_dockWasShown = false;
        m_bookmarkDock->showNormal();
    }
    QMainWindow::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Cancel or a failed save keeps the window open, with nothing stored.
    if (!canDiscard()) {
        event->ignore();
        return;
    }
    QSettings settings;
    settings.setValue(QLatin1String(GeometryKey), Tools::saveWidgetGeometry(this));
    // Version 0, the same that restoreLayout restores.
    Tools::storeCheckedState(settings, QLatin1String(StateKey), saveState(0));
    settings.setValue(QLatin1String(ToolBarsKey), m_toolBarManager->saveState(0));
    Tools::storeCheckedState(settings, QLatin1String(TreeHeaderKey), m_ui->m_tv_trace->header()->saveState());
    saveSettings();
    saveHistory();
    event->accept();
}

void MainWindow::onEditToolbars()
{
    // When openOnce returns false nothing more is done; otherwise the dialog is wired to the
    // shared tool bar manager and shown.
    if (!Tools::openOnce(m_toolBarDialog, this))
        return;
    connect(m_toolBarDialog, &QtToolBarDialog::toolbarsChanged, this, &MainWindow::onToolbarsChanged);
    m_toolBarDialog->setToolBarManager(m_toolBarManager);
    m_toolBarDialog->show();
}

// Tool bar changes count as unsaved bookmark changes, so closing asks.
void MainWindow::onToolbarsChanged()
{
    m_bookmarkList->setDirty();
}

MTD16::EditorWindow *MainWindow::editor() const
{
    return m_editor;
}
