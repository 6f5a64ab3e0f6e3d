// kzmsgui's definitions and send row: loading definitions at start, through
// Open Definitions and from the definition editor; typing and sending
// messages to the simulated device with the send box's entry rules and the
// stored history; and bookmarks, also one made in the bookmark dialog,
// sent from the dock exactly once.

#include "channel-fixture.h"
#include "mainwindow-fixture.h"

#include "bookmark-dialog.h"
#include "bookmark-model.h"
#include "bookmark-widget.h"
#include "keysequence-edit.h"
#include "mtd16-editor-window.h"
#include "mtd16-message-parser.h"
#include "mtd16-message-writer.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Timeout in milliseconds for every wait in this file, on the device, on the window's connection
// and in the QTRY macros.
const int Wait = 10000;

// Definitions with one warning: a second tag of an existing code.
QByteArray definitionsWithWarning()
{
    // Starts from the simulated device's own definitions, so everything else in them stays
    // loadable.
    QByteArray text = Sim::definitionsFile();
    // The extra tag is placed just before the closing element and reuses a code already defined,
    // so loading still succeeds but reports one duplicate; definitionsWarnings counts exactly one
    // such row.
    text.replace("</mtd16>", "<tag name=\"Again\" id=\"0xF001\"/>\n</mtd16>");
    return text;
}

// The name of Msg in the window's table, or its number without one.
QString nameOfMsg(const MainWindow &w)
{
    // The writer turns the Msg tag back into text through the window's current table, so a test
    // can see which definitions are in force: "Msg" from the plain file, "Renamed" after
    // other.mtdef is taken.
    return MTD16::MessageWriter(w.lookupTable(), 0).tagToText(Sim::Msg);
}

} // namespace

// QtTest runs initTestCase once, then init before each slot; a slot with a matching _data slot
// runs once per data row, with the row's values fetched by QFETCH.
class TestMainWindowSend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void definitionsWarnings();
    void missingDefinitionsAtStart();
    void openDefinitions_data();
    void openDefinitions();
    void editorTakesOver();

    void sendRules_data();
    void sendRules();
    void fullHistory();
    void secondButton();
    void historyComesBack();
    void tagsBeforeDefinitions();

    void bookmarksSendOnce_data();
    void bookmarksSendOnce();
    void bookmarkMadeInDialog();

private:
    // A window whose channel 1 is a TCP client of the device.
    std::unique_ptr<WindowRig> connectedWindow(SimDevice &device, const QStringList &options = QStringList());
    QByteArray bytesOf(const MainWindow &w, const QString &text);
};

void TestMainWindowSend::initTestCase()
{
    // Runs once before any test, so every window made in this class shares what it sets.
    WindowRig::setIdentity();
}

void TestMainWindowSend::init()
{
    // Emptied before each test, so history, target channel, connections and the remembered
    // definitions file of one test never reach the next; tests that need them write them after
    // this.
    QSettings().clear();
}

// Every failure returns null, so the caller's QVERIFY(rig) fails the test instead of sending into
// a dead connection.
std::unique_ptr<WindowRig> TestMainWindowSend::connectedWindow(SimDevice &device, const QStringList &options)
{
    // The device listens first, because its port is needed for the settings below.
    if (!device.listen())
        return nullptr;
    // Written before the rig exists, so the window finds Connection1 when it is built.
    clientOf(device.port()).saveToSettings(QStringLiteral("Connection1"));
    std::unique_ptr<WindowRig> rig(new WindowRig(options));
    // The device seeing a peer only proves the window connected from its side of the socket; the
    // loop below then waits for the window's channel to report it.
    if (!device.waitForPeer(Wait))
        return nullptr;
    QElapsedTimer timer;
    timer.start();
    // Polls every 20 ms, letting the event loop run, until channel 1 is connected or Wait has
    // passed.
    while (!rig->window->channel(1)->connection()->isConnected() && timer.elapsed() < Wait)
        QTest::qWait(20);
    // Checked once more after the loop, since the loop also ends on timeout.
    if (!rig->window->channel(1)->connection()->isConnected())
        return nullptr;
    return rig;
}

