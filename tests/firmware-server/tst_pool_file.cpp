// The pool state file: the golden file, round trips, reader errors, the
// fall-back copies, personal and shared files, failed saves and damaged files.
#include "forked_child.h"
#include "fws_pool_reader.h"
#include "fws_pool_writer.h"
#include "fws_server.h"
#include "immutable_file.h"
#include "personal-name.h"
#include "pool_fixture.h"
#include "requirement.h"
#include "special_file.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The written file with this machine's host name replaced by "HOST".
QByteArray portable(QByteArray bytes)
{
    // The replace works on the by-value copy and only matches the quoted attribute form. On a host
    // named build1, HostName="build1" becomes HostName="HOST". Other places where the host name
    // appears stay as they are, so the golden file does not depend on the machine that writes it.
    return bytes.replace("HostName=\"" + FWSPoolWriter::hostName().toUtf8() + '"', "HostName=\"HOST\"");
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unopenable file yields the marker text rather than an empty array, so comparing it
    // against expected bytes, even empty ones, fails visibly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed check here returns only from this helper; QtTest still records the failure for the
    // running test.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray document(const QByteArray &clients, const QByteArray &root = QByteArray())
{
    return "<?xml version=\"1.0\"?>\n<VantrelFirmwareServer xmlns=\"http://morvane.example/Vantrel/FirmwareServer/2009\""
        + root + ">\n" + clients + "</VantrelFirmwareServer>\n";
}

ResetSpec reset(int mode, const QString &location, const QString &pin = QString())
{
    ResetSpec r;
    // The pin stays empty unless given, which is how the MAC and None entries are built.
    r.mode = mode;
    r.location = location;
    r.pin = pin;
    return r;
}

// One device holding every element the file knows.
void fillEverything(FWSPoolItem *pool)
{
    // Both root flags are set, so they appear in the written file and can be checked after reading
    // it back.
    pool->setExpanded(true);
    pool->setEnabled(false);
    FWSClientItem *c = addDevice(pool, 0x001122334455);
    c->properties.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.255.255.0"));
    c->properties.gateway = ip("192.0.2.1");
    c->properties.subArch = QStringLiteral("Z7.5p1");
    // Five entries, the last of mode None. goldenFile expects only four back, so that entry is
    // neither kept nor written.
    c->resets << reset(ResetSpec::Serial, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("DTR"))
              << reset(ResetSpec::MAC, QStringLiteral("00:11:22:33:44:55"))
              << reset(ResetSpec::MAC, QStringLiteral("33:44:55"))
              << reset(ResetSpec::TCP, QStringLiteral("192.0.2.9:4000"), QStringLiteral("reboot now"))
              << reset(ResetSpec::None, QStringLiteral("dropped"));
    c->info.address = FWSAddressEntry(ip("192.0.2.21"), ip("255.255.0.0"));
    c->info.gateway = ip("192.0.2.2");
    c->info.boardId = 7;
    c->info.boardName = QStringLiteral("ctl");
    c->info.systemName = QStringLiteral("sys");
    c->info.dateCodeS = 4811;
    c->info.dateCodeD = 4812;
    // A CPU id with its top bit set and a 64-bit serial number make the file hold values beyond 31
    // and 32 bits.
    c->info.cpuId = 0x80000001;
    c->info.serialNumber = 0x0123456789ABCDEF;
    c->info.madeDate = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    c->info.netMode = 1;
    c->info.devMode = 0;
    // The third argument leaves this device disabled; goldenFile checks that through enabled. It
    // gets no reset entries, so it tests the reader's own default.
    FWSClientItem *off = addDevice(pool, 0x0000000000AB, false);
    off->info.netMode = 2; // reported without ids, kept without them
}

} // namespace

class TestPoolFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void goldenFile();
    void roundTrip_data();
    void roundTrip();
    void readerErrors_data();
    void readerErrors();
    void nestingLimit();
    void fallbackCopies();
    void personalAndSharedFiles();
    void sharedFileOfAnotherHostStaysUntouched();
    void failedSaveKeepsOldFileAndRetries();
    void damagedFileSurvivesSaves_data();
    void damagedFileSurvivesSaves();
    void pipeAsStateFile();

private:
    // init puts this value into USER before every test function and every data row. It therefore
    // comes back after personalAndSharedFiles unsets USER.
    QByteArray user = "ann";
};

void TestPoolFile::init()
{
    qputenv("USER", user);
}

