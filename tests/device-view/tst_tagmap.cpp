// Key maps: the CSV lines of a map file, error reporting, the order in which
// maps are merged, icons and the built-in map.
#include "tagmap.h"

#include "special_file.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Each private slot is a Qt Test case, and each *_data slot fills the table that its same-named
// case reads row by row with QFETCH. Every case writes into the single temporary folder made in
// initTestCase, so a file written under the same name replaces the earlier one.
class TestTagMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void helpLimit_data();
    void helpLimit();
    void errorLimit();
    void missingFile();
    void specialFile_data();
    void specialFile();
    void directories();
    void initializeOrder();
    void icons_data();
    void icons();
    void typeNames();
    void keyText_data();
    void keyText();
    void builtInMap();

private:
    // Creates the parent folders first, so names such as "dir/sub/c.csv" work, and returns the
    // full path that errors and lookups are compared against.
    QString write(const QString &name, const QByteArray &content);
    // Created once in initTestCase; every path that write() returns lies inside it.
    std::unique_ptr<QTemporaryDir> dir;
};

// One line per key ("key|name|description|help|icon") and per named value
// ("key:value/digits|name|description|help|icon"), ascending.
static QStringList describe(const TagMap &map)
{
    QStringList lines;
    // The key is printed in lowercase hex without padding, so 0x11C40004 becomes "11c40004". The
    // item is used without a null check, so every key from keys() must have an entry.
    for (unsigned int key : map.keys()) {
        const TagMapItem *item = map.lookup(key);
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(key, 0, 16)
                     .arg(item->name, item->description, item->help, item->icon);
        // Named values follow their key's own line. A key known only from value lines still gets a
        // line with empty texts, as "10c40100||||" in the enum rows shows.
        for (const EnumMapItem &e : item->enums)
            lines << QStringLiteral("%1:%2/%3|%4|%5|%6|%7")
                         .arg(key, 0, 16)
                         .arg(e.value)
                         .arg(e.digits)
                         .arg(e.name, e.description, e.help, e.icon);
    }
    return lines;
}

void TestTagMap::initTestCase()
{
    dir = std::make_unique<QTemporaryDir>(TestTmp::folderTemplate(QStringLiteral("tagmap")));
    // Fails before any case runs if the folder cannot be made, since every later path depends on
    // it.
    QVERIFY(dir->isValid());
}

QString TestTagMap::write(const QString &name, const QByteArray &content)
{
    const QString path = dir->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    TestFiles::writeAll(path, content);
    return path;
}

