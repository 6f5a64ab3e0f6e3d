// MD5 against the RFC 1321 test suite and Qt's own MD5, and MD5-crypt
// against the system's crypt(3) and "openssl passwd -1".
#include "md5crypt.h"
#include "requirement.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <crypt.h>
#include <memory>

class TestMd5Crypt : public QObject
{
    Q_OBJECT

private slots:
    void rfc1321_data();
    void rfc1321();
    void piecewiseUpdates();
    void finalClearsContext();
    void matchesSystem_data();
    void matchesSystem();
    void outputSize();
};

// Runs Init, Update and Final in one pass and returns the digest as lower-case hex, the form of
// the RFC table.
static QByteArray md5(const QByteArray &data)
{
    MD5Context ctx;
    unsigned char digest[16];
    MD5Init(&ctx);
    MD5Update(&ctx, data.constData(), size_t(data.size()));
    MD5Final(digest, &ctx);
    return QByteArray(reinterpret_cast<const char *>(digest), 16).toHex();
}

void TestMd5Crypt::rfc1321_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("digest");
    // The seven messages of the RFC 1321 test suite with their digests.
    QTest::newRow("empty") << QByteArray("") << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("message digest") << QByteArray("message digest")
                                    << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
    QTest::newRow("alphanumeric") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                                  << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
    // Eighty digits: "1234567890" repeated eight times.
    QTest::newRow("digits") << QByteArray("1234567890").repeated(8) << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
}

void TestMd5Crypt::rfc1321()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, digest);
    QCOMPARE(md5(input), digest);
}

// Every length around the block and padding boundaries, fed in uneven
// pieces, gives the digest of the whole.
void TestMd5Crypt::piecewiseUpdates()
{
    // A fixed seed makes any failing length reproducible. Lengths 0 to 200 cross the 64-byte block
    // and 56-byte padding limits three times.
    QRandomGenerator random(25);
    for (int length = 0; length <= 200; ++length) {
        QByteArray data(length, '\0');
        for (char &c : data)
            c = char(random.bounded(256));
        MD5Context ctx;
        MD5Init(&ctx);
        for (int at = 0; at < length;) {
            // Pieces are 1 to 69 bytes, since the upper bound is exclusive, and qMin keeps the
            // last piece within the data. Length 0 makes no Update call at all.
            const int piece = qMin(length - at, int(random.bounded(1, 70)));
            MD5Update(&ctx, data.constData() + at, size_t(piece));
            at += piece;
        }
        unsigned char digest[16];
        MD5Final(digest, &ctx);
        // Compared as raw bytes with QCryptographicHash's digest of the whole data.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(digest), 16),
                 QCryptographicHash::hash(data, QCryptographicHash::Md5));
    }
}

void TestMd5Crypt::finalClearsContext()
{
    MD5Context ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, "secret", 6);
    // No digest is wanted here. Only the state of the context afterwards is checked.
    MD5Final(nullptr, &ctx);
    const MD5Context zero = {};
    QVERIFY(memcmp(&ctx, &zero, sizeof ctx) == 0);
}

void TestMd5Crypt::matchesSystem_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    // usedSalt is the salt the result must carry: the "$1$" prefix dropped, cut at the next "$"
    // and at eight characters.
    QTest::addColumn<QByteArray>("usedSalt");
    const QByteArray utf8 = QStringLiteral("p\u00e4ssw\u00f6rd \u20ac\u00df").toUtf8();
    QTest::newRow("empty password") << QByteArray("") << QByteArray("saltsalt") << QByteArray("saltsalt");
    QTest::newRow("plain salt") << QByteArray("password") << QByteArray("abcdefgh") << QByteArray("abcdefgh");
    QTest::newRow("salt with prefix") << QByteArray("password") << QByteArray("$1$abcdefgh") << QByteArray("abcdefgh");
    QTest::newRow("trailing $") << QByteArray("password") << QByteArray("$1$abcdefgh$") << QByteArray("abcdefgh");
    QTest::newRow("$ and more") << QByteArray("password") << QByteArray("abcdefgh$rest") << QByteArray("abcdefgh");
    QTest::newRow("twelve characters") << QByteArray("password") << QByteArray("abcdefghijkl") << QByteArray("abcdefgh");
    QTest::newRow("short salt") << QByteArray("password") << QByteArray("ab") << QByteArray("ab");
    QTest::newRow("short salt ended by $") << QByteArray("pw") << QByteArray("$1$a./$x") << QByteArray("a./");
    QTest::newRow("utf-8") << utf8 << QByteArray("Zz09./Aa") << QByteArray("Zz09./Aa");
    QTest::newRow("16 bytes") << QByteArray(16, 'q') << QByteArray("12345678") << QByteArray("12345678");
    QTest::newRow("17 bytes") << QByteArray(17, 'q') << QByteArray("12345678") << QByteArray("12345678");
    QTest::newRow("64 bytes") << QByteArray(64, 'x') << QByteArray("longpass") << QByteArray("longpass");
    QTest::newRow("100 bytes") << QByteArray("0123456789").repeated(10) << QByteArray("$1$longpass")
                               << QByteArray("longpass");
}

void TestMd5Crypt::matchesSystem()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(QByteArray, usedSalt);

    // 35 bytes hold the 34 characters for an eight-character salt plus the terminator: 3 + 8 + 1 +
    // 22 = 34.
    char out[35];
    QVERIFY(md5crypt_r(password.constData(), salt.constData(), out, sizeof out) == out);
    const QByteArray ours(out);
    QCOMPARE(ours.size(), 3 + usedSalt.size() + 1 + 22);
    QVERIFY(ours.startsWith("$1$" + usedSalt + "$"));

    // crypt_data is large, so it is allocated on the heap rather than the stack.
    auto data = std::make_unique<crypt_data>();
    // The system gets "$1$" plus the salt as cut, so both sides hash with the same salt.
    const char *system = crypt_r(password.constData(), ("$1$" + usedSalt).constData(), data.get());
    QVERIFY2(system, "crypt(3) does not know MD5-crypt");
    QCOMPARE(ours, QByteArray(system));

    // The openssl comparison runs only when the program is installed.
    VZ_REQUIRE_PROGRAM(!QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty(), "openssl");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), { QStringLiteral("passwd"), QStringLiteral("-1"), QStringLiteral("-salt"),
                                               QString::fromUtf8(usedSalt), QString::fromUtf8(password) });
    QVERIFY(openssl.waitForFinished(30000));
    QCOMPARE(openssl.exitCode(), 0);
    QCOMPARE(openssl.readAllStandardOutput().trimmed(), ours);
}

void TestMd5Crypt::outputSize()
{
    char out[40];
    // The buffer is filled with 'U' so any byte written outside the allowed size shows.
    memset(out, 'U', sizeof out);
    // 34 bytes leave no room for the terminator, so the call returns null and writes nothing.
    QVERIFY(!md5crypt_r("password", "abcdefgh", out, 34));
    QCOMPARE(out[0], 'U');
    QVERIFY(md5crypt_r("password", "abcdefgh", out, 35) == out);
    QCOMPARE(qstrlen(out), 34u);
    QCOMPARE(QByteArray(out), QByteArray("$1$abcdefgh$G//4keteveJp0qb8z2DxG/"));
    // With size 35 the byte just past the allowed size stays untouched.
    QCOMPARE(out[35], 'U');
}

QTEST_GUILESS_MAIN(TestMd5Crypt)
#include "tst_md5crypt.moc"
