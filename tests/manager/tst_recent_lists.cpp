// The recent-project lists: the bounded file list in the settings, its
// model with drag-and-drop reordering and removal, and the "MRU Files"
// dialog.
#include "filelist.h"
#include "mru_dialog.h"
#include "mru_model.h"

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// Each slot runs against the same settings store, chosen by the organization and application names
// that initTestCase sets before any QSettings is built.
class TestRecentLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileList_data();
    void fileList();
    void restoredOverTheBound();
    void drop_data();
    void drop();
    void removal();
    void modelRows();
    void dialogDoubleClick();
    void dialogContextMenu();
};

namespace {

// Settings key that the FileList tests hand to setSettingsPath and that stored() reads back, so
// both sides look at the same entry.
const char Key[] = "MainWindow/MRU";

QStringList stored()
{
    return QSettings().value(QLatin1String(Key)).toStringList();
}

// An empty text gives an empty list, where a plain split would give one empty entry and a list of
// size one.
QStringList letters(const QString &text)
{
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

// Makes count distinct paths in order, e.g. numbered(3) gives /p/1.kzp, /p/2.kzp, /p/3.kzp, and
// numbered(0) gives an empty list.
QStringList numbered(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QStringLiteral("/p/%1.kzp").arg(i);
    return list;
}

} // namespace

void TestRecentLists::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
}

// Each row seeds a list, optionally adds or removes one path, then gives the expected list and
// whether the settings were written. Paths compare case-sensitively, so /A.kzp is new next to
// /a.kzp, and removing it from {/a.kzp} changes and writes nothing.
void TestRecentLists::fileList_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("remove");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("saved");

    QTest::newRow("new path") << QStringList{"/a.kzp"} << "/b.kzp" << "" << QStringList{"/a.kzp", "/b.kzp"} << true;
    QTest::newRow("present path keeps order")
        << QStringList{"/a.kzp", "/b.kzp"} << "/a.kzp" << "" << QStringList{"/a.kzp", "/b.kzp"} << false;
    QTest::newRow("letter case differs")
        << QStringList{"/a.kzp"} << "/A.kzp" << "" << QStringList{"/a.kzp", "/A.kzp"} << true;
    // At the bound of 15, adding a new path drops the first entry /p/1.kzp and appends, so the
    // list stays at 15 entries.
    QTest::newRow("full: oldest goes") << numbered(15) << "/new.kzp" << ""
                                       << numbered(15).mid(1) + QStringList{"/new.kzp"} << true;
    // Only the first of two equal entries goes: a,b,a without /a.kzp is b,a.
    QTest::newRow("remove") << QStringList{"/a.kzp", "/b.kzp", "/a.kzp"} << "" << "/a.kzp"
                            << QStringList{"/b.kzp", "/a.kzp"} << true;
    QTest::newRow("remove absent") << QStringList{"/a.kzp"} << "" << "/A.kzp" << QStringList{"/a.kzp"} << false;
}

void TestRecentLists::fileList()
{
    QFETCH(QStringList, before);
    QFETCH(QString, add);
    QFETCH(QString, remove);
    QFETCH(QStringList, after);
    QFETCH(bool, saved);

    // A sentinel value shows whether a write happened: it survives only when no step saved. Rows
    // with saved false prove that seeding through append writes nothing either.
    QSettings().setValue(QLatin1String(Key), QStringLiteral("untouched"));
    FileList list;
    list.setMaximumCount(15);
    list.setSettingsPath(QLatin1String(Key));
    list.append(before);
    if (!add.isEmpty())
        list.addFile(add);
    if (!remove.isEmpty())
        list.removeFile(remove);
    QCOMPARE(QStringList(list), after);
    // Nothing is written when nothing changed.
    QCOMPARE(QSettings().value(QLatin1String(Key)), saved ? QVariant(after) : QVariant(QStringLiteral("untouched")));

    // Without a key nothing reaches the settings.
    QSettings().remove(QLatin1String(Key));
    // A list with no settings path set; saving it must leave the removed key absent.
    FileList loose;
    loose.addFile(QStringLiteral("/x.kzp"));
    loose.saveToSettings();
    QVERIFY(!QSettings().contains(QLatin1String(Key)));
}

