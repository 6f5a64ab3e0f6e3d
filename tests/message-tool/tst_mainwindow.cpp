// kzmsgui's main window as a user meets it: the first start and what it
// stores, the command line, the form's menus, tool bar and shortcuts, the
// display toggles, the window's status rows and the trace commands, and
// the floating bookmark dock.

#include "mainwindow-fixture.h"
#include "connection.h"
#include "mtd16-writer.h"
#include "style-settings.h"
#include "trace-view-follower.h"

#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolBar>

// The QtTest test class for the main window. QtTest runs each private slot as a test function. A
// slot whose name ends in _data supplies rows to the same-named test, which then runs once per
// row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once, before the first test function.
    void initTestCase();
    // QtTest calls this before every test function, and before each data row of a data-driven
    // test.
    void init();

    void firstStart();
    void commandLine_data();
    void commandLine();
    void commandLineThroughWindow_data();
    void commandLineThroughWindow();
    void menus();
    void toolBar();
    void shortcuts_data();
    void shortcuts();
    void initialStates();
    void categories();
    void toggleStorage();
    void hideDuplicatesLabel();
    void messageSplitting();
    void deleteLine();
    void expandAndCollapse();
    void floatingDockFollowsWindow();
    void closeWritesLayout();
    void destroyedWhileShown();
    void timeColumnFitsOnFirstStart();
    void columnsHoldStartTexts_data();
    void columnsHoldStartTexts();
    void expandedTraceTakesMessagesCheaply();
    void rowsInSightStayWhileOldRowsGo_data();
    void rowsInSightStayWhileOldRowsGo();
};

namespace {

// A row of the view by its message's text and, below a message, by the
// labels on the way down to it.
QString describe(const QModelIndex &row)
{
    // Walks up from the given row to its top-level ancestor. Each level below the top adds its
    // LabelColumn text in front, and the top adds its TextColumn text. Example: a child labelled
    // "L" under a message whose text is "T" gives "T/L".
    QStringList path;
    QModelIndex top = row;
    for (; top.parent().isValid(); top = top.parent())
        path.prepend(top.sibling(top.row(), TraceModel::LabelColumn).data().toString());
    path.prepend(top.sibling(top.row(), TraceModel::TextColumn).data().toString());
    return path.join(QLatin1Char('/'));
}

// The rows in sight, from the top of the view.
QStringList rowsInSight(QTreeView *view)
{
    QStringList out;
    // Starts at the row under the viewport's top-left pixel and steps with indexBelow, which only
    // visits rows the view currently shows. A row cut off at the bottom still counts. An empty
    // view gives an invalid first index and an empty list.
    for (QModelIndex row = view->indexAt(QPoint(1, 1)); row.isValid(); row = view->indexBelow(row)) {
        // Stops at the first row that starts at or below the viewport's lower edge.
        if (view->visualRect(row).top() >= view->viewport()->height())
            break;
        out << describe(row);
    }
    return out;
}

bool inSight(QTreeView *view, const QModelIndex &row)
{
    // A row counts as in sight when the centre of its visual rectangle lies inside the viewport.
    return row.isValid() && view->viewport()->rect().contains(view->visualRect(row).center());
}

} // namespace

void TestMainWindow::initTestCase()
{
    WindowRig::setIdentity();
}

void TestMainWindow::init()
{
    // Clears stored settings before every test, so each test function meets a first start.
    // Whatever a test stores only carries over to windows made later in that same test.
    QSettings().clear();
}

void TestMainWindow::firstStart()
{
    WindowRig rig;
    MainWindow &w = *rig.window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Message Testing Tool"));
    QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));

    // Indexed by MainWindow's toggle enum. If ToggleCount is larger than the nine listed values,
    // the remaining entries are value-initialized to false. A failure message names the index that
    // differed.
    const bool expected[MainWindow::ToggleCount] = { true, false, false, false, false, true, false, true, false };
    for (int i = 0; i < MainWindow::ToggleCount; ++i)
        QVERIFY2(MainWindow::global[i] == expected[i], qPrintable(QString::number(i)));
    // On a first start, Auto scroll, lookup-table tracing and channel linking are checked.
    // Everything else, Pause included, is not.
    for (const char *on : { "m_act_autoscroll", "m_act_trace_lut", "m_act_link" })
        QVERIFY2(rig.action(on)->isChecked(), on);
    for (const char *off : { "m_act_trace_raw", "m_act_trace_msg", "m_act_reltime", "m_act_hungarian",
                             "m_act_hide_dup", "m_act_pause" })
        QVERIFY2(!rig.action(off)->isChecked(), off);

    QVERIFY(w.hideDuplicatesLabel()->text().isEmpty());
    // The send target starts on channel 1, matching the TargetChannel value stored on closing
    // below.
    QCOMPARE(w.target(), w.channel(1));
    // With nothing stored, the send box holds no history. On closing, this is written as an empty
    // History with HistoryIndex -1.
    QCOMPARE(rig.box()->count(), 0);
    QVERIFY(rig.box()->currentText().isEmpty());
    QVERIFY(w.bookmarkList());
    QCOMPARE(w.bookmarkList()->count(), 0);
    // isVisibleTo asks relative to the window, so the answer holds although the window itself is
    // never shown here.
    QVERIFY(w.bookmarkDock()->isVisibleTo(&w));
    QCOMPARE(w.bookmarkDock()->objectName(), QStringLiteral("BookmarkDock"));
    QCOMPARE(w.bookmarkDock()->windowTitle(), QStringLiteral("Bookmarks"));
    QCOMPARE(w.dockWidgetArea(w.bookmarkDock()), Qt::LeftDockWidgetArea);

    // Both channels are asked to connect, with nothing configured.
    rig.waitForStart();
    // With nothing configured, each channel's connect attempt ends in a "Not configured" row under
    // its own label.
    QVERIFY(rig.hasRow(QStringLiteral("1 Con"), QStringLiteral("Not configured")));
    QVERIFY(rig.hasRow(QStringLiteral("2 Con"), QStringLiteral("Not configured")));
    // Without a stored path or a -d option, no definitions load: there is no lookup table and the
    // path stays empty.
    QVERIFY(!w.lookupTable());
    QVERIFY(w.definitionsPath().isEmpty());

    // Closing is what writes the toggles and the send history that are checked next.
    w.close();
    QSettings settings;
    const QStringList stored = { "TraceRaw", "TraceMessage", "TraceLut", "TraceRelTime", "HungarianNotation",
                                 "HideDup", "LinkChannels", "AutoScroll" };
    for (const QString &key : stored)
        QVERIFY2(settings.contains(QStringLiteral("MainWindow/") + key), qPrintable(key));
    QVERIFY(settings.value(QStringLiteral("MainWindow/TraceLut")).toBool());
    QVERIFY(!settings.value(QStringLiteral("MainWindow/TraceRaw")).toBool());
    // Pause is left out of the stored toggles. LastDefinitionsPath is absent because nothing was
    // loaded.
    QVERIFY(!settings.contains(QStringLiteral("MainWindow/Pause")));
    QCOMPARE(settings.value(QStringLiteral("MainWindow/History")).toStringList(), QStringList());
    QCOMPARE(settings.value(QStringLiteral("MainWindow/HistoryIndex")).toInt(), -1);
    QCOMPARE(settings.value(QStringLiteral("MainWindow/TargetChannel")).toInt(), 1);
    QVERIFY(!settings.contains(QStringLiteral("MainWindow/LastDefinitionsPath")));
}