void TestPoolFile::goldenFile()
{
    FWSPoolItem pool(nullptr);
    fillEverything(&pool);
    // The pool is written and then made portable, so the comparison ignores the host name only.
    const QByteArray written = portable(poolBytes(pool));
    const QString goldenPath = QStringLiteral(VZ_TEST_DATA_DIR "/data/golden.kzn");
    // VZ_WRITE_GOLDEN=1 writes the file anew, for a change of the format.
    if (qEnvironmentVariableIsSet("VZ_WRITE_GOLDEN"))
        writeFile(goldenPath, written);
    // A missing golden file reads as the marker text, so the comparison fails instead of passing
    // on nothing.
    const QByteArray golden = readFile(goldenPath);
    // Comparing as strings makes a failure print readable text instead of byte arrays.
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(golden));

    // And it reads back into the same pool.
    FWSPoolItem back(nullptr);
    // The buffer reads a local copy because golden is const.
    QByteArray bytes = golden;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    FWSPoolReader reader(&back);
    QVERIFY2(reader.load(&buffer), qPrintable(reader.errorString()));
    // The host name is the placeholder stored in the golden file. The user name is what init put
    // into USER when the file was written.
    QCOMPARE(reader.hostName(), QStringLiteral("HOST"));
    QCOMPARE(reader.userName(), QStringLiteral("ann"));
    QVERIFY(back.isExpanded());
    QVERIFY(!back.isEnabled());
    QCOMPARE(back.clientCount(), 2);
    const FWSClientItem *c = back.client(0);
    QVERIFY(c->info == pool.client(0)->info);
    QVERIFY(c->properties == pool.client(0)->properties);
    // Four, not five: the None-mode entry was dropped on writing or reading.
    QCOMPARE(c->resets.size(), 4);
    QCOMPARE(c->resets.at(1).location, QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(c->resets.at(3).pin, QStringLiteral("reboot now"));
    // A device without entries reads back with one MAC entry of its own.
    QCOMPARE(back.client(1)->resets.size(), 1);
    QCOMPARE(back.client(1)->resets.at(0).dump(), QStringLiteral("MAC(00:00:00:00:00:AB)"));
    QVERIFY(!back.client(1)->enabled);
    // The network mode survives although the device has no ids.
    QCOMPARE(back.client(1)->info.netMode, 2);
}

void TestPoolFile::roundTrip_data()
{
    // Each row picks a pool in the switch below by its index. Row 3 falls to the default branch.
    QTest::addColumn<int>("which");
    QTest::newRow("empty pool") << 0;
    QTest::newRow("everything") << 1;
    QTest::newRow("each reset mode, odd texts") << 2;
    QTest::newRow("top bits, dates, empty fields") << 3;
    QTest::newRow("partial device information") << 4;
}