// Each row holds the file content, the expected describe() output and the 1-based line numbers
// that must be reported, in that order.
void TestTagMap::lines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QList<int>>("badLines");

    const QList<int> none;
    QTest::newRow("double quotes, all fields")
        << QByteArray("\"0x11C40004\",\"CPU Clock\",\"CPU Clock frequency\",\"In Hz, roughly\",\"i16_int\"\n")
        << QStringList{ "11c40004|CPU Clock|CPU Clock frequency|In Hz, roughly|i16_int" } << none;
    QTest::newRow("unquoted name with a blank")
        << QByteArray("0x11C40004,CPU Clock,frequency\n") << QStringList() << QList<int>{ 1 };
    // Unlike a name, an unquoted description keeps only the text before the blank, "CPU", and
    // raises no error.
    QTest::newRow("unquoted description stops at a blank")
        << QByteArray("0x11C40004,\"CPU Clock\",CPU clock frequency\n")
        << QStringList{ "11c40004|CPU Clock|CPU||" } << none;
    // Inside single quotes a doubled '' becomes one quote, and double quotes are kept as they are.
    QTest::newRow("single quotes, doubled quote")
        << QByteArray("0x1,'it''s','say \"hi\"',\"it's\"\n") << QStringList{ "1|it's|say \"hi\"|it's|" } << none;
    QTest::newRow("two single quotes inside double quotes")
        << QByteArray("0x1,\"a''b\",\"c\"\"d\"\n") << QStringList{ "1|a''b|c\"d||" } << none;
    // The unclosed quote keeps the newline in the description, and the next line is still read as
    // its own item.
    QTest::newRow("unclosed quote runs to the line end")
        << QByteArray("0x1,n,\"open, still\n0x2,m,d\n") << QStringList{ "1|n|open, still\n||", "2|m|d||" } << none;
    QTest::newRow("white space around fields")
        << QByteArray("  0x1 ,\tn , d ,  h  , i  \n") << QStringList{ "1|n|d|h|i" } << none;
    QTest::newRow("help and icon optional") << QByteArray("0x1,n,d\n0x2,m,e,h\n")
                                            << QStringList{ "1|n|d||", "2|m|e|h|" } << none;
    // A line with fewer than three fields is an error.
    QTest::newRow("no second comma") << QByteArray("0x1,name\n") << QStringList() << QList<int>{ 1 };
    QTest::newRow("rest after a field ignored")
        << QByteArray("0x1,n,\"d\"junk,\"h\" more\n") << QStringList{ "1|n|d||" } << none;
    // '#' lines may be indented, and empty or whitespace-only lines are skipped without an error.
    QTest::newRow("comments and blank lines")
        << QByteArray("# comment\n   # indented\n\n   \t\n0x1,n,d\n") << QStringList{ "1|n|d||" } << none;
    QTest::newRow("separator rows")
        << QByteArray(",,,,\n\"\",\"\",\"\",\"\",\"\"\n,,,help\n,,,,icon\n0x1,n,d\n")
        << QStringList{ "1|n|d||" } << QList<int>{ 3, 4 };

    QTest::newRow("key notations")
        << QByteArray("0X11C40004,a,b\n010,c,d\n0x11C4000G,e,f\n12a,g,h\n0,i,j\n0x,k,l\n,m,n\n4294967296,o,p\n"
                      "4294967295,q,r\n")
        << QStringList{ "a|c|d||", "11c40004|a|b||", "ffffffff|q|r||" } << QList<int>{ 3, 4, 5, 6, 7, 8 };
    // Only a lowercase "0x" prefix records its digit count, so "0x0a" gives 10/2 while "0X0B" and
    // "7" give 0 digits. A bare "0x" is the value 0 with no error, unlike a bare "0x" key. The
    // values come out sorted 0, 7, 10, 11.
    QTest::newRow("enum digits")
        << QByteArray("0x10C40100:0x0a,Fast,x\n0x10C40100:0X0B,Slow,y\n0x10C40100:7,Seven,z\n0x10C40100:0x,Zero,w\n")
        << QStringList{ "10c40100||||", "10c40100:0/0|Zero|w||", "10c40100:7/0|Seven|z||",
                        "10c40100:10/2|Fast|x||", "10c40100:11/0|Slow|y||" }
        << none;
    // These fail: a value on key 0, a non-numeric value, and a second colon.
    QTest::newRow("enum key must not be 0") << QByteArray("0:1,n,d\n0x1:zz,n,d\n0x1:1:2,n,d\n")
                                            << QStringList() << QList<int>{ 1, 2, 3 };
    // The value line creates its key with empty texts. A later key line fills in the texts without
    // dropping the values. Repeated lines replace earlier ones whole: Mode2 gains help2, and DHCP2
    // replaces DHCP.
    QTest::newRow("enum before its key, repeats")
        << QByteArray("0x10C40100:1,DHCP,auto\n0x10C40100,Mode,how\n0x10C40100:1,DHCP2,again\n"
                      "0x10C40100,Mode2,how2,help2\n")
        << QStringList{ "10c40100|Mode2|how2|help2|", "10c40100:1/0|DHCP2|again||" } << none;

    // 62 characters: "0x", 59 zeros and a "1". Appending "0" makes 63 characters, and that line is
    // rejected even though its value, 0x10, would fit.
    const QByteArray key62 = "0x" + QByteArray(59, '0') + "1";
    QTest::newRow("key at its limit") << QByteArray(key62 + ",n,d\n" + key62 + "0,m,e\n")
                                      << QStringList{ "1|n|d||" } << QList<int>{ 2 };
    // A 1022-byte name is accepted and a 1023-byte name rejects its line.
    QTest::newRow("name at its limit")
        << QByteArray("0x1," + QByteArray(1022, 'n') + ",d\n0x2," + QByteArray(1023, 'n') + ",d\n")
        << QStringList{ "1|" + QString(1022, 'n') + "|d||" } << QList<int>{ 2 };
    QTest::newRow("description at its limit")
        << QByteArray("0x1,n," + QByteArray(4094, 'd') + "\n0x2,n,\"" + QByteArray(4095, 'd') + "\"\n")
        << QStringList{ "1|n|" + QString(4094, 'd') + "||" } << QList<int>{ 2 };
    // A 255-byte icon does not reject the line; the item is kept with an empty icon and no error.
    QTest::newRow("icon at its limit")
        << QByteArray("0x1,n,d,h," + QByteArray(254, 'i') + "\n0x2,n,d,h," + QByteArray(255, 'i') + "\n")
        << QStringList{ "1|n|d|h|" + QString(254, 'i'), "2|n|d|h|" } << none;

    QTest::newRow("byte order mark on the first line")
        << QByteArray("\xEF\xBB\xBF\"0x1\",n,d\n\xEF\xBB\xBF\"0x2\",m,e\n") << QStringList{ "1|n|d||" }
        << QList<int>{ 2 };
    // The CR before each LF is dropped, even inside the unclosed quote, which yields "open\n".
    QTest::newRow("CR LF line ends")
        << QByteArray("0x1,n,d\r\n0x2,m,\"open\r\n") << QStringList{ "1|n|d||", "2|m|open\n||" } << none;
    // The first 16383 bytes of a long line are one line, the rest another.
    QTest::newRow("line over 16383 bytes")
        << QByteArray("#" + QByteArray(19999, 'a') + "\n0x1,n,d\n") << QStringList{ "1|n|d||" }
        << QList<int>{ 2 };
    // Texts are decoded as UTF-8 whether quoted or not.
    QTest::newRow("UTF-8 texts") << QByteArray("0x10C40006:1,\"90\xC2\xB0\",\xE2\x82\xAC\n")
                                 << QStringList{ "10c40006||||", QString::fromUtf8("10c40006:1/0|90\xC2\xB0|\xE2\x82\xAC||") }
                                 << none;
}