void TestMainWindow::commandLine_data()
{
    // Each row gives a full argument list, the program path first, and the two file names expected
    // to come out of it.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("definitions");
    QTest::addColumn<QString>("bookmarks");
    QTest::newRow("none") << QStringList{ "kzmsgui" } << "" << "";
    QTest::newRow("both, long") << QStringList{ "kzmsgui", "--definitions", "a.mtdef", "--bookmarks", "b.xml" }
                                << "a.mtdef" << "b.xml";
    QTest::newRow("both, short") << QStringList{ "kzmsgui", "-b", "b.xml", "-d", "a.mtdef" } << "a.mtdef"
                                 << "b.xml";
    // An option with no value after it yields nothing, and a trailing one does not clear a value
    // an earlier one set.
    QTest::newRow("-d last") << QStringList{ "kzmsgui", "-d" } << "" << "";
    QTest::newRow("-d last after a file") << QStringList{ "kzmsgui", "-d", "a", "x", "-d" } << "a" << "";
    // A repeated option keeps the last value. After --bookmarks, the next word is taken as the
    // value even when it looks like an option.
    QTest::newRow("two -d") << QStringList{ "kzmsgui", "-d", "first", "-d", "second" } << "second" << "";
    QTest::newRow("--bookmarks -d") << QStringList{ "kzmsgui", "--bookmarks", "-d" } << "" << "-d";
    // Option names must match case exactly. The first list element is always skipped as the
    // program path, so a lone "-d a" gives nothing.
    QTest::newRow("case matters") << QStringList{ "kzmsgui", "-D", "a", "--Bookmarks", "b" } << "" << "";
    QTest::newRow("program path is no option") << QStringList{ "-d", "a" } << "" << "";
    // Unknown options, a "-d=a" form and stray words are skipped without disturbing the options
    // that follow them.
    QTest::newRow("others ignored") << QStringList{ "kzmsgui", "-x", "-d=a", "a", "-b", "b" } << "" << "b";
}

void TestMainWindow::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, definitions);
    QFETCH(QString, bookmarks);
    // parseCommandLine is static, so these rows need no window.
    const MainWindow::CommandLine line = MainWindow::parseCommandLine(arguments);
    QCOMPARE(line.definitions, definitions);
    QCOMPARE(line.bookmarks, bookmarks);
}

void TestMainWindow::commandLineThroughWindow_data()
{
    // The options a window is started with, and the file name that window is expected to load.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("no option: the remembered file") << QStringList() << "remembered.mtdef";
    QTest::newRow("-d last: the remembered file") << QStringList{ "-d" } << "remembered.mtdef";
    // Words starting with '@' are turned into temp-directory paths by the test before the window
    // starts.
    QTest::newRow("two -d: the second") << QStringList{ "-d", "@first.mtdef", "-d", "@second.mtdef" }
                                       << "second.mtdef";
    QTest::newRow("--definitions") << QStringList{ "--definitions", "@first.mtdef" } << "first.mtdef";
}

// A file given on the command line is loaded for this run only.
void TestMainWindow::commandLineThroughWindow()
{
    QFETCH(QStringList, options);
    QFETCH(QString, loaded);
    // Writes three definition files. Only "remembered" is stored as the last path, so a window
    // without -d should fall back to it.
    const QString remembered = WindowRig::writeDefinitions(QStringLiteral("remembered.mtdef"));
    WindowRig::writeDefinitions(QStringLiteral("first.mtdef"));
    WindowRig::writeDefinitions(QStringLiteral("second.mtdef"));
    QSettings().setValue(QStringLiteral("MainWindow/LastDefinitionsPath"), remembered);
    // Swaps each '@'-marked word for the full path of that file in the temp directory. Option
    // words such as "-d" stay as they are.
    for (QString &o : options)
        if (o.startsWith(QLatin1Char('@')))
            o = WindowRig::tmpPath(o.mid(1));

    WindowRig rig(options);
    rig.waitForStart();
    // Compares only the file name, because the full path lies in the temp directory.
    QCOMPARE(QFileInfo(rig.window->definitionsPath()).fileName(), loaded);
    QVERIFY(rig.window->lookupTable());
    // A successful load adds a "Main" row that names the file loaded.
    QVERIFY(rig.hasRow(QStringLiteral("Main"), QStringLiteral("Loaded definitions from ") + loaded));
    rig.window->close();
    // After closing, the stored path is still the remembered one. A file named on the command line
    // never replaces it.
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/LastDefinitionsPath")).toString(), remembered);
}