void TestPoolFile::roundTrip()
{
    QFETCH(int, which);
    FWSPoolItem pool(nullptr);
    switch (which) {
    case 0:
        // The empty pool only carries a root flag, so the file holds no Client element.
        pool.setExpanded(false);
        break;
    case 1:
        fillEverything(&pool);
        break;
    case 2: {
        FWSClientItem *c = addDevice(&pool, 0xFFFFFFFFFFFF);
        // The pins hold CR LF, markup characters and quotes, and the locations are empty. The
        // byte-equal rewrite below only passes if all of them survive writing and reading.
        c->resets << reset(ResetSpec::TCP, QString(), QStringLiteral("a\r\nb <&> \"c\""))
                  << reset(ResetSpec::TCP, QStringLiteral("h"), QString())
                  << reset(ResetSpec::Serial, QString(), QString())
                  << reset(ResetSpec::MAC, QStringLiteral("FF:FF:FF:FF:FF:FF"));
        // The leading and trailing spaces and the carriage return in the text must come back
        // unchanged.
        c->properties.subArch = QStringLiteral(" spaced\rsub ");
        break;
    }
    case 4: {
        // Whatever a device reported, or a file held, of itself.
        addDevice(&pool, 0x10)->info.boardId = 7;
        addDevice(&pool, 0x11)->info.cpuId = 0x80000001;
        addDevice(&pool, 0x12)->info.serialNumber = 0x1234;
        FWSClientItem *c = addDevice(&pool, 0x13);
        c->info.cpuId = 1;
        c->info.boardId = 2; // serial number 0
        c->info.netMode = 2;
        c->info.madeDate = QDateTime(QDate(2021, 2, 3), QTime(4, 5, 6), Qt::UTC);
        addDevice(&pool, 0x14)->info.dateCodeD = 1248;
        addDevice(&pool, 0x15)->info.devMode = -2;
        addDevice(&pool, 0x16)->info.gateway = ip("192.0.2.1");
        FWSClientItem *texts = addDevice(&pool, 0x17);
        // A pin padded with a space and a tab checks that reset text is not trimmed; a MAC entry
        // may carry a pin too.
        texts->resets << reset(ResetSpec::TCP, QStringLiteral("h"), QStringLiteral(" padded line\t"))
                      << reset(ResetSpec::MAC, QStringLiteral("00:00:00:00:00:17"), QStringLiteral("kept"));
        break;
    }
    default: {
        // The default branch uses all-ones 32-bit and 64-bit ids, a time with 250 milliseconds and
        // modes outside the usual values. The reader must not reject, clamp or round any of them.
        FWSClientItem *c = addDevice(&pool, 0x000000000001);
        c->info.cpuId = 0xFFFFFFFF;
        c->info.boardId = 0xFFFFFFFF;
        c->info.serialNumber = 0xFFFFFFFFFFFFFFFF;
        c->info.madeDate = QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0, 250), Qt::UTC);
        c->info.devMode = 1;
        c->info.netMode = 9;
        c->properties.gateway = ip("192.0.2.1"); // an address entry of zeros
        FWSClientItem *d = addDevice(&pool, 0x000000000002);
        d->info.cpuId = 1;
        d->info.boardId = 1;
        d->info.serialNumber = 1; // no date, no names
        break;
    }
    }
    // A device without entries reads back with its own MAC entry.
    for (FWSClientItem *c : pool.clients())
        if (c->resets.isEmpty())
            c->resets << reset(ResetSpec::MAC, c->info.mac.toString());
    // A written pool, read back and written again, must give the same bytes. That checks the
    // reader and the writer against each other.
    const QByteArray first = poolBytes(pool);
    FWSPoolItem back(nullptr);
    QByteArray bytes = first;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    FWSPoolReader reader(&back);
    // On failure the message shows the whole document that did not read back.
    QVERIFY2(reader.load(&buffer), qPrintable(reader.errorString() + "\n" + first));
    QCOMPARE(QString::fromUtf8(poolBytes(back)), QString::fromUtf8(first));
    QCOMPARE(back.clientCount(), pool.clientCount());
    for (int i = 0; i < pool.clientCount(); ++i) {
        const FWSClientItem *a = pool.client(i), *b = back.client(i);
        QVERIFY2(a->info == b->info, qPrintable(a->info.mac.toString()));
        QVERIFY(a->properties == b->properties);
        QCOMPARE(a->enabled, b->enabled);
        // The loop stops at the first entry with a negative mode; entries from there on are not
        // compared.
        for (int r = 0; r < a->resets.size() && a->resets.at(r).mode >= 0; ++r) {
            QCOMPARE(b->resets.at(r).dump(), a->resets.at(r).dump());
        }
    }
}

