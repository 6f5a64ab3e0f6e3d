// The XML writer base and the safe save underneath it (SaveFile).
#include "file_size_limit.h"
#include "savefile.h"
#include "xml_file_writer.h"

#include "forked_child.h"
#include "immutable_file.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// A writer whose document is given as a function, so each case writes what it needs.
class TestWriter : public XmlFileWriter
{
public:
    // Called between the start and the end of the document. If it returns false, save() returns
    // false before writeEndDocument(), so the document stays unfinished. If it is unset, the
    // document holds only the XML declaration.
    std::function<bool(TestWriter &)> body;

    // Writes onto whatever device it is handed. saveFile() goes through here, and so does
    // documentWith() with an in-memory buffer. A false return is how the failure cases below make
    // saveFile() fail partway through a document.
    bool save(QIODevice *device) override
    {
        setDevice(device);
        writeStartDocument();
        if (body && !body(*this))
            return false;
        writeEndDocument();
        return true;
    }
};

// Gives "<missing>" when the file cannot be opened, so a comparison against expected content fails
// visibly instead of matching an empty result.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Wraps the output of fill in a root element "r" and writes it into a QBuffer. The result keeps
// the declaration line, which helpers() strips off before it compares.
QByteArray documentWith(const std::function<void(TestWriter &)> &fill)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TestWriter writer;
    // The lambda captures fill by reference. That holds only because save() runs it before
    // documentWith returns.
    writer.body = [&](TestWriter &w) {
        w.writeStartElement(QStringLiteral("r"));
        fill(w);
        w.writeEndElement();
        return true;
    };
    // The result of save() is ignored here because the body above always returns true.
    writer.save(&buffer);
    return buffer.data();
}

} // namespace

// Every case that touches the disk works inside its own temporary folder, which init() creates.
class TestXmlFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void layout();
    void helpers_data();
    void helpers();
    void saveNewFile();
    void saveTwiceKeepsBackup();
    void emptyDocumentFails();
    void failedSaveKeepsFile();
    void writeErrorIsReported();
    void renameFailureKeepsFile();
    void savedWithoutBackup();

private:
    // Reset before each case. The folder from the previous case is deleted at that point, together
    // with whatever files are still in it.
    QScopedPointer<QTemporaryDir> dir;
};

// QtTest calls this before every test function, so no case sees files left behind by another.
void TestXmlFileWriter::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

void TestXmlFileWriter::layout()
{
    const QByteArray xml = documentWith([](TestWriter &w) {
        w.writeStartElement(QStringLiteral("child"));
        w.writeTextElement(QStringLiteral("leaf"), QStringLiteral("x"));
        w.writeEndElement();
    });
    // The expected bytes pin the whole layout. The declaration is followed on the same line by a
    // space and the nxml comment, children are indented by two spaces per level, and the document
    // ends with a newline.
    QCOMPARE(xml, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <!-- -*- nxml -*- -->\n"
                             "<r>\n  <child>\n    <leaf>x</leaf>\n  </child>\n</r>\n"));
}

