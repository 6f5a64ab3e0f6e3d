// Bookmark files: the exact bytes written for a list of every kind of
// action and the same list read back; reader errors and warnings with
// their texts; the "name" attribute, children in any order and repeated;
// icons refused by their announced size; saves that keep a ".bak" file and
// saves that fail without touching the file or its backup.
#include "bookmark-file.h"
#include "bookmark-list.h"
#include "crc32.h"
#include "file_size_limit.h"
#include "immutable_file.h"
#include "test_files.h"

#include <QAction>
#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Five by three with two overlapping colour blocks on a transparent ground, so a round trip
// through PNG that lost alpha, colour or size would no longer compare equal to a fresh call.
QImage picture()
{
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(0, 0, 3, 2, QColor(200, 30, 40));
    p.fillRect(2, 1, 3, 2, QColor(10, 120, 250));
    return image;
}

// Plain opaque picture whose only use is its size: 1024 wide is read back as an icon, 1025 wide is
// refused.
QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Base64 of the PNG that QImage writes, matching what the bookmark writer puts between icon tags,
// since the expected bytes are built from this same call.
QString pngBase64(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Most significant byte first, shifting 24, 16, 8, 0: 13 gives the bytes 00 00 00 0D.
void appendBigEndian(QByteArray *bytes, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        *bytes += char(v >> shift);
}

// A PNG that announces a picture of this size in its header and holds no
// pixels: decoding it would have to make room for all of them first.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    appendBigEndian(&ihdr, width);
    appendBigEndian(&ihdr, height);
    ihdr += QByteArray::fromHex("0806000000");
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    // Data length 13: four bytes width, four bytes height and the five bytes appended above.
    appendBigEndian(&png, 13);
    png += ihdr;
    // Checksum over "IHDR" and its 13 data bytes from crc32_buf, started at 0xFFFFFFFF and
    // inverted afterwards as PNG chunks require, so that a reader accepts the header and reaches
    // the size check.
    appendBigEndian(&png, crc32_buf(ihdr.constData(), unsigned(ihdr.size()), 0xFFFFFFFFu) ^ 0xFFFFFFFFu);
    // An empty IDAT chunk, where readers stop reading the header.
    png += QByteArray::fromHex("0000000049444154") + QByteArray::fromHex("35af061e");
    return png;
}

// Actions are made without a parent; optional parts are set only when non-empty, so a default
// value stays unset rather than being set to an empty string.
QAction *action(const QString &text, const QString &toolTip = QString(), const QString &message = QString(),
                const QString &shortcut = QString())
{
    auto *a = new QAction(text, nullptr);
    if (!toolTip.isEmpty())
        a->setToolTip(toolTip);
    if (!message.isEmpty())
        a->setData(message);
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
    // An empty text makes a separator even when a message, shortcut or icon is given; the "every
    // kind" row relies on this.
    a->setSeparator(text.isEmpty());
    return a;
}

// Writes to memory so rows can compare file bytes without a file; qFatal rather than QVERIFY
// because QVERIFY returns from the function and needs a void one.
QByteArray written(const BookmarkList &list)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    BookmarkWriter writer;
    if (!writer.write(&list, &buffer))
        qFatal("writing into memory failed");
    return bytes;
}

// An action as "separator|text|tooltip|message|shortcut|name|icon size".
QString describe(const QAction *a)
{
    // Only the first available size is shown; "-" marks an action without an icon.
    const QList<QSize> sizes = a->icon().availableSizes();
    const QString icon = sizes.isEmpty() ? QStringLiteral("-")
                                         : QStringLiteral("%1x%2").arg(sizes.first().width()).arg(sizes.first().height());
    return QStringList{ a->isSeparator() ? "sep" : "act", a->text(), a->toolTip(), a->data().toString(),
                        a->shortcut().toString(QKeySequence::PortableText), a->objectName(), icon }
        .join(QLatin1Char('|'));
}

QStringList describe(const BookmarkList &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << describe(list.action(i));
    return out;
}