// Restoring does not trim to the maximum count. 18 stored entries stay 18, and one addFile drops
// only the oldest and appends: 18 - 1 + 1 = 18.
void TestRecentLists::restoredOverTheBound()
{
    QSettings().setValue(QLatin1String(Key), numbered(18));
    FileList list;
    list.setMaximumCount(15);
    list.setSettingsPath(QLatin1String(Key));
    list.restoreFromSettings();
    QCOMPARE(list.size(), 18);
    list.addFile(QStringLiteral("/new.kzp"));
    QCOMPARE(QStringList(list), numbered(18).mid(1) + QStringList{"/new.kzp"});
    QCOMPARE(stored(), QStringList(list));

    // With the key gone, restoring empties the list rather than keeping the 18 entries.
    QSettings().remove(QLatin1String(Key));
    list.restoreFromSettings();
    QVERIFY(list.isEmpty());
}

// rows is the drag payload, decimal source rows joined by commas. row is the target row, or -1 for
// none. parentRow, when 0 or more, names the entry the drop lands on.
void TestRecentLists::drop_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("parentRow");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("after");

    // The moved rows keep their list order whatever order the payload gives. b and d go to the top
    // ahead of a, c, e.
    QTest::newRow("1 and 3 to the top") << QByteArray("1,3") << 0 << -1 << true << "b,d,a,c,e";
    QTest::newRow("given in any order") << QByteArray("3,1") << 0 << -1 << true << "b,d,a,c,e";
    // Row -1 with no parent appends at the end: a and b follow c,d,e.
    QTest::newRow("0 and 1 below the last") << QByteArray("0,1") << -1 << -1 << true << "c,d,e,a,b";
    // Dropping onto entry 1 inserts before it: e lands between a and b.
    QTest::newRow("onto an entry") << QByteArray("4") << -1 << 1 << true << "a,e,b,c,d";
    QTest::newRow("3 at 3") << QByteArray("3") << 3 << -1 << true << "a,b,c,d,e";
    QTest::newRow("3 at 4") << QByteArray("3") << 4 << -1 << true << "a,b,c,d,e";
    // The target counts rows before the move: a leaves row 0 and goes in before d, the entry that
    // stood at row 3.
    QTest::newRow("0 down to 3") << QByteArray("0") << 3 << -1 << true << "b,c,a,d,e";
    // Any bad part rejects the whole payload and leaves the list as it was: 5 is past the last of
    // five rows, and so are signs, empty parts, text, numbers too big to parse and an empty
    // payload.
    QTest::newRow("row outside") << QByteArray("1,5") << 0 << -1 << false << "a,b,c,d,e";
    QTest::newRow("negative") << QByteArray("-1") << 0 << -1 << false << "a,b,c,d,e";
    QTest::newRow("signed") << QByteArray("+1") << 0 << -1 << false << "a,b,c,d,e";
    QTest::newRow("empty part") << QByteArray("1,,2") << 0 << -1 << false << "a,b,c,d,e";
    QTest::newRow("trailing comma") << QByteArray("1,") << 0 << -1 << false << "a,b,c,d,e";
    QTest::newRow("not a number") << QByteArray("x") << 0 << -1 << false << "a,b,c,d,e";
    QTest::newRow("huge") << QByteArray("99999999999999999999") << 0 << -1 << false << "a,b,c,d,e";
    QTest::newRow("nothing") << QByteArray() << 0 << -1 << false << "a,b,c,d,e";
}

void TestRecentLists::drop()
{
    QFETCH(QByteArray, rows);
    QFETCH(int, row);
    QFETCH(int, parentRow);
    QFETCH(bool, result);
    QFETCH(QString, after);

    FileList list;
    list << letters(QStringLiteral("a,b,c,d,e"));
    MRUModel model;
    // The tester fails the test if the model's row signals and counts disagree while it moves
    // rows.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setFiles(&list);
    QSignalSpy changed(&model, &MRUModel::mruChanged);

    QMimeData data;
    data.setData(QLatin1String(MRUModel::MimeType), rows);
    const QModelIndex parent = parentRow >= 0 ? model.index(parentRow, 0) : QModelIndex();
    QCOMPARE(model.dropMimeData(&data, Qt::MoveAction, row, 0, parent), result);
    QCOMPARE(QStringList(list), letters(after));
    // A drop that returns true but leaves the order as it was (3 at 3, 3 at 4) must not emit
    // mruChanged. Every other successful drop emits it once.
    QCOMPARE(changed.count(), after == QLatin1String("a,b,c,d,e") ? 0 : 1);

    // The ignore action changes nothing and succeeds.
    QVERIFY(model.dropMimeData(&data, Qt::IgnoreAction, 0, 0, QModelIndex()));
}