void TestPoolFile::readerErrors_data()
{
    // The columns are the document, the end of the expected error text, the line and column where
    // the reader stopped, and how many clients it had already added.
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("kept");

    // This valid client comes first in several rows, so it is the one client kept when the error
    // follows.
    const QByteArray client = "<Client MAC=\"00:11:22:33:44:55\"/>\n";
    QTest::newRow("empty") << QByteArray() << "This doesn't look like an XML file." << 1 << 0 << 0;
    QTest::newRow("not XML") << QByteArray("plain") << "This doesn't look like a state file." << 1 << 1 << 0;
    // The parse reaches the end of the root start tag: the 22-character tag name, 7 for xmlns=, 7
    // for the quoted value and 2 for the closing brings column 38. There the namespace is found
    // wrong.
    QTest::newRow("other namespace") << QByteArray("<?xml version=\"1.0\"?>\n<VantrelFirmwareServer xmlns=\"urn:x\"/>")
                                     << "This doesn't look like a state file." << 2 << 38 << 0;
    // The root's flags must be booleans, and the error is reported at the end of the root start
    // tag.
    QTest::newRow("bad root flag") << document("", " Expanded=\"maybe\"")
                                   << "Expected \"Expanded\" to be a bool, but got \"maybe\"" << 2 << 99 << 0;
    QTest::newRow("child other than Client") << document(client + "<Pool/>\n") << "Client element expected" << 4
                                             << 7 << 1;
    // An all-zero MAC counts as missing. The error comes at column 33, the end of the 33-character
    // tag.
    QTest::newRow("zero MAC") << document(client + "<Client MAC=\"00:00:00:00:00:00\"/>\n")
                              << "Client element misses MAC address" << 4 << 33 << 1;
    // A Client element may hold elements only, not text. The short MAC form 1:2 is itself
    // accepted.
    QTest::newRow("text in Client") << document("<Client MAC=\"1:2\">x</Client>\n") << "Element expected." << 3 << 20
                                    << 0;
    // The client whose address fails is not added; only the one before it stays.
    QTest::newRow("bad address") << document(client + "<Client MAC=\"1:2\"><IPv4 IP=\"192.0.2.1\" Netmask=\"mask\"/></Client>\n")
                                 << "\"mask\" is not an IP address" << 4 << 55 << 1;
    // A board id rejects a hexadecimal form and, in the next row, 4294967296, which is one past
    // the largest 32-bit value.
    QTest::newRow("board id") << document("<Client MAC=\"1:2\"><DiscoveryInfo><Board ID=\"0x7\"/></DiscoveryInfo></Client>\n")
                              << "0x7 is not a Board ID" << 3 << 50 << 0;
    QTest::newRow("board id beyond 32 bits")
        << document("<Client MAC=\"1:2\"><DiscoveryInfo><Board ID=\"4294967296\"/></DiscoveryInfo></Client>\n")
        << "4294967296 is not a Board ID" << 3 << 57 << 0;
    // The CPU id and the serial number are rejected one past their widths: 0x100000000 is 2 to the
    // 32nd, and 0x10000000000000000 is 2 to the 64th.
    QTest::newRow("CPU id beyond 32 bits")
        << document("<Client MAC=\"1:2\"><DiscoveryInfo><CPU ID=\"0x100000000\"/></DiscoveryInfo></Client>\n")
        << "0x100000000 is not a CPU ID" << 3 << 56 << 0;
    QTest::newRow("serial beyond 64 bits")
        << document("<Client MAC=\"1:2\"><DiscoveryInfo><Made SerialNumber=\"0x10000000000000000\"/></DiscoveryInfo></Client>\n")
        << "0x10000000000000000 is not a serial number" << 3 << 75 << 0;
    QTest::newRow("date") << document("<Client MAC=\"1:2\"><DiscoveryInfo><Made Date=\"yesterday\"/></DiscoveryInfo></Client>\n")
                          << "\"yesterday\" is not a valid date/time" << 3 << 57 << 0;
    QTest::newRow("network mode")
        << document("<Client MAC=\"1:2\"><DiscoveryInfo><Network Mode=\"dhcp\"/></DiscoveryInfo></Client>\n")
        << "\"dhcp\" is not a network mode" << 3 << 55 << 0;
    QTest::newRow("development mode")
        << document("<Client MAC=\"1:2\"><DiscoveryInfo><Development Mode=\"on\"/></DiscoveryInfo></Client>\n")
        << "\"on\" is not a development mode" << 3 << 57 << 0;
    // A Reset element must name its mode.
    QTest::newRow("no reset mode") << document("<Client MAC=\"1:2\"><Reset/></Client>\n") << "Reset mode not given" << 3
                                   << 26 << 0;
    // Mode names are matched case-sensitively: tcp fails, while TCP is accepted in the next row.
    QTest::newRow("reset mode in lower case") << document("<Client MAC=\"1:2\"><Reset Mode=\"tcp\"/></Client>\n")
                                              << "Reset mode tcp not valid" << 3 << 37 << 0;
    // The TCP mode's content must be text, so a child element stops the read.
    QTest::newRow("TCP reset holding an element")
        << document("<Client MAC=\"1:2\"><Reset Mode=\"TCP\"><x/></Reset></Client>\n") << "Characters expected" << 3
        << 40 << 0;
    QTest::newRow("premature end") << QByteArray("<?xml version=\"1.0\"?>\n<VantrelFirmwareServer xmlns=\"http://morvane.example/Vantrel/FirmwareServer/2009\">\n")
                                           + client
                                   << "Premature end of document." << 4 << 0 << 1;
}

