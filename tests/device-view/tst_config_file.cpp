// The configuration file: its bytes against a file assembled here, export
// and import, damaged files, and a failed write that keeps the old file.
#include "config_file.h"
#include "file_size_limit.h"
#include "registry_fixture.h"

#include "forked_child.h"
#include "special_file.h"
#include "test_files.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <zlib.h>

using namespace RegistryTest;

// Each test works in one temporary folder that initTestCase creates once, so every file name used
// by the tests must differ or be rewritten on purpose.
class TestConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileBytes_data();
    void fileBytes();
    void exportImport();
    void damaged_data();
    void damaged();
    void everyByteChecked();
    void emptyRegistryPart();
    void sizeLimit();
    void specialFileNotRead_data();
    void specialFileNotRead();
    void unreadable();
    void failedWriteKeepsOldFile();
    void filter();

private:
    // Joins a file name onto the temporary folder; it needs initTestCase to have run, since dir is
    // null before that.
    QString path(const QString &name) const { return dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir;
};

// The file as the layout describes it: little-endian numbers, and zlib's
// CRC-32 complemented.
static QByteArray assemble(const QByteArray &registry)
{
    // For an empty root n is 8, so covered is 24 bytes and the file 44; the KZCP length n + 20
    // counts the REGP chunk (8 + n) plus the 12-byte CRCP chunk, and FRMP's n + 28 adds KZCP's own
    // 8-byte header.
    const int n = registry.size();
    QByteArray covered = "KZCP" + le32(n + 20) + "REGP" + le32(n) + registry;
    // The CRC covers "KZCP" through the last registry byte; the FRMP header and the CRCP chunk lie
    // outside it.
    const quint32 zlibCrc = quint32(crc32(0, reinterpret_cast<const Bytef *>(covered.constData()), uInt(covered.size())));
    return "FRMP" + le32(n + 28) + covered + "CRCP" + le32(4) + le32(~zlibCrc);
}

static QByteArray rootWith(const QByteArray &entries)
{
    // A root section is the key 0xFFFFFFFF, then the length of its entries alone, so its length is
    // always the registry size minus 8.
    return le32(0xFFFFFFFF) + le32(entries.size()) + entries;
}

void TestConfigFile::initTestCase()
{
    // The folder and everything written in it go away when the unique_ptr is destroyed with the
    // test object.
    dir = std::make_unique<QTemporaryDir>(TestTmp::folderTemplate(QStringLiteral("kzc")));
    QVERIFY(dir->isValid());
}

void TestConfigFile::fileBytes_data()
{
    QTest::addColumn<bool>("everyType");
    QTest::newRow("empty root") << false;
    QTest::newRow("every type") << true;
}

void TestConfigFile::fileBytes()
{
    QFETCH(bool, everyType);
    Image image;
    if (everyType)
        image.fillEveryType();
    // The expected file is built independently by assemble from the image's used bytes, so encode
    // is checked byte for byte.
    const QByteArray file = ConfigFile::encode(image.root);
    QCOMPARE(file, assemble(image.used()));
    if (!everyType) {
        // 36 bytes of frame plus the 8-byte empty root: FRMP's length is 44 - 8 = 36, KZCP's 28
        // and REGP's 8.
        QCOMPARE(file.size(), 44);
        QCOMPARE(file.left(24), QByteArray("FRMP" + le32(36) + "KZCP" + le32(28) + "REGP" + le32(8)));
        // The root section starts at offset 24, right after the three 8-byte headers.
        QCOMPARE(file.mid(24, 8), rootWith(QByteArray()));
    }
    // Encoding only reads the image and leaves it unchanged.
    QVERIFY(!image.dirty());
}

