// The item model of pools and devices, watched by Qt's model tester while
// scripted operations run: data, flags and check boxes, drag and drop, the
// pool list operations and persistent indexes.
#include "flasher.h"
#include "fws_server.h"
#include "pool_fixture.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The name of the resource icon a decoration shows, "" for none.
QString iconName(const QVariant &value)
{
    // Resolves an icon by rendering it at 16×16 and comparing the image with each listed resource
    // icon. A non-null icon that matches none of them yields "?".
    const QIcon icon = value.value<QIcon>();
    if (icon.isNull())
        return QString();
    const QImage image = icon.pixmap(16, 16).toImage();
    for (const char *name : {"i16_bell", "i16_bricks", "i16_brick", "i16_brick_error", "i16_brick_link",
                             "i16_tag_new", "i16_exclamation"}) {
        if (QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name))).pixmap(16, 16).toImage() == image)
            return QLatin1String(name);
    }
    return QStringLiteral("?");
}

QMimeData *dragData(const QByteArray &position)
{
    // Builds a drag payload that holds only the model's private position text, such as "0.1" for a
    // device or "2" for a pool.
    auto *data = new QMimeData;
    data->setData(QLatin1String(FWSStateModel::MimeType), position);
    return data;
}

} // namespace

class TestFWSStateModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shape();
    void poolRows();
    void deviceRows_data();
    void deviceRows();
    void collisions();
    void transferProgressAndExpiry();
    void checkBoxes();
    void expansionMarksDirty();

    void dragData_();
    void drops_data();
    void drops();
    void dropMerging();
    void poolDrops();
    void badDropData_data();
    void badDropData();
    void persistentIndexesFollowMoves();

    void setPoolConfigKeepsListedDevices();
    void propertiesAndAssignments();
    void takeAndRemove();
    void blinkingRowShowsBell();

private:
    FWSClientItem *device(FWSPoolItem *pool, quint64 mac);
    QList<quint64> macsOf(FWSPoolItem *pool) const;

    // init recreates all of these for each test and cleanup deletes them: a temporary directory, a
    // server, a model tester and two projects.
    QTemporaryDir *dir = nullptr;
    FWSServer *server = nullptr;
    FWSStateModel *model = nullptr;
    // The tester checks the model's invariants on every signal it emits during a test and reports
    // failures through QtTest.
    QAbstractItemModelTester *tester = nullptr;
    FakeProject *projectA = nullptr;
    FakeProject *projectB = nullptr;
    // a and b are the pools of the alpha and beta projects. other is the alien pool, which sits
    // last, at index 2, after init.
    FWSPoolItem *a = nullptr;
    FWSPoolItem *b = nullptr;
    FWSPoolItem *other = nullptr;
};

// Each project gets its pool after loadPool. alpha is given a version so its row can show one.
void TestFWSStateModel::init()
{
    dir = new QTemporaryDir;
    server = new FWSServer;
    model = server->model();
    tester = new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    projectA = new FakeProject(dir->filePath(QStringLiteral("alpha.kzp")), QStringLiteral("alpha"));
    projectA->s.version = QStringLiteral("1.2");
    projectB = new FakeProject(dir->filePath(QStringLiteral("beta.kzp")), QStringLiteral("beta"));
    a = model->loadPool(projectA);
    projectA->setPool(a);
    b = model->loadPool(projectB);
    projectB->setPool(b);
    other = model->state()->alienPool();
}

// Projects are deleted before the server. takeAndRemove sets projectB to null first, and deleting
// null does nothing.
void TestFWSStateModel::cleanup()
{
    delete projectA;
    delete projectB;
    delete tester;
    delete server;
    delete dir;
}

// Adds the device through the model rather than the pool, so its row is inserted with the model's
// signals.
FWSClientItem *TestFWSStateModel::device(FWSPoolItem *pool, quint64 mac)
{
    auto *c = new FWSClientItem;
    c->info.mac = Mac(mac);
    model->addClient(pool, c);
    return c;
}

// The MACs of a pool in row order, used to compare drop results.
QList<quint64> TestFWSStateModel::macsOf(FWSPoolItem *pool) const
{
    QList<quint64> out;
    for (const FWSClientItem *c : pool->clients())
        out << c->info.mac.value();
    return out;
}