// The texts of the collected warnings, without their places.
QStringList warningTexts(const QString &warnings)
{
    // Warning lines indented by two spaces carry the texts; the unindented lines naming the place
    // are dropped.
    QStringList out;
    for (const QString &line : warnings.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("  ")))
            out << line.mid(2);
    return out;
}

const char Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <!-- -*- nxml -*- -->\n";

} // namespace

// Each slot runs with a fresh temporary directory from init(); the _data slots supply rows for the
// slot of the same name.
class TestBookmarkFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writtenBytes_data();
    void writtenBytes();
    void readErrors_data();
    void readErrors();
    void readWarnings_data();
    void readWarnings();
    void secondSaveKeepsBackup();
    void failedSaves_data();
    void failedSaves();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest calls this before each test function and each data row, so files from one row never reach
// another.
void TestBookmarkFile::init()
{
    m_dir.reset(new QTemporaryDir(TestFiles::tempBase("bookmarks")));
    QVERIFY(m_dir->isValid());
}

void TestBookmarkFile::writtenBytes_data()
{
    QTest::addColumn<QList<QAction *>>("actions");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("readBack");

    // Even an empty list writes the declaration line and a self-closed root.
    QTest::newRow("empty list") << QList<QAction *>() << QByteArray(Declaration).append("<mtdbm/>\n")
                                << QStringList();

    QAction *full = action("Status", "Ask for the status", "Status\nMsg=(Count=1)", "Ctrl+B, Ctrl+S");
    full->setIcon(QIcon(QPixmap::fromImage(picture())));
    QAction *iconOnly = action(QString());
    iconOnly->setIcon(QIcon(QPixmap::fromImage(picture())));
    // Shows what the writer keeps: a plain separator and the shortcut-only separator both become
    // "<separator/>", a separator with a message or icon becomes a bookmark without text, and a
    // tooltip equal to the text is left out. The quote row shows escaping, with the carriage
    // return written as a character reference and the newline kept.
    QTest::newRow("every kind")
        << QList<QAction *>{ full, action(QString()), action("Same", "Same"), action(QString(), QString(), "Msg=(Count=2)"),
                             action(QString(), QString(), QString(), "F5"), iconOnly,
                             action("Quote", QString(), "Name=\"<a&b>\"\r\nStatus") }
        << (QByteArray(Declaration)
            + "<mtdbm>\n"
              "  <bookmark>\n"
              "    <text>Status</text>\n"
              "    <tooltip>Ask for the status</tooltip>\n"
              "    <message>Status\nMsg=(Count=1)</message>\n"
              "    <icon>" + pngBase64(picture()).toLatin1() + "</icon>\n"
              "    <shortcut>Ctrl+B, Ctrl+S</shortcut>\n"
              "  </bookmark>\n"
              "  <separator/>\n"
              "  <bookmark>\n"
              "    <text>Same</text>\n"
              "  </bookmark>\n"
              "  <bookmark>\n"
              "    <message>Msg=(Count=2)</message>\n"
              "  </bookmark>\n"
              "  <separator/>\n"
              "  <bookmark>\n"
              "    <icon>" + pngBase64(picture()).toLatin1() + "</icon>\n"
              "  </bookmark>\n"
              "  <bookmark>\n"
              "    <text>Quote</text>\n"
              "    <message>Name=&quot;&lt;a&amp;b&gt;&quot;&#13;\nStatus</message>\n"
              "  </bookmark>\n"
              "</mtdbm>\n")
        << QStringList{ "act|Status|Ask for the status|Status\nMsg=(Count=1)|Ctrl+B, Ctrl+S|Status|5x3",
                        "sep||||||-",
                        "act|Same|Same|||Same|-",
                        "sep|||Msg=(Count=2)|||-",
                        "sep||||||-",
                        "sep||||||5x3",
                        "act|Quote|Quote|Name=\"<a&b>\"\r\nStatus||Quote|-" };
}