void TestMainWindow::menus()
{
    WindowRig rig;
    QStringList titles;
    QStringList names;
    for (QAction *a : rig.window->menuBar()->actions()) {
        titles << a->text();
        // Reads the object name of the menu each menu-bar entry opens, so titles and object names
        // can be compared in menu-bar order.
        names << a->menu()->objectName();
    }
    QCOMPARE(titles, (QStringList{ "File", "Trace", "Bookmarks", "Preferences", "Help" }));
    // The Preferences menu carries the object name m_mnu_connection.
    QCOMPARE(names, (QStringList{ "m_mnu_file", "m_mnu_trace", "m_mnu_bookmarks", "m_mnu_connection", "m_mnu_help" }));

    // Each value lists a menu's action names in order, in the form WindowRig::names renders them.
    const QMap<QString, QString> entries = {
        { "m_mnu_file", "m_act_open_definitions - m_act_close" },
        { "m_mnu_trace", "m_act_trace_raw m_act_trace_msg m_act_trace_lut m_act_reltime m_act_hungarian "
                         "m_act_hide_dup - m_act_add_separator m_act_delete_line m_act_clear_all "
                         "m_act_autoscroll - m_act_log_start m_act_log_stop m_act_log_play m_act_log_play_hex "
                         "- m_act_disturb1 m_act_disturb2" },
        { "m_mnu_bookmarks", "m_act_open_bookmarks m_act_save_bookmarks m_act_save_bookmarks_as "
                             "m_act_edit_bookmarks m_act_show_bookmarks" },
        { "m_mnu_connection", "m_act_connection1 m_act_connection2 - m_act_style m_act_edit_toolbars "
                              "m_act_edit_definitions" },
        { "m_mnu_help", "m_act_about" },
    };
    // QMap iterates in key order. Each menu is checked on its own, so that order does not matter.
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        QMenu *menu = rig.window->findChild<QMenu *>(it.key());
        QVERIFY2(menu, qPrintable(it.key()));
        QCOMPARE(WindowRig::names(menu->actions()), it.value());
    }
}

void TestMainWindow::toolBar()
{
    WindowRig rig;
    QToolBar *bar = rig.window->findChild<QToolBar *>(QStringLiteral("m_tb_connections"));
    QVERIFY(bar);
    QCOMPARE(bar->windowTitle(), QStringLiteral("toolBar"));
    QCOMPARE(rig.window->toolBarArea(bar), Qt::TopToolBarArea);
    // The tool bar's actions, in order, in the same rendering used for the menus.
    QCOMPARE(WindowRig::names(bar->actions()),
             QStringLiteral("m_act_connect1 m_act_ssl1 m_act_link m_act_connect2 m_act_ssl2 - m_act_disturb1 "
                            "m_act_disturb2 - m_act_pause - m_act_trace_raw m_act_trace_msg m_act_trace_lut - "
                            "m_act_collapse_all m_act_expand_all"));
}

void TestMainWindow::shortcuts_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("keys");
    // Each row pairs an action with the key sequence it should carry.
    QTest::newRow("Open Definitions") << "m_act_open_definitions" << QKeySequence(Qt::CTRL + Qt::Key_O);
    QTest::newRow("Edit Definitions") << "m_act_edit_definitions" << QKeySequence(Qt::CTRL + Qt::Key_T);
    QTest::newRow("Close") << "m_act_close" << QKeySequence(Qt::CTRL + Qt::Key_Q);
    // The bookmark commands use two-key chords: Ctrl+B, then a second Ctrl key.
    QTest::newRow("Edit Bookmarks") << "m_act_edit_bookmarks"
                                    << QKeySequence(Qt::CTRL + Qt::Key_B, Qt::CTRL + Qt::Key_E);
    QTest::newRow("Open Bookmarks") << "m_act_open_bookmarks"
                                    << QKeySequence(Qt::CTRL + Qt::Key_B, Qt::CTRL + Qt::Key_O);
    QTest::newRow("Save Bookmarks") << "m_act_save_bookmarks"
                                    << QKeySequence(Qt::CTRL + Qt::Key_B, Qt::CTRL + Qt::Key_S);
    QTest::newRow("Add separator") << "m_act_add_separator" << QKeySequence(Qt::Key_F7);
    QTest::newRow("Delete line") << "m_act_delete_line" << QKeySequence(Qt::Key_Delete);
    QTest::newRow("Clear all") << "m_act_clear_all" << QKeySequence(Qt::Key_F8);
    QTest::newRow("Pause") << "m_act_pause" << QKeySequence(Qt::Key_F9);
    // Auto scroll has no shortcut, so its sequence compares equal to an empty QKeySequence.
    QTest::newRow("Auto scroll: none") << "m_act_autoscroll" << QKeySequence();
}

void TestMainWindow::shortcuts()
{
    QFETCH(QString, action);
    QFETCH(QKeySequence, keys);
    WindowRig rig;
    QCOMPARE(rig.action(action)->shortcut(), keys);
}

void TestMainWindow::initialStates()
{
    WindowRig rig;
    // Log stop, both SSL actions and Save Bookmarks start disabled.
    QVERIFY(!rig.action("m_act_log_stop")->isEnabled());
    QVERIFY(!rig.action("m_act_ssl1")->isEnabled());
    QVERIFY(!rig.action("m_act_ssl2")->isEnabled());
    QVERIFY(!rig.action("m_act_save_bookmarks")->isEnabled());
    QCOMPARE(rig.action("m_act_connect1")->toolTip(), QStringLiteral("Open/close connection 1"));
    QCOMPARE(rig.action("m_act_disturb2")->toolTip(), QStringLiteral("Generates DTR+RTS pulses on channel 2"));

    // Two-state icons: the first picture while off, the second while on.
    // Both sides through the same icon path: a pixmap holds premultiplied
    // pixels, and converting them back rounds differently on other processors.
    const auto shows = [](QAction *a, QIcon::State state, const char *file) {
        // The icon is rendered at the file's own size, so neither side is scaled.
        const QIcon picture(QString::fromLatin1(file));
        const QSize size = QImage(QString::fromLatin1(file)).size();
        const QImage want = picture.pixmap(size).toImage();
        const QImage got = a->icon().pixmap(size, QIcon::Normal, state).toImage();
        // The isNull check keeps a missing resource from passing, which would otherwise happen by
        // comparing two null images.
        return !want.isNull() && got == want;
    };
    QVERIFY(shows(rig.action("m_act_pause"), QIcon::Off, ":/icons/i16_pause.png"));
    QVERIFY(shows(rig.action("m_act_pause"), QIcon::On, ":/icons/i16_play.png"));
    QVERIFY(shows(rig.action("m_act_link"), QIcon::Off, ":/icons/i24_link_break.png"));
    QVERIFY(shows(rig.action("m_act_link"), QIcon::On, ":/icons/i24_link_on.png"));

    // The send row: target label, box, the two buttons.
    QCOMPARE(rig.box()->maxCount(), 100);
    QVERIFY(rig.box()->isEditable());
    QToolButton *go1 = rig.window->findChild<QToolButton *>(QStringLiteral("m_pb_go1"));
    // The first go button reads one arrow character followed by " 1".
    QCOMPARE(go1->text(), QString(QChar(0x21E8)) + QStringLiteral(" 1"));
    QLabel *target = rig.window->findChild<QLabel *>(QStringLiteral("m_lbl_target"));
    // The target label is a fixed 16 by 16 pixels and shows a pixmap.
    QCOMPARE(target->size(), QSize(16, 16));
    QVERIFY(!target->pixmap(Qt::ReturnByValue).isNull());
}