// Each row's kind selects one branch of the switch in helpers(). Expected holds only what follows
// the declaration line, trimmed.
void TestXmlFileWriter::helpers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("expected");   // the root element's start tag and content

    // kind: 0 tristate -1, 1 tristate 0, 2 tristate 1, 3 tristate 2,
    // 4 int (5,5), 5 int (0,5), 6 bool (true,true), 7 bool (false,true),
    // 8 attribute empty, 9 attribute "v", 10 default string unset,
    // 11 default string equal to default, 12 default string own value,
    // 13 text empty, 14 text "t"
    QTest::newRow("tristate not set") << 0 << QByteArray("<r/>");
    QTest::newRow("tristate false") << 1 << QByteArray("<r a=\"false\"/>");
    QTest::newRow("tristate true") << 2 << QByteArray("<r a=\"true\"/>");
    // Any value above 1 is written as "true", the same as 1; only -1 leaves the attribute out.
    QTest::newRow("tristate above 1") << 3 << QByteArray("<r a=\"true\"/>");
    // A value equal to its default is not written at all, so the root stays self-closing.
    QTest::newRow("int default") << 4 << QByteArray("<r/>");
    QTest::newRow("int other") << 5 << QByteArray("<r a=\"0\"/>");
    QTest::newRow("bool default") << 6 << QByteArray("<r/>");
    QTest::newRow("bool other") << 7 << QByteArray("<r a=\"false\"/>");
    // An empty string counts as absent and leaves no attribute behind.
    QTest::newRow("attribute empty") << 8 << QByteArray("<r/>");
    QTest::newRow("attribute set") << 9 << QByteArray("<r a=\"v\"/>");
    // A DefaultString built only from its default has no value of its own, so no element is
    // written.
    QTest::newRow("default string unset") << 10 << QByteArray("<r/>");
    // A value that equals the default is also left out, even though it was set.
    QTest::newRow("default string equal") << 11 << QByteArray("<r/>");
    // A value of its own becomes a child element. The root is then no longer self-closing and the
    // child is indented.
    QTest::newRow("default string own") << 12 << QByteArray("<r>\n  <e>own</e>\n</r>");
    QTest::newRow("text empty") << 13 << QByteArray("<r/>");
    QTest::newRow("text set") << 14 << QByteArray("<r>\n  <e>t</e>\n</r>");
}

// Each row calls one helper inside the root element and compares what follows the declaration line
// with the expected text.
void TestXmlFileWriter::helpers()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, expected);

    // The same attribute name and element name are used by every branch, so the expected rows can
    // be written with fixed text.
    const QString a = QStringLiteral("a");
    const QString e = QStringLiteral("e");
    const QByteArray xml = documentWith([&](TestWriter &w) {
        switch (kind) {
        case 0: w.writeTristateAttribute(a, -1); break;
        case 1: w.writeTristateAttribute(a, 0); break;
        case 2: w.writeTristateAttribute(a, 1); break;
        case 3: w.writeTristateAttribute(a, 2); break;
        case 4: w.writeAttributeIfNotDefault(a, 5, 5); break;
        case 5: w.writeAttributeIfNotDefault(a, 0, 5); break;
        case 6: w.writeAttributeIfNotDefault(a, true, true); break;
        case 7: w.writeAttributeIfNotDefault(a, false, true); break;
        case 8: w.writeAttributeIfNotEmpty(a, QString()); break;
        case 9: w.writeAttributeIfNotEmpty(a, QStringLiteral("v")); break;
        case 10: w.writeTextElementIfNotDefault(e, DefaultString(QStringLiteral("def"))); break;
        case 11: w.writeTextElementIfNotDefault(e, DefaultString(QStringLiteral("def"), QStringLiteral("def"))); break;
        case 12: w.writeTextElementIfNotDefault(e, DefaultString(QStringLiteral("def"), QStringLiteral("own"))); break;
        case 13: w.writeTextElementIfNotEmpty(e, QString()); break;
        case 14: w.writeTextElementIfNotEmpty(e, QStringLiteral("t")); break;
        }
    });
    // Skips past the first newline, the one ending the declaration. For "…-->\n<r/>\n" this leaves
    // "<r/>\n", and trimmed() then gives "<r/>".
    const int start = xml.indexOf('\n') + 1;
    QCOMPARE(xml.mid(start).trimmed(), expected);
}