QByteArray TestMainWindowSend::bytesOf(const MainWindow &w, const QString &text)
{
    QByteArray out;
    // Parses the text with the window's table and appends each message's bytes in order, giving
    // exactly what the device should receive; "Msg=(Count=1) Status" yields two messages back to
    // back.
    for (const MTD16::Message &m : MTD16::MessageParser(w.lookupTable()).parseList(text))
        out += m.bytes();
    return out;
}

void TestMainWindowSend::definitionsWarnings()
{
    const QString path = WindowRig::writeDefinitions(QStringLiteral("warning.mtdef"), definitionsWithWarning());
    WindowRig rig({ QStringLiteral("-d"), path });
    // A non-null table is the sign that loading has finished.
    QTRY_VERIFY_WITH_TIMEOUT(rig.window->lookupTable(), Wait);
    const QStringList rows = rig.rowsFrom(0);
    // Rows come as "label|text|colour"; the warning must appear exactly once, and on failure all
    // rows are printed.
    QVERIFY2(rows.filter(QStringLiteral("Double tag code")).size() == 1, qPrintable(rows.join('\n')));
    QVERIFY(rows.filter(QStringLiteral("Double tag code")).first().startsWith(QStringLiteral("Main|")));
    // A warning does not stop loading: the success row follows all the same.
    QVERIFY(rig.hasRow(QStringLiteral("Main"), QStringLiteral("Loaded definitions from warning.mtdef")));
}

// A vanished file: error rows, no names, the channels connect all the same
// and the remembered file stays.
void TestMainWindowSend::missingDefinitionsAtStart()
{
    const QString remembered = WindowRig::writeDefinitions(QStringLiteral("remembered.mtdef"));
    // The remembered file exists and is valid, while the -d option names one that does not, so the
    // test can see which one wins.
    QSettings().setValue(QStringLiteral("MainWindow/LastDefinitionsPath"), remembered);
    WindowRig rig({ QStringLiteral("-d"), WindowRig::tmpPath(QStringLiteral("missing.mtdef")) });
    rig.waitForStart();
    // Rows labelled Definitions in colour 2, the error colour used throughout these tests.
    const QStringList errors = rig.rowsFrom(0).filter(QRegularExpression(QStringLiteral("^Definitions\\|.*\\|2$")));
    QVERIFY(!errors.isEmpty());
    QVERIFY(!rig.window->lookupTable());
    // Closed before reading the setting, so whatever the window stores when closing is already in
    // QSettings.
    rig.window->close();
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/LastDefinitionsPath")).toString(), remembered);
}

void TestMainWindowSend::openDefinitions_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("taken");
    // Only this row has "taken" true; broken.mtdef is cut off mid-element and other.txt holds
    // message text instead of definitions.
    QTest::newRow("valid") << "other.mtdef" << true;
    QTest::newRow("invalid") << "broken.mtdef" << false;
    QTest::newRow("not definitions") << "other.txt" << false;
    // An empty name becomes a null path below, which the dialog answer treats as Cancel.
    QTest::newRow("cancelled") << "" << false;
}