void TestPoolFile::readerErrors()
{
    QFETCH(QByteArray, doc);
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, kept);
    FWSPoolItem pool(nullptr);
    QBuffer buffer(&doc);
    buffer.open(QIODevice::ReadOnly);
    FWSPoolReader reader(&pool);
    QVERIFY(!reader.load(&buffer));
    // The base QXmlStreamReader message is asked for explicitly. FWSPoolReader's own errorString
    // prefixes the file, as fallbackCopies shows.
    const QString error = reader.QXmlStreamReader::errorString();
    QVERIFY2(error.endsWith(message), qPrintable(error));
    // Line and column are joined into one text, so a mismatch prints both numbers at once.
    QCOMPARE(QString::number(reader.lineNumber()) + "." + QString::number(reader.columnNumber()),
             QString::number(line) + "." + QString::number(column));
    // The clients before the error stay in the pool.
    QCOMPARE(pool.clientCount(), kept);
}

void TestPoolFile::nestingLimit()
{
    // Two runs bracket the limit: unknown elements inside a Client are skipped, but their depth
    // still counts, so 20 levels load and 21 fail.
    for (int levels : {20, 21}) {
        QByteArray doc = "<Client MAC=\"1:2\">";
        for (int i = 0; i < levels; ++i)
            doc += "<Unknown>";
        for (int i = 0; i < levels; ++i)
            doc += "</Unknown>";
        doc = document(doc + "</Client>\n");
        FWSPoolItem pool(nullptr);
        QBuffer buffer(&doc);
        buffer.open(QIODevice::ReadOnly);
        FWSPoolReader reader(&pool);
        const bool ok = reader.load(&buffer);
        QCOMPARE(ok, levels == 20);
        if (!ok)
            QVERIFY(reader.QXmlStreamReader::errorString().endsWith(QLatin1String("File too deeply nested")));
    }
}

void TestPoolFile::fallbackCopies()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.kzn"));
    FWSPoolItem pool(nullptr);
    addDevice(&pool, 0x77);
    // The one reader is reused. Each file that loads replaces the pool's clients, as the lists of
    // MACs below show.
    FWSPoolReader reader(&pool);

    // No file and no copies: success, the pool as it was.
    QVERIFY(reader.load(path));
    QVERIFY(!reader.foundFile());
    QCOMPARE(pool.clientCount(), 1);

    writeFile(path + ".bak", document("<Client MAC=\"0:1\"/>\n"));
    QVERIFY(reader.load(path));
    // The short form 0:1 reads as MAC 0x01.
    QCOMPARE(pool.macs(), QList<Mac>{Mac(0x01)});

    writeFile(path + ".tmp", document("<Client MAC=\"0:2\"/>\n"));
    // Once both copies exist, the .tmp copy is taken before the .bak copy.
    QVERIFY(reader.load(path));
    QCOMPARE(pool.macs(), QList<Mac>{Mac(0x02)});

    // A damaged file falls back to the next copy that reads.
    writeFile(path, "<broken");
    // The damaged main file is passed over for the .tmp copy, so the order tried is file, .tmp,
    // .bak.
    QVERIFY(reader.load(path));
    QCOMPARE(pool.macs(), QList<Mac>{Mac(0x02)});

    // All three damaged: the error of the last attempt.
    writeFile(path + ".tmp", "<broken");
    // This copy is well-formed XML, but a Client without MAC fails. As it is tried last, its error
    // is the one reported.
    writeFile(path + ".bak", document("<Client/>\n"));
    QVERIFY(!reader.load(path));
    // Unlike the base message in readerErrors, this one names the copy that failed.
    QVERIFY(reader.errorString().startsWith("Error reading " + path + ".bak"));
}

