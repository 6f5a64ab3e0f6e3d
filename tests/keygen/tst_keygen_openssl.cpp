// The generator running the real openssl: every mode's files pass openssl's
// own checks, a self-signed pair serves a TLS handshake, existing files are
// only replaced when the user agrees, and a failed run loses nothing.
#include "keygen_fixture.h"
#include "child_process.h"
#include "requirement.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace KeygenTest;

namespace {

// Fixed path to the real program; initTestCase checks it with VZ_REQUIRE_PROGRAM before any test
// slot runs, so the program is never looked up on PATH.
const QString Openssl = QStringLiteral("/usr/bin/openssl");

// Runs openssl as a direct child with a 30-second limit. Every helper below is built on it and
// reads exitCode, out and err from the returned Run.
TestChild::Run openssl(const QStringList &args)
{
    TestChild::Options options;
    options.timeoutMs = 30000;
    return TestChild::run(Openssl, args, options);
}

// The subject of a certificate or request, one "longName=value" per field,
// with the values as they are stored (UTF-8, nothing escaped).
QStringList subjectOf(const QString &command, const QString &file)
{
    // sep_multiline puts each field on its own indented line, and lname gives long names such as
    // commonName. The minus on esc_msb turns off escaping of bytes above 127, so "Müller" comes
    // back as UTF-8 and can be compared with QString literals.
    const auto r = openssl({ command, "-in", file, "-noout", "-subject", "-nameopt",
                             "utf8,sep_multiline,lname,-esc_msb" });
    QStringList fields;
    for (const QString &line : QString::fromUtf8(r.out).split('\n')) {
        // Only the indented lines are fields, so the unindented header line is skipped. If openssl
        // fails, out is empty and the list is empty, which makes the caller's QCOMPARE fail.
        if (line.startsWith("    "))
            fields << line.trimmed();
    }
    return fields;
}

// Days between the certificate's notBefore and notAfter; -1 when unreadable.
qint64 validityOf(const QString &file)
{
    // With iso_8601, each line is "notBefore=" or "notAfter=" followed by a time in the yyyy-MM-dd
    // HH:mm:ss form ending in Z, which the format below parses.
    const auto r = openssl({ "x509", "-in", file, "-noout", "-dates", "-dateopt", "iso_8601" });
    QDateTime from, to;
    for (const QString &line : QString::fromLatin1(r.out).split('\n')) {
        // section('=', 1) keeps everything after the first '='. A line without '=' gives an empty
        // string and so an invalid date, which leaves from and to untouched.
        const QString value = line.section('=', 1);
        QDateTime t = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss'Z'"));
        // The trailing Z is matched only as literal text, so the zone must be set here. Read as
        // local time, a daylight-saving change inside the period would shorten it by an hour, and
        // 368 days would truncate to 367.
        t.setTimeSpec(Qt::UTC);
        if (line.startsWith("notBefore="))
            from = t;
        else if (line.startsWith("notAfter="))
            to = t;
    }
    if (r.exitCode != 0 || !from.isValid() || !to.isValid())
        return -1;
    // Integer division truncates. 368 days is exactly 31795200 seconds and gives 368, but one
    // second less would give 367, so the exact comparisons rely on notAfter lying a whole number
    // of days after notBefore.
    return from.secsTo(to) / 86400;
}

// The number of bits of a private key that passes openssl's consistency check.
int checkedKeyBits(const QString &file)
{
    // openssl's -check of the key's internal consistency must pass first; a key that fails it
    // gives -1 without its text being read.
    if (openssl({ "rsa", "-in", file, "-check", "-noout" }).exitCode != 0)
        return -1;
    const auto r = openssl({ "rsa", "-in", file, "-noout", "-text" });
    const QString text = QString::fromLatin1(r.out);
    const int at = text.indexOf("Private-Key: (");
    // 14 is the length of "Private-Key: (". For "Private-Key: (2048 bit, 2 primes)" the rest
    // starts "2048 bit", and the first space-separated word, "2048", becomes the result.
    return at < 0 ? -1 : text.mid(at + 14).section(' ', 0, 0).toInt();
}

// True when the owner can read and no group or other bit is set, so modes 0600 and 0400 pass but
// 0640 fails.
bool ownerOnly(const QString &file)
{
    const auto perms = QFileInfo(file).permissions();
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (perms & QFileDevice::ReadOwner) && !(perms & others);
}

} // namespace