void TestConfigFile::exportImport()
{
    Image source;
    source.fillEveryType();
    QString error;
    QVERIFY(ConfigFile::write(path("every.kzc"), source.root, &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(TestFiles::readAll(path("every.kzc")), assemble(source.used()));

    QByteArray registry;
    // Read hands back only the registry bytes, with the frame stripped.
    QVERIFY(ConfigFile::read(path("every.kzc"), &registry, &error));
    QCOMPARE(registry, source.used());

    Image target;
    // The target starts with an entry the source lacks, so an equal result after apply shows the
    // image is replaced, not merged.
    target.set(target.root, 0x03C40001, QByteArray("before"));
    // apply returns the new root handle, which must replace the old one.
    target.root = ConfigFile::apply(target.root, &target.image, registry);
    QVERIFY(target.root);
    QCOMPARE(target.used(), source.used());
    QCOMPARE(target.image.usedLength(), unsigned(registry.size()));
    QVERIFY(target.dirty());
    // A value inside a nested section is spot-checked, not just the byte totals.
    QCOMPARE(target.value(reg_find_section(target.root, 0xFFC40100), 0x14C40101), bytes({ 192, 0, 2, 10 }));
}

void TestConfigFile::damaged_data()
{
    QTest::addColumn<QByteArray>("file");
    // The root holds one entry: key, length 2 and "ab", so n is 18 and the file 54 bytes.
    const QByteArray good = assemble(rootWith(le32(0x03C40001) + le32(2) + "ab"));
    QTest::newRow("a byte appended") << QByteArray(good + '\0');
    QTest::newRow("last byte cut") << good.left(good.size() - 1);
    // FRMP's true length is size - 8; the whole size is 8 too many.
    QTest::newRow("FRMP length") << QByteArray(good).replace(4, 4, le32(good.size()));
    // KZCP's true length is size - 16, so this is one too many; REGP's below is likewise one over
    // size - 36.
    QTest::newRow("KZCP length") << QByteArray(good).replace(12, 4, le32(good.size() - 15));
    QTest::newRow("REGP length") << QByteArray(good).replace(20, 4, le32(good.size() - 35));
    QTest::newRow("CRCP length") << QByteArray(good).replace(good.size() - 8, 4, le32(5));
    // Flips the stored value back to zlib's raw CRC.
    QTest::newRow("CRC of zlib, not complemented")
        << QByteArray(good).replace(good.size() - 4, 4, le32(~qFromLittleEndian<quint32>(good.constData() + good.size() - 4)));
    QTest::newRow("root length not n - 8") << assemble(le32(0xFFFFFFFF) + le32(3) + le32(0x03C40001) + le32(2) + "ab");
    QTest::newRow("no root key") << assemble(le32(0xFFC40000) + le32(0));
    QTest::newRow("registry part of 4 bytes") << assemble(le32(0xFFFFFFFF));
    // Every size from the three headers (24) up to one below the smallest whole file (36); REGP's
    // length size - 36 wraps in quint32, so 24 gives 0xFFFFFFF4.
    for (int size = 24; size <= 35; ++size) {
        // Headers that agree with the size as far as they can.
        QByteArray file = "FRMP" + le32(size - 8) + "KZCP" + le32(size - 16) + "REGP" + le32(quint32(size - 36));
        file.append(QByteArray(size - 24, '\0'));
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(size))) << file;
    }
    QTest::newRow("empty") << QByteArray();
}

void TestConfigFile::damaged()
{
    QFETCH(QByteArray, file);
    QByteArray data = file;
    // A failed decode must leave its buffer exactly as given.
    QVERIFY(!ConfigFile::decode(&data));
    QCOMPARE(data, file);

    TestFiles::writeAll(path("damaged.kzc"), file);
    QByteArray registry("untouched");
    QString error;
    // A damaged file leaves the output untouched and gives one fixed message for every kind of
    // damage.
    QVERIFY(!ConfigFile::read(path("damaged.kzc"), &registry, &error));
    QCOMPARE(error, QStringLiteral("This is not a configuration file."));
    QCOMPARE(registry, QByteArray("untouched"));
}

// Each byte from the first to the last takes part in a check.
void TestConfigFile::everyByteChecked()
{
    Image image;
    image.fillEveryType();
    const QByteArray good = ConfigFile::encode(image.root);
    QByteArray ok = good;
    QVERIFY(ConfigFile::decode(&ok));
    for (int i = 0; i < good.size(); ++i) {
        // Flipping the lowest and the highest bit of each byte in turn, every variant must be
        // rejected.
        for (int bit : { 0x01, 0x80 }) {
            QByteArray data = good;
            data[i] = char(data[i] ^ bit);
            const QByteArray before = data;
            if (ConfigFile::decode(&data))
                QFAIL(qPrintable(QStringLiteral("byte %1 ^ 0x%2 passed").arg(i).arg(bit, 0, 16)));
            QCOMPARE(data, before);
        }
    }
}