void TestPoolFile::personalAndSharedFiles()
{
    QTemporaryDir dir;
    FWSServer server;
    const QString host = FWSPoolWriter::hostName();
    const QString shared = dir.filePath(QStringLiteral("demo.kzn"));
    const QString personal = dir.filePath(QStringLiteral("demo-ann-") + host + QStringLiteral(".kzn"));
    // The shared file claims this host and the test's user, so it counts as this user's own file
    // and is used directly.
    writeFile(shared, document("<Client MAC=\"0:1\"/>\n", " HostName=\"" + host.toUtf8() + "\" UserName=\"ann\""));

    {
        // The project lives only in this block. The pool stays in the model after it ends, as the
        // count of one below shows.
        FakeProject project(dir.filePath(QStringLiteral("demo.kzp")));
        project.s.version = QStringLiteral("1.0");
        FWSPoolItem *pool = server.model()->loadPool(&project);
        QCOMPARE(pool->stateFile(), shared);
        QCOMPARE(pool->macs(), QList<Mac>{Mac(1)});
        QCOMPARE(pool->name(), QStringLiteral("demo"));
        QCOMPARE(pool->firmwareFolder(), dir.filePath(QStringLiteral("firmware")));
        // Index 0 puts the project's pool ahead of the Other pool.
        QCOMPARE(server.model()->poolIndex(pool), 0); // before "Other"
        project.setPool(pool);
    }
    QCOMPARE(server.model()->poolCount(), 1);

    // A personal copy wins.
    writeFile(personal, document("<Client MAC=\"0:2\"/>\n"));
    FakeProject project(dir.filePath(QStringLiteral("demo.kzp")));
    FWSPoolItem *pool = server.model()->loadPool(&project);
    project.setPool(pool);
    QCOMPARE(pool->stateFile(), personal);
    QCOMPARE(pool->macs(), QList<Mac>{Mac(2)});

    // Without USER the name carries "user".
    qunsetenv("USER");
    // Without USER, the fallback name also goes into the personal file name.
    QCOMPARE(FWSPoolWriter::userName(), QStringLiteral("user"));
    QCOMPARE(project.spec().stateFile(FWSPoolWriter::userName(), host), dir.filePath("demo-user-" + host + ".kzn"));
}

void TestPoolFile::sharedFileOfAnotherHostStaysUntouched()
{
    QTemporaryDir dir;
    FWSServer server;
    const QString shared = dir.filePath(QStringLiteral("demo.kzn"));
    // The shared file names another host and user, so this user must not write to it.
    const QByteArray original = document("<Client MAC=\"0:1\"/>\n", " HostName=\"dev-box.local\" UserName=\"bob\"");
    writeFile(shared, original);
    // Another project's device of the same MAC leaves "Other".
    FWSClientItem *stray = addDevice(server.model()->state()->alienPool(), 1);
    QPointer<FWSClientItem> watch(stray);

    FakeProject project(dir.filePath(QStringLiteral("demo.kzp")));
    FWSPoolItem *pool = server.model()->loadPool(&project);
    project.setPool(pool);
    QVERIFY(watch.isNull());
    // The expected personal path is built the same way the server builds it.
    const QString personal = Tools::personalFileName(shared, QStringLiteral("ann"), FWSPoolWriter::hostName());
    QCOMPARE(pool->stateFile(), personal);
    QCOMPARE(pool->macs(), QList<Mac>{Mac(1)});

    // The first change writes the personal file only.
    server.model()->addClient(pool, new FWSClientItem);
    QVERIFY(!pool->isDirty());
    QCOMPARE(readFile(shared), original);
    QVERIFY(readFile(personal).contains("UserName=\"ann\""));
}

void TestPoolFile::failedSaveKeepsOldFileAndRetries()
{
    QTemporaryDir dir;
    FWSServer server;
    QSignalSpy messages(&server, qOverload<QString>(&FWSServer::message));
    const QString shared = dir.filePath(QStringLiteral("demo.kzn"));
    FakeProject project(dir.filePath(QStringLiteral("demo.kzp")));
    FWSPoolItem *pool = server.model()->loadPool(&project);
    project.setPool(pool);
    server.model()->addClient(pool, new FWSClientItem);
    // The first save creates the shared file with one client; its bytes are kept to show that a
    // failed save leaves them alone.
    const QByteArray first = readFile(shared);
    QVERIFY(first.contains("<Client"));

    // A folder where the backup goes stops the save (also for root).
    QVERIFY(QDir().mkdir(shared + ".bak"));
    FWSClientItem *second = new FWSClientItem;
    second->info.mac = Mac(2);
    server.model()->addClient(pool, second);
    // The pool stays dirty, so the next change tries the save again.
    QVERIFY(pool->isDirty());
    QCOMPARE(readFile(shared), first);
    QCOMPARE(messages.count(), 1);
    QVERIFY2(messages.last().at(0).toString().contains("Cannot save device pool " + QDir::toNativeSeparators(shared)),
             qPrintable(messages.last().at(0).toString()));
    // The warning begins with the ANSI escape for a yellow foreground.
    QVERIFY(messages.last().at(0).toString().startsWith("[FWS] \x1b[33m"));

    // The next change saves again, and succeeds.
    QVERIFY(QDir().rmdir(shared + ".bak"));
    // A persistent change of an existing item also saves. The count of one shows that the retry
    // succeeded without a new message.
    server.model()->itemChanged(second, FWSStateModel::Persistent);
    QVERIFY(!pool->isDirty());
    QVERIFY(readFile(shared).contains("00:00:00:00:00:02"));
    QCOMPARE(messages.count(), 1);

    // A backup that cannot be replaced: the file is saved all the same,
    // and the warning says what became of the previous version.
    const QByteArray older = readFile(shared + ".bak");
    VZ_IMMUTABLE(frozen, shared + ".bak");
    FWSClientItem *third = new FWSClientItem;
    third->info.mac = Mac(3);
    // The backup cannot be replaced, so its rename fails with EPERM. The save still writes the
    // main file.
    server.model()->addClient(pool, third);
    QVERIFY(!pool->isDirty());
    QVERIFY(readFile(shared).contains("00:00:00:00:00:03"));
    QCOMPARE(readFile(shared + ".bak"), older);
    QCOMPARE(messages.count(), 2);
    const QString file = QDir::toNativeSeparators(shared);
    QVERIFY2(messages.last().at(0).toString().startsWith(
                 "[FWS] \x1b[33mSaved " + file + ", but cannot keep the previous version as " + file + ".bak: "
                 + QString::fromLatin1(strerror(EPERM)) + "."),
             qPrintable(messages.last().at(0).toString()));
}