// Tests against the real openssl; each slot gets a fresh Workspace from init, and settings are
// cleared first.
class TestKeygenOpenssl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void selfSignedServesTls();
    void authorityRequestAndSigning();
    void overwrite();
    void damagedCAKeyKeepsOldFiles();
    void relativeNamesUseTheWorkingFolder();

private:
    // Runs Generate and waits for its end; the log's lines of this run.
    QStringList generate(KeygenDialog &d);

    // Recreated by init and dropped by cleanup, so every slot starts in an empty folder.
    std::unique_ptr<Workspace> work;
};

void TestKeygenOpenssl::initTestCase()
{
    VZ_REQUIRE_PROGRAM(QFileInfo(Openssl).isExecutable(), "/usr/bin/openssl");
    useManagerSettings();
    // An empty program clears the override that the runs test sets, so the generator runs openssl
    // itself.
    Keygen::setProgramForTests(QString());
}

void TestKeygenOpenssl::init()
{
    // Drops the remembered "Keygen" form, such as Keygen/KeyPrivateFile, which overwrite and
    // relativeNamesUseTheWorkingFolder check, so that it does not carry over between slots.
    QSettings().remove(QStringLiteral("Keygen"));
    // The old workspace is destroyed before the new one is made, so the two never exist together.
    work.reset();
    work.reset(new Workspace);
    QVERIFY(work->isValid());
}

void TestKeygenOpenssl::cleanup()
{
    work.reset();
}

QStringList TestKeygenOpenssl::generate(KeygenDialog &d)
{
    // The log window keeps the lines of earlier runs, so only lines past this count belong to this
    // run.
    const int before = logLines(d).size();
    // Validation errors come back without anything being started. They are returned as the result,
    // so callers expecting "*** Done ***" last fail and show them.
    const QStringList errors = d.doGenerateKey();
    if (!errors.isEmpty())
        return errors;
    if (!waitForIdle(d))
        return { "openssl did not end" };
    QStringList lines = logLines(d).mid(before);
    // Whatever the run printed, it never shows a private key.
    for (const QString &line : lines) {
        // "PRIVATE KEY" matches a PEM private-key header. One such line replaces the whole result,
        // so the caller's check of the last line fails.
        if (line.contains("PRIVATE KEY"))
            return { "private key in the log" };
    }
    return lines;
}