// A file without registry bytes passes; importing it copies nothing, and
// the image keeps its contents, now marked changed.
void TestConfigFile::emptyRegistryPart()
{
    // 36 bytes: the frame alone, with n of 0.
    const QByteArray file = assemble(QByteArray());
    QCOMPARE(file.size(), 36);
    QByteArray data = file;
    QVERIFY(ConfigFile::decode(&data));
    QVERIFY(data.isEmpty());

    Image image;
    image.fillEveryType();
    const QByteArray before = image.used();
    image.root = ConfigFile::apply(image.root, &image.image, data);
    QCOMPARE(image.used(), before);
    QVERIFY(image.dirty());
}

void TestConfigFile::sizeLimit()
{
    // The largest image fills the 4096-byte buffer: a file of 4132 bytes.
    Image image;
    // 8 bytes of root header plus 8 of entry header plus 4080 of value make 4096.
    QVERIFY(image.set(image.root, 0x00C40001, QByteArray(4096 - 16, '\x42')));
    QCOMPARE(reg_used_size(image.root), 4096u);
    QString error;
    QVERIFY(ConfigFile::write(path("full.kzc"), image.root, &error));
    // 4096 registry bytes plus the 36-byte frame.
    QCOMPARE(QFileInfo(path("full.kzc")).size(), 4132);
    QByteArray registry;
    QVERIFY(ConfigFile::read(path("full.kzc"), &registry, &error));
    QCOMPARE(registry, image.used());

    // One byte past the largest allowed file is refused with its own message rather than as
    // damage.
    TestFiles::writeAll(path("big.kzc"), TestFiles::readAll(path("full.kzc")) + 'x');
    QVERIFY(!ConfigFile::read(path("big.kzc"), &registry, &error));
    QCOMPARE(error, QStringLiteral("File too big."));
}

void TestConfigFile::specialFileNotRead_data()
{
    SpecialFiles::addStallingRows();
}

// A device or a pipe is not read at all: it could block or never end.
void TestConfigFile::specialFileNotRead()
{
    QFETCH(SpecialFiles::Kind, kind);
    const QString name = path(kind == SpecialFiles::Pipe ? "pipe.kzc" : "zero.kzc");
    VZ_SPECIAL_FILE(name, kind);
    QByteArray registry;
    QString error;
    // It is refused by kind before any read.
    QVERIFY(!ConfigFile::read(name, &registry, &error));
    QCOMPARE(error, QStringLiteral("Not a regular file."));
}

void TestConfigFile::unreadable()
{
    QByteArray registry;
    QString error;
    QVERIFY(!ConfigFile::read(path("absent.kzc"), &registry, &error));
    // A missing file reports the system's error text.
    QCOMPARE(error, QStringLiteral("No such file or directory"));
    // A folder given as the file also fails, with some message.
    QVERIFY(!ConfigFile::read(dir->path(), &registry, &error));
    QVERIFY(!error.isEmpty());

    Image image;
    QVERIFY(!ConfigFile::write(path("no/such/folder/x.kzc"), image.root, &error));
    QVERIFY(!error.isEmpty());
}

// A disk that fills up (a file size limit in a child process) makes the
// export fail with the reason; the file written before stays whole.
void TestConfigFile::failedWriteKeepsOldFile()
{
    Image image;
    image.fillEveryType();
    const QByteArray old = "an older export";
    TestFiles::writeAll(path("kept.kzc"), old);
    // The encoded file must exceed the 100-byte limit set in the child, or the write could
    // succeed.
    QVERIFY(ConfigFile::encode(image.root).size() > 100);

    QByteArray text;
    // The child's error text comes back in text; it returns 3 on failure, so a 0 or a crash shows
    // as a different code.
    const int code = TestChild::runForked(
        [&](QByteArray *out) {
            const FileSizeLimit limit(100);
            QString error;
            const bool ok = ConfigFile::write(path("kept.kzc"), image.root, &error);
            *out = error.toUtf8();
            return ok ? 0 : 3;
        },
        &text);
    QCOMPARE(code, 3);
    // The error names the file and carries the system's reason.
    QVERIFY2(text.contains("kept.kzc") && text.contains("File too large"), text.constData());
    QCOMPARE(TestFiles::readAll(path("kept.kzc")), old);
    // Hidden files are listed too, so a leftover temporary copy named after kept.kzc would show
    // here.
    QCOMPARE(QDir(dir->path()).entryList(QStringList() << "*kept*", QDir::Files | QDir::Hidden),
             QStringList{ "kept.kzc" });
}

void TestConfigFile::filter()
{
    QCOMPARE(ConfigFile::filter(), QStringLiteral("Vantrel Configuration Files (*.kzc);;All Files (*)"));
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_config_file.moc"