// A device row's internal id is its pool's position plus one: beta is pool 1, so its device gets
// id 2.
void TestFWSStateModel::shape()
{
    QCOMPARE(model->poolCount(), 3);
    QCOMPARE(model->pool(2), other);
    QCOMPARE(model->columnCount(), 4);
    FWSClientItem *c = device(b, 0x11);
    const QModelIndex row = model->modelIndex(c, 2);
    QCOMPARE(row.internalId(), quintptr(2));
    QCOMPARE(model->parent(row), model->modelIndex(b, 0));
    QCOMPARE(model->client(row), c);
    QCOMPARE(model->clientIndex(row), 0);
    QCOMPARE(model->poolIndex(row), 1);
    // A pool index names no device, so client gives null and clientIndex gives -1.
    QVERIFY(!model->client(model->modelIndex(b, 0)));
    QCOMPARE(model->clientIndex(model->modelIndex(b, 0)), -1);
    QVERIFY(!model->hasChildren(model->modelIndex(a, 0)));
    QVERIFY(model->hasChildren(model->modelIndex(b, 0)));
    // Pool position 7 lies beyond the three pools, so no pool is returned.
    QVERIFY(!model->pool(model->modelIndex(7, -1, 0)));

    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    QStringList headers;
    for (int i = 0; i < 4; ++i)
        headers << model->headerData(i, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Project/MAC", "IP", "About", "State"}));
    QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // Pool rows report a width of 220 and device rows a width of 0. 0x81 is Qt::AlignLeft |
    // Qt::AlignVCenter.
    QCOMPARE(model->data(row, Qt::SizeHintRole).toSize(), QSize(0, 20));
    QCOMPARE(model->data(model->modelIndex(b, 0), Qt::SizeHintRole).toSize(), QSize(220, 20));
    QCOMPARE(model->data(row, Qt::TextAlignmentRole).toInt(), 0x81);
    // dumpIndex prints the kind, then internal id.row, then [row,column,internal id]; an invalid
    // index gives -1 for both row and column and 0 for the id.
    QCOMPARE(FWSStateModel::dumpIndex(row), QStringLiteral("client 2.0 [0,2,2]"));
    QCOMPARE(FWSStateModel::dumpIndex(QModelIndex()), QStringLiteral("(NULL) [-1,-1,0]"));
}

// Pool rows show the project name with its version in brackets, the native file path as tooltip,
// and a check box. The alien pool has none of these; once renamed, it shows the new name with
// Other in brackets.
void TestFWSStateModel::poolRows()
{
    const QModelIndex ia = model->modelIndex(a, 0), io = model->modelIndex(other, 0);
    QCOMPARE(model->data(ia).toString(), QStringLiteral("alpha (1.2)"));
    QCOMPARE(model->data(model->modelIndex(b, 0)).toString(), QStringLiteral("beta"));
    QCOMPARE(model->data(ia, Qt::ToolTipRole).toString(), QDir::toNativeSeparators(dir->filePath("alpha.kzp")));
    QCOMPARE(model->data(ia, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(iconName(model->data(ia, Qt::DecorationRole)), QStringLiteral("i16_bricks"));
    QCOMPARE(model->data(io).toString(), QStringLiteral("Other"));
    QVERIFY(!model->data(io, Qt::CheckStateRole).isValid());
    QVERIFY(!model->data(io, Qt::ToolTipRole).isValid());
    for (int column = 1; column < 4; ++column)
        QVERIFY(!model->data(model->modelIndex(a, column)).isValid());
    other->setName(QStringLiteral("Strays"));
    QCOMPARE(model->data(io).toString(), QStringLiteral("Strays (Other)"));

    QVERIFY(model->flags(ia) & Qt::ItemIsUserCheckable);
    QVERIFY(!(model->flags(io) & Qt::ItemIsUserCheckable));
    QVERIFY(model->flags(io) & Qt::ItemIsDropEnabled);
    // The root and an out-of-range pool index still accept drops, which lets drops between
    // top-level rows reach dropMimeData.
    QCOMPARE(model->flags(QModelIndex()), Qt::ItemIsDropEnabled);
    QCOMPARE(model->flags(model->modelIndex(9, -1, 0)), Qt::ItemIsDropEnabled);
}

// Column 1 compares the configured address with the one the device uses. Equal addresses show
// alone. A difference, or no configured address, shows Want/Uses text with a warning icon and
// tooltip. In Other, the used address appears in brackets with no warning, or nothing at all.
void TestFWSStateModel::deviceRows_data()
{
    QTest::addColumn<bool>("alien");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("inUse");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("tooltip");

    const QString none = QStringLiteral("There is no IP address configured for this client.");
    const QString differs =
        QStringLiteral("The client uses a different IP address than expected.<br>Try resetting the client.");
    QTest::newRow("as configured") << false << "192.0.2.12" << "192.0.2.12" << "192.0.2.12" << "" << "";
    QTest::newRow("another address") << false << "192.0.2.10" << "192.0.2.11"
                                     << "Want: 192.0.2.10, Uses: 192.0.2.11" << "i16_exclamation" << differs;
    QTest::newRow("nothing configured, address in use") << false << "0.0.0.0" << "192.0.2.13"
                                                        << "Want: None, Uses: 192.0.2.13" << "i16_exclamation" << none;
    QTest::newRow("nothing at all") << false << "0.0.0.0" << "0.0.0.0" << "None" << "i16_exclamation" << none;
    QTest::newRow("in Other") << true << "192.0.2.10" << "192.0.2.14" << "(192.0.2.14)" << "" << "";
    QTest::newRow("in Other, no address") << true << "0.0.0.0" << "0.0.0.0" << "" << "" << "";
}

void TestFWSStateModel::deviceRows()
{
    QFETCH(bool, alien);
    QFETCH(QString, configured);
    QFETCH(QString, inUse);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    QFETCH(QString, tooltip);
    FWSClientItem *c = device(alien ? other : a, 0x001122334455);
    // ip parses dotted text, and both addresses use the same /24 mask.
    c->properties.address = FWSAddressEntry(ip(configured.toLatin1()), ip("255.255.255.0"));
    c->info.address = FWSAddressEntry(ip(inUse.toLatin1()), ip("255.255.255.0"));
    const QModelIndex row = model->modelIndex(c, 0), cell = model->modelIndex(c, 1);

    QCOMPARE(model->data(row).toString(), QStringLiteral("00:11:22:33:44:55"));
    // Only devices in project pools get a check box, and no device row accepts drops or edits.
    QCOMPARE(model->data(row, Qt::CheckStateRole).isValid(), !alien);
    QCOMPARE(bool(model->flags(row) & Qt::ItemIsUserCheckable), !alien);
    QVERIFY(!(model->flags(row) & Qt::ItemIsDropEnabled));
    QVERIFY(!(model->flags(row) & Qt::ItemIsEditable));
    QCOMPARE(iconName(model->data(row, Qt::DecorationRole)), QStringLiteral("i16_brick"));
    QCOMPARE(model->data(cell).toString(), text);
    QCOMPARE(iconName(model->data(cell, Qt::DecorationRole)), icon);
    QCOMPARE(model->data(cell, Qt::ToolTipRole).toString(), tooltip);
    QVERIFY(!model->data(cell, Qt::BackgroundRole).isValid());
    QVERIFY(!model->data(model->modelIndex(c, 2)).isValid());
    QVERIFY(!model->data(model->modelIndex(c, 3)).isValid());

    // A complete description appears in column 2.
    c->info.boardName = QStringLiteral("ctl");
    c->info.boardId = 3;
    c->info.cpuId = 9;
    c->info.serialNumber = 0x1234;
    QCOMPARE(model->data(model->modelIndex(c, 2)).toString(), QStringLiteral("ctl-18"));
}

void TestFWSStateModel::collisions()
{
    // Two devices that never reported an address collide as soon as both
    // exist with different MACs, in any pools.
    FWSClientItem *first = device(a, 0x01);
    const QModelIndex cell = model->modelIndex(first, 1);
    QVERIFY(!model->data(cell, Qt::BackgroundRole).isValid());
    device(other, 0x02);
    // The colours land on the first device's column 1 cell, and the foreground is set to black
    // along with the background.
    QCOMPARE(model->data(cell, Qt::BackgroundRole).value<QColor>(), QColor(255, 83, 83));
    QCOMPARE(model->data(cell, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));

    // One address used by two MACs: warning icon even though it is the
    // configured one; the same MAC twice is no collision.
    FWSClientItem *c = device(b, 0x03);
    // The configured and used addresses match here, so no warning icon shows yet.
    c->properties.address = c->info.address = FWSAddressEntry(ip("192.0.2.30"), ip("255.255.255.0"));
    QCOMPARE(iconName(model->data(model->modelIndex(c, 1), Qt::DecorationRole)), QString());
    FWSClientItem *twin = device(a, 0x03);
    twin->info.address = c->info.address;
    // checkIPCollision compares MACs: a second entry for MAC 3 with the same address does not
    // collide, while MAC 4 does.
    QVERIFY(!model->checkIPCollision(ip("192.0.2.30")));
    FWSClientItem *rival = device(b, 0x04);
    rival->info.address = c->info.address;
    QVERIFY(model->checkIPCollision(ip("192.0.2.30")));
    QCOMPARE(iconName(model->data(model->modelIndex(c, 1), Qt::DecorationRole)), QStringLiteral("i16_exclamation"));
    // "Other" never shows collision colours.
    QVERIFY(!model->data(model->modelIndex(other->client(0), 1), Qt::BackgroundRole).isValid());
}

// setNow fixes the model's clock so the state column can be checked against stateTime. 10 s after
// the state time shows Offered or Assigned; 901 s after an assignment, with the default 900 s
// lease, shows Expired.
void TestFWSStateModel::transferProgressAndExpiry()
{
    FWSClientItem *c = device(a, 0x01);
    const QModelIndex row = model->modelIndex(c, 0), state = model->modelIndex(c, 3);
    const QDateTime t0(QDate(2024, 1, 1), QTime(8, 0));
    model->setNow(t0.addSecs(10));
    c->stateTime = t0;
    c->dhcp = FWSClientItem::Offered;
    QCOMPARE(model->data(state).toString(), QStringLiteral("Offered"));
    // The row icon follows the state: a tag for Offered, a link for Assigned, an error brick for
    // Expired.
    QCOMPARE(iconName(model->data(row, Qt::DecorationRole)), QStringLiteral("i16_tag_new"));
    c->dhcp = FWSClientItem::Assigned;
    QCOMPARE(model->data(state).toString(), QStringLiteral("Assigned"));
    QCOMPARE(iconName(model->data(row, Qt::DecorationRole)), QStringLiteral("i16_brick_link"));
    model->setNow(t0.addSecs(901));
    QCOMPARE(model->data(state).toString(), QStringLiteral("Expired"));
    QCOMPARE(iconName(model->data(row, Qt::DecorationRole)), QStringLiteral("i16_brick_error"));
    // UserRole holds a value only while a transfer reports progress.
    QVERIFY(!model->data(state, Qt::UserRole).isValid());

    // A transfer replaces the state text only once its progress is set. The percentage then shows
    // as text, and UserRole holds the number.
    c->tftp.reset(new FWSTFTPState(c, FWSTFTPState::ToClient));
    QCOMPARE(model->data(state).toString(), QStringLiteral("Expired")); // size not known yet
    c->tftp->progress = 42;
    QCOMPARE(model->data(state).toString(), QStringLiteral("42%"));
    QCOMPARE(model->data(state, Qt::UserRole).toInt(), 42);
}

void TestFWSStateModel::checkBoxes()
{
    FWSClientItem *c = device(a, 0x01);
    FWSClientItem *d = device(a, 0x02);
    c->dhcp = FWSClientItem::Assigned;
    const QModelIndex pool = model->modelIndex(a, 0), row = model->modelIndex(c, 0);
    QVERIFY(model->flags(row) & Qt::ItemIsEnabled);
    QVERIFY(!a->isDirty());
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    // setData accepts only CheckStateRole on column 0. Setting the current value returns true but
    // emits no dataChanged.
    QVERIFY(!model->setData(pool, false, Qt::DisplayRole));
    QVERIFY(!model->setData(model->modelIndex(a, 1), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(model->setData(pool, Qt::Checked, Qt::CheckStateRole)); // unchanged
    QCOMPARE(changed.count(), 0);

    // Switching the pool off greys its devices and drops their address state.
    QVERIFY(model->setData(pool, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!a->isEnabled());
    QCOMPARE(c->dhcp, FWSClientItem::Undefined);
    QVERIFY(!(model->flags(row) & Qt::ItemIsEnabled));
    QVERIFY(!(model->flags(model->modelIndex(d, 0)) & Qt::ItemIsEnabled));
    QVERIFY(QFile(a->stateFile()).exists()); // saved at once
    QVERIFY(!a->isDirty());
    // The last dataChanged runs from device 0 to device 1 of pool 0 in column 0, covering both
    // greyed rows.
    const QList<QVariant> last = changed.last();
    QCOMPARE(last.at(0).toModelIndex(), model->modelIndex(0, 0, 0));
    QCOMPARE(last.at(1).toModelIndex(), model->modelIndex(0, 1, 0));
    QCOMPARE(model->data(pool, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // After the pool is re-enabled, unchecking a single device clears its enabled flag and its
    // DHCP state in the same way.
    QVERIFY(model->setData(pool, Qt::Checked, Qt::CheckStateRole));
    d->dhcp = FWSClientItem::Offered;
    QVERIFY(model->setData(model->modelIndex(d, 0), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!d->enabled);
    QCOMPARE(d->dhcp, FWSClientItem::Undefined);
    QCOMPARE(model->data(model->modelIndex(d, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

// Each real change marks the pool dirty and then saves it, so dirtyChanged fires twice. Repeating
// the current state, or passing an invalid index, emits nothing.
void TestFWSStateModel::expansionMarksDirty()
{
    QSignalSpy dirty(a, &FWSPoolItem::dirtyChanged);
    QVERIFY(a->isExpanded()); // a pool without a state file starts unfolded
    model->itemCollapsed(model->modelIndex(a, 0));
    QVERIFY(!a->isExpanded());
    QCOMPARE(dirty.count(), 2); // dirty, saved
    model->itemCollapsed(model->modelIndex(a, 0));
    QCOMPARE(dirty.count(), 2);
    model->itemExpanded(model->modelIndex(a, 0));
    QVERIFY(a->isExpanded());
    QCOMPARE(dirty.count(), 4);
    model->itemExpanded(QModelIndex());
    QCOMPARE(dirty.count(), 4);
}

// Only the device is encoded, as pool.device, with its MAC as text and its project file as URL;
// the alpha pool row in the selection adds nothing.
void TestFWSStateModel::dragData_()
{
    device(b, 0x001122334455);
    QScopedPointer<QMimeData> data(model->mimeData({model->modelIndex(1, 0, 0), model->modelIndex(a, 0)}));
    QVERIFY(data);
    QCOMPARE(data->data(QLatin1String(FWSStateModel::MimeType)), QByteArray("1.0"));
    QCOMPARE(data->text(), QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(dir->filePath("beta.kzp"))});
    // A pool row encodes as its position alone. The alien pool has no project file, so there is no
    // URL.
    data.reset(model->mimeData({model->modelIndex(other, 0)}));
    QCOMPARE(data->data(QLatin1String(FWSStateModel::MimeType)), QByteArray("2"));
    QVERIFY(data->urls().isEmpty());
    // An empty selection gives no data at all.
    QVERIFY(!model->mimeData({}));
    QCOMPARE(model->mimeTypes(), QStringList{"x-private-kzmgr/item-index"});
    QCOMPARE(model->supportedDropActions(), Qt::CopyAction | Qt::MoveAction);
}

void TestFWSStateModel::drops_data()
{
    // Pools: 0 alpha {1, 2, 3}, 1 beta {4, 5}, 2 Other {}.
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("parentPool"); // -1: no parent
    QTest::addColumn<QList<quint64>>("alpha");
    QTest::addColumn<QList<quint64>>("beta");
    QTest::addColumn<QList<quint64>>("others");
    QTest::addColumn<QString>("dropped"); // dumpIndex of the result

    const int move = Qt::MoveAction, copy = Qt::CopyAction;
    // Row -1 onto a pool appends the device. client 2.2 is row 2 of pool 1, the end of beta.
    QTest::newRow("move onto another pool") << QByteArray("0.0") << move << -1 << 1 << QList<quint64>{2, 3}
                                            << QList<quint64>{4, 5, 1} << QList<quint64>{} << "client 2.2 [2,0,2]";
    // Row 1 under beta inserts before device 5.
    QTest::newRow("move between two devices") << QByteArray("0.2") << move << 1 << 1 << QList<quint64>{1, 2}
                                              << QList<quint64>{4, 3, 5} << QList<quint64>{} << "client 2.1 [1,0,2]";
    // Within one pool, the drop row counts positions before the move: row 3 is after device 3, so
    // device 1 ends at row 2.
    QTest::newRow("down past two rows") << QByteArray("0.0") << move << 3 << 0 << QList<quint64>{2, 3, 1}
                                        << QList<quint64>{4, 5} << QList<quint64>{} << "client 1.2 [2,0,1]";
    // Moving up to row 0 puts device 3 first.
    QTest::newRow("up to the drop row") << QByteArray("0.2") << move << 0 << 0 << QList<quint64>{3, 1, 2}
                                        << QList<quint64>{4, 5} << QList<quint64>{} << "client 1.0 [0,0,1]";
    // A copy leaves the source in beta and inserts a new entry for MAC 5 at row 1 of alpha.
    QTest::newRow("copy to another pool") << QByteArray("1.1") << copy << 1 << 0 << QList<quint64>{1, 5, 2, 3}
                                          << QList<quint64>{4, 5} << QList<quint64>{} << "client 1.1 [1,0,1]";
    // With the root as parent and row 1, the device goes to the end of the last pool, Other, which
    // has id 3.
    QTest::newRow("between top-level rows goes to the last pool")
        << QByteArray("0.1") << move << 1 << -1 << QList<quint64>{1, 3} << QList<quint64>{4, 5}
        << QList<quint64>{2} << "client 3.0 [0,0,3]";
    // Root row 0 means the start of the first pool.
    QTest::newRow("onto row 0 at the top") << QByteArray("1.0") << move << 0 << -1 << QList<quint64>{4, 1, 2, 3}
                                           << QList<quint64>{5} << QList<quint64>{} << "client 1.0 [0,0,1]";
    // Dropping a device on its own place changes nothing, but the drop still succeeds and reports
    // its index.
    QTest::newRow("onto itself") << QByteArray("0.1") << move << 1 << 0 << QList<quint64>{1, 2, 3}
                                 << QList<quint64>{4, 5} << QList<quint64>{} << "client 1.1 [1,0,1]";
}

void TestFWSStateModel::drops()
{
    QFETCH(QByteArray, source);
    QFETCH(int, action);
    QFETCH(int, row);
    QFETCH(int, parentPool);
    QFETCH(QList<quint64>, alpha);
    QFETCH(QList<quint64>, beta);
    QFETCH(QList<quint64>, others);
    QFETCH(QString, dropped);
    for (quint64 m : {1, 2, 3})
        device(a, m);
    for (quint64 m : {4, 5})
        device(b, m);
    // dataDropped carries the index of the dropped device as its first argument.
    QSignalSpy spy(model, &FWSStateModel::dataDropped);
    QScopedPointer<QMimeData> data(dragData(source));
    // A negative parentPool drops on the root.
    const QModelIndex parent = parentPool < 0 ? QModelIndex() : model->modelIndex(parentPool, -1, 0);
    QVERIFY(model->dropMimeData(data.data(), Qt::DropAction(action), row, 0, parent));
    QCOMPARE(macsOf(a), alpha);
    QCOMPARE(macsOf(b), beta);
    QCOMPARE(macsOf(other), others);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(FWSStateModel::dumpIndex(spy.at(0).at(0).toModelIndex()), dropped);
}

void TestFWSStateModel::dropMerging()
{
    FWSClientItem *source = device(a, 0x07);
    source->properties.subArch = QStringLiteral("Z7");
    FWSClientItem *target = device(b, 0x07);
    // Every drop reuses this payload, device 0 of alpha. device(a, 0x07) later refills that
    // position after the move empties alpha.
    QScopedPointer<QMimeData> data(dragData("0.0"));

    // Copy into a pool that holds an enabled entry of that MAC: it is updated.
    QVERIFY(model->dropMimeData(data.data(), Qt::CopyAction, -1, 0, model->modelIndex(b, 0)));
    QCOMPARE(b->clientCount(), 1);
    QCOMPARE(target->properties.subArch, QStringLiteral("Z7"));

    // Move: the dragged row disappears into the entry.
    source->properties.subArch = QStringLiteral("Z8");
    QVERIFY(model->dropMimeData(data.data(), Qt::MoveAction, -1, 0, model->modelIndex(b, 0)));
    QCOMPARE(a->clientCount(), 0);
    QCOMPARE(b->clients(), QList<FWSClientItem *>{target});
    QCOMPARE(target->properties.subArch, QStringLiteral("Z8"));

    // A disabled entry, or a disabled pool, is not found: a second entry.
    target->enabled = false;
    device(a, 0x07);
    QVERIFY(model->dropMimeData(data.data(), Qt::CopyAction, -1, 0, model->modelIndex(b, 0)));
    QCOMPARE(b->clientCount(), 2);
    target->enabled = true;
    b->setEnabled(false);
    QVERIFY(model->dropMimeData(data.data(), Qt::CopyAction, -1, 0, model->modelIndex(b, 0)));
    QCOMPARE(b->clientCount(), 3);
}

void TestFWSStateModel::poolDrops()
{
    // Pools: alpha, beta, Other.
    QScopedPointer<QMimeData> first(dragData("0"));
    // A pool can only be moved, not copied, and the refused copy leaves the order alone.
    QVERIFY(!model->dropMimeData(first.data(), Qt::CopyAction, -1, 0, model->modelIndex(b, 0)));
    QCOMPARE(model->pool(0), a);

    // Onto a pool below: after it. Onto a pool above: before it.
    QVERIFY(model->dropMimeData(first.data(), Qt::MoveAction, -1, 0, model->modelIndex(b, 0)));
    QCOMPARE(model->state()->pools, (QList<FWSPoolItem *>{b, a, other}));
    QScopedPointer<QMimeData> last(dragData("2"));
    // The payload "2" is Other, dropped onto pool 0.
    QVERIFY(model->dropMimeData(last.data(), Qt::MoveAction, -1, 0, model->modelIndex(0, -1, 0)));
    QCOMPARE(model->state()->pools, (QList<FWSPoolItem *>{other, b, a}));

    // Below all rows: to the end; the last pool stays.
    QScopedPointer<QMimeData> top(dragData("0"));
    QVERIFY(model->dropMimeData(top.data(), Qt::MoveAction, -1, 0, QModelIndex()));
    QCOMPARE(model->state()->pools, (QList<FWSPoolItem *>{b, a, other}));
    QScopedPointer<QMimeData> end(dragData("2"));
    QVERIFY(model->dropMimeData(end.data(), Qt::MoveAction, -1, 0, QModelIndex()));
    QCOMPARE(model->state()->pools, (QList<FWSPoolItem *>{b, a, other}));

    // Row 0 between top-level rows: to the front.
    QVERIFY(model->dropMimeData(end.data(), Qt::MoveAction, 0, 0, QModelIndex()));
    QCOMPARE(model->state()->pools, (QList<FWSPoolItem *>{other, b, a}));
    // IgnoreAction is accepted and reports success.
    QVERIFY(model->dropMimeData(end.data(), Qt::IgnoreAction, 0, 0, QModelIndex()));
}

// Each payload is refused: missing or non-numeric text, a device number beyond int range,
// positions that do not exist, or a link action.
void TestFWSStateModel::badDropData_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("action");
    QTest::newRow("no data") << QByteArray() << int(Qt::MoveAction);
    QTest::newRow("letters") << QByteArray("abc") << int(Qt::MoveAction);
    QTest::newRow("text after the dot") << QByteArray("0.x") << int(Qt::MoveAction);
    QTest::newRow("beyond an int") << QByteArray("0.99999999999") << int(Qt::MoveAction);
    QTest::newRow("no such pool") << QByteArray("7.0") << int(Qt::CopyAction);
    QTest::newRow("negative device") << QByteArray("0.-1") << int(Qt::MoveAction);
    QTest::newRow("no such device") << QByteArray("0.5") << int(Qt::MoveAction);
    QTest::newRow("link action") << QByteArray("0.0") << int(Qt::LinkAction);
}

void TestFWSStateModel::badDropData()
{
    QFETCH(QByteArray, text);
    QFETCH(int, action);
    device(a, 1);
    QSignalSpy spy(model, &FWSStateModel::dataDropped);
    QScopedPointer<QMimeData> data(dragData(text));
    // Every drop targets beta. Nothing moves and no dataDropped is emitted.
    QVERIFY(!model->dropMimeData(data.data(), Qt::DropAction(action), -1, 0, model->modelIndex(b, 0)));
    QCOMPARE(macsOf(a), QList<quint64>{1});
    QCOMPARE(b->clientCount(), 0);
    QCOMPARE(spy.count(), 0);
}

void TestFWSStateModel::persistentIndexesFollowMoves()
{
    FWSClientItem *one = device(a, 1);
    FWSClientItem *two = device(a, 2);
    FWSClientItem *stray = device(other, 9);
    // This index is taken in column 3 to check that a move keeps the column.
    const QPersistentModelIndex pOne(model->modelIndex(one, 3));
    const QPersistentModelIndex pTwo(model->modelIndex(two, 0));
    const QPersistentModelIndex pStray(model->modelIndex(stray, 0));
    const QPersistentModelIndex pPool(model->modelIndex(b, 0));

    // A device moves within its pool.
    model->moveItem(model->modelIndex(one, 0), model->modelIndex(a, 0));
    QCOMPARE(model->client(pOne), one);
    QCOMPARE(pOne.column(), 3);
    QCOMPARE(model->client(pTwo), two);

    // A pool moves: device rows of every pool get new ids.
    model->moveItem(model->modelIndex(other, 0), model->modelIndex(a, 0));
    QCOMPARE(model->state()->pools, (QList<FWSPoolItem *>{other, a, b}));
    QCOMPARE(model->client(pStray), stray);
    QCOMPARE(model->client(pOne), one);
    QCOMPARE(model->pool(pPool), b);

    // A new project pool goes in front of "Other" only while that is last.
    FakeProject project(dir->filePath(QStringLiteral("gamma.kzp")), QStringLiteral("gamma"));
    // Other is now first, so the gamma pool is appended at the very end.
    FWSPoolItem *g = model->loadPool(&project);
    project.setPool(g);
    QCOMPARE(model->state()->pools.last(), g);
    QCOMPARE(model->client(pStray), stray);

    // A device merged into another entry hands its index over.
    FWSClientItem *twin = device(b, 2);
    // moveItem onto beta finds twin, the enabled entry for MAC 2 there, and merges into it.
    model->moveItem(model->modelIndex(two, 0), model->modelIndex(b, 0));
    QCOMPARE(model->client(pTwo), twin);

    // A removed device leaves an invalid index.
    QVERIFY(model->removeItem(one));
    QVERIFY(!pOne.isValid());
}

void TestFWSStateModel::setPoolConfigKeepsListedDevices()
{
    FWSClientItem *one = device(a, 1);
    FWSClientItem *two = device(a, 2);
    FWSClientItem *three = device(a, 3);
    two->enabled = false;
    two->properties.subArch = QStringLiteral("kept");
    a->setEnabled(false);
    QPointer<FWSClientItem> gone(three);

    // The pool's own list keeps everything, disabled devices included.
    QVERIFY(model->setPoolConfig(a, a->macs()));
    QCOMPARE(a->clients(), (QList<FWSClientItem *>{one, two, three}));

    // The list sets order and membership. The repeated MAC 2 is taken once, MAC 4 gets a new empty
    // entry and MAC 3 is deleted. Kept devices stay the same objects, with their properties and
    // enabled flag.
    QVERIFY(model->setPoolConfig(a, {Mac(2), Mac(4), Mac(2), Mac(1)}));
    QCOMPARE(macsOf(a), (QList<quint64>{2, 4, 1}));
    QCOMPARE(a->client(0), two);
    QCOMPARE(two->properties.subArch, QStringLiteral("kept"));
    QVERIFY(!two->enabled);
    QVERIFY(a->client(1)->properties.subArch.isEmpty());
    QVERIFY(gone.isNull());
    // The new configuration is saved to the pool's state file.
    QVERIFY(QFile(a->stateFile()).exists());

    // A pool that is not in the model is refused.
    FWSPoolItem loose(model->state());
    QVERIFY(!model->setPoolConfig(&loose, {Mac(1)}));
}

void TestFWSStateModel::propertiesAndAssignments()
{
    FWSClientItem *c = device(a, 1);
    FWSClientItem *sameAddress = device(b, 2);
    FWSClientItem *sameMac = device(other, 1);
    FWSClientItem *idle = device(b, 3);
    QSignalSpy dirty(a, &FWSPoolItem::dirtyChanged);
    FWSClientProperties p = c->properties;
    // Equal properties and a null device leave the pool clean. A real change marks it dirty and
    // then saves it, which makes two signals.
    model->setClientProperties(c, p);
    model->setClientProperties(nullptr, p);
    QCOMPARE(dirty.count(), 0);
    p.subArch = QStringLiteral("Z7.5p1");
    model->setClientProperties(c, p);
    QCOMPARE(c->properties.subArch, QStringLiteral("Z7.5p1"));
    QCOMPARE(dirty.count(), 2);

    sameAddress->info.address = FWSAddressEntry(ip("192.0.2.40"), ip("255.255.255.0"));
    sameAddress->dhcp = FWSClientItem::Assigned;
    sameMac->dhcp = FWSClientItem::Offered;
    idle->info.address = sameAddress->info.address;
    c->dhcp = FWSClientItem::Offered;
    // dropOtherAssignments clears the DHCP state of other devices that hold the address or the
    // MAC, across pools, but keeps the state of the device passed first.
    model->dropOtherAssignments(c, ip("192.0.2.40"), Mac(1));
    QCOMPARE(sameAddress->dhcp, FWSClientItem::Undefined);
    QCOMPARE(sameMac->dhcp, FWSClientItem::Undefined);
    QCOMPARE(c->dhcp, FWSClientItem::Offered);
}

void TestFWSStateModel::takeAndRemove()
{
    // The alien pool cannot be taken, and removing a null device fails.
    QVERIFY(!model->takeItem(other));
    QVERIFY(!model->removeItem(static_cast<FWSClientItem *>(nullptr)));
    FWSClientItem *c = device(a, 1);
    // takeItem detaches the device from the model without deleting it, so it can be added again. A
    // second take fails because the device is no longer in the model.
    QVERIFY(model->takeItem(c));
    QVERIFY(!model->modelIndex(c, 0).isValid());
    model->itemChanged(c, FWSStateModel::Persistent); // nothing happens
    QVERIFY(!model->takeItem(c));
    // addClient needs a pool; given one, it returns the new row's index.
    QVERIFY(!model->addClient(nullptr, c).isValid());
    QVERIFY(model->addClient(b, c).isValid());

    // A project that goes away takes its pool out of the model.
    delete projectB;
    projectB = nullptr;
    QCOMPARE(model->poolCount(), 2);
    // Pool a is taken out but not deleted, and projectA drops its pointer to it before the test
    // deletes the pool.
    QVERIFY(model->takeItem(a));
    QCOMPARE(model->poolCount(), 1);
    QVERIFY(!model->takeItem(a));
    projectA->setPool(nullptr);
    delete a; // tells its project
}

void TestFWSStateModel::blinkingRowShowsBell()
{
    FWSClientItem *c = device(a, 1);
    const QModelIndex row = model->modelIndex(c, 0);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // itemBlink starts the flasher for the row, and the bell icon replaces the device icon while
    // it runs.
    model->itemBlink(c);
    QCOMPARE(iconName(model->data(row, Qt::DecorationRole)), QStringLiteral("i16_bell"));
    QVERIFY(!model->data(row, Qt::BackgroundRole).isValid()); // state 10: even
    // The flasher counts down on a timer. At the odd state 9, the other columns get the palette's
    // Dark background.
    QTRY_VERIFY_WITH_TIMEOUT(model->flasherMap()->flashingState(row) == 9, 2000);
    QCOMPARE(model->data(model->modelIndex(c, 2), Qt::BackgroundRole).value<QColor>(),
             QApplication::palette().color(QPalette::Active, QPalette::Dark));
    QVERIFY(changed.count() >= 1);
    // The blink's dataChanged reaches the last column, 3.
    QCOMPARE(changed.last().at(1).toModelIndex().column(), 3);
    model->itemBlink(nullptr);
}

QTEST_MAIN(TestFWSStateModel)
#include "tst_fws_state_model.moc"