void TestKeygenOpenssl::selfSignedServesTls()
{
    KeygenDialog d;
    fillForm(d, Keygen::SelfSigned, work->path("srv.key"), QString(), "A/B\\C+D=E Müller");
    edit(d, "m_le_sO")->setText("x+y");
    edit(d, "m_le_sOU")->setText("Lab, \"7\"");
    edit(d, "m_le_sL")->setText("Zürich");
    edit(d, "m_le_sC")->setText("CH");
    edit(d, "m_le_sST")->setText("Z/H");
    // 1 year plus 3 days is expected as -days 368. The authority test expects 10 years to give
    // 3652.
    spin(d, "m_sb_expiry_years")->setValue(1);
    spin(d, "m_sb_expiry_days")->setValue(3);

    const QStringList lines = generate(d);
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join('\n')));
    // The fields are expected in the order CN, O, OU, L, C, ST, with the quotes in OU left as they
    // are. The certificate name is the key name with .key replaced by .crt.
    QCOMPARE(lines.first(),
             "openssl req -x509 -sha256 -nodes -days 368 -subj "
             "/CN=A\\/B\\\\C\\+D=E Müller/O=x\\+y/OU=Lab, \"7\"/L=Zürich/C=CH/ST=Z\\/H "
             "-text -utf8 -newkey rsa:2048 -keyout " + work->path("srv.key") + " -out " + work->path("srv.crt"));
    QCOMPARE(lines.last(), QStringLiteral("*** Done ***"));
    // The close button is expected to be enabled once the run has ended.
    QVERIFY(logWindow(d)->findChild<QPushButton *>("m_pb_close")->isEnabled());

    const QString crt = work->path("srv.crt");
    QCOMPARE(subjectOf("x509", crt), QStringList({ "commonName=A/B\\C+D=E Müller", "organizationName=x+y",
                                                    "organizationalUnitName=Lab, \"7\"", "localityName=Zürich",
                                                    "countryName=CH", "stateOrProvinceName=Z/H" }));
    QCOMPARE(validityOf(crt), qint64(368));
    QCOMPARE(checkedKeyBits(work->path("srv.key")), 2048);
    QVERIFY(ownerOnly(work->path("srv.key")));
    // Only the two outputs are in the folder, so no moved-aside or temporary file is left behind.
    QCOMPARE(work->entries(), QStringList({ "srv.crt", "srv.key" }));

    // The pair serves a handshake at openssl's default security level. The
    // server binds a port of the system's choice and names it ("ACCEPT
    // 127.0.0.1:<port>"), so that no other program can take it meanwhile.
    QProcess server;
    // Merged channels let the ACCEPT line be found whichever stream s_server prints it on.
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose a free port. -naccept 1 makes the server end after one
    // connection.
    server.start(Openssl, { "s_server", "-accept", "127.0.0.1:0", "-cert", crt, "-key", work->path("srv.key"),
                            "-naccept", "1" });
    QVERIFY(server.waitForStarted(10000));
    QByteArray serverOut;
    QDeadlineTimer ready(15000);
    const QRegularExpression accepted(QStringLiteral("ACCEPT (127\\.0\\.0\\.1:[1-9][0-9]*)\\s"));
    // The loop reads in 200 ms steps until the address appears, the server ends or 15 s pass. A
    // server that died leaves the address empty, and the QVERIFY2 below prints what it said.
    while (!accepted.match(QString::fromLatin1(serverOut)).hasMatch() && server.state() == QProcess::Running
           && !ready.hasExpired()) {
        server.waitForReadyRead(200);
        serverOut += server.readAll();
    }
    const QString address = accepted.match(QString::fromLatin1(serverOut)).captured(1);
    QVERIFY2(!address.isEmpty(), serverOut.constData());
    // The self-signed certificate is its own trust anchor through -CAfile. -verify_return_error
    // makes s_client stop on a verification failure, so exit code 0 plus "Verify return code: 0
    // (ok)" proves that verification passed.
    const auto client = openssl({ "s_client", "-connect", address, "-CAfile", crt, "-verify_return_error" });
    // The server is killed before the checks, so a failing QVERIFY2 cannot leave it running.
    server.kill();
    server.waitForFinished(5000);
    QVERIFY2(client.exitCode == 0, client.err.constData());
    QVERIFY2(client.out.contains("Verify return code: 0 (ok)"), client.out.constData());
    QVERIFY2(client.out.contains("Server public key is 2048 bit"), client.out.constData());
}

