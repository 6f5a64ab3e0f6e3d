// The reset entry reader over documents in memory: the entries it yields,
// and every error with its line and column.
#include "forked_child.h"
#include "reset_reader.h"
#include "special_file.h"

#include <QBuffer>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray document(const QByteArray &clients)
{
    return "<?xml version=\"1.0\"?>\n"
           "<VantrelFirmwareServer xmlns=\"http://morvane.example/Vantrel/FirmwareServer/2009\""
           " HostName=\"box\" UserName=\"ann\" Expanded=\"true\">\n"
        + clients + "</VantrelFirmwareServer>\n";
}

// Appends " from " and the source only when a source is set, so most entries compare by their dump
// alone.
QStringList dumps(const QList<ResetSpec> &entries)
{
    QStringList out;
    for (const ResetSpec &e : entries)
        out << e.dump() + (e.source.isEmpty() ? QString() : QLatin1String(" from ") + e.source);
    return out;
}

} // namespace

class TestResetReader : public QObject
{
    Q_OBJECT

private slots:
    void entries_data();
    void entries();
    void errors_data();
    void errors();
    void fileLoads();
    void pipeRefusedAtOnce();
};

void TestResetReader::entries_data()
{
    QTest::addColumn<QByteArray>("clients");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no clients") << QByteArray() << false << QStringList();
    // A client with no Reset children yields one MAC reset of its own address, upper-cased.
    QTest::newRow("client without resets resets itself")
        << QByteArray("<Client MAC=\"00:11:22:aa:bb:cc\"/>\n") << false << QStringList{"MAC(00:11:22:AA:BB:CC)"};
    // Only Reset children count, in document order; IPv4 and DiscoveryInfo are passed over, and
    // the TCP element text is trimmed of surrounding blanks.
    QTest::newRow("two resets in file order, other children skipped")
        << QByteArray("<Client MAC=\"00:11:22:33:44:55\" Enabled=\"yes\">\n"
                      " <IPv4 IP=\"192.0.2.5\" Netmask=\"255.255.255.0\"/>\n"
                      " <Reset Mode=\"Serial\" Location=\"/dev/ttyS0\" Pin=\"DTR\"/>\n"
                      " <DiscoveryInfo><Made SerialNumber=\"0x1\"/></DiscoveryInfo>\n"
                      " <Reset Mode=\"TCP\" Location=\"192.0.2.9:4000\">  reboot now \n</Reset>\n"
                      "</Client>\n")
        << false << QStringList{"Serial(/dev/ttyS0,DTR)", "TCP(192.0.2.9:4000,reboot now)"};
    // Enabled "false" and "0" both disable a client.
    const QByteArray disabled("<Client MAC=\"00:11:22:33:44:55\" Enabled=\"false\">"
                              "<Reset Mode=\"TCP\" Location=\"h\">x</Reset></Client>\n"
                              "<Client MAC=\"00:11:22:33:44:66\" Enabled=\"0\"/>\n");
    QTest::newRow("disabled clients yield nothing") << disabled << false << QStringList();
    // With force, disabled clients yield their entries as if enabled.
    QTest::newRow("forced, disabled clients count") << disabled << true << QStringList{"TCP(h,x)", "MAC(00:11:22:33:44:66)"};
    // A MAC reset without Location falls back to the client's own address; with one, Location is
    // used as written.
    QTest::newRow("MAC reset without location targets the client")
        << QByteArray("<Client MAC=\"00:01:02:03:04:05\"><Reset Mode=\"MAC\"/><Reset Mode=\"MAC\" Location=\"1:2:3\"/></Client>")
        << false << QStringList{"MAC(00:01:02:03:04:05)", "MAC(1:2:3)"};
    // Value is ignored for Serial, and the dump then shows no pin.
    QTest::newRow("serial takes Pin, never Value")
        << QByteArray("<Client MAC=\"00:11:22:33:44:55\"><Reset Mode=\"Serial\" Location=\"/dev/ttyS1\" Value=\"DTR\"/></Client>")
        << false << QStringList{"Serial(/dev/ttyS1)"};
    // Non-blank element text wins; empty or whitespace-only content falls back to Value.
    QTest::newRow("TCP text: element text over Value, else Value")
        << QByteArray("<Client MAC=\"00:11:22:33:44:55\">"
                      "<Reset Mode=\"TCP\" Location=\"a\" Value=\"v1\">text</Reset>"
                      "<Reset Mode=\"TCP\" Location=\"b\" Value=\"v2\"/>"
                      "<Reset Mode=\"TCP\" Location=\"c\" Value=\"v3\"></Reset>"
                      "<Reset Mode=\"TCP\" Location=\"d\" Value=\"v4\">  \n </Reset>"
                      "</Client>")
        << false << QStringList{"TCP(a,text)", "TCP(b,v2)", "TCP(c,v3)", "TCP(d,v4)"};
    QTest::newRow("comments and instructions between clients")
        << QByteArray("<!-- one --><?pi x?>\n<Client MAC=\"00:11:22:33:44:55\"/>") << false
        << QStringList{"MAC(00:11:22:33:44:55)"};
}