void TestBookmarkFile::writtenBytes()
{
    QFETCH(QList<QAction *>, actions);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, readBack);
    BookmarkList list;
    for (QAction *a : actions)
        list.addAction(a);
    const QString path = m_dir->filePath("list.mtdbm");
    BookmarkWriter writer;
    QVERIFY(writer.write(&list, path));
    QVERIFY(writer.errorString().isEmpty());
    QCOMPARE(TestFiles::readAll(path), bytes);
    // No backup on a first save, because no earlier file existed.
    QVERIFY(!QFile::exists(path + ".bak"));

    BookmarkList back;
    BookmarkParser reader(&back);
    QVERIFY2(reader.parse(path), qPrintable(reader.formatError()));
    QCOMPARE(reader.warnings, QString());
    QCOMPARE(describe(back), readBack);
    // Icon pixels are compared, not just sizes, converted to the format picture() uses so QImage
    // equality holds.
    for (int i = 0; i < back.count(); ++i) {
        if (back.action(i)->icon().isNull())
            continue;
        const QImage image = back.action(i)->icon().pixmap(5, 3).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image, picture());
    }
    // Writing the read list must give the same bytes again, so what the reader drops matches
    // exactly what the writer leaves out.
    QCOMPARE(written(back), bytes);
}

void TestBookmarkFile::readErrors_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty file") << QByteArray() << "This doesn't look like an XML file.";
    QTest::newRow("not a bookmark file") << QByteArray("<?xml version=\"1.0\"?>\n<mtdef/>")
                                         << "This doesn't look like a bookmark file.";
    QTest::newRow("tags that do not match")
        << QByteArray("<mtdbm><bookmark><text>a</text></mtdbm>") << "Opening and ending tag mismatch.";
    QTest::newRow("child not text only")
        << QByteArray("<mtdbm><bookmark><text>a</text></bookmark><bookmark><text><b/></text></bookmark></mtdbm>")
        << "Characters for <text> element expected.";
    QTest::newRow("text then more")
        << QByteArray("<mtdbm><bookmark><message>a<!-- c -->b</message></bookmark></mtdbm>")
        << "End of <message> element expected.";
    // 101 nested <a> elements inside <folder> inside the root, deep enough for the reader to give
    // up.
    QTest::newRow("too deeply nested")
        << QByteArray("<mtdbm><folder>" + QByteArray("<a>").repeated(101) + QByteArray("</a>").repeated(101)
                      + "</folder></mtdbm>")
        << "File too deeply nested";
    QTest::newRow("unexpected end") << QByteArray("<mtdbm><separator/>") << "Premature end of document.";
}

// Each bad file is written to disk so the error text names its path.
void TestBookmarkFile::readErrors()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    const QString path = m_dir->filePath("in.mtdbm");
    TestFiles::writeAll(path, file);
    BookmarkList list;
    // A bookmark already in the list checks that a failed parse leaves it empty.
    list.addAction(action("Old"));
    BookmarkParser reader(&list);
    QVERIFY(!reader.parse(path));
    QCOMPARE(list.count(), 0);
    const QString text = reader.formatError();
    // The message follows "Error: <path>, Line " and some position text, so only the start and end
    // are compared.
    QVERIFY2(text.startsWith("Error: " + path + ", Line ") && text.endsWith(error), qPrintable(text));
}