void TestKeygenOpenssl::authorityRequestAndSigning()
{
    // The authority lives in a subfolder, so the expected names show that the .crt and .srl files
    // follow the key's folder and base name.
    QVERIFY(QDir().mkpath(work->path("ca.d")));
    const QString caKey = work->path("ca.d/root.key");
    const QString caCrt = work->path("ca.d/root.crt");
    const QString caSerial = work->path("ca.d/root.srl");
    KeygenDialog d;

    // The authority, with a serial counter starting at 0.
    fillForm(d, Keygen::Authority, QString(), caKey, "Test Root");
    spin(d, "m_sb_expiry_years")->setValue(10);
    spin(d, "m_sb_expiry_days")->setValue(0);
    QStringList lines = generate(d);
    QVERIFY2(!lines.isEmpty(), "no log");
    // In Authority mode the first field is empty and the key comes from the second field; the
    // certificate takes the key's base name.
    QCOMPARE(lines.first(), "openssl req -x509 -sha256 -nodes -days 3652 -text -utf8 -subj /CN=Test Root "
                            "-newkey rsa:2048 -keyout " + caKey + " -out " + caCrt);
    QCOMPARE(lines.last(), QStringLiteral("*** Done ***"));
    // The authority run leaves a serial counter beside its key holding "0000\n". Signing later
    // rewrites it as "01\n".
    QCOMPARE(readAll(caSerial), QByteArray("0000\n"));
    QCOMPARE(subjectOf("x509", caCrt), QStringList({ "commonName=Test Root" }));
    QCOMPARE(validityOf(caCrt), qint64(3652));
    QCOMPARE(checkedKeyBits(caKey), 2048);
    QVERIFY(ownerOnly(caKey));

    // A signing request with only an organisation.
    const QString key = work->path("dev.key");
    // In this mode the first field is the key and the output is dev.csr. With an empty common
    // name, -subj carries only /O=, with its slash escaped.
    fillForm(d, Keygen::SigningRequest, key, caKey, QString());
    edit(d, "m_le_sO")->setText("Morvane/Lab");
    lines = generate(d);
    QVERIFY2(!lines.isEmpty(), "no log");
    QCOMPARE(lines.first(), "openssl req -sha256 -nodes -subj /O=Morvane\\/Lab -text -utf8 -newkey rsa:2048 "
                            "-keyout " + key + " -out " + work->path("dev.csr"));
    QCOMPARE(lines.last(), QStringLiteral("*** Done ***"));
    // req -verify checks the request's signature against its own public key.
    const auto verified = openssl({ "req", "-in", work->path("dev.csr"), "-verify", "-noout" });
    QVERIFY2(verified.exitCode == 0, verified.err.constData());
    QCOMPARE(subjectOf("req", work->path("dev.csr")), QStringList({ "organizationName=Morvane/Lab" }));
    QCOMPARE(checkedKeyBits(key), 2048);
    QVERIFY(ownerOnly(key));

    // The authority signs it; the subject fields play no part, the serial advances.
    fillForm(d, Keygen::SignRequest, key, caKey, QString());
    spin(d, "m_sb_expiry_days")->setValue(45);
    lines = generate(d);
    QVERIFY2(!lines.isEmpty(), "no log");
    // The CA certificate, the CA key and the input dev.csr are all derived from the two key
    // fields. The output is dev.crt next to dev.key.
    QCOMPARE(lines.first(), "openssl x509 -req -sha256 -days 45 -text -CA " + caCrt + " -CAkey " + caKey
                                + " -in " + work->path("dev.csr") + " -out " + work->path("dev.crt"));
    QCOMPARE(lines.last(), QStringLiteral("*** Done ***"));
    const auto chain = openssl({ "verify", "-CAfile", caCrt, work->path("dev.crt") });
    QVERIFY2(chain.exitCode == 0, chain.out + chain.err);
    QCOMPARE(subjectOf("x509", work->path("dev.crt")), QStringList({ "organizationName=Morvane/Lab" }));
    QCOMPARE(validityOf(work->path("dev.crt")), qint64(45));
    QCOMPARE(readAll(caSerial), QByteArray("01\n"));

    QCOMPARE(work->entries(), QStringList({ "ca.d", "dev.crt", "dev.csr", "dev.key" }));
    QCOMPARE(work->entries("ca.d"), QStringList({ "root.crt", "root.key", "root.srl" }));
}

void TestKeygenOpenssl::overwrite()
{
    // With both old files present, the confirmation must list both.
    QVERIFY(writeAll(work->path("k.key"), "old key\n"));
    QVERIFY(writeAll(work->path("k.crt"), "old certificate\n"));
    KeygenDialog d;
    fillForm(d, Keygen::SelfSigned, work->path("k.key"), QString());
    {
        // The box is answered No. doGenerateKey still returns no errors but starts nothing, so no
        // log window exists and both files keep their bytes.
        TestModal::BoxAnswer answer(QMessageBox::No, ModalWaitMs);
        QCOMPARE(d.doGenerateKey(), QStringList());
        QVERIFY(answer.answered());
        // Files are listed by their names only, with the key before the certificate.
        QCOMPARE(answer.text, QStringLiteral("Please confirm overwrite:\nk.key\nk.crt"));
        QCOMPARE(answer.title, QStringLiteral("SSL Key Generator"));
    }
    QVERIFY(!logWindow(d));
    QCOMPARE(readAll(work->path("k.key")), QByteArray("old key\n"));
    QCOMPARE(readAll(work->path("k.crt")), QByteArray("old certificate\n"));
    // The form was remembered all the same.
    QCOMPARE(QSettings().value("Keygen/KeyPrivateFile").toString(), work->path("k.key"));

    // Only the existing one of the mode's files is listed.
    QVERIFY(QFile::remove(work->path("k.key")));
    QStringList lines;
    {
        TestModal::BoxAnswer answer(QMessageBox::Yes, ModalWaitMs);
        lines = generate(d);
        QVERIFY(answer.answered());
        QCOMPARE(answer.text, QStringLiteral("Please confirm overwrite:\nk.crt"));
    }
    QVERIFY2(!lines.isEmpty() && lines.last() == "*** Done ***", qPrintable(lines.join('\n')));
    // The new key passes openssl's check, and the certificate file now holds PEM instead of the
    // old text.
    QCOMPARE(checkedKeyBits(work->path("k.key")), 2048);
    QVERIFY(readAll(work->path("k.crt")).contains("-----BEGIN CERTIFICATE-----"));
    QCOMPARE(work->entries(), QStringList({ "k.crt", "k.key" }));
}