// Every row overwrites the same lines.csv, so the path in each expected error is the same too.
void TestTagMap::lines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, items);
    QFETCH(QList<int>, badLines);

    const QString path = write(QStringLiteral("lines.csv"), content);
    QVERIFY(!path.isEmpty());
    TagMap map;
    // Problems appear only in map.errors, one "<path>: Error in line N." per bad line, in file
    // order.
    map.mergeFile(path);
    QCOMPARE(describe(map), items);
    QStringList errors;
    for (int line : badLines)
        errors << QStringLiteral("%1: Error in line %2.").arg(path).arg(line);
    QCOMPARE(map.errors, errors);
}

// A help text cannot reach its limit within one file line, so its rule is
// checked on single lines.
void TestTagMap::helpLimit_data()
{
    QTest::addColumn<int>("helpBytes");
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("icon");
    // 16382 bytes of help are kept together with the icon that follows.
    QTest::newRow("16382") << 16382 << QString(16382, 'h') << QStringLiteral("i16_bool");
    // At 16383 bytes the line is still accepted with its name, but both help and icon come back
    // empty.
    QTest::newRow("16383") << 16383 << QString() << QString();
}

void TestTagMap::helpLimit()
{
    QFETCH(int, helpBytes);
    QFETCH(QString, help);
    QFETCH(QString, icon);
    QMap<unsigned int, TagMapItem> items;
    // The static mergeLine writes into a plain QMap and returns true for both rows. This bypasses
    // the file reader, which would split such a long line.
    QVERIFY(TagMap::mergeLine(items, "0x1,n,d," + QByteArray(helpBytes, 'h') + ",i16_bool\n"));
    QCOMPARE(items.value(1).name, QStringLiteral("n"));
    QCOMPARE(items.value(1).help, help);
    QCOMPARE(items.value(1).icon, icon);
}

// The limit of 20 numbered errors counts for the whole map, not per file.
void TestTagMap::errorLimit()
{
    const QString first = write(QStringLiteral("bad1.csv"), QByteArray("bad\n").repeated(25) + "0x1,n,d\n");
    const QString second = write(QStringLiteral("bad2.csv"), QByteArray("bad\n0x2,m,e\n"));
    TagMap map;
    map.mergeFile(first);
    QCOMPARE(map.errors.size(), 21);
    QCOMPARE(map.errors.at(0), QStringLiteral("%1: Error in line 1.").arg(first));
    QCOMPARE(map.errors.at(19), QStringLiteral("%1: Error in line 20.").arg(first));
    QCOMPARE(map.errors.at(20), QStringLiteral("Further error reporting suppressed."));
    map.mergeFile(second);
    // The bad first line of bad2.csv adds nothing, because the limit has already been reached.
    QCOMPARE(map.errors.size(), 21);
    // The good lines of both files are used.
    QVERIFY(map.lookup(1) && map.lookup(2));

    // An open failure is reported whatever the count; clear() starts afresh.
    map.mergeFile(dir->filePath(QStringLiteral("absent.csv")));
    // clear() below is what empties both the errors and the keys.
    QCOMPARE(map.errors.size(), 22);
    map.clear();
    QVERIFY(map.errors.isEmpty() && map.keys().isEmpty());
    map.mergeFile(second);
    QCOMPARE(map.errors, QStringList{ QStringLiteral("%1: Error in line 1.").arg(second) });
}