void TestPoolFile::damagedFileSurvivesSaves_data()
{
    // Each row picks how the file is damaged, whether a backup exists, and the reason expected in
    // the warning.
    QTest::addColumn<QString>("kind");   // "damaged", "oversized", or "unlinkable": damaged, and refusing a second name
    QTest::addColumn<bool>("backup");
    QTest::addColumn<QString>("why");    // what the warning says after the file's name

    const QString bad = QStringLiteral(" (line 4, column 32): (<IPv4>) \"x\" is not an IP address");
    QTest::newRow("alone") << "damaged" << false << bad;
    QTest::newRow("beside its backup") << "damaged" << true << bad;
    QTest::newRow("oversized") << "oversized" << false << ": larger than 16MB";
    QTest::newRow("second name refused") << "unlinkable" << true << bad;
}

void TestPoolFile::damagedFileSurvivesSaves()
{
    QFETCH(QString, kind);
    QFETCH(bool, backup);
    QFETCH(QString, why);
    QTemporaryDir dir;
    FWSServer server;
    QSignalSpy messages(&server, qOverload<QString>(&FWSServer::message));
    const QString shared = dir.filePath(QStringLiteral("demo.kzn"));
    QByteArray damaged = document("<Client MAC=\"0:1\"/>\n<Client MAC=\"0:2\"><IPv4 IP=\"x\"/></Client>\n"
                                  "<Client MAC=\"0:3\"/>\n");
    if (kind == QLatin1String("oversized"))
        damaged = document("<Client MAC=\"0:1\"/>\n<!--" + QByteArray(16 << 20, ' ') + "-->\n");
    writeFile(shared, damaged);
    // A private file stays private in its copy, whatever the file-creation mask.
    QVERIFY(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner));
    const mode_t mask = ::umask(022);
    if (backup)
        writeFile(shared + ".bak", document("<Client MAC=\"0:4\"/>\n<Client MAC=\"0:5\"/>\n"));
    struct stat original;
    // The original inode is recorded, so the check below can tell a second name of the file from a
    // copy.
    QCOMPARE(::stat(QFile::encodeName(shared).constData(), &original), 0);

    FakeProject project(dir.filePath(QStringLiteral("demo.kzp")));
    FWSPoolItem *pool;
    {
        // Only the unlinkable row freezes the file, so it cannot get a second name and must be
        // copied. Leaving the block unfreezes it, so the later saves can replace it.
        Immutable frozen(kind == QLatin1String("unlinkable") ? shared : QString());
        VZ_REQUIRE(!frozen.failed(), frozen.need());
        pool = server.model()->loadPool(&project);
    }
    project.setPool(pool);
    ::umask(mask);
    // With a backup, the pool comes from it. Alone, the damaged file keeps the client read before
    // the bad address and loses the one after it. The oversized file keeps no client.
    if (backup)
        QCOMPARE(pool->macs(), (QList<Mac>{Mac(4), Mac(5)}));
    else
        QCOMPARE(pool->macs(), kind == QLatin1String("damaged") ? QList<Mac>{Mac(1)} : QList<Mac>());
    QCOMPARE(pool->stateFile(), shared);
    QCOMPARE(messages.count(), 1);
    const QString warning = messages.last().at(0).toString();
    const QString file = QDir::toNativeSeparators(shared);
    QVERIFY2(warning.contains("Cannot read device pool " + file + why + ". The file is kept as " + file + ".damaged."),
             qPrintable(warning));
    QCOMPARE(warning.contains("The backup " + file + ".bak is used instead."), backup);
    // The kept copy holds exactly the damaged bytes.
    QCOMPARE(readFile(shared + ".damaged"), damaged);
    struct stat kept;
    QCOMPARE(::stat(QFile::encodeName(shared + ".damaged").constData(), &kept), 0);
    QCOMPARE(kept.st_mode & 0777, mode_t(0600));
    // A second name of the file itself where the file system allows it.
    QCOMPARE(kept.st_ino == original.st_ino, kind != QLatin1String("unlinkable"));

    // Opened again before a save, the file is kept once.
    FakeProject second(dir.filePath(QStringLiteral("demo.kzp")));
    // Loading the same damaged file again before any save finds it already kept and makes no
    // second copy.
    second.setPool(server.model()->loadPool(&second));
    QVERIFY(!QFileInfo::exists(shared + ".damaged-2"));

    // Saves replace the file and its backup, never the kept copy.
    server.model()->addClient(pool, new FWSClientItem);
    // Two saves are made, so that both the file and its backup are replaced in turn.
    server.model()->addClient(pool, new FWSClientItem);
    // The third client of the damaged file is gone from the saved file.
    QVERIFY(!readFile(shared).contains("00:00:00:00:00:03"));
    QCOMPARE(readFile(shared + ".damaged"), damaged);

    // Reopening a file damaged the same way keeps no second copy of the same bytes.
    writeFile(shared, damaged);
    FakeProject again(dir.filePath(QStringLiteral("demo.kzp")));
    again.setPool(server.model()->loadPool(&again));
    QVERIFY(!QFileInfo::exists(shared + ".damaged-2"));
}