void TestMainWindow::categories()
{
    WindowRig rig;
    QStringList got;
    int count = 0;
    // Each category pairs a name with its actions. Names and actions are joined into one string
    // per category, and the actions are counted.
    for (const MainWindow::ActionCategory &c : rig.window->toolBarCategories()) {
        got << c.first + QLatin1Char(':') + WindowRig::names(c.second);
        count += c.second.size();
    }
    // 34 is the sum of the lists below: File 2 + Trace 15 + Bookmark Manager 4 + Preferences 4 +
    // Connection 7 + View 2. Show Bookmarks, About and Edit Toolbars belong to no category.
    QCOMPARE(count, 34);
    QCOMPARE(got, (QStringList{
                      "File:m_act_open_definitions m_act_close",
                      "Trace:m_act_trace_raw m_act_trace_msg m_act_trace_lut m_act_reltime m_act_link "
                      "m_act_autoscroll m_act_hungarian m_act_hide_dup m_act_delete_line m_act_add_separator "
                      "m_act_clear_all m_act_log_start m_act_log_stop m_act_log_play m_act_log_play_hex",
                      "Bookmark Manager:m_act_open_bookmarks m_act_edit_bookmarks m_act_save_bookmarks "
                      "m_act_save_bookmarks_as",
                      "Preferences:m_act_connection1 m_act_connection2 m_act_edit_definitions m_act_style",
                      "Connection:m_act_connect1 m_act_ssl1 m_act_connect2 m_act_ssl2 m_act_pause "
                      "m_act_disturb1 m_act_disturb2",
                      "View:m_act_expand_all m_act_collapse_all",
                  }));
}

// Each toggle mirrors into global and is stored at once; Pause is never
// stored and Auto scroll alone stores without touching global.
void TestMainWindow::toggleStorage()
{
    WindowRig rig;
    QSettings settings;

    // The trigger turns Trace Raw from off to on. Both the global flag and the stored value follow
    // at once.
    rig.action("m_act_trace_raw")->trigger();
    QVERIFY(MainWindow::global[MainWindow::TraceRaw]);
    QVERIFY(settings.value(QStringLiteral("MainWindow/TraceRaw")).toBool());

    // Removes the stored key, then triggers Pause. Finding TraceRaw stored again shows that a
    // Pause trigger rewrites the other toggles, though never Pause itself.
    settings.remove(QStringLiteral("MainWindow/TraceRaw"));
    rig.action("m_act_pause")->trigger();
    QVERIFY(MainWindow::global[MainWindow::Pause]);
    QVERIFY(settings.value(QStringLiteral("MainWindow/TraceRaw")).toBool());
    QVERIFY(!settings.contains(QStringLiteral("MainWindow/Pause")));

    // Auto scroll goes from on to off. The stored value follows, but global keeps the old true.
    rig.action("m_act_autoscroll")->trigger();
    QVERIFY(!settings.value(QStringLiteral("MainWindow/AutoScroll")).toBool());
    QVERIFY(MainWindow::global[MainWindow::AutoScroll]);
    // The next trigger of another toggle brings global's Auto scroll up to date, here to false.
    rig.action("m_act_reltime")->trigger();
    QVERIFY(!MainWindow::global[MainWindow::AutoScroll]);
    QVERIFY(MainWindow::global[MainWindow::TraceRelTime]);

    // After a restart Pause is off and the rest comes back.
    rig.window.reset();
    WindowRig again;
    QVERIFY(!again.action("m_act_pause")->isChecked());
    QVERIFY(!MainWindow::global[MainWindow::Pause]);
    QVERIFY(again.action("m_act_trace_raw")->isChecked());
    QVERIFY(again.action("m_act_reltime")->isChecked());
    QVERIFY(!again.action("m_act_autoscroll")->isChecked());
}

void TestMainWindow::hideDuplicatesLabel()
{
    WindowRig rig;
    QLabel *label = rig.window->hideDuplicatesLabel();
    // The label sits inside the menu bar's top-right corner widget, and that same widget remains
    // after the toggle.
    QCOMPARE(rig.window->menuBar()->cornerWidget(Qt::TopRightCorner), label->parentWidget());
    rig.action("m_act_hide_dup")->trigger();
    QCOMPARE(label->text(), QStringLiteral("<font color=\"red\"><b>HIDE DUPLICATES</b></font>"));
    QVERIFY(MainWindow::global[MainWindow::HideDup]);
    QCOMPARE(rig.window->menuBar()->cornerWidget(Qt::TopRightCorner), label->parentWidget());
    // Triggering another toggle leaves the red label in place.
    rig.action("m_act_trace_msg")->trigger();
    QVERIFY(!label->text().isEmpty());
    rig.action("m_act_hide_dup")->trigger();
    QVERIFY(label->text().isEmpty());

    // Restored as on, the label shows from the start.
    rig.action("m_act_hide_dup")->trigger();
    rig.window.reset();
    WindowRig again;
    QVERIFY(!again.window->hideDuplicatesLabel()->text().isEmpty());
}

