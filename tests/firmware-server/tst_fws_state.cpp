// Pools, devices and settings: value types, expiry, lookups, the dirty
// flag, the transfer set and the settings store.
#include "fws_client_set.h"
#include "fws_server.h"
#include "fws_state.h"
#include "fws_state_model.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Creates a device with the given MAC and enabled flag and hands it to the pool through addClient.
// The pool then owns it, as poolListOperations shows when clear deletes the devices left in it.
FWSClientItem *device(FWSPoolItem *pool, quint64 mac, bool enabled = true)
{
    auto *c = new FWSClientItem;
    c->info.mac = Mac(mac);
    c->enabled = enabled;
    pool->addClient(c);
    return c;
}

} // namespace

class TestFWSState : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void leaseTime_data();
    void leaseTime();
    void expiry_data();
    void expiry();
    void descriptions_data();
    void descriptions();
    void formatted();
    void names_data();
    void names();
    void equalityCoversEveryField();

    void lookupsOnDisabledPools();
    void alienPoolAndFirstClientOrder();
    void poolListOperations();
    void dirtyFlagAndFailedSave();
    void clientSetForgetsDestroyedDevice();
    void cloneFromKeepsImageAndState();

    void settings_data();
    void settings();
};

void TestFWSState::init()
{
    // QSettings uses the application's default store, so clearing it before each test stops the
    // settings rows from seeing values an earlier test wrote, such as the LogMode that settings()
    // writes back.
    QSettings().clear();
}

// Stored lease times map to effective ones: 0 means the 900 s default, 1 to 29 are raised to 30,
// and 30 or more are kept as they are.
void TestFWSState::leaseTime_data()
{
    QTest::addColumn<uint>("stored");
    QTest::addColumn<uint>("lease");
    QTest::newRow("0") << 0u << 900u;
    QTest::newRow("1") << 1u << 30u;
    QTest::newRow("29") << 29u << 30u;
    QTest::newRow("30") << 30u << 30u;
    QTest::newRow("1000") << 1000u << 1000u;
}

void TestFWSState::leaseTime()
{
    QFETCH(uint, stored);
    QFETCH(uint, lease);
    FWSPoolItem pool(nullptr);
    pool.setLeaseTime(stored);
    QCOMPARE(pool.leaseTime(), quint32(lease));
}

void TestFWSState::expiry_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<uint>("lease");
    QTest::addColumn<int>("seconds"); // from the state time to now
    QTest::addColumn<bool>("expired");

    // Offered devices expire strictly after 60 s whatever the lease: 60 s is still live, 61 s is
    // not.
    QTest::newRow("offered at 60 s") << 1 << 0u << 60 << false;
    QTest::newRow("offered at 61 s") << 1 << 0u << 61 << true;
    // Assigned devices use the pool lease, so lease 0 means 900 s; lease 10 is raised to 30, which
    // makes 31 s expired.
    QTest::newRow("assigned at 900 s, lease 0") << 2 << 0u << 900 << false;
    QTest::newRow("assigned at 901 s, lease 0") << 2 << 0u << 901 << true;
    QTest::newRow("assigned at 31 s, lease 10") << 2 << 10u << 31 << true;
    // A state time later than now counts as expired for offered and assigned devices alike, even
    // by one second.
    QTest::newRow("clock went back") << 2 << 0u << -1 << true;
    QTest::newRow("offered, clock went back") << 1 << 0u << -5 << true;
    // The undefined state never expires, even after 100000 s.
    QTest::newRow("undefined never") << 0 << 0u << 100000 << false;
}

void TestFWSState::expiry()
{
    QFETCH(int, state);
    QFETCH(uint, lease);
    QFETCH(int, seconds);
    QFETCH(bool, expired);
    FWSPoolItem pool(nullptr);
    pool.setLeaseTime(lease);
    FWSClientItem *c = device(&pool, 1);
    // Only the offset passed to isExpired matters; the date itself plays no part.
    const QDateTime offer = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    c->dhcp = FWSClientItem::DHCPState(state);
    c->stateTime = offer;
    QCOMPARE(c->isExpired(offer.addSecs(seconds)), expired);
}