// Open Definitions takes a file only when it loads; otherwise the names,
// the path and the remembered file stay as they were.
void TestMainWindowSend::openDefinitions()
{
    QFETCH(QString, chosen);
    QFETCH(bool, taken);
    const QString first = WindowRig::writeDefinitions(QStringLiteral("first.mtdef"));
    QByteArray renamed = Sim::definitionsFile();
    renamed.replace("\"Msg\"", "\"Renamed\"");
    WindowRig::writeDefinitions(QStringLiteral("other.mtdef"), renamed);
    WindowRig::writeDefinitions(QStringLiteral("broken.mtdef"), "<mtd16><tag name=\"x\"");
    WindowRig::writeDefinitions(QStringLiteral("other.txt"), "Msg=(Count=1)\n");
    QSettings().setValue(QStringLiteral("MainWindow/LastDefinitionsPath"), first);

    // No options: the window loads the remembered first.mtdef by itself.
    WindowRig rig;
    QTRY_VERIFY_WITH_TIMEOUT(rig.window->lookupTable(), Wait);
    QCOMPARE(nameOfMsg(*rig.window), QStringLiteral("Msg"));
    const int before = rig.window->traceModel()->rowCount();

    // Empty chosen gives a null QString, the cancel case.
    const QString path = chosen.isEmpty() ? QString() : WindowRig::tmpPath(chosen);
    const auto dialog = TestModal::chooseFile(path);
    rig.action("m_act_open_definitions")->trigger();
    QVERIFY(dialog->answered());

    const QString nowRemembered = QSettings().value(QStringLiteral("MainWindow/LastDefinitionsPath")).toString();
    if (taken) {
        QCOMPARE(nameOfMsg(*rig.window), QStringLiteral("Renamed"));
        QCOMPARE(rig.window->definitionsPath(), path);
        QCOMPARE(nowRemembered, path);
        // The row names only the file, not its directory, and uses colour 1.
        QCOMPARE(rig.rowsFrom(before), QStringList{ "Main|Loaded definitions from other.mtdef|1" });
    } else {
        QCOMPARE(nameOfMsg(*rig.window), QStringLiteral("Msg"));
        QCOMPARE(rig.window->definitionsPath(), first);
        QCOMPARE(nowRemembered, first);
        const QStringList rows = rig.rowsFrom(before);
        // A refused file gives at least one row, a cancel gives none; every row that does appear
        // must be a Definitions error row.
        QCOMPARE(rows.isEmpty(), chosen.isEmpty());
        for (const QString &row : rows)
            QVERIFY2(row.startsWith(QStringLiteral("Definitions|")) && row.endsWith(QStringLiteral("|2")),
                     qPrintable(row));
    }
}

// One editor; what it saves is in force at once and becomes the
// remembered file when it is another one.
void TestMainWindowSend::editorTakesOver()
{
    const QString first = WindowRig::writeDefinitions(QStringLiteral("first.mtdef"));
    WindowRig rig({ QStringLiteral("-d"), first });
    QTRY_VERIFY_WITH_TIMEOUT(rig.window->lookupTable(), Wait);
    // Kept to compare pointers: a new table object means the definitions were reloaded.
    const MTD16::TagDataLut *loaded = rig.window->lookupTable();

    rig.action("m_act_edit_definitions")->trigger();
    QPointer<MTD16::EditorWindow> editor = rig.window->editor();
    QVERIFY(editor);
    QVERIFY(editor->isWindow());
    QVERIFY(editor->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(rig.window->lookupTable(), loaded);   // opening the editor changes no names
    rig.action("m_act_edit_definitions")->trigger();
    // A second trigger brings back the same editor instead of making another, and the window has
    // only one editor child.
    QCOMPARE(rig.window->editor(), editor.data());
    QCOMPARE(rig.window->findChildren<MTD16::EditorWindow *>().size(), 1);

    const int before = rig.window->traceModel()->rowCount();
    // Saving to the file already in force reloads it at once and logs "Updated".
    QVERIFY(editor->save(first));
    QVERIFY(rig.window->lookupTable() != loaded);
    QCOMPARE(rig.rowsFrom(before), QStringList{ "Main|Updated from first.mtdef|1" });
    // The file came from -d, so saving to the same file does not turn it into the remembered one.
    QVERIFY(!QSettings().contains(QStringLiteral("MainWindow/LastDefinitionsPath")));

    const QString copy = WindowRig::tmpPath(QStringLiteral("copy.mtdef"));
    // Saving to another file moves the definitions path and the remembered file there; the names
    // stay Msg because the content did not change.
    QVERIFY(editor->save(copy));
    QCOMPARE(rig.window->definitionsPath(), copy);
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/LastDefinitionsPath")).toString(), copy);
    QCOMPARE(nameOfMsg(*rig.window), QStringLiteral("Msg"));

    // WA_DeleteOnClose deletes the editor once the event loop runs; the QPointer then turns null,
    // and the window's own pointer must be null too.
    editor->close();
    QTRY_VERIFY_WITH_TIMEOUT(!editor, Wait);
    QVERIFY(!rig.window->editor());
}

void TestMainWindowSend::sendRules_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("entries");
    // Counted by the parser times the number of texts, checked below.
    QTest::addColumn<int>("sent");        // messages the device receives
    QTest::addColumn<int>("errorRows");   // rows of channel 1 in the error colour
    QTest::newRow("one") << QStringList{ "Msg=(Count=8 Name=out)" } << QStringList{ "Msg=(Count=8 Name=out)" } << 1
                         << 0;
    // Duplicates are matched case-sensitively, as the next row shows: "a" and "A" are two entries.
    QTest::newRow("same text twice: one entry, two sends")
        << QStringList{ "Msg=(Count=1)", "Msg=(Count=1)" } << QStringList{ "Msg=(Count=1)" } << 2 << 0;
    QTest::newRow("case differs: two entries") << QStringList{ "Msg=(Name=a)", "Msg=(Name=A)" }
                                               << QStringList{ "Msg=(Name=a)", "Msg=(Name=A)" } << 2 << 0;
    QTest::newRow("two messages in one text") << QStringList{ "Msg=(Count=1) Status" }
                                              << QStringList{ "Msg=(Count=1) Status" } << 2 << 0;
    QTest::newRow("empty: nothing") << QStringList{ "" } << QStringList() << 0 << 0;
    // Blanks are kept as an entry but parse to nothing and produce one error row; an empty text
    // makes neither.
    QTest::newRow("blanks: an entry and an error row") << QStringList{ "   " } << QStringList{ "   " } << 0 << 1;
    QTest::newRow("does not parse") << QStringList{ "Msg=(Count=" } << QStringList{ "Msg=(Count=" } << 0 << 1;
}