void TestTagMap::missingFile()
{
    TagMap map;
    const QString path = dir->filePath(QStringLiteral("nowhere/absent.csv"));
    map.mergeFile(path);
    QCOMPARE(map.errors.size(), 1);
    // The message must start with "Cannot open tag map <path>: " and, as checked next, carry a
    // non-empty reason after it.
    QVERIFY2(map.errors.at(0).startsWith(QStringLiteral("Cannot open tag map %1: ").arg(path)), qPrintable(map.errors.at(0)));
    QVERIFY(map.errors.at(0).size() > QStringLiteral("Cannot open tag map %1: ").arg(path).size());
    QVERIFY(map.keys().isEmpty());

    // A folder given as a file is refused too.
    map.mergeFile(dir->path());
    // Errors pile up across calls, so the folder's failure is appended as the second entry.
    QCOMPARE(map.errors.size(), 2);
    QVERIFY(map.keys().isEmpty());
}

void TestTagMap::specialFile_data()
{
    // Each row supplies the kind column that specialFile fetches.
    SpecialFiles::addStallingRows();
}

// A device or a pipe given as a file is refused without a hang.
void TestTagMap::specialFile()
{
    QFETCH(SpecialFiles::Kind, kind);
    const QString path = dir->filePath(kind == SpecialFiles::Pipe ? QStringLiteral("pipe.csv") : QStringLiteral("zero.csv"));
    VZ_SPECIAL_FILE(path, kind);
    TagMap map;
    map.mergeFile(path);
    // The reason here is exactly "Not a regular file", unlike the open failure of a missing file.
    QCOMPARE(map.errors, QStringList{ QStringLiteral("Cannot open tag map %1: Not a regular file").arg(path) });
    QVERIFY(map.keys().isEmpty());
}

// Only files directly in the folder with a .csv suffix are merged, with the suffix matched
// regardless of case, so a.CSV counts. The .txt file and sub/c.csv are ignored, and the folder
// named folder.csv raises no error.
void TestTagMap::directories()
{
    write(QStringLiteral("dir/a.CSV"), "0x1,upper,d\n");
    write(QStringLiteral("dir/b.txt"), "0x2,text,d\n");
    write(QStringLiteral("dir/sub/c.csv"), "0x3,below,d\n");
    QDir(dir->path()).mkpath(QStringLiteral("dir/folder.csv"));
    const QString unreadable = write(QStringLiteral("dir/locked.csv"), "0x4,locked,d\n");
    // Leaves only the owner's write permission, so the file should be unreadable.
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    // A process running as root can still read the file, so key 4 is checked only when the lock
    // took effect.
    const bool lockWorks = !QFileInfo(unreadable).isReadable(); // not as root

    TagMap map;
    map.mergeDirectory(dir->filePath(QStringLiteral("dir")));
    QVERIFY(map.lookup(1));
    QVERIFY(!map.lookup(2) && !map.lookup(3));
    if (lockWorks)
        QVERIFY(!map.lookup(4));
    QVERIFY(map.errors.isEmpty());

    map.mergeDirectory(dir->filePath(QStringLiteral("no such folder")));
    // A missing folder adds no error, unlike a missing file.
    QVERIFY(map.errors.isEmpty());
}

// The built-in map first, then the library paths from the last to the
// first; the first definition of a key wins, whole.
void TestTagMap::initializeOrder()
{
    write(QStringLiteral("libA/maps/a.csv"),
          "0x03C40003,\"Zone A\",a\n0x7,\"From A\",a\n0x7:1,\"One A\",a\n0x8,\"Only A\",a\n");
    write(QStringLiteral("libB/maps/b.csv"), "0x7,\"From B\",b\n0x7:2,\"Two B\",b\n");
    const QStringList saved = QCoreApplication::libraryPaths();
    // libB is last, so it is merged before libA. Its 0x7 therefore wins, and libA's value 1 for
    // that key is dropped with the rest of libA's 0x7.
    QCoreApplication::setLibraryPaths({ dir->filePath(QStringLiteral("libA")), dir->filePath(QStringLiteral("libB")) });

    TagMap map;
    // This failing merge leaves an error behind, which initialize() must clear.
    map.mergeFile(dir->filePath(QStringLiteral("stale.csv")));
    map.initialize();
    // The paths are restored before any check, so a failing check cannot leave them changed for
    // later cases.
    QCoreApplication::setLibraryPaths(saved);

    QVERIFY(map.errors.isEmpty()); // initialize() starts with clear()
    // The built-in name wins over libA's "Zone A".
    QCOMPARE(map.lookup(0x03C40003)->name, QStringLiteral("Timezone"));
    QCOMPARE(map.lookup(0x7)->name, QStringLiteral("From B"));
    QCOMPARE(map.lookup(0x7)->enums.keys(), QList<unsigned int>{ 2 });
    QCOMPARE(map.lookup(0x8)->name, QStringLiteral("Only A"));
}