void TestBookmarkFile::readWarnings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("warnings");

    const QByteArray icon = pngBase64(picture()).toLatin1();
    // Six warnings: <folder> (its child <b/> goes unreported), "stray", "hi", <colour>, "x" and
    // <y/>. The version attribute and the <after/> past the root end add nothing, and parsing
    // still succeeds.
    QTest::newRow("other elements and stray text")
        << QByteArray("<mtdbm version=\"9\"><folder><b/></folder>stray<bookmark>hi<colour/><text>T</text></bookmark>"
                      "<separator>x<y/></separator></mtdbm><after/>")
        << QStringList{ "act|T|T|||T|-", "sep||||||-" }
        << QStringList{ "Unexpected element <folder>. Expected <bookmark>.", "Unexpected characters encountered",
                        "Unexpected characters encountered", "Unexpected element <colour>.",
                        "Unexpected characters encountered", "Unexpected element <y>." };
    // An empty name attribute falls back to the text, like a missing one.
    QTest::newRow("name attribute, children in any order")
        << QByteArray("<mtdbm><bookmark name=\"first\"><shortcut>F5</shortcut><message>Status</message>"
                      "<text>One</text></bookmark><bookmark name=\"\"><text>Two</text></bookmark>"
                      "<bookmark><tooltip>Tip</tooltip><text>Three</text></bookmark></mtdbm>")
        << QStringList{ "act|One|One|Status|F5|first|-", "act|Two|Two|||Two|-", "act|Three|Tip|||Three|-" }
        << QStringList();
    // "Cuktrl+S" is dropped and the strokes either side stay; a shortcut with no valid stroke
    // leaves none.
    QTest::newRow("strokes that name no key are left out")
        << QByteArray("<mtdbm><bookmark><text>K</text><shortcut>Ctrl+B, Cuktrl+S, F5</shortcut></bookmark>"
                      "<bookmark><text>N</text><shortcut>nothing</shortcut></bookmark></mtdbm>")
        << QStringList{ "act|K|K||Ctrl+B, F5|K|-", "act|N|N|||N|-" } << QStringList();
    // Later children win: the empty second <text> replaces "A", making a separator that keeps
    // message m2.
    QTest::newRow("a repeated child overrides")
        << QByteArray("<mtdbm><bookmark><text>A</text><message>m1</message><message>m2</message><text></text>"
                      "</bookmark></mtdbm>")
        << QStringList{ "sep|||m2|||-" } << QStringList();
    // Four bad icons give three warnings: the undecodable text, the 1025 wide picture and the huge
    // announced header; the empty <icon/> is skipped silently, and the first 5x3 icon stays.
    QTest::newRow("icons that are none keep the earlier one")
        << QByteArray("<mtdbm><bookmark><text>I</text><icon>" + icon + "</icon><icon>!!notanimage</icon><icon/>"
                      "<icon>" + pngBase64(blank(1025, 1)).toLatin1() + "</icon><icon>"
                      + pngHeader(100000, 100000).toBase64() + "</icon></bookmark></mtdbm>")
        << QStringList{ "act|I|I|||I|5x3" }
        << QStringList{ "Invalid icon data", "Invalid icon data", "Invalid icon data" };
    QTest::newRow("the largest icon")
        << QByteArray("<mtdbm><bookmark><text>L</text><icon>" + pngBase64(blank(1024, 7)).toLatin1()
                      + "</icon></bookmark></mtdbm>")
        << QStringList{ "act|L|L|||L|1024x7" } << QStringList();
}

// Parsing bytes rather than a path makes the place read "data" in the warnings.
void TestBookmarkFile::readWarnings()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, warnings);
    BookmarkList list;
    BookmarkParser reader(&list);
    QVERIFY2(reader.parse(file), qPrintable(reader.formatError()));
    QCOMPARE(describe(list), actions);
    QCOMPARE(warningTexts(reader.warnings), warnings);
    QVERIFY(reader.warnings.isEmpty() || reader.warnings.startsWith("Warning: data, Line "));
}