void TestMainWindowSend::sendRules()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, entries);
    QFETCH(int, sent);
    QFETCH(int, errorRows);
    const QString defs = WindowRig::writeDefinitions(QStringLiteral("send.mtdef"));
    SimDevice device;
    std::unique_ptr<WindowRig> rig = connectedWindow(device, { QStringLiteral("-d"), defs });
    QVERIFY(rig);
    QTRY_VERIFY_WITH_TIMEOUT(rig->window->lookupTable(), Wait);
    const int before = rig->window->traceModel()->rowCount();

    QByteArray expected;
    QLineEdit *edit = rig->box()->lineEdit();
    for (const QString &text : typed) {
        // Cleared each time, so one text is not typed onto the end of the last.
        edit->clear();
        QTest::keyClicks(rig->box(), text);
        QTest::keyClick(rig->box(), Qt::Key_Return);
        // Blank or empty texts add no expected bytes.
        if (!text.trimmed().isEmpty())
            expected += bytesOf(*rig->window, text);
        // Every Return, even with nothing sent, leaves channel 1 stored as the target.
        QCOMPARE(QSettings().value(QStringLiteral("MainWindow/TargetChannel")).toInt(), 1);
    }
    QStringList got;
    for (int i = 0; i < rig->box()->count(); ++i)
        got << rig->box()->itemText(i);
    QCOMPARE(got, entries);
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/History")).toStringList(), entries);
    // The index points at the last entry; with no entries that is -1, so the window must write -1
    // rather than leave the key missing, which would read as 0.
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/HistoryIndex")).toInt(), entries.size() - 1);

    if (sent > 0) {
        QVERIFY(device.waitForBytes(expected.size(), Wait));
        // Checks the row's "sent" against the parser: "Msg=(Count=1) Status" parses to 2 messages
        // once, "Msg=(Count=1)" to 1 message typed twice; both give 2.
        QCOMPARE(MTD16::MessageParser(rig->window->lookupTable()).parseList(typed.first()).size() * typed.size(),
                 sent);
    }
    // A quiet spell before the exact comparison, so any extra bytes sent late would show.
    QVERIFY(device.staysQuiet(200));
    QCOMPARE(device.received(), expected);
    // Channel 1's rows start with "1 "; only those in colour 2 count as errors.
    const QStringList errors =
        rig->rowsFrom(before).filter(QRegularExpression(QStringLiteral("^1 .*\\|2$")));
    QCOMPARE(errors.size(), errorRows);
}