// Rows without a map line rely on the key's top byte alone: 0x14 gives the network icon, 0xFF the
// folder icon and an unlisted 0x09 the empty icon. A name that is found nowhere falls back to the
// empty icon, not to the type's.
void TestTagMap::icons_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<unsigned int>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("by type") << QByteArray() << 0x14C40101u << QStringLiteral(":/icons/i16_network.png");
    QTest::newRow("section") << QByteArray() << 0xFFFFFFFFu << QStringLiteral(":/icons/i16_folder.png");
    QTest::newRow("unlisted type") << QByteArray() << 0x09C40001u << QStringLiteral(":/icons/i16_empty.png");
    QTest::newRow("map icon over the type's")
        << QByteArray("0x03C40001,n,d,,i16_bool\n") << 0x03C40001u << QStringLiteral(":/icons/i16_bool.png");
    QTest::newRow("map icon found nowhere")
        << QByteArray("0x03C40001,n,d,,no_such_icon\n") << 0x03C40001u << QStringLiteral(":/icons/i16_empty.png");
    QTest::newRow("beside the working folder")
        << QByteArray("0x03C40001,n,d,,mine\n") << 0x03C40001u << QStringLiteral("mine.png");
    QTest::newRow("below icons/")
        << QByteArray("0x03C40001,n,d,,theirs\n") << 0x03C40001u << QStringLiteral("icons/theirs.png");
    QTest::newRow("xpm after png")
        << QByteArray("0x03C40001,n,d,,old\n") << 0x03C40001u << QStringLiteral("old.xpm");
}