void TestMainWindow::messageSplitting()
{
    WindowRig rig;
    TraceModel *model = rig.window->traceModel();
    // Only rows added after this count are compared.
    const int before = model->rowCount();
    rig.window->message(QStringLiteral("\n\nA\n\nB\n\n"));
    // Blank lines at the start and end are dropped, while the blank line between A and B stays as
    // an empty row. Rows without a label go under "Main".
    QCOMPARE(rig.rowsFrom(before), (QStringList{ "Main|A|1", "Main||1", "Main|B|1" }));

    const int next = model->rowCount();
    // A single trailing newline adds no row. The Error colour shows up in the third field, 2
    // against 1.
    rig.window->message(QStringLiteral("bad\n"), StyleColor::Error, QStringLiteral("Definitions"));
    // A message made only of newlines adds no row at all.
    rig.window->message(QStringLiteral("\n\n"));
    // The overload taking just a label uses the same third field as the default.
    rig.window->message(QStringLiteral("note"), QStringLiteral("Log"));
    QCOMPARE(rig.rowsFrom(next), (QStringList{ "Definitions|bad|2", "Log|note|1" }));
}

void TestMainWindow::deleteLine()
{
    WindowRig rig;
    TraceModel *model = rig.window->traceModel();
    model->clear();
    model->append(QStringLiteral("one"), QStringLiteral("first"), StyleColor::Text);
    // The second top-level row is a message with children, so there is a child row to select.
    const QModelIndex message = model->append(QStringLiteral("two"), Sim::withList(), StyleColor::MessageRx1);
    QVERIFY(model->rowCount(message) > 0);
    QTreeView *view = rig.view();

    rig.action("m_act_delete_line")->trigger();   // nothing current: nothing happens
    QCOMPARE(model->rowCount(), 2);

    // Selects the first child of the message, through the model the view shows.
    view->setCurrentIndex(rig.shown(model->index(0, 0, message)));
    rig.action("m_act_delete_line")->trigger();
    // Delete on a child removes nothing. It moves the current row to the child's top-level
    // message, row 1.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(view->currentIndex().parent(), QModelIndex());
    QCOMPARE(view->currentIndex().row(), 1);

    // Delete on a top-level row removes it, leaving the plain "first" row.
    rig.action("m_act_delete_line")->trigger();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, TraceModel::TextColumn).data().toString(), QStringLiteral("first"));
}

void TestMainWindow::expandAndCollapse()
{
    WindowRig rig;
    TraceModel *model = rig.window->traceModel();
    model->clear();
    // Persistent indexes stay valid while b is appended after a.
    const QPersistentModelIndex a = model->append(QStringLiteral("a"), Sim::withList(), StyleColor::MessageRx1);
    const QPersistentModelIndex b = model->append(QStringLiteral("b"), Sim::withList(), StyleColor::MessageRx1);
    // The second child of each message, which itself has rows below it.
    const QModelIndex aList = model->index(1, 0, a);
    const QModelIndex bList = model->index(1, 0, b);
    QVERIFY(model->rowCount(aList) > 0);
    QTreeView *view = rig.view();

    // With no current row, Expand all and Collapse all act on every message and its nested rows.
    rig.action("m_act_expand_all")->trigger();
    for (const QModelIndex &i : { QModelIndex(a), aList, QModelIndex(b), bList })
        QVERIFY(view->isExpanded(rig.shown(i)));
    rig.action("m_act_collapse_all")->trigger();
    for (const QModelIndex &i : { QModelIndex(a), aList, QModelIndex(b), bList })
        QVERIFY(!view->isExpanded(rig.shown(i)));

    // With b current, Expand all and Collapse all act only on b's rows. a keeps whatever state it
    // had.
    view->setCurrentIndex(rig.shown(b));
    rig.action("m_act_expand_all")->trigger();
    QVERIFY(view->isExpanded(rig.shown(b)) && view->isExpanded(rig.shown(bList)));
    QVERIFY(!view->isExpanded(rig.shown(a)) && !view->isExpanded(rig.shown(aList)));
    view->expand(rig.shown(a));
    rig.action("m_act_collapse_all")->trigger();
    QVERIFY(!view->isExpanded(rig.shown(b)) && !view->isExpanded(rig.shown(bList)));
    QVERIFY(view->isExpanded(rig.shown(a)));
}

void TestMainWindow::floatingDockFollowsWindow()
{
    WindowRig rig;
    MainWindow &w = *rig.window;
    QDockWidget *dock = w.bookmarkDock();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, 10000));

    // Docked: hiding the window leaves the dock as it is.
    w.hide();
    // isHidden reports only an explicit hide. While docked, hiding the window does not hide the
    // dock explicitly.
    QVERIFY(!dock->isHidden());
    w.show();
    QVERIFY(dock->isVisible());

    // Once floating, the dock is a window of its own. Hiding the main window hides it, and showing
    // the window brings it back.
    dock->setFloating(true);
    QTRY_VERIFY_WITH_TIMEOUT(dock->isVisible(), 10000);
    w.hide();
    QVERIFY(dock->isHidden());
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(dock->isVisible(), 10000);

    // A floating dock the user closed stays closed.
    dock->close();
    w.hide();
    w.show();
    QVERIFY(dock->isHidden());
}