// Worked from the rows: the number after the board name is the serial shifted right by 8 bits
// (0x1234 gives 18, all ones give 72057594037927935). When the name is empty, the board id takes
// its place.
void TestFWSState::descriptions_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<uint>("boardId");
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<uint>("s");
    QTest::addColumn<uint>("d");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("description");

    // Date codes are zero-padded to four digits and their two-digit halves swapped: 4811 gives
    // S1148 and 907 gives 0907, then S0709. 10000 has five digits and appears unchanged. The
    // system name follows in brackets.
    QTest::newRow("name and codes") << "ctl" << 0u << Q_UINT64_C(0x1234) << 4811u << 4812u << "sys"
                                    << "ctl-18 S1148 D1248 (sys)";
    // S is left out when it equals D or is 0, and D is left out when it is 0.
    QTest::newRow("S equals D") << "ctl" << 0u << Q_UINT64_C(0x1234) << 1203u << 1203u << "" << "ctl-18 D0312";
    QTest::newRow("D alone") << "ctl" << 0u << Q_UINT64_C(0x1234) << 0u << 1203u << "" << "ctl-18 D0312";
    QTest::newRow("large S") << "ctl" << 0u << Q_UINT64_C(0x1234) << 10000u << 0u << "" << "ctl-18 S10000";
    QTest::newRow("short code") << "ctl" << 0u << Q_UINT64_C(0x1234) << 907u << 0u << "" << "ctl-18 S0709";
    QTest::newRow("board id") << "" << 42u << Q_UINT64_C(0xFFFFFFFFFFFFFFFF) << 0u << 0u << ""
                              << "42-72057594037927935";
}

void TestFWSState::descriptions()
{
    QFETCH(QString, board);
    QFETCH(uint, boardId);
    QFETCH(quint64, serial);
    QFETCH(uint, s);
    QFETCH(uint, d);
    QFETCH(QString, system);
    QFETCH(QString, description);
    FWSClientInfo info;
    info.boardName = board;
    info.boardId = boardId;
    info.serialNumber = serial;
    info.dateCodeS = s;
    info.dateCodeD = d;
    info.systemName = system;
    QCOMPARE(info.toDescription(), description);
    // prettyName is the leading part of the description, ctl-18 in most rows.
    QVERIFY(description.startsWith(info.prettyName()));
}

void TestFWSState::formatted()
{
    FWSClientInfo info;
    info.mac = Mac(0x001122334455);
    // With only a MAC set, the first line is empty and the MAC is shown as colon-separated
    // upper-case hex.
    QCOMPARE(info.formatted(), (QStringList{QString(), "MAC: 00:11:22:33:44:55"}));

    info.boardName = QStringLiteral("ctl");
    info.serialNumber = 0x1234;
    info.madeDate = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5));
    info.address = FWSAddressEntry(IPv4(0xC0000214), IPv4(0xFFFFFF00));
    info.gateway = IPv4(0xC0000201);
    QCOMPARE(info.formatted(),
             (QStringList{"ctl-18 manufactured on " + info.madeDate.toString(Qt::TextDate),
                          "MAC: 00:11:22:33:44:55  IP: 192.0.2.20/24 (GW=192.0.2.1)"}));

    // A netmask that is no run of one bits is shown as it is.
    info.address = FWSAddressEntry(IPv4(0xC0000214), IPv4(0xFF00FF00));
    // A null gateway drops the GW part from the line.
    info.gateway = IPv4();
    QCOMPARE(info.formatted().at(1), QStringLiteral("MAC: 00:11:22:33:44:55  IP: 192.0.2.20/255.0.255.0"));
}

// Known values have names in both enums. Any other int, negatives included, is shown as its
// decimal text, and that text parses back to the same value.
void TestFWSState::names_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("networkName");
    QTest::addColumn<QString>("dhcpName");
    QTest::newRow("0") << 0 << "DISABLED" << "Undefined";
    QTest::newRow("1") << 1 << "DHCP" << "Offered";
    QTest::newRow("2") << 2 << "STATIC" << "Assigned";
    QTest::newRow("7") << 7 << "7" << "7";
    QTest::newRow("-3") << -3 << "-3" << "-3";
}