// Icons are compared by their 16x16 pixels, converted to one format so that image formats cannot
// differ.
static QImage pixels(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Each candidate file gets its own colour, so the image shows which file was chosen.
static QImage square(const QColor &colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

void TestTagMap::icons()
{
    QFETCH(QByteArray, line);
    QFETCH(unsigned int, key);
    QFETCH(QString, expected);

    QVERIFY(square(Qt::red).save(dir->filePath(QStringLiteral("mine.png"))));
    QDir(dir->path()).mkpath(QStringLiteral("icons"));
    QVERIFY(square(Qt::green).save(dir->filePath(QStringLiteral("icons/theirs.png"))));
    // XPM has to be named explicitly, since the format is not taken from a PNG writer default.
    QVERIFY(square(Qt::blue).save(dir->filePath(QStringLiteral("old.xpm")), "XPM"));
    const QString saved = QDir::currentPath();
    // Relative icon names such as "mine" are looked up against the working folder, which is
    // restored before any check.
    QVERIFY(QDir::setCurrent(dir->path()));

    TagMap map;
    if (!line.isEmpty())
        map.mergeFile(write(QStringLiteral("icons.csv"), line));
    const QImage got = pixels(map.icon(key));
    const QImage want = pixels(QIcon(expected));
    QDir::setCurrent(saved);
    // Without this, two null images would compare equal.
    QVERIFY(!want.isNull());
    QCOMPARE(got, want);
}

void TestTagMap::typeNames()
{
    const QMap<unsigned, QString> names{ { 0x00, "Binary" }, { 0x01, "Int" },      { 0x02, "Bool" },
                                         { 0x03, "String" }, { 0x04, "Date" },     { 0x05, "Time" },
                                         { 0x06, "DateTime" }, { 0x07, "BitArray" }, { 0x08, "Int64" },
                                         { 0x10, "Enum" },   { 0x11, "UInt" },     { 0x14, "IPv4" },
                                         { 0x15, "MAC" },    { 0x16, "IPv6" },     { 0x18, "UInt64" },
                                         { 0x19, "Password" }, { 0xFF, "Section" } };
    // The type sits in the top byte and 0xC40001 fills the rest. All 256 types are checked, and
    // unlisted ones expect the empty QString that value() returns.
    for (unsigned type = 0; type < 256; ++type)
        QCOMPARE(TagMap::typeName(type << 24 | 0xC40001), names.value(type));
}

void TestTagMap::keyText_data()
{
    QTest::addColumn<unsigned int>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    // With 0 digits the value prints as unsigned decimal. Otherwise "0x" is followed by uppercase
    // hex, zero-padded to the digit count, so 10 with 2 digits gives "0x0A" and 0x1234 gives
    // "0x1234".
    QTest::newRow("decimal") << 1u << 0 << QStringLiteral("1");
    QTest::newRow("unsigned") << 0xFFFFFFFFu << 0 << QStringLiteral("4294967295");
    QTest::newRow("padded hex") << 10u << 2 << QStringLiteral("0x0A");
    QTest::newRow("never cut") << 0x1234u << 2 << QStringLiteral("0x1234");
    QTest::newRow("one digit") << 0u << 1 << QStringLiteral("0x0");
}

void TestTagMap::keyText()
{
    QFETCH(unsigned int, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    EnumMapItem item;
    item.value = value;
    item.digits = digits;
    QCOMPARE(item.keyText(), text);
}

void TestTagMap::builtInMap()
{
    TagMap map;
    map.mergeDirectory(QStringLiteral(":/maps"));
    QVERIFY2(map.errors.isEmpty(), qPrintable(map.errors.join('\n')));
    // 61 keys carry 10 named values in all, and none has help or an icon.
    QCOMPARE(map.count(), 61);
    int enums = 0;
    for (unsigned int key : map.keys()) {
        enums += map.lookup(key)->enums.size();
        QVERIFY(map.lookup(key)->help.isEmpty() && map.lookup(key)->icon.isEmpty());
    }
    QCOMPARE(enums, 10);

    QCOMPARE(map.lookup(0xFFC40000)->name, QStringLiteral("General"));
    QCOMPARE(map.lookup(0x02C40002)->description,
             QStringLiteral("Allow access to configuration data only if debug jumper/DIP-Switch is on."));
    QCOMPARE(map.lookup(0x19C40005)->name, QStringLiteral("Password"));
    QCOMPARE(map.lookup(0x10C40006)->enums.value(3).name, QStringLiteral("270\u00b0"));
    QCOMPARE(map.lookup(0x10C40100)->enums.value(1).name, QStringLiteral("DHCP"));
    QCOMPARE(map.lookup(0x10C40100)->enums.value(1).description, QStringLiteral("Automatic configuration using DHCP"));
    QCOMPARE(map.lookup(0x11C40106)->enums.value(0).name, QStringLiteral("Default"));
    QCOMPARE(map.lookup(0x11C40109)->enums.value(0).name, QStringLiteral("Not set"));
    QCOMPARE(map.lookup(0x03C4010B)->description,
             QStringLiteral("URL scheme for application server (e.g. ws or wss)"));
    // 32 section keys from 0xFFC40200 to 0xFFC4021F are named ttyS0 to ttyS31, all without
    // descriptions.
    for (unsigned n = 0; n < 32; ++n) {
        QCOMPARE(map.lookup(0xFFC40200 + n)->name, QStringLiteral("ttyS%1").arg(n));
        QVERIFY(map.lookup(0xFFC40200 + n)->description.isEmpty());
    }
    QCOMPARE(map.lookup(0x11C40200)->enums.value(0).name, QStringLiteral("Not set"));
    QCOMPARE(map.lookup(0x00C40300)->name, QStringLiteral("Touch calibration"));
    QCOMPARE(map.lookup(0x11C40301)->description, QStringLiteral("TFP410 Deskew"));

    // Every key and text is double-quoted; the help and icon fields are empty.
    QFile file(QStringLiteral(":/maps/kzmap.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A final newline leaves an empty last element, which the isEmpty branch skips.
    const QList<QByteArray> lines = file.readAll().split('\n');
    int separators = 0;
    for (const QByteArray &line : lines) {
        if (line == ",,,,")
            ++separators;
        else if (!line.isEmpty())
            QVERIFY2(line.startsWith("\"0x") && line.endsWith("\",\"\",\"\""), line.constData());
    }
    // Exactly four ",,,," lines may stand outside the quoted form.
    QCOMPARE(separators, 4);
}

// Generates main(), which creates the application object that the icon and pixmap calls need, then
// runs every slot.
QTEST_MAIN(TestTagMap)
#include "tst_tagmap.moc"