// The .bak file holds the version before the latest save, and a save that cannot replace it still
// writes the file.
void TestBookmarkFile::secondSaveKeepsBackup()
{
    const QString path = m_dir->filePath("keep.mtdbm");
    BookmarkList list;
    list.addAction(action("One"));
    BookmarkWriter writer;
    QVERIFY(writer.write(&list, path));
    const QByteArray first = TestFiles::readAll(path);
    QVERIFY(!QFile::exists(path + ".bak"));
    list.addAction(action("Two"));
    QVERIFY(writer.write(&list, path));
    // The second save moved the first bytes to the backup and wrote the two-action list in their
    // place.
    QCOMPARE(TestFiles::readAll(path + ".bak"), first);
    QCOMPARE(TestFiles::readAll(path), written(list));
    QCOMPARE(writer.warningString(), QString());
    // Neither save leaves any other file in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({ "keep.mtdbm", "keep.mtdbm.bak" }));

    // A backup that cannot be replaced: saved all the same, and said so.
    VZ_IMMUTABLE(frozen, path + ".bak");
    list.addAction(action("Three"));
    QVERIFY2(writer.write(&list, path), qPrintable(writer.errorString()));
    // The warning carries the EPERM text, and the save still counts as success.
    QCOMPARE(writer.warningString(), QStringLiteral("Saved %1, but cannot keep the previous version as %1.bak: %2.")
                                         .arg(QDir::toNativeSeparators(path), QString::fromLatin1(strerror(EPERM))));
    QCOMPARE(TestFiles::readAll(path), written(list));
    // The backup still holds the first version, not the second, since it could not be replaced.
    QCOMPARE(TestFiles::readAll(path + ".bak"), first);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList({ "keep.mtdbm", "keep.mtdbm.bak" }));
}

// A save that fails leaves the file and its backup as they were and no
// temporary file behind, and says why.
void TestBookmarkFile::failedSaves_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("error");

    // The parent of the target path is made a regular file, so opening fails with "Not a
    // directory".
    QTest::newRow("folder is a file") << "folder is a file" << "Cannot open %1 for writing: Not a directory";
    QTest::newRow("file size limit") << "file size limit" << "Cannot write %1: File too large";
    // The old backup is replaced by a non-empty directory, so it cannot be deleted before the
    // save.
    QTest::newRow("backup cannot go") << "backup cannot go" << "Could not delete old backup %1.bak: Is a directory";
    // No %1 here: the message names the bookmark by its position from one, so list.action(1),
    // whose text is "Bookmark 1", is reported as "Bookmark 2".
    QTest::newRow("a character that XML cannot hold")
        << "control character" << "Bookmark 2 holds a character that a bookmark file cannot hold.";
}

void TestBookmarkFile::failedSaves()
{
    QFETCH(QString, how);
    QFETCH(QString, error);
    QString path = m_dir->filePath("saved.mtdbm");
    TestFiles::writeAll(path, "old content");
    TestFiles::writeAll(path + ".bak", "old backup");
    // From here the path names a file inside saved.mtdbm, and the expected error uses this altered
    // path.
    if (how == "folder is a file")
        path = path + "/inside.mtdbm";
    if (how == "backup cannot go") {
        QFile::remove(path + ".bak");
        QVERIFY(QDir().mkpath(path + ".bak/full"));
    }
    // Directories are listed too, so both a leftover temporary file and a removed .bak directory
    // would show as a change.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);

    BookmarkList list;
    // 200 bookmarks of roughly 80 bytes each make about 16000 bytes, well beyond the 1024-byte
    // limit set below.
    for (int i = 0; i < 200; ++i)
        list.addAction(action(QString("Bookmark %1").arg(i), QString(), "Status"));
    if (how == "control character")
        list.action(1)->setData(QStringLiteral("Name=\"\x01\""));
    BookmarkWriter writer;
    bool ok = false;
    // The limit lives only for the scope of this write, so reading the files afterwards is not
    // limited.
    if (how == "file size limit") {
        const FileSizeLimit limit(1024);
        QVERIFY(limit.isActive());
        ok = writer.write(&list, path);
    } else {
        ok = writer.write(&list, path);
    }
    QVERIFY(!ok);
    QCOMPARE(writer.errorString(), error.contains("%1") ? error.arg(QDir::toNativeSeparators(path)) : error);
    // The original file, whatever path was handed to the writer.
    const QString real = m_dir->filePath("saved.mtdbm");
    QCOMPARE(TestFiles::readAll(real), QByteArray("old content"));
    // In the "backup cannot go" row .bak is a directory, so only the folder listing below checks
    // it.
    if (how != "backup cannot go")
        QCOMPARE(TestFiles::readAll(real + ".bak"), QByteArray("old backup"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
}

QTEST_MAIN(TestBookmarkFile)
#include "tst_bookmark_file.moc"