// A pipe named like the pool state file is neither waited on when read
// nor kept; the warning says why, and the backup is used. A save does not
// write into the pipe, which would wait for a reader for ever. All of it in
// a child, so that a wait cannot hold up the test.
void TestPoolFile::pipeAsStateFile()
{
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("demo.kzn"));
    // A named pipe now sits at the state file's path; the check at the end confirms it is still
    // one.
    VZ_SPECIAL_FILE(shared, SpecialFiles::Pipe);
    writeFile(shared + ".bak", document("<Client MAC=\"0:4\"/>\n"));
    QByteArray text;
    // The child writes its findings into text. The parent only looks at the exit code and that
    // text, so a blocked child cannot block the test.
    const int code = TestChild::runForked(
        [&](QByteArray *out) {
            FWSServer server;
            QSignalSpy messages(&server, qOverload<QString>(&FWSServer::message));
            FakeProject project(dir.filePath(QStringLiteral("demo.kzp")));
            FWSPoolItem *pool = server.model()->loadPool(&project);
            project.setPool(pool);
            server.model()->addClient(pool, new FWSClientItem);
            // There is one line for each message, then the client count. The parent expects three
            // parts: the load warning, the save warning and the count.
            for (const QList<QVariant> &m : qAsConst(messages))
                *out += m.at(0).toString().toUtf8() + '\n';
            *out += QByteArray::number(pool->clientCount());
            return 0;
        },
        &text, 20000);
    QCOMPARE(code, 0);
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.size(), 3);
    const QByteArray file = QFile::encodeName(QDir::toNativeSeparators(shared));
    QVERIFY2(lines.at(0).contains("Cannot read device pool " + file
                                  + ": not a regular file. No copy of it could be kept: not a regular file. The backup "
                                  + file + ".bak is used instead."),
             lines.at(0).constData());
    QVERIFY2(lines.at(1).contains("Cannot save device pool " + file + ": not a regular file"), lines.at(1).constData());
    // Two clients: the backup's device and the one added.
    QCOMPARE(lines.at(2), QByteArray("2"));
    // A pipe is never copied, so no kept file appears.
    QVERIFY(!QFileInfo::exists(shared + ".damaged"));
    struct stat st;
    // lstat examines the path itself. It is still a pipe, so the save did not replace it with a
    // regular file either.
    QCOMPARE(::lstat(QFile::encodeName(shared).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
}

QTEST_MAIN(TestPoolFile)
#include "tst_pool_file.moc"