void TestResetReader::entries()
{
    QFETCH(QByteArray, clients);
    QFETCH(bool, force);
    QFETCH(QStringList, expected);
    // The QBuffer points at this local copy, which must outlive it.
    QByteArray doc = document(clients);
    QBuffer buffer(&doc);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    ResetReader reader;
    // On a failed load, errorString() becomes the failure message.
    QVERIFY2(reader.load(&buffer, force), qPrintable(reader.errorString()));
    QCOMPARE(dumps(reader.entries()), expected);
}

void TestResetReader::errors_data()
{
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("kept");

    QTest::newRow("empty") << QByteArray() << "This doesn't look like an XML file." << 1 << 0 << QStringList();
    // Columns count to the end of the offending start tag: "<Project/>" is 10 characters.
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?>\n<Project/>")
                                << "This doesn't look like a state file." << 2 << 10 << QStringList();
    // The root name matches but the namespace does not; the whole tag is 53 characters.
    QTest::newRow("other namespace")
        << QByteArray("<?xml version=\"1.0\"?>\n<VantrelFirmwareServer xmlns=\"http://example.org/x\"/>")
        << "This doesn't look like a state file." << 2 << 53 << QStringList();
    QTest::newRow("child other than Client") << document("<Device/>\n") << "Client element expected" << 3 << 9
                                             << QStringList();
    // Entries read before the failing client stay in entries().
    QTest::newRow("client without MAC, earlier ones stay")
        << document("<Client MAC=\"00:11:22:33:44:55\"/>\n<Client/>\n") << "Client element misses MAC address" << 4
        << 9 << QStringList{"MAC(00:11:22:33:44:55)"};
    // An all-zero address counts as missing even on a disabled client; the tag ends at column 46.
    QTest::newRow("zero MAC") << document("<Client MAC=\"00:00:00:00:00:00\" Enabled=\"no\"/>\n")
                              << "Client element misses MAC address" << 3 << 46 << QStringList();
    QTest::newRow("bad boolean") << document("<Client MAC=\"00:11:22:33:44:55\" Enabled=\"maybe\"/>\n")
                                 << "Expected \"Enabled\" to be a bool, but got \"maybe\"" << 3 << 49 << QStringList();
    QTest::newRow("text in a client") << document("<Client MAC=\"00:11:22:33:44:55\">\njunk</Client>\n")
                                      << "Element expected." << 4 << 5 << QStringList();
    QTest::newRow("no mode") << document("<Client MAC=\"00:11:22:33:44:55\">\n<Reset Location=\"x\"/></Client>\n")
                             << "Reset mode not given" << 4 << 21 << QStringList();
    // Mode names match case-sensitively.
    QTest::newRow("mode in lower case")
        << document("<Client MAC=\"00:11:22:33:44:55\">\n<Reset Mode=\"mac\"/></Client>\n")
        << "Reset mode mac not valid" << 4 << 19 << QStringList();
    // A TCP reset may hold only text, not a child element.
    QTest::newRow("TCP reset holding an element")
        << document("<Client MAC=\"00:11:22:33:44:55\">\n<Reset Mode=\"TCP\"><x/></Reset></Client>\n")
        << "Characters expected" << 4 << 22 << QStringList();
    QByteArray deep = "<Client MAC=\"00:11:22:33:44:55\">\n";
    for (int i = 0; i < 21; ++i)
        deep += "<a>";
    QTest::newRow("too deeply nested") << document(deep) << "File too deeply nested" << 4 << 63 << QStringList();
    // The MAC reset opened before the mismatched end tag is already recorded and stays.
    QTest::newRow("broken XML") << document("<Client MAC=\"00:11:22:33:44:55\"><Reset Mode=\"MAC\"></Client>\n")
                                << "Opening and ending tag mismatch." << 3 << 59
                                << QStringList{"MAC(00:11:22:33:44:55)"};
}