void TestKeygenOpenssl::damagedCAKeyKeepsOldFiles()
{
    const QString caKey = work->path("ca.key");
    const QString key = work->path("dev.key");
    KeygenDialog d;
    fillForm(d, Keygen::Authority, QString(), caKey, "Root");
    // A real authority and request are made first, so the failures below have files that could be
    // lost.
    QCOMPARE(generate(d).constLast(), QStringLiteral("*** Done ***"));
    fillForm(d, Keygen::SigningRequest, key, caKey);
    QCOMPARE(generate(d).constLast(), QStringLiteral("*** Done ***"));
    // This text lets the later check tell whether a failed signing replaced dev.crt.
    QVERIFY(writeAll(work->path("dev.crt"), "earlier certificate\n"));

    // openssl refuses a country name of more than two letters: the old
    // authority, its serial counter included, stays as it was.
    const QByteArray oldKey = readAll(caKey);
    const QByteArray oldCrt = readAll(work->path("ca.crt"));
    const QStringList before = work->entries();
    fillForm(d, Keygen::Authority, QString(), caKey, "Root");
    edit(d, "m_le_sC")->setText("Germany");
    QStringList lines;
    {
        TestModal::BoxAnswer answer(QMessageBox::Yes, ModalWaitMs);
        lines = generate(d);
        QCOMPARE(answer.text, QStringLiteral("Please confirm overwrite:\nca.key\nca.crt\nca.srl"));
    }
    // More than two lines means the command, at least one line from openssl and the outcome.
    QVERIFY2(lines.size() > 2, qPrintable(lines.join('\n')));   // openssl's own complaint
    QCOMPARE(lines.constLast(), QStringLiteral("Unsuccessful exit"));
    QCOMPARE(readAll(caKey), oldKey);
    QCOMPARE(readAll(work->path("ca.crt")), oldCrt);
    QCOMPARE(readAll(work->path("ca.srl")), QByteArray("0000\n"));
    // The same entries as before means no moved-aside copy or partial output is left over.
    QCOMPARE(work->entries(), before);

    // A damaged CA key: signing fails, the earlier certificate stays.
    QVERIFY(writeAll(caKey, oldKey.left(300)));
    fillForm(d, Keygen::SignRequest, key, caKey);
    {
        TestModal::BoxAnswer answer(QMessageBox::Yes, ModalWaitMs);
        lines = generate(d);
        QCOMPARE(answer.text, QStringLiteral("Please confirm overwrite:\ndev.crt"));
    }
    QVERIFY2(lines.size() > 2, qPrintable(lines.join('\n')));
    QCOMPARE(lines.constLast(), QStringLiteral("Unsuccessful exit"));
    QCOMPARE(readAll(work->path("dev.crt")), QByteArray("earlier certificate\n"));
    QCOMPARE(work->entries(), before);
}

void TestKeygenOpenssl::relativeNamesUseTheWorkingFolder()
{
    QVERIFY(QDir().mkpath(work->path("here")));
    QVERIFY(QDir::setCurrent(work->path("here")));
    KeygenDialog d;
    // A name starting with '-' must reach openssl as a file name rather than an option. Because
    // openssl runs in the home folder, the relative name must be resolved against the working
    // folder first.
    fillForm(d, Keygen::SigningRequest, "-dev.key", QString());
    const QStringList lines = generate(d);
    QVERIFY2(!lines.isEmpty() && lines.last() == "*** Done ***", qPrintable(lines.join('\n')));
    QCOMPARE(work->entries("here"), QStringList({ "-dev.csr", "-dev.key" }));
    // The home folder must contain no files, hidden ones included, so nothing landed there.
    QCOMPARE(QDir(QDir::homePath()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The remembered setting keeps the name as typed, still relative.
    QCOMPARE(QSettings().value("Keygen/KeyPrivateFile").toString(), QStringLiteral("-dev.key"));
}

QTEST_MAIN(TestKeygenOpenssl)
#include "tst_keygen_openssl.moc"