void TestFWSState::names()
{
    QFETCH(int, value);
    QFETCH(QString, networkName);
    QFETCH(QString, dhcpName);
    QCOMPARE(FWSClientInfo::networkModeName(value), networkName);
    QCOMPARE(FWSClientInfo::networkMode(networkName), value);
    QCOMPARE(FWSClientItem::dhcpStateName(value), dhcpName);
    QCOMPARE(FWSClientItem::dhcpState(dhcpName), value);
    QCOMPARE(FWSClientInfo::networkMode(QStringLiteral("dhcp")), -1); // exact names only
    QCOMPARE(FWSClientItem::dhcpState(QStringLiteral("assigned")), -1);
}

// Each of the 13 copies differs from the default in exactly one field, so inequality must compare
// every field. The devMode row passes only because the default devMode is not 0.
void TestFWSState::equalityCoversEveryField()
{
    const FWSClientInfo base;
    QList<FWSClientInfo> changed;
    for (int i = 0; i < 13; ++i)
        changed << base;
    changed[0].mac = Mac(1);
    changed[1].address = FWSAddressEntry(IPv4(1), IPv4());
    changed[2].gateway = IPv4(1);
    changed[3].netMode = 1;
    changed[4].devMode = 0;
    changed[5].boardId = 1;
    changed[6].boardName = QStringLiteral("b");
    changed[7].systemName = QStringLiteral("s");
    changed[8].cpuId = 1;
    changed[9].serialNumber = 1;
    changed[10].madeDate = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    changed[11].dateCodeS = 1;
    changed[12].dateCodeD = 1;
    for (int i = 0; i < changed.size(); ++i)
        QVERIFY2(changed[i] != base, qPrintable(QString::number(i)));

    // Properties compare by value too, subArch included.
    FWSClientProperties p, q;
    QVERIFY(p == q);
    q.subArch = QStringLiteral("Z7.5p1");
    QVERIFY(p != q);
}

void TestFWSState::lookupsOnDisabledPools()
{
    FWSServer server;
    FWSState *state = server.model()->state();
    auto *first = new FWSPoolItem(state);
    auto *second = new FWSPoolItem(state);
    // Inserting at the front in reverse order leaves the list as first, second, then the pool the
    // server created.
    state->pools.insert(0, second);
    state->pools.insert(0, first);
    // The same MAC sits in both pools to show that lookups take the first enabled match in pool
    // order.
    const quint64 mac = 0x001122334455;
    FWSClientItem *a = device(first, mac);
    FWSClientItem *b = device(second, mac);
    FWSClientItem *off = device(second, 0x0A, false);
    a->info.address = FWSAddressEntry(IPv4(0xC0000205), IPv4(0xFFFFFF00));
    a->dhcp = FWSClientItem::Assigned;

    QCOMPARE(state->findFirstClient(Mac(mac)), a);
    QCOMPARE(state->findFirstAssignedClient(IPv4(0xC0000205)), a);
    // findFirst returns a position within the pool (0 here), while findFirstClient returns the
    // device itself.
    QCOMPARE(first->findFirst(IPv4(0xC0000205)), 0);
    QCOMPARE(first->findFirstClient(IPv4(0xC0000205)), a);
    QCOMPARE(second->findFirst(Mac(0x0A)), -1); // disabled device
    // A null MAC or a null address never matches.
    QCOMPARE(second->findFirst(Mac()), -1);
    QCOMPARE(first->findFirst(IPv4()), -1);

    // Once the pool is disabled, its own lookups fail and state-wide lookups move on to the second
    // pool.
    first->setEnabled(false);
    QCOMPARE(first->findFirst(Mac(mac)), -1);
    QVERIFY(!first->findFirstClient(Mac(mac)));
    QVERIFY(!state->findFirstAssignedClient(IPv4(0xC0000205)));
    QCOMPARE(state->findFirstClient(Mac(mac)), b);
    // findAll sees everything, disabled pools and devices included.
    QCOMPARE(state->findAll(Mac(mac)), (QList<FWSClientItem *>{a, b}));
    QCOMPARE(state->findAll(Mac(0x0A)), QList<FWSClientItem *>{off});
    // macs lists every device of the pool in order, disabled ones included.
    QCOMPARE(second->macs(), (QList<Mac>{Mac(mac), Mac(0x0A)}));
}