void TestMainWindow::closeWritesLayout()
{
    {
        WindowRig rig;
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get(), 10000));
        // Size, dock visibility and the first column's width are changed before closing, so that
        // all three are stored.
        rig.window->resize(640, 480);
        rig.window->bookmarkDock()->hide();
        rig.view()->header()->resizeSection(0, 77);
        rig.window->close();
        QSettings settings;
        for (const char *key : { "MainWindow/Geometry", "MainWindow/State", "MainWindow/TreeHeader" })
            QVERIFY2(!settings.value(QLatin1String(key)).toByteArray().isEmpty(), key);
    }
    // The next start puts it back.
    {
        WindowRig rig;
        // The second window, never shown, gets back the stored size, the hidden dock and the
        // 77-pixel column.
        QCOMPARE(rig.window->size(), QSize(640, 480));
        QVERIFY(rig.window->bookmarkDock()->isHidden());
        QCOMPARE(rig.view()->header()->sectionSize(0), 77);
    }
    // A damaged layout or header is not handed to Qt, which would trust it:
    // the window starts with its own.
    {
        QSettings settings;
        for (const char *key : { "MainWindow/State", "MainWindow/TreeHeader" }) {
            QByteArray state = settings.value(QLatin1String(key)).toByteArray();
            // Overwrites every fifth byte from offset 8 with 0xff (offsets 8, 13, 18 and so on) in
            // both the stored state and the header. Geometry is left untouched.
            for (int i = 8; i < state.size(); i += 5)
                state[i] = char(0xff);
            settings.setValue(QLatin1String(key), state);
        }
    }
    WindowRig rig;
    // The dock is visible again and the column width is not 77: the damaged state and header were
    // not applied.
    QVERIFY(!rig.window->bookmarkDock()->isHidden());
    QVERIFY(rig.view()->header()->sectionSize(0) != 77);
}

// Destroyed while shown, with a row the view has not laid out yet: the
// view, which goes last, lays it out as it is hidden.
void TestMainWindow::destroyedWhileShown()
{
    WindowRig rig;
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get(), 10000));
    // Appends, clears, then appends again, so the last row is new to the view when the window
    // goes.
    rig.window->traceModel()->append(QStringLiteral("1 Con"), QStringLiteral("row"), StyleColor::None);
    rig.action("m_act_clear_all")->trigger();
    rig.window->traceModel()->append(QStringLiteral("1 Con"), QStringLiteral("row"), StyleColor::None);
    // No checks follow: the test passes if destruction finishes.
    rig.window.reset();
}

// On a first start the Time column is made as wide as its time stamps,
// once; the widths stored on closing are kept at the next start.
void TestMainWindow::timeColumnFitsOnFirstStart()
{
    int narrowed = 0;
    {
        WindowRig rig;
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get(), 10000));
        QHeaderView *header = rig.view()->header();
        rig.window->message(QStringLiteral("first"));
        const QModelIndex time = rig.window->traceModel()->index(0, TraceModel::TimeColumn);
        const QString stamp = time.data().toString();
        // A time stamp has at least 23 characters.
        QVERIFY(stamp.size() >= 23);
        const QFontMetrics metrics(time.data(Qt::FontRole).value<QFont>());
        // The column must be wider than the stamp measured in the cell's own font, not the
        // header's.
        QVERIFY2(header->sectionSize(TraceModel::TimeColumn) > metrics.horizontalAdvance(stamp),
                 qPrintable(QString::number(header->sectionSize(TraceModel::TimeColumn))));

        // Only once: a width the user gives stays for later rows.
        narrowed = header->sectionSize(TraceModel::TimeColumn) / 2;
        header->resizeSection(TraceModel::TimeColumn, narrowed);
        rig.window->message(QStringLiteral("second"));
        QCoreApplication::processEvents();
        QCOMPARE(header->sectionSize(TraceModel::TimeColumn), narrowed);
        // close must be accepted, because that is what stores the narrowed width.
        QVERIFY(rig.window->close());
    }
    WindowRig rig;
    // The new window is not shown. Its Time column keeps the stored width after a message arrives.
    rig.window->message(QStringLiteral("again"));
    QCoreApplication::processEvents();
    QCOMPARE(rig.view()->header()->sectionSize(TraceModel::TimeColumn), narrowed);
}

void TestMainWindow::columnsHoldStartTexts_data()
{
    // Point sizes are 0 or 32, crossed with whether definitions load, whether messages arrive, and
    // an extra long tag.
    QTest::addColumn<int>("pointSize");  // of the stored text font; 0: the default font
    QTest::addColumn<bool>("definitions");
    QTest::addColumn<bool>("messages");   // one of each message tag through both channels
    QTest::addColumn<QString>("longTag"); // the name of one more message tag

    // A tag name long enough to be cut at the label column's cap.
    const QString past = QStringLiteral("SecondHeatExchangerOutletValveTemperatureReading");
    QTest::newRow("default font") << 0 << false << false << "";
    QTest::newRow("default font, definitions loaded") << 0 << true << false << "";
    QTest::newRow("large font") << 32 << false << false << "";
    QTest::newRow("large font, definitions loaded") << 32 << true << false << "";
    QTest::newRow("default font, a message of each tag") << 0 << true << true << "";
    QTest::newRow("large font, a message of each tag") << 32 << true << true << "";
    QTest::newRow("default font, a tag name past the cap") << 0 << true << true << past;
    QTest::newRow("large font, a tag name past the cap") << 32 << true << true << past;
}