void TestResetReader::errors()
{
    QFETCH(QByteArray, doc);
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QStringList, kept);
    QBuffer buffer(&doc);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    ResetReader reader;
    QVERIFY(!reader.load(&buffer, false));
    // ResetReader's own errorString() adds a position prefix, so the base class message is fetched
    // to compare the plain text.
    const QString error = reader.QXmlStreamReader::errorString();
    QVERIFY2(error.endsWith(message), qPrintable(error));
    QCOMPARE(int(reader.lineNumber()), line);
    QCOMPARE(int(reader.columnNumber()), column);
    // The reader's own message carries "Line N, Column M:" with the same numbers as lineNumber()
    // and columnNumber().
    QVERIFY(reader.errorString().contains(QStringLiteral("Line %1, Column %2:").arg(line).arg(column)));
    QCOMPARE(dumps(reader.entries()), kept);
}

void TestResetReader::fileLoads()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ResetReader reader;
    // A missing file is no error and yields nothing.
    QVERIFY(reader.load(dir.filePath(QStringLiteral("missing.kzn")), false));
    QVERIFY(reader.entries().isEmpty());

    const QString path = dir.filePath(QStringLiteral("p.kzn"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document("<Client MAC=\"00:11:22:33:44:55\"/>\n"));
    file.close();
    QVERIFY(reader.load(path, false));
    QCOMPARE(dumps(reader.entries()), QStringList{"MAC(00:11:22:33:44:55)"});
    // A second load starts afresh.
    QVERIFY(reader.load(path, false));
    // The earlier entries are dropped: the count stays 1, not 2.
    QCOMPARE(reader.entries().size(), 1);

    // WriteOnly truncates, leaving only a Client without MAC and no root.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<Client/>");
    file.close();
    QVERIFY(!reader.load(path, false));
    // A failure through the path overload names the file in its message.
    QVERIFY(reader.errorString().startsWith(QLatin1String("Error reading ") + path));
}

// A pipe with no writer is refused, not waited on (in a child, so that a
// reader that waits cannot hold up the test).
void TestResetReader::pipeRefusedAtOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe.kzn"));
    // Creates a named pipe at the path; nothing ever writes to it.
    VZ_SPECIAL_FILE(path, SpecialFiles::Pipe);
    QByteArray text;
    // The lambda runs in a forked child bounded by 20000; its return value comes back as code and
    // what it stores in out as text.
    const int code = TestChild::runForked(
        [&](QByteArray *out) {
            ResetReader reader;
            const bool ok = reader.load(path, false);
            *out = reader.openFailureReason().toUtf8();
            // 1 for an accepted load, so code 0 shows the pipe was refused.
            return ok ? 1 : 0;
        },
        &text, 20000);
    QCOMPARE(code, 0);
    QCOMPARE(text, QByteArray("not a regular file"));
}

QTEST_APPLESS_MAIN(TestResetReader)
#include "tst_reset_reader.moc"