void TestFWSState::alienPoolAndFirstClientOrder()
{
    FWSServer server;
    FWSState *state = server.model()->state();
    // A fresh server holds exactly one pool: the alien pool named Other, enabled and folded, with
    // no state file or firmware folder.
    QCOMPARE(state->poolCount(), 1);
    FWSPoolItem *other = state->pool(0);
    QVERIFY(other->isAlienPool());
    QCOMPARE(other->name(), QStringLiteral("Other"));
    QVERIFY(other->isEnabled());
    QVERIFY(!other->isExpanded());
    QVERIFY(other->stateFile().isEmpty() && other->firmwareFolder().isEmpty());
    FWSClientItem *c = device(other, 1);
    QVERIFY(c->isAlienClient());
    // A device in no pool also counts as alien.
    FWSClientItem loose;
    QVERIFY(loose.isAlienClient());
    QCOMPARE(loose.pool(), static_cast<FWSPoolItem *>(nullptr));

    // Both calls keep the single alien pool rather than adding another one.
    state->ensureAlienPool();
    QCOMPARE(state->poolCount(), 1);
    state->loadDefaultState();
    QCOMPARE(state->poolCount(), 1);
    QVERIFY(state->config.enabled);
}

void TestFWSState::poolListOperations()
{
    FWSPoolItem pool(nullptr);
    FWSClientItem *a = device(&pool, 1);
    FWSClientItem *b = device(&pool, 2);
    auto *c = new FWSClientItem;
    // addClient inserts at the given position and sets the device's pool.
    pool.addClient(c, 1);
    QCOMPARE(pool.clients(), (QList<FWSClientItem *>{a, c, b}));
    QCOMPARE(c->pool(), &pool);
    auto *d = new FWSClientItem;
    pool.addClient(d, 3); // out of range: appended
    QCOMPARE(pool.indexOf(d), 3);
    // removeClient hands the device back with no parent, so the caller must delete it.
    FWSClientItem *taken = pool.removeClient(0);
    QCOMPARE(taken, a);
    QVERIFY(!a->parent());
    delete a;

    // The QPointer shows whether clear deletes the remaining devices.
    QPointer<FWSClientItem> watch(b);
    pool.setStateFile(QStringLiteral("/x.kzn"));
    pool.setLeaseTime(5);
    pool.setExpanded(true);
    pool.setEnabled(false);
    // clear deletes the devices and resets the state file, the lease time (back to 900) and the
    // expansion, but not the enabled flag.
    pool.clear();
    QVERIFY(watch.isNull());
    QCOMPARE(pool.clientCount(), 0);
    QVERIFY(pool.stateFile().isEmpty());
    QCOMPARE(pool.leaseTime(), 900u);
    QVERIFY(!pool.isExpanded());
    QVERIFY(!pool.isEnabled()); // the enabled flag stays
}

void TestFWSState::dirtyFlagAndFailedSave()
{
    FWSPoolItem pool(nullptr);
    // The spy counts only changes, so a repeated setDirty(true) emits nothing.
    QSignalSpy spy(&pool, &FWSPoolItem::dirtyChanged);
    pool.setDirty(true);
    pool.setDirty(true);
    QCOMPARE(spy.count(), 1);
    // A failed save keeps the pool dirty; the next change asks again.
    pool.setSaveFailed();
    QVERIFY(pool.isDirty());
    pool.setDirty(true);
    // The re-raised flag is the second emission. Another true adds nothing, and clearing makes the
    // third, which carries false.
    QCOMPARE(spy.count(), 2);
    pool.setDirty(true);
    QCOMPARE(spy.count(), 2);
    pool.setDirty(false);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.last().at(0).toBool(), false);
}

void TestFWSState::clientSetForgetsDestroyedDevice()
{
    FWSClientSet set;
    QSignalSpy added(&set, &FWSClientSet::clientAdded);
    QSignalSpy removed(&set, &FWSClientSet::clientRemoved);
    auto *a = new FWSClientItem;
    auto *b = new FWSClientItem;
    a->info.mac = Mac(0xA);
    b->info.address = FWSAddressEntry(IPv4(0xC0000207), IPv4(0xFFFFFF00));
    // insert returns false for a device the set already holds and for null. clientAdded fires once
    // per real insertion, twice here.
    QVERIFY(set.insert(a));
    QVERIFY(!set.insert(a));
    QVERIFY(set.insert(b));
    QVERIFY(!set.insert(nullptr));
    QCOMPARE(added.count(), 2);
    // find matches on the MAC or on the address in the device info.
    QCOMPARE(set.find(Mac(0xA)), a);
    QCOMPARE(set.find(IPv4(0xC0000207)), b);
    QVERIFY(!set.find(Mac(0xB)));

    // Deleting a held device takes it out of the set and emits clientRemoved without any call to
    // remove.
    delete a;
    QCOMPARE(set.size(), 1);
    QCOMPARE(removed.count(), 1);
    QVERIFY(!set.find(Mac(0xA)));
    // remove returns false when the device is not held. After removal the set stops watching b, so
    // deleting b later emits nothing.
    QVERIFY(set.remove(b));
    QVERIFY(!set.remove(b));
    QCOMPARE(removed.count(), 2);
    delete b; // no longer watched
    QCOMPARE(removed.count(), 2);
}