// Without stored widths each column but the last holds whole its header and
// the texts of the rows a start makes, in the fonts they are shown in, and
// the labels of message rows of the loaded definitions' tags up to a
// share of the view, beyond which they are cut; the last one, the rows'
// texts, takes the rest of the view where there is any.
void TestMainWindow::columnsHoldStartTexts()
{
    QFETCH(int, pointSize);
    QFETCH(bool, definitions);
    QFETCH(bool, messages);
    QFETCH(QString, longTag);

    // The larger font is stored before the window is built, so the window starts with it.
    if (pointSize > 0) {
        StyleSettings style;
        style.textFont.setPointSize(pointSize);
        style.saveToSettings(QStringLiteral("MainWindow/Style"));
    }
    // The same code names the extra tag in the definitions and starts the message built below.
    // That message's label therefore takes the long name.
    const int longCode = 0xF003;
    QStringList options;
    if (definitions) {
        std::unique_ptr<MTD16::Item> root(Sim::definitions());
        if (!longTag.isEmpty()) {
            auto *tag = new MTD16::Item;
            tag->type = MTD16::Tag;
            tag->id = longCode;
            tag->hasId = true;
            tag->name = longTag;
            root->appendChild(tag);
        }
        MTD16::WriterXml writer;
        // The encoded definitions are written to a file and handed over with -d.
        options << "-d" << WindowRig::writeDefinitions(QStringLiteral("start.mtdef"), writer.encode(root.get()));
    }
    WindowRig rig(options);
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get(), 10000));
    rig.waitForStart();
    const TraceModel *model = rig.window->traceModel();
    // The "Main" row appears only when definitions were loaded.
    QCOMPARE(rig.topLabels().contains("Main"), definitions);
    if (messages) {
        // One message of each tag is sent through both channels. A "2 Status" row shows that
        // channel 2's messages arrived.
        QList<MTD16::Message> each = { Sim::counted(1), Sim::mixed(0), Sim::mixed(4) };
        if (!longTag.isEmpty()) {
            MTD16::Message m;
            m.beginMessage(longCode);
            m.appendInt(Sim::Count, 1);
            m.endMessage();
            each << m;
        }
        for (int channel : { 1, 2 })
            rig.window->channel(channel)->connection()->fakeReceive(Sim::stream(each));
        QVERIFY(rig.topLabels().contains("2 Status"));
        // The long-tag message produces a "1 <tag>" label only in rows that have one.
        QCOMPARE(rig.topLabels().contains("1 " + longTag), !longTag.isEmpty());
    }

    QTreeView *view = rig.view();
    QHeaderView *header = view->header();
    const QFontMetrics headerMetrics(header->font());
    // Each column starts needing at least its header text, measured in the header's font.
    int needed[TraceModel::ColumnCount] = {};
    for (int column = 0; column < TraceModel::ColumnCount; ++column)
        needed[column] = headerMetrics.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString());
    const int labels = header->sectionSize(TraceModel::LabelColumn);
    // The label column's width limit, as a share of the viewport. For example, a share of 0.25 of
    // an 800-pixel viewport gives 200.
    const int cap = int(view->viewport()->width() * MainWindow::LabelColumnMaxShare);
    bool cut = false;
    // Only top-level rows, and only the columns before the text column, are measured. Column 0
    // also counts the tree's indentation.
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < TraceModel::TextColumn; ++column) {
            const QModelIndex cell = model->index(row, column);
            const QFontMetrics metrics(cell.data(Qt::FontRole).value<QFont>());
            const int indent = column == 0 ? view->indentation() : 0;
            const int width = metrics.horizontalAdvance(cell.data().toString()) + indent;
            // A label too wide for its column is allowed only when the column got at least the
            // cap. Such a label is left out of needed.
            if (column == TraceModel::LabelColumn && width >= labels) {
                // Cut only past the cap, and there the cap is given whole.
                QVERIFY2(labels >= cap && width > cap,
                         qPrintable(QString("%1 of %2, cap %3").arg(width).arg(labels).arg(cap)));
                cut = true;
                continue;
            }
            needed[column] = qMax(needed[column], width);
        }
    }
    // A tag name past the cap must produce at least one cut label.
    if (!longTag.isEmpty())
        QVERIFY(cut);
    // Strictly less than: every column is wider than its widest text.
    for (int column = 0; column < TraceModel::ColumnCount; ++column)
        QVERIFY2(needed[column] < header->sectionSize(column),
                 qPrintable(QString("column %1: %2 of %3").arg(column).arg(needed[column]).arg(header->sectionSize(column))));
    // Room for the others (with their cells' margins; as they are where a
    // label is cut), and the last one.
    const int others = cut ? header->sectionPosition(TraceModel::TextColumn)
                           : needed[0] + needed[1] + needed[2] + 3 * 16;
    // Only when the other columns and a minimum-width last column fit does the text column end
    // exactly at the viewport's right edge.
    if (others + header->minimumSectionSize() <= view->viewport()->width())
        QCOMPARE(header->sectionPosition(TraceModel::TextColumn) + header->sectionSize(TraceModel::TextColumn),
                 view->viewport()->width());
}

// Expand all on a full trace, with Auto scroll off and no current row: a
// new message does not make the view lay out every row again; the view is
// told of the new and trimmed rows now and then, in one insertion and one
// removal. Once the rows are collapsed, each row is told of at once again.
void TestMainWindow::expandedTraceTakesMessagesCheaply()
{
    WindowRig rig;
    MainWindow &w = *rig.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, 10000));
    rig.waitForStart();
    // Auto scroll must be off. The method's leading comment describes this case.
    if (rig.action("m_act_autoscroll")->isChecked())
        rig.action("m_act_autoscroll")->trigger();
    QTreeView *view = rig.view();
    TraceModel *model = w.traceModel();
    // Full at 6000 messages of five rows.
    model->setTotalLimits(30000, TraceModel::MaxTotalCharacters);
    const QByteArray message = Sim::withList().bytes();
    Connection *connection = w.channel(1)->connection();
    // 6500 messages arrive, so the oldest 500 are trimmed and 6000 top-level rows remain.
    connection->fakeReceive(message.repeated(6500));
    QCoreApplication::processEvents();
    QCOMPARE(model->rowCount(), 6000);
    // With no current row, Expand all expands every message.
    view->setCurrentIndex(QModelIndex());
    rig.action("m_act_expand_all")->trigger();
    QVERIFY(view->isExpanded(rig.shown(model->index(0, 0))));

    TraceViewModel *shown = rig.viewModel();
    int told = 0;
    // Counts only top-level insertions and removals, whatever their row span.
    const auto count = [&told](const QModelIndex &parent) { told += parent.isValid() ? 0 : 1; };
    connect(shown, &QAbstractItemModel::rowsInserted, count);
    connect(shown, &QAbstractItemModel::rowsRemoved, count);
    // Told row by row, 100 messages would give 200 signals: one insertion and one trim each. Held,
    // they give at most 4.
    for (int i = 0; i < 100; ++i) {
        connection->fakeReceive(message);
        QCoreApplication::processEvents();
    }
    QVERIFY2(told <= 4, qPrintable(QString::number(told)));
    QVERIFY(shown->isHeld());

    auto *follower = w.findChild<TraceViewFollower *>();
    QVERIFY(follower);
    // Releasing hands over everything held: nothing is pending, the view's row count matches the
    // model's, and the newest row has a place in the view.
    follower->release();
    QCOMPARE(shown->pendingRows(), 0);
    QCOMPARE(model->dueRows(), 0);
    QCOMPARE(model->rowCount(), 6000);
    QCOMPARE(shown->rowCount(), 6000);
    QVERIFY(model->totalRows() <= 30000);
    const QModelIndex newest = rig.shown(model->index(5999, 0));
    QVERIFY(view->visualRect(newest).isValid());
    QVERIFY(view->isExpanded(rig.shown(model->index(0, 0))));
    QVERIFY(!view->currentIndex().isValid());

    // Collapsing ends the hold. A single message is then told at once, as one insertion and one
    // removal, without running the event loop.
    rig.action("m_act_collapse_all")->trigger();
    QVERIFY(!shown->isHeld());
    told = 0;
    connection->fakeReceive(message);
    QCOMPARE(told, 2);
    QVERIFY(view->visualRect(rig.shown(model->index(5999, 0))).isValid());
}