// With 100 entries a new text is sent but not remembered.
void TestMainWindowSend::fullHistory()
{
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred << QStringLiteral("Msg=(Count=%1)").arg(i);
    QSettings().setValue(QStringLiteral("MainWindow/History"), hundred);
    // The stored index selects which entry the box shows at start: entry 42, "Msg=(Count=42)".
    QSettings().setValue(QStringLiteral("MainWindow/HistoryIndex"), 42);
    const QString defs = WindowRig::writeDefinitions(QStringLiteral("send.mtdef"));
    SimDevice device;
    std::unique_ptr<WindowRig> rig = connectedWindow(device, { QStringLiteral("-d"), defs });
    QVERIFY(rig);
    QTRY_VERIFY_WITH_TIMEOUT(rig->window->lookupTable(), Wait);
    QCOMPARE(rig->box()->count(), 100);
    QCOMPARE(rig->box()->currentText(), hundred.at(42));

    QLineEdit *edit = rig->box()->lineEdit();
    edit->clear();
    QTest::keyClicks(rig->box(), QStringLiteral("Msg=(Count=500)"));
    QTest::keyClick(rig->box(), Qt::Key_Return);
    const QByteArray expected = bytesOf(*rig->window, QStringLiteral("Msg=(Count=500)"));
    QVERIFY(device.waitForBytes(expected.size(), Wait));
    QCOMPARE(device.received(), expected);
    // With the list full, the new text is sent but not added, and neither the stored list nor the
    // index moves.
    QCOMPARE(rig->box()->count(), 100);
    QCOMPARE(rig->box()->findText(QStringLiteral("Msg=(Count=500)")), -1);
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/History")).toStringList(), hundred);
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/HistoryIndex")).toInt(), 42);
}

// The second button sends to channel 2, makes it the target and stores
// that; the text does not become an entry.
void TestMainWindowSend::secondButton()
{
    const QString defs = WindowRig::writeDefinitions(QStringLiteral("send.mtdef"));
    SimDevice one;
    SimDevice two;
    // The second device listens and its settings are saved before connectedWindow builds the
    // window, so both channels connect at start.
    QVERIFY(two.listen());
    clientOf(two.port()).saveToSettings(QStringLiteral("Connection2"));
    std::unique_ptr<WindowRig> rig = connectedWindow(one, { QStringLiteral("-d"), defs });
    QVERIFY(rig);
    QVERIFY(two.waitForPeer(Wait));
    QTRY_VERIFY_WITH_TIMEOUT(rig->window->channel(2)->connection()->isConnected(), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(rig->window->lookupTable(), Wait);

    // No clear needed: settings were emptied, so the box starts without entries.
    QTest::keyClicks(rig->box(), QStringLiteral("Msg=(Count=2)"));
    QTest::mouseClick(rig->button(2), Qt::LeftButton);
    const QByteArray expected = bytesOf(*rig->window, QStringLiteral("Msg=(Count=2)"));
    QVERIFY(two.waitForBytes(expected.size(), Wait));
    QCOMPARE(two.received(), expected);
    QVERIFY(one.staysQuiet(200));
    QCOMPARE(rig->window->target(), rig->window->channel(2));
    // Sending with a button keeps the text out of the history.
    QCOMPARE(rig->box()->count(), 0);
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/TargetChannel")).toInt(), 2);
    // The target label shows the same 16×16 image as the second button's icon.
    const QImage shown = rig->window->findChild<QLabel *>(QStringLiteral("m_lbl_target"))
                             ->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(shown, rig->button(2)->icon().pixmap(16, 16).toImage());

    // Return now goes to channel 2 as well; the first button turns back.
    QTest::keyClick(rig->box(), Qt::Key_Return);
    // Counts bytes in total, so this waits for the second copy from Return.
    QVERIFY(two.waitForBytes(2 * expected.size(), Wait));
    QTest::mouseClick(rig->button(1), Qt::LeftButton);
    // Clicking the first button sends to channel 1 and stores 1 as the target again.
    QVERIFY(one.waitForBytes(expected.size(), Wait));
    QCOMPARE(QSettings().value(QStringLiteral("MainWindow/TargetChannel")).toInt(), 1);
}

void TestMainWindowSend::historyComesBack()
{
    {
        WindowRig rig;
        for (const QString &text : { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }) {
            rig.box()->lineEdit()->clear();
            QTest::keyClicks(rig.box(), text);
            QTest::keyClick(rig.box(), Qt::Key_Return);
        }
        // Selecting entry 1, "B", then clicking the second button stores both the index and
        // channel 2 as target.
        rig.box()->setCurrentIndex(1);
        rig.button(2)->click();
        rig.window->close();
    }
    WindowRig rig;
    // The new window rebuilds the box from the stored history, keeps the selected entry and
    // targets channel 2 again.
    QCOMPARE(rig.box()->count(), 3);
    QCOMPARE(rig.box()->itemText(2), QStringLiteral("C"));
    QCOMPARE(rig.box()->currentIndex(), 1);
    QCOMPARE(rig.box()->currentText(), QStringLiteral("B"));
    QCOMPARE(rig.window->target(), rig.window->channel(2));
}

// Before definitions are loaded a tag goes as four hexadecimal digits; a
// name is refused with an error row.
void TestMainWindowSend::tagsBeforeDefinitions()
{
    SimDevice device;
    std::unique_ptr<WindowRig> rig = connectedWindow(device);
    QVERIFY(rig);
    QVERIFY(!rig->window->lookupTable());
    const int before = rig->window->traceModel()->rowCount();
    // Called on the channel directly, not through the box: with no table the name Msg cannot be
    // resolved, so nothing is sent and one error row appears.
    rig->window->channel(1)->sendMessage(QStringLiteral("Msg=(Count=1)"));
    QVERIFY(device.staysQuiet(200));
    QCOMPARE(rig->rowsFrom(before).filter(QRegularExpression(QStringLiteral("^1 .*\\|2$"))).size(), 1);

    QTest::keyClicks(rig->box(), QStringLiteral("F001=(1005=7)"));
    QTest::keyClick(rig->box(), Qt::Key_Return);
    // Tags and fields given as four hex digits parse without a table, so the expected bytes are
    // not empty.
    const QByteArray expected = bytesOf(*rig->window, QStringLiteral("F001=(1005=7)"));
    QVERIFY(!expected.isEmpty());
    QVERIFY(device.waitForBytes(expected.size(), Wait));
    QCOMPARE(device.received(), expected);
}

void TestMainWindowSend::bookmarksSendOnce_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("click") << "click";
    QTest::newRow("double-click") << "double";
    QTest::newRow("Return") << "return";
    // Clicks a bookmark whose message is empty.
    QTest::newRow("without message") << "empty";
}