void TestFWSState::cloneFromKeepsImageAndState()
{
    FWSClientItem from, to;
    from.info.mac = Mac(7);
    from.properties.subArch = QStringLiteral("Z7");
    from.enabled = false;
    ResetSpec r;
    r.mode = ResetSpec::TCP;
    from.resets << r;
    from.registry = QByteArray("image");
    from.dhcp = FWSClientItem::Assigned;
    to.vendorClass = QStringLiteral("kept");
    // cloneFrom copies the MAC, properties, enabled flag and resets. It leaves the target's
    // registry empty and its DHCP state Undefined, and vendorClass keeps the target's own value.
    to.cloneFrom(from);
    QCOMPARE(to.info.mac, Mac(7));
    QCOMPARE(to.properties.subArch, QStringLiteral("Z7"));
    QVERIFY(!to.enabled);
    QCOMPARE(to.resets.size(), 1);
    QCOMPARE(to.registry.usedLength(), 0u);
    QCOMPARE(to.dhcp, FWSClientItem::Undefined);
    QCOMPARE(to.vendorClass, QStringLiteral("kept"));
}

void TestFWSState::settings_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("logMode");
    QTest::addColumn<QString>("logServer");
    QTest::addColumn<QString>("gateway");

    // An empty store gives the defaults: enabled, log mode 1, and null addresses shown as 0.0.0.0.
    QTest::newRow("empty store") << QVariantMap() << true << 1 << "0.0.0.0" << "0.0.0.0";
    QTest::newRow("values") << QVariantMap{{"Enabled", false}, {"LogMode", 2}, {"LogServer", "192.0.2.9"},
                                           {"DefaultGateway", "192.0.2.1"}}
                            << false << 2 << "192.0.2.9" << "192.0.2.1";
    // Values that do not parse as an int or an IPv4 address, including a five-part address, fall
    // back to the defaults rather than to zero.
    QTest::newRow("bad values keep the defaults")
        << QVariantMap{{"LogMode", "often"}, {"LogServer", "server"}, {"DefaultGateway", "1.2.3.4.5"}} << true << 1
        << "0.0.0.0" << "0.0.0.0";
}

void TestFWSState::settings()
{
    QFETCH(QVariantMap, stored);
    QFETCH(bool, enabled);
    QFETCH(int, logMode);
    QFETCH(QString, logServer);
    QFETCH(QString, gateway);
    {
        // The values go under the FWSServer group, and the scope closes this QSettings so the
        // store holds them before the server exists.
        QSettings settings;
        settings.beginGroup(QStringLiteral("FWSServer"));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    FWSServer server;
    const FWSConfig &config = server.model()->state()->config;
    QCOMPARE(config.enabled, enabled);
    QCOMPARE(config.logMode, logMode);
    QCOMPARE(config.logServer.toString(), logServer);
    QCOMPARE(config.defaultGateway.toString(), gateway);

    // Written back whole, addresses 0 included.
    FWSConfig changed = config;
    changed.logMode = 0;
    // setConfig writes every field back, not just the changed one. LogMode becomes 0, and the
    // row's gateway and enabled values are stored as well.
    server.model()->setConfig(changed);
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("FWSServer/LogMode")).toInt(), 0);
    QCOMPARE(settings.value(QStringLiteral("FWSServer/DefaultGateway")).toString(), gateway);
    QCOMPARE(settings.value(QStringLiteral("FWSServer/Enabled")).toBool(), enabled);
}

QTEST_MAIN(TestFWSState)
#include "tst_fws_state.moc"