// With no body, saveFile() writes only the declaration. Since no file existed before, no backup
// should appear, and no temporary file may be left.
void TestXmlFileWriter::saveNewFile()
{
    const QString path = dir->filePath(QStringLiteral("new.kzp"));
    TestWriter writer;
    // QVERIFY2 prints the writer's error string if the save fails, so the reason shows in the test
    // log.
    QVERIFY2(writer.saveFile(path), qPrintable(writer.errorString()));
    QVERIFY(readAll(path).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <!-- -*- nxml -*- -->\n"));
    QVERIFY(!QFile::exists(path + QLatin1String(".bak")));
    QVERIFY(!QFile::exists(path + QLatin1String(".tmp")));
}

// The first save creates the file. The second moves the first content to ".bak". The third shows
// that an existing backup is replaced, not kept.
void TestXmlFileWriter::saveTwiceKeepsBackup()
{
    const QString path = dir->filePath(QStringLiteral("twice.kzp"));
    TestWriter first;
    first.body = [](TestWriter &w) { w.writeTextElement(QStringLiteral("v"), QStringLiteral("1")); return true; };
    QVERIFY(first.saveFile(path));
    const QByteArray one = readAll(path);
    TestWriter second;
    second.body = [](TestWriter &w) { w.writeTextElement(QStringLiteral("v"), QStringLiteral("2")); return true; };
    QVERIFY(second.saveFile(path));
    QVERIFY(readAll(path).contains("<v>2</v>"));
    // The backup must be byte-for-byte the content of the first save.
    QCOMPARE(readAll(path + QLatin1String(".bak")), one);
    // A third save replaces the old backup.
    QVERIFY(first.saveFile(path));
    QVERIFY(readAll(path + QLatin1String(".bak")).contains("<v>2</v>"));
}

// A writer whose save() reports success without writing anything. The test expects saveFile() to
// refuse the empty output, give an error text, and leave the old file alone.
void TestXmlFileWriter::emptyDocumentFails()
{
    class Silent : public XmlFileWriter
    {
    public:
        bool save(QIODevice *) override { return true; }
    };
    const QString path = dir->filePath(QStringLiteral("empty.kzp"));
    // SaveFile::write puts the earlier content "old" in place, so the case can check that it
    // survives.
    QVERIFY(SaveFile::write(path, "old"));
    Silent writer;
    QVERIFY(!writer.saveFile(path));
    QVERIFY(!writer.errorString().isEmpty());
    QCOMPARE(readAll(path), QByteArray("old"));
    // QDir::Files lists only plain files. Seeing only the target shows that no temporary or backup
    // file was left behind.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"empty.kzp"});
}

// The body opens an element and then reports failure. The half-written document must not replace
// "old", and no extra file may stay.
void TestXmlFileWriter::failedSaveKeepsFile()
{
    const QString path = dir->filePath(QStringLiteral("fail.kzp"));
    QVERIFY(SaveFile::write(path, "old"));
    TestWriter writer;
    writer.body = [](TestWriter &w) { w.writeStartElement(QStringLiteral("half")); return false; };
    QVERIFY(!writer.saveFile(path));
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"fail.kzp"});
}

// Each element is 42 bytes ("<line>", 29 characters of text, "</line>"). 5000 of them make about
// 210000 bytes, far past the 4096-byte limit, so writing must fail.
void TestXmlFileWriter::writeErrorIsReported()
{
    // Files may grow to 4 KiB only while the writer runs: the disk is full.
    const QString path = dir->filePath(QStringLiteral("full.kzp"));
    QVERIFY(SaveFile::write(path, "old"));
    TestWriter writer;
    writer.body = [](TestWriter &w) {
        for (int i = 0; i < 5000; ++i)
            w.writeTextElement(QStringLiteral("line"), QStringLiteral("some text to fill the buffers"));
        return true;
    };
    QByteArray error;
    // The case runs in a forked child, so the size limit never applies to the test process itself.
    // The child exits 1 when the save fails and hands the error text back through text.
    const int code = TestChild::runForked([&](QByteArray *text) {
        // The limit lives only for this lambda's scope, that is, only while the writer runs.
        const FileSizeLimit limit(4096);
        const bool saved = writer.saveFile(path);
        *text = writer.errorString().toUtf8();
        return saved ? 0 : 1;
    }, &error);
    QCOMPARE(code, 1);
    // The error must name the path in its file-system encoding, followed by a colon and the
    // reason.
    QVERIFY2(error.startsWith("Cannot write " + QFile::encodeName(path) + ": "), error.constData());
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"full.kzp"});
}