// A bookmark in the dock goes to the target channel exactly once.
void TestMainWindowSend::bookmarksSendOnce()
{
    QFETCH(QString, gesture);
    const QString defs = WindowRig::writeDefinitions(QStringLiteral("send.mtdef"));
    SimDevice device;
    std::unique_ptr<WindowRig> rig = connectedWindow(device, { QStringLiteral("-d"), defs });
    QVERIFY(rig);
    QTRY_VERIFY_WITH_TIMEOUT(rig->window->lookupTable(), Wait);
    MainWindow &w = *rig->window;

    // Made without a parent; after setBookmarks the window owns it, as the parent check below
    // shows.
    auto *list = new BookmarkList;
    list->addAction(WindowRig::bookmark(QStringLiteral("first"), QStringLiteral("Msg=(Count=1)")));
    // Only the second bookmark differs between rows: it carries Msg=(Count=2), or nothing for
    // "empty".
    list->addAction(WindowRig::bookmark(QStringLiteral("second"), gesture == QLatin1String("empty") ? QString()
                                                                                        : QStringLiteral("Msg=(Count=2)")));
    w.setBookmarks(list);
    QCOMPARE(w.bookmarkList(), list);
    QCOMPARE(list->parent(), &w);
    // Shown and exposed so the view is visible and visualRect gives real positions to click.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, Wait));
    QListView *view = w.bookmarkWidget()->view();
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), Wait);

    // Row 1 is "second", so the bytes expected are those of Msg=(Count=2), never of the first
    // bookmark.
    const QModelIndex row = view->model()->index(1, 0);
    const QPoint at = view->visualRect(row).center();
    if (gesture == QLatin1String("double")) {
        // As the window system delivers it: press, release, double-click, release.
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // A double-click arrives after a full click, so a view that sent on both would send twice;
        // the test wants once.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else if (gesture == QLatin1String("return")) {
        view->setFocus();
        // With focus on the view and row 1 current, Return acts on that row.
        view->setCurrentIndex(row);
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    if (gesture == QLatin1String("empty")) {
        // A bookmark without a message sends nothing within 300 ms.
        QVERIFY(device.staysQuiet(300));
        return;
    }
    const QByteArray once = bytesOf(w, QStringLiteral("Msg=(Count=2)"));
    QVERIFY(device.waitForBytes(once.size(), Wait));
    // Waiting for one copy and then for 300 ms of quiet, so a second send would make the
    // comparison fail.
    QVERIFY(device.staysQuiet(300));
    QCOMPARE(device.received(), once);
}