void TestMainWindow::rowsInSightStayWhileOldRowsGo_data()
{
    QTest::addColumn<bool>("autoScroll");
    // "expanded" turns on Expand all, so the view is told of trims in batches.
    QTest::addColumn<bool>("expanded");   // Expand all: the view is told of trims now and then
    QTest::addColumn<int>("more");        // messages after the trace is full
    QTest::addColumn<QString>("then");    // "same rows", "oldest rows" or "newest row"

    // With 4000 messages and the view at their middle, around message 2000: 1000 more trim only
    // rows above the view.
    QTest::newRow("Auto scroll off") << false << false << 1000 << "same rows";
    QTest::newRow("Auto scroll off, all expanded") << false << true << 1000 << "same rows";
    // 3000 more trim messages 0 to 2999, including the rows that were in sight.
    QTest::newRow("Auto scroll off, the rows in sight trimmed") << false << false << 3000 << "oldest rows";
    QTest::newRow("Auto scroll on") << true << false << 1000 << "newest row";
}

// A full trace, scrolled to its middle, a row clicked there; more messages
// come through channel 1, each trimming the oldest row. With Auto scroll
// off the same rows stay in sight, the clicked one among them, until they
// are trimmed themselves; then the oldest rows are in sight. With Auto
// scroll on the view follows the newest row.
void TestMainWindow::rowsInSightStayWhileOldRowsGo()
{
    QFETCH(bool, autoScroll);
    QFETCH(bool, expanded);
    QFETCH(int, more);
    QFETCH(QString, then);

    // A definitions file is loaded, so counted messages show "Count=" text.
    WindowRig rig({ "-d", WindowRig::writeDefinitions(QStringLiteral("sight.mtdef")) });
    MainWindow &w = *rig.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, 10000));
    rig.waitForStart();
    if (rig.action("m_act_autoscroll")->isChecked() != autoScroll)
        rig.action("m_act_autoscroll")->trigger();
    QTreeView *view = rig.view();
    TraceModel *model = w.traceModel();
    auto *follower = w.findChild<TraceViewFollower *>();
    QVERIFY(follower);
    // Full at 4000 messages of three rows; all expanded, the view shows
    // enough rows to be told of trims now and then.
    const int full = 4000;
    // Row limit 3 × 4000 = 12000. At three rows per message, the trace is full at 4000 messages.
    model->setTotalLimits(3 * full, TraceModel::MaxTotalCharacters);
    Connection *connection = w.channel(1)->connection();
    int sent = 0;
    // Sends counted messages numbered from 0 in batches of at most 250, processing events after
    // each, then releases the follower. For example, feed(1000) sends four batches.
    const auto feed = [&](int count) {
        while (count > 0) {
            QList<MTD16::Message> part;
            for (int i = 0; i < qMin(count, 250); ++i)
                part << Sim::counted(sent++);
            count -= part.size();
            connection->fakeReceive(Sim::stream(part));
            QCoreApplication::processEvents();
        }
        follower->release();
        QCoreApplication::processEvents();
    };
    feed(full);
    QCOMPARE(model->rowCount(), full);
    if (expanded) {
        view->setCurrentIndex(QModelIndex());
        rig.action("m_act_expand_all")->trigger();
        // With everything expanded, enough rows are shown to reach the follower's hold threshold.
        QVERIFY(TraceViewFollower::HoldFromRows <= follower->shownRows());
    }
    QScrollBar *bar = view->verticalScrollBar();
    // Scrolls halfway, then clicks 4 pixels into the text column of the row at the viewport's
    // centre.
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    const QRect middle = view->visualRect(view->indexAt(view->viewport()->rect().center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(view->header()->sectionPosition(TraceModel::TextColumn) + 4, middle.center().y()));
    const QString clicked = describe(view->currentIndex());
    QVERIFY(clicked.contains(QLatin1String("Count=")));
    const QStringList before = rowsInSight(view);
    // More than five rows in sight, so an unchanged list means something.
    QVERIFY(before.size() > 5);

    feed(more);
    QCOMPARE(model->rowCount(), full);
    QCOMPARE(rig.viewModel()->rowCount(), full);
    // The first row is now message number "more". The trailing space keeps, say, "Count=1000" from
    // matching the text of a message 10000.
    QVERIFY2(model->index(0, TraceModel::TextColumn).data().toString().contains(QString("Count=%1 ").arg(more)),
             qPrintable(model->index(0, TraceModel::TextColumn).data().toString()));
    if (then == QLatin1String("same rows")) {
        QCOMPARE(rowsInSight(view), before);
        QCOMPARE(describe(view->currentIndex()), clicked);
        QVERIFY(inSight(view, view->currentIndex()));
    } else if (then == QLatin1String("oldest rows")) {
        // The view ends up at the top, showing the oldest surviving rows.
        QCOMPARE(bar->value(), 0);
        QCOMPARE(rowsInSight(view).value(0), describe(rig.viewModel()->index(0, 0)));
    } else {
        // With Auto scroll on, the current row moves to the newest row, 3999, after the event loop
        // has run.
        QTRY_COMPARE(view->currentIndex().row(), full - 1);
        QCOMPARE(describe(view->currentIndex()), describe(rig.shown(model->index(full - 1, 0))));
        QVERIFY(inSight(view, view->currentIndex()));
    }
}

// QTEST_MAIN provides main: it creates the application object and runs every test slot of
// TestMainWindow.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