void TestRecentLists::removal()
{
    FileList list;
    list << letters(QStringLiteral("a,b,c,d"));
    MRUModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setFiles(&list);
    QStringList order;
    connect(&model, &MRUModel::itemRemoved, this, [&](const QString &path) { order << path; });
    connect(&model, &MRUModel::mruChanged, this, [&] { order << QStringLiteral("changed"); });

    // Row 0 is given twice but removed once. Removal runs from the highest row down, so c is
    // reported before a, and a single mruChanged comes after all removals.
    model.deleteIndexes({model.index(0, 0), model.index(2, 0), model.index(0, 0)});
    QCOMPARE(order, QStringList({"c", "a", "changed"}));
    QCOMPARE(QStringList(list), QStringList({"b", "d"}));

    order.clear();
    // An empty index list emits neither signal.
    model.deleteIndexes({});
    QCOMPARE(order, QStringList());
}

void TestRecentLists::modelRows()
{
    FileList list;
    list << QStringLiteral("/home/u/p/demo.kzp");
    MRUModel model;
    // Before setFiles the model has no list and reports no rows.
    QCOMPARE(model.rowCount(), 0);
    model.setFiles(&list);
    QCOMPARE(model.rowCount(), 1);
    // The view shows the native-separator form, while file() returns the path as stored.
    QCOMPARE(model.data(model.index(0, 0)).toString(), QDir::toNativeSeparators(list[0]));
    QCOMPARE(model.file(0), list[0]);
    // A row past the end gives an empty string rather than failing.
    QCOMPARE(model.file(1), QString());
    QVERIFY(!model.index(1, 0).isValid());
    // The invisible root only accepts drops, which lets drops land between rows.
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);
    QCOMPARE(model.mimeTypes(), QStringList{"x-private-kzmgr/mru-index"});
    // No indexes give no mime data at all.
    QVERIFY(!model.mimeData({}));
    // The caller owns the mime data the model returns. A repeated index stays repeated in the
    // payload as 0,0.
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(0, 0), model.index(0, 0)}));
    QCOMPARE(data->data(QStringLiteral("x-private-kzmgr/mru-index")), QByteArray("0,0"));
}

void TestRecentLists::dialogDoubleClick()
{
    FileList list;
    list << QStringLiteral("/a.kzp") << QStringLiteral("/b.kzp");
    MRUDialog dialog;
    dialog.setMRU(&list);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("MRU Files"));
    // The test finds the list by this object name, so renaming the view breaks it.
    auto *view = dialog.findChild<QListView *>(QStringLiteral("m_lv_files"));
    QSignalSpy switched(&dialog, &MRUDialog::switchTo);
    // Clicks go to the centre of row 1's cell in viewport coordinates.
    const QRect cell = view->visualRect(view->model()->index(1, 0));
    // A view reports a double click only on the row it saw pressed.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(switched.count(), 1);
    // switchTo carries the stored path, not the native form the view displays.
    QCOMPARE(switched[0][0].toString(), QStringLiteral("/b.kzp"));
}

void TestRecentLists::dialogContextMenu()
{
    FileList list;
    list << QStringLiteral("/a.kzp") << QStringLiteral("/b.kzp") << QStringLiteral("/c.kzp");
    MRUDialog dialog;
    dialog.setMRU(&list);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *view = dialog.findChild<QListView *>(QStringLiteral("m_lv_files"));
    QSignalSpy removed(&dialog, &MRUDialog::itemRemoved);
    QSignalSpy changed(&dialog, &MRUDialog::mruChanged);

    // Opens the dialog's context menu, checks it offers the single removal action, triggers that
    // action, and closes the menu so the next call waits for it to show again.
    auto removeSelected = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dialog.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&dialog, &event);
        // The first QMenu child of the dialog is taken as the menu just opened.
        QMenu *menu = dialog.findChild<QMenu *>();
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Remove selected items"));
        menu->actions()[0]->trigger();
        menu->hide();
    };

    // With nothing selected, nothing goes.
    removeSelected();
    QCOMPARE(removed.count(), 0);
    QCOMPARE(changed.count(), 0);

    // Rows 0 and 2 are selected; /c.kzp is reported first because removal runs from the highest
    // row down.
    view->selectionModel()->select(view->model()->index(0, 0), QItemSelectionModel::Select);
    view->selectionModel()->select(view->model()->index(2, 0), QItemSelectionModel::Select);
    removeSelected();
    QCOMPARE(removed.count(), 2);
    QCOMPARE(removed[0][0].toString(), QStringLiteral("/c.kzp"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(QStringList(list), QStringList{"/b.kzp"});
}

QTEST_MAIN(TestRecentLists)
#include "tst_recent_lists.moc"