// A bookmark made in the dialog, with a shortcut and a dropped icon, is
// shown in the dock and sent from there.
void TestMainWindowSend::bookmarkMadeInDialog()
{
    const QString defs = WindowRig::writeDefinitions(QStringLiteral("made.mtdef"));
    SimDevice device;
    std::unique_ptr<WindowRig> rig = connectedWindow(device, { QStringLiteral("-d"), defs });
    QVERIFY(rig);
    QTRY_VERIFY_WITH_TIMEOUT(rig->window->lookupTable(), Wait);
    MainWindow &w = *rig->window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, Wait));

    rig->action("m_act_edit_bookmarks")->trigger();
    // The dialog is looked up as a child of the window.
    auto *d = w.findChild<BookmarkDialog *>();
    QVERIFY(d);
    QVERIFY(QTest::qWaitForWindowExposed(d, Wait));
    // Finds the dialog's widgets by object name.
    const auto find = [d](const char *name) { return d->findChild<QWidget *>(QLatin1String(name)); };
    QTest::mouseClick(find("m_pb_new"), Qt::LeftButton);
    // The click gives the text field focus, so the typed keys reach it.
    QTest::mouseClick(find("m_le_text"), Qt::LeftButton);
    QTest::keyClicks(find("m_le_text"), QStringLiteral("Count three"));
    auto *keys = qobject_cast<QtKeySequenceEdit *>(find("m_ksq_shortcut"));
    keys->setFocus();
    // The key sequence edit records Ctrl+F7 as the shortcut, checked on the action below.
    QTest::keyClick(keys, Qt::Key_F7, Qt::ControlModifier);
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    QMimeData mime;
    mime.setImageData(picture);
    // A drag enter comes first, as in a real drag, before the drop.
    QDragEnterEvent enter(d->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d, &enter);
    QDropEvent drop(d->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Reset first, so isAccepted afterwards can only mean the dialog accepted the image.
    drop.ignore();
    QApplication::sendEvent(d, &drop);
    QVERIFY(drop.isAccepted());
    // Set directly instead of typed, so the multi-line editor's key handling does not matter.
    qobject_cast<QPlainTextEdit *>(find("m_te_message"))->setPlainText(QStringLiteral("Msg=(Count=3)"));
    QTest::mouseClick(find("m_pb_apply"), Qt::LeftButton);
    // Apply has already taken the edits; closing only ends the dialog.
    d->close();

    // The new bookmark is expected as the list's first action.
    QAction *made = w.bookmarkList()->action(0);
    QCOMPARE(made->text(), QStringLiteral("Count three"));
    QCOMPARE(made->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F7));
    QVERIFY(!made->icon().isNull());
    QListView *view = w.bookmarkWidget()->view();
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), Wait);
    const QModelIndex row = view->model()->index(0, 0);
    QCOMPARE(row.data().toString(), QStringLiteral("Count three"));
    // Clicking the dock row sends the bookmark's message, once, to the target channel.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(row).center());
    const QByteArray once = bytesOf(w, QStringLiteral("Msg=(Count=3)"));
    QVERIFY(device.waitForBytes(once.size(), Wait));
    QVERIFY(device.staysQuiet(300));
    QCOMPARE(device.received(), once);
}

// Expands to main(), which creates the application object and runs the slots; the moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestMainWindowSend)
#include "tst_mainwindow_send.moc"