// A directory with files inside sits at the target path, so the last step of the save cannot put
// the new file there.
void TestXmlFileWriter::renameFailureKeepsFile()
{
    // A folder in the way: the final rename fails, and the backup of the
    // previous save stays as it was.
    const QString path = dir->filePath(QStringLiteral("blocked.kzp"));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("blocked.kzp/inner")));
    TestWriter writer;
    QVERIFY(!writer.saveFile(path));
    QVERIFY2(writer.errorString().startsWith(QLatin1String("Cannot replace")), qPrintable(writer.errorString()));
    // The blocking directory and its contents are left as they were.
    QVERIFY(QFileInfo(path + QLatin1String("/inner")).isDir());
    // The temporary folder holds only directories now, so an empty list shows that no temporary or
    // backup file was left.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList());

    // What once blocked the fixed temporary name no longer matters.
    const QString other = dir->filePath(QStringLiteral("other.kzp"));
    QVERIFY(SaveFile::write(other, "old"));
    // A directory sits at path + ".tmp". The save is still expected to succeed, so it must not
    // depend on that name being free.
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("other.kzp.tmp")));
    QVERIFY2(writer.saveFile(other), qPrintable(writer.errorString()));
    // The earlier content "old" becomes the backup as usual.
    QCOMPARE(readAll(other + QLatin1String(".bak")), QByteArray("old"));
}

// A file put in place is saved, even where its previous version cannot
// take the backup's place (here an immutable backup): each save says so,
// the backup stays, and no temporary file piles up.
void TestXmlFileWriter::savedWithoutBackup()
{
    // An existing file and an existing backup, each with known content, so the test can tell
    // afterwards which of them changed.
    const QString path = dir->filePath(QStringLiteral("pool.kzn"));
    QVERIFY(SaveFile::write(path, "old"));
    QVERIFY(SaveFile::write(path + QLatin1String(".bak"), "older"));
    // The backup stays immutable for as long as frozen is in scope, that is, until the end of this
    // function.
    VZ_IMMUTABLE(frozen, path + QLatin1String(".bak"));
    TestWriter writer;
    // Three rounds show that the warning comes back on every save and that nothing piles up
    // between saves.
    for (int round = 1; round <= 3; ++round) {
        // The body is replaced each round and captures round by value, so each save writes its own
        // number.
        writer.body = [round](TestWriter &w) { w.writeTextElement(QStringLiteral("v"), QString::number(round)); return true; };
        QVERIFY2(writer.saveFile(path), qPrintable(writer.errorString()));
        // The save counts as a success, so the error string is empty. The message about the backup
        // comes through warningString() instead, ending in strerror(EPERM).
        QCOMPARE(writer.errorString(), QString());
        QCOMPARE(writer.warningString(), QStringLiteral("Saved %1, but cannot keep the previous version as %1.bak: %2.")
                                             .arg(path, QString::fromLatin1(strerror(EPERM))));
        QVERIFY(readAll(path).contains("<v>" + QByteArray::number(round) + "</v>"));
    }
    // The immutable backup keeps the content "older" it had before the first round.
    QCOMPARE(readAll(path + QLatin1String(".bak")), QByteArray("older"));
    // Only the file and its backup exist, so none of the three saves left a temporary file.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), (QStringList{"pool.kzn", "pool.kzn.bak"}));

    // A save that goes as it should has nothing more to say.
    const QString other = dir->filePath(QStringLiteral("other.kzn"));
    // The same writer saving to a fresh path succeeds normally. Its warning string must be empty,
    // so the earlier warning does not carry over.
    QVERIFY(writer.saveFile(other));
    QCOMPARE(writer.warningString(), QString());
}

// Creates a QCoreApplication without a GUI and runs every slot of the test class.
QTEST_GUILESS_MAIN(TestXmlFileWriter)
#include "tst_xmlfilewriter.moc"
