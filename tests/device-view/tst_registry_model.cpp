// The registry model over real 4096-byte images: display, edit and tooltip
// forms per type, parsing of edits, new entries, deletion and the tree.
#include "registry_fixture.h"
#include "registry_model.h"
#include "tagmap.h"

#include "test_tmp.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <crypt.h>
#include <memory>

using namespace RegistryTest;

// Qt Test runs these private slots in declaration order, starting with initTestCase, which builds
// the tag map the later tests share. Each slot ending in _data supplies the rows that the slot of
// the same name without that suffix runs once per row.
class TestRegistryModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void display_data();
    void display();
    void enumWithoutMap();
    void columnsAndRoles();
    void topRow();
    void setData_data();
    void setData();
    void refusedEdits();
    void passwords();
    void insertTag_data();
    void insertTag();
    void insertRefused_data();
    void insertRefused();
    void insertExisting();
    void fullImage();
    void removeRows();
    void nestedSections();
    void damagedSections();
    void noRegistry();
    void dump();

private:
    // Held for the whole run so the folder with extra.csv exists while initTestCase merges it;
    // QTemporaryDir removes the folder when the test object is destroyed.
    std::unique_ptr<QTemporaryDir> dir;
    // Built once in initTestCase from the ":/maps" resources plus extra.csv, then handed by
    // pointer to each Fixture; enumWithoutMap and noRegistry run without it.
    TagMap map;
};

// A model over one image, checked by the model tester all along.
struct Fixture
{
    // The map is set before the handle, and it may be null. The tester attaches last, so it checks
    // the model from its first loaded state. Under the QtTest reporting mode, any broken model
    // rule fails the running test. Tests that write entries with Image::set afterwards call
    // setRegistryHandle again before reading rows.
    explicit Fixture(const TagMap *map = nullptr)
    {
        model.setTagMap(map);
        model.setRegistryHandle(image.root);
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Row 0 under the invisible root is the single top row, which stands for image.root (topRow
    // checks indexToHandle(top) == image.root); every section and entry hangs below it.
    QModelIndex top() const { return model.index(0, 0); }
    // The first row of the root section, in the given column.
    QModelIndex first(int column = 1) const { return model.index(0, column, top()); }

    // Members are built in declaration order, so the image exists before the model reads it. They
    // are destroyed in reverse, so the tester and then the model go before the image.
    Image image;
    RegistryModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

void TestRegistryModel::initTestCase()
{
    // TestTmp supplies the folder template. isValid fails the run at once if the folder could not
    // be made.
    dir = std::make_unique<QTemporaryDir>(TestTmp::folderTemplate(QStringLiteral("regmodel")));
    QVERIFY(dir->isValid());
    const QString extra = dir->filePath(QStringLiteral("extra.csv"));
    QFile file(extra);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each CSV line holds a key, a name, a quoted label and quoted help. A "key:value" key names
    // one value of that key. The Offset help contains markup, used by the tooltip check in
    // display(). Magic names the Int64 value 0x2E, AllOnes names UInt64 4294967295, and Level is
    // an Enum whose item 0x0a reads Fast.
    file.write("0x01C40F01,Offset,\"Signed offset\",\"Shifts <b>all</b>\"\n"
               "0x08C40F06:0x2E,Magic,,\n"
               "0x18C40F09:4294967295,AllOnes,,\n"
               "0x10C40F10,Level,,\n0x10C40F10:0x0a,Fast,,\n");
    file.close();
    // Resource maps go in first and extra.csv second. errors must stay empty, so a bad line in
    // either source fails the whole run here.
    map.mergeDirectory(QStringLiteral(":/maps"));
    map.mergeFile(extra);
    QVERIFY(map.errors.isEmpty());
}

// The expected text uses the machine's own short format, so display checks hold under any system
// locale.
static QString shortDate(const QDate &d)
{
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

static QString shortTime(const QTime &t)
{
    return QLocale::system().toString(t, QLocale::ShortFormat);
}

// Columns: the key, whose top byte picks the type (0x00 Binary, 0x01 Int, 0x11 UInt, 0xFF section
// and so on, as the row names show); the raw stored bytes; and the expected Display, Edit and
// ToolTip role values. An invalid QVariant ("none") means the role gives nothing, for example an
// entry that cannot be edited.
void TestRegistryModel::display_data()
{
    QTest::addColumn<unsigned int>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<QVariant>("edit");
    QTest::addColumn<QVariant>("tip");

    const QVariant none;
    // hundred is a ten-byte pattern repeated ten times. groups is its expected edit text: 100
    // uppercase pairs joined by single spaces, 299 characters in all.
    const QByteArray hundred = QByteArray::fromHex(QByteArray("00112233445566778899").repeated(10));
    QString groups;
    for (int i = 0; i < 100; ++i)
        groups += (i ? " " : "") + QString::fromLatin1(hundred.mid(i, 1).toHex().toUpper());
    QTest::newRow("Binary") << 0x00C40001u << bytes({ 0x0A, 0x1B, 0x2C }) << QVariant("0A 1B 2C") << QVariant("0A 1B 2C") << none;
    // Display stops after 64 bytes. groups.left(64 * 3 - 1) keeps 191 characters, ending on the
    // 64th pair, and " ..." marks the cut. Edit text keeps all 100 bytes.
    QTest::newRow("Binary, 100 bytes") << 0x00C40001u << hundred << QVariant(groups.left(64 * 3 - 1) + " ...")
                                       << QVariant(groups) << none;
    QTest::newRow("Binary, 1024 bytes") << 0x00C40001u << QByteArray(1024, '\x5A')
                                        << QVariant(QString("5A ").repeated(63) + "5A ...")
                                        << QVariant(QString("5A ").repeated(1023) + "5A") << none;
    // At 1025 bytes the display is still cut at 64 pairs, but EditRole gives nothing, so 1024
    // bytes is the largest binary value offered for editing.
    QTest::newRow("Binary, 1025 bytes") << 0x00C40001u << QByteArray(1025, '\x5A')
                                        << QVariant(QString("5A ").repeated(63) + "5A ...") << none << none;
    QTest::newRow("Binary, empty") << 0x00C40001u << QByteArray() << QVariant("") << QVariant("") << none;
    // Integer tooltips show the stored bits as hex: -5 as a 32-bit two's complement is 0xFFFFFFFB.
    QTest::newRow("Int") << 0x01C40001u << le32(-5) << QVariant(-5) << QVariant(-5) << QVariant("0xFFFFFFFB");
    // This key has help in the map, yet the expected tip is the hex form, so display() never swaps
    // in the help text for this row.
    QTest::newRow("Int, help") << 0x01C40F01u << le32(7) << QVariant(7) << QVariant(7) << QVariant("0x00000007");
    // A 3-byte Int is not a valid integer; the bytes are shown in hex, with no edit value and no
    // tip.
    QTest::newRow("Int, 3 bytes") << 0x01C40001u << bytes({ 1, 2, 3 }) << QVariant("01 02 03") << none << none;
    // Value 0 of this key is named "Default" by the resource map. Only the display uses the name;
    // the edit value stays the number.
    QTest::newRow("UInt, named value") << 0x11C40106u << le32(0) << QVariant("Default") << QVariant(0u)
                                       << QVariant("0x00000000");
    QTest::newRow("UInt, top") << 0x11C40106u << le32(0xFFFFFFFF) << QVariant(0xFFFFFFFFu) << QVariant(0xFFFFFFFFu)
                               << QVariant("0xFFFFFFFF");
    QTest::newRow("Int64") << 0x08C40001u << le64(-1234567890123LL) << QVariant(-1234567890123LL)
                           << QVariant(-1234567890123LL) << QVariant("0xFFFFFEE08E04FB35");
    // The map names 0x2E, and the stored 0x100000002E shares those low 32 bits, so the name still
    // matches. The tip pads to 16 hex digits.
    QTest::newRow("Int64, named by its low 32 bits")
        << 0x08C40F06u << le64(0x100000002ELL) << QVariant("Magic") << QVariant(0x100000002ELL)
        << QVariant("0x000000100000002E");
    QTest::newRow("Int64, 4 bytes") << 0x08C40001u << le32(1) << QVariant("01 00 00 00") << none << none;
    QTest::newRow("UInt64") << 0x18C40001u << le64(-1) << QVariant(Q_UINT64_C(18446744073709551615))
                            << QVariant(Q_UINT64_C(18446744073709551615)) << QVariant("0xFFFFFFFFFFFFFFFF");
    QTest::newRow("UInt64, named") << 0x18C40F09u << le64(0xFFFFFFFFLL) << QVariant("AllOnes")
                                   << QVariant(Q_UINT64_C(0xFFFFFFFF)) << QVariant("0x00000000FFFFFFFF");
    // Bool is true when any stored byte is non-zero: bytes 0,3 give True, and no bytes at all give
    // False.
    QTest::newRow("Bool false") << 0x02C40001u << bytes({ 0 }) << QVariant("False") << QVariant(false) << none;
    QTest::newRow("Bool, any byte set") << 0x02C40001u << bytes({ 0, 3 }) << QVariant("True") << QVariant(true) << none;
    QTest::newRow("Bool, no bytes") << 0x02C40001u << QByteArray() << QVariant("False") << QVariant(false) << none;
    QTest::newRow("String") << 0x03C40001u << QByteArray("Z\xC3\xBCrich") << QVariant(QString::fromUtf8("Z\xC3\xBCrich"))
                            << QVariant(QString::fromUtf8("Z\xC3\xBCrich")) << none;
    // Dates are a signed 32-bit day count from 1990-01-01, so 0 gives that day and -1 gives
    // 1989-12-31.
    QTest::newRow("Date") << 0x04C40001u << le32(0) << QVariant(shortDate(QDate(1990, 1, 1)))
                          << QVariant(QDate(1990, 1, 1)) << none;
    QTest::newRow("Date, before 1990") << 0x04C40001u << le32(-1) << QVariant(shortDate(QDate(1989, 12, 31)))
                                       << QVariant(QDate(1989, 12, 31)) << none;
    // Times are seconds: 3661 = 3600 + 60 + 1 gives 01:01:01. 86405 is past a full day of 86400
    // seconds, and wraps to 00:00:05.
    QTest::newRow("Time") << 0x05C40001u << le32(3661) << QVariant(shortTime(QTime(1, 1, 1)))
                          << QVariant(QTime(1, 1, 1)) << none;
    QTest::newRow("Time wraps at 24 hours") << 0x05C40001u << le32(86405) << QVariant(shortTime(QTime(0, 0, 5)))
                                            << QVariant(QTime(0, 0, 5)) << none;
    const QDateTime when(QDate(1990, 1, 2), QTime(2, 0), Qt::UTC);
    // A DateTime is a day count followed by seconds, read as UTC: day 1 is 1990-01-02 and 7200
    // seconds is 02:00. The 4-byte form below lacks the seconds and falls back to hex.
    QTest::newRow("DateTime") << 0x06C40001u << le32(1) + le32(7200)
                              << QVariant(QLocale::system().toString(when, QLocale::system().dateTimeFormat(QLocale::ShortFormat)))
                              << QVariant(when) << none;
    QTest::newRow("DateTime, 4 bytes") << 0x06C40001u << le32(1) << QVariant("01 00 00 00") << none << none;
    // Each byte is written least significant bit first, so 0x01 reads 10000000 and 0x80 reads
    // 00000001.
    QTest::newRow("BitArray") << 0x07C40001u << bytes({ 0x01, 0x80 }) << QVariant("10000000 00000001")
                              << QVariant("10000000 00000001") << none;
    // 0x0F reads 11110000. Display stops after 8 byte groups with " ..."; the edit text holds all
    // 9.
    QTest::newRow("BitArray, 9 bytes") << 0x07C40001u << QByteArray(9, '\x0F')
                                       << QVariant(QString("11110000 ").repeated(7) + "11110000 ...")
                                       << QVariant(QString("11110000 ").repeated(8) + "11110000") << none;
    // As with Binary, a value past 1024 bytes keeps its shortened display but offers no edit
    // value.
    QTest::newRow("BitArray, 1025 bytes") << 0x07C40001u << QByteArray(1025, '\0')
                                          << QVariant(QString("00000000 ").repeated(7) + "00000000 ...") << none << none;
    // Enum display joins the number and the item name from the map. Item 0x0a was written in hex
    // in extra.csv, so it shows as "0x0A - Fast". A value with no item, or a key not in the map,
    // shows the plain number. A length other than 4 shows hex bytes and cannot be edited.
    QTest::newRow("Enum") << 0x10C40100u << le32(2) << QVariant("2 - Static") << QVariant(2) << none;
    QTest::newRow("Enum, hex key text") << 0x10C40F10u << le32(10) << QVariant("0x0A - Fast") << QVariant(10) << none;
    QTest::newRow("Enum, no such item") << 0x10C40100u << le32(9) << QVariant(9) << QVariant(9) << none;
    QTest::newRow("Enum, wrong length") << 0x10C40100u << bytes({ 2, 0 }) << QVariant("02 00") << none << none;
    QTest::newRow("Enum, key not in the map") << 0x10C40001u << le32(-1) << QVariant(-1) << QVariant(-1) << none;
    QTest::newRow("IPv4") << 0x14C40101u << bytes({ 192, 0, 2, 1 }) << QVariant("192.0.2.1") << QVariant("192.0.2.1") << none;
    QTest::newRow("IPv4, zero") << 0x14C40101u << le32(0) << QVariant("Not set") << QVariant("0.0.0.0") << none;
    QTest::newRow("MAC") << 0x15C40001u << bytes({ 0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC }) << QVariant("00:11:22:AA:BB:CC")
                         << QVariant("00:11:22:AA:BB:CC") << none;
    QTest::newRow("MAC, zero") << 0x15C40001u << QByteArray(6, '\0') << QVariant("Not set")
                               << QVariant("00:00:00:00:00:00") << none;
    QTest::newRow("IPv6") << 0x16C40001u << QByteArray::fromHex("20010db8000000000000000000000001")
                          << QVariant("2001:db8::1") << QVariant("2001:db8::1") << none;
    QTest::newRow("IPv6, zero") << 0x16C40001u << QByteArray(16, '\0') << QVariant("::") << QVariant("::") << none;
    // A password never shows its stored bytes: both roles give "Set" or "Empty".
    QTest::newRow("Password set") << 0x19C40005u << passwordText() << QVariant("Set") << QVariant("Set") << none;
    QTest::newRow("Password empty") << 0x19C40005u << QByteArray() << QVariant("Empty") << QVariant("Empty") << none;
    // A 4-byte point holds two 16-bit coordinates and an 8-byte point two 32-bit ones. Any other
    // length, such as 5 bytes, reads as 0,0.
    QTest::newRow("point") << 0x20C40001u << le16(-5) + le16(3) << QVariant("-5,3") << QVariant("-5,3") << none;
    QTest::newRow("point, 8 bytes") << 0x20C40001u << le32(70000) + le32(-1) << QVariant("70000,-1")
                                    << QVariant("70000,-1") << none;
    QTest::newRow("point, 5 bytes") << 0x20C40001u << QByteArray(5, '\1') << QVariant("0,0") << QVariant("0,0") << none;
    // A size is width then height, shown as WxH. Zero by zero displays "Not set" but edits as 0x0.
    QTest::newRow("size") << 0x22C40008u << le16(800) + le16(480) << QVariant("800x480") << QVariant("800x480") << none;
    QTest::newRow("size, 0 by 0") << 0x22C40008u << le32(0) << QVariant("Not set") << QVariant("0x0") << none;
    // A rectangle is stored as x, y, width, height and shown as WxH+X+Y, with the sign taken from
    // each offset (x = -5 gives "-5"). It uses 16-bit fields in 8 bytes and 32-bit fields in 16
    // bytes.
    QTest::newRow("rectangle") << 0x21C40001u << le16(0) + le16(0) + le16(640) + le16(480) << QVariant("640x480+0+0")
                               << QVariant("640x480+0+0") << none;
    QTest::newRow("rectangle, 16 bytes") << 0x21C40001u << le32(-5) + le32(3) + le32(10) + le32(20)
                                         << QVariant("10x20-5+3") << QVariant("10x20-5+3") << none;
    // Every field is 0x7FFFFFFF, so x + width = 4294967294 overflows signed 32 bits. The text is
    // still shown as stored, not "Not set".
    QTest::newRow("rectangle, far corner beyond 32 bits")
        << 0x21C40001u << le32(0x7FFFFFFF) + le32(0x7FFFFFFF) + le32(0x7FFFFFFF) + le32(0x7FFFFFFF)
        << QVariant("2147483647x2147483647+2147483647+2147483647")
        << QVariant("2147483647x2147483647+2147483647+2147483647") << none;
    // A zero width gives "Not set" on display while the edit text still carries the stored
    // numbers. A 4-byte value fits neither layout and edits as all zeros.
    QTest::newRow("rectangle, no width") << 0x21C40001u << le16(1) + le16(2) + le16(0) + le16(20) << QVariant("Not set")
                                         << QVariant("0x20+1+2") << none;
    QTest::newRow("rectangle, 4 bytes") << 0x21C40001u << le32(7) << QVariant("Not set") << QVariant("0x0+0+0") << none;
    // Type 0x09 has no form of its own: hex bytes, no edit value, no tip.
    QTest::newRow("unlisted type") << 0x09C40001u << bytes({ 0xDE, 0xAD }) << QVariant("DE AD") << none << none;
}

// Each row writes one entry into the otherwise empty root, reloads the model, and reads row 0,
// column 1 of the top row in three roles.
void TestRegistryModel::display()
{
    QFETCH(unsigned int, key);
    QFETCH(QByteArray, value);
    QFETCH(QVariant, display);
    QFETCH(QVariant, edit);
    QFETCH(QVariant, tip);

    Fixture f(&map);
    QVERIFY(f.image.set(f.image.root, key, value));
    f.model.setRegistryHandle(f.image.root);
    const QModelIndex index = f.first(1);
    QCOMPARE(index.data(Qt::DisplayRole), display);
    QCOMPARE(index.data(Qt::EditRole), edit);
    const TagMapItem *item = map.lookup(key);
    // A row that expects no tip of its own checks instead for the key's map help wrapped in HTML
    // and BODY tags; rows whose keys have no help still expect no tip.
    if (!tip.isValid() && item && !item->help.isEmpty())
        tip = "<HTML><BODY>" + item->help + "</BODY></HTML>";
    QCOMPARE(index.data(Qt::ToolTipRole), tip);
}

// Without a map, an Enum shows its raw number and the name column shows the key as eight hex
// digits. The name column has no icon and the description column is empty.
void TestRegistryModel::enumWithoutMap()
{
    Fixture f;
    QVERIFY(f.image.set(f.image.root, 0x10C40100, le32(2)));
    f.model.setRegistryHandle(f.image.root);
    QCOMPARE(f.first(1).data(), QVariant(2));
    QCOMPARE(f.first(0).data(), QVariant("0x10C40100"));
    QCOMPARE(f.first(0).data(Qt::DecorationRole), QVariant());
    QCOMPARE(f.first(2).data(), QVariant());
}

// fillEveryType lays out sections General (row 0), the 0xFFC40100 section (row 1), Serial (row 2)
// and an unmapped section at row 4. The checks cover the name, value and description columns of
// section and value rows, plus flags, buddies, icons, size hints and headers.
void TestRegistryModel::columnsAndRoles()
{
    Fixture f(&map);
    f.image.fillEveryType();
    f.model.setRegistryHandle(f.image.root);
    const QModelIndex general = f.first(0);
    QCOMPARE(general.data(), QVariant("General"));
    QCOMPARE(general.data(RegistryModel::TypeRole), QVariant(0xFFu));
    QCOMPARE(general.data(RegistryModel::KeyRole), QVariant(0xFFC40000u));
    QCOMPARE(general.sibling(0, 1).data(), QVariant());
    QCOMPARE(general.sibling(0, 2).data(), QVariant("General configuration"));
    // Section rows are selectable but not editable, and have no buddy to send an editor to.
    QCOMPARE(f.model.flags(general), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QVERIFY(!f.model.buddy(general).isValid());

    const QModelIndex clock = f.model.index(2, 0, general);
    QCOMPARE(clock.data(), QVariant("CPU Clock"));
    QCOMPARE(clock.data(Qt::ToolTipRole), QVariant("UInt 0x11C40004"));
    QCOMPARE(clock.sibling(2, 2).data(), QVariant("CPU Clock frequency"));
    QCOMPARE(clock.data(RegistryModel::TypeRole), QVariant(0x11u));
    // The name and description columns both hand editing to the value column. Only that column
    // carries ItemIsEditable.
    QCOMPARE(f.model.buddy(clock), clock.sibling(2, 1));
    QCOMPARE(f.model.buddy(clock.sibling(2, 2)), clock.sibling(2, 1));
    QCOMPARE(f.model.flags(clock.sibling(2, 1)), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    QCOMPARE(f.model.flags(clock.sibling(2, 2)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(clock.sibling(2, 2).data(Qt::ToolTipRole), QVariant());

    // A section missing from the map is named by its hex key, and its tooltip says "Section". An
    // unmapped value type gets a "Tag" tooltip.
    const QModelIndex own = f.model.index(4, 0, f.top());
    QCOMPARE(own.data(), QVariant("0xFFC40F00"));
    QCOMPARE(own.data(Qt::ToolTipRole), QVariant("Section 0xFFC40F00"));
    const QModelIndex unlisted = f.model.index(11, 0, own);
    QCOMPARE(unlisted.data(RegistryModel::KeyRole), QVariant(0x09C40F0Cu));
    QCOMPARE(unlisted.data(Qt::ToolTipRole), QVariant("Tag 0x09C40F0C"));

    // Icons by type, sizes per column, headers.
    const QImage folder = QIcon(":/icons/i16_folder.png").pixmap(16).toImage();
    QCOMPARE(general.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage(), folder);
    QCOMPARE(clock.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage(),
             QIcon(":/icons/i16_uint.png").pixmap(16).toImage());
    QCOMPARE(clock.sibling(2, 1).data(Qt::DecorationRole), QVariant());
    // Width hints are 140 for the name column, 220 for the value and 0 for the description, each
    // 20 high. The vertical header numbers rows from 1, so row 4 is "5".
    QCOMPARE(clock.data(Qt::SizeHintRole), QVariant(QSize(140, 20)));
    QCOMPARE(clock.sibling(2, 1).data(Qt::SizeHintRole), QVariant(QSize(220, 20)));
    QCOMPARE(clock.sibling(2, 2).data(Qt::SizeHintRole), QVariant(QSize(0, 20)));
    QCOMPARE(f.model.headerData(0, Qt::Horizontal), QVariant("Tag"));
    QCOMPARE(f.model.headerData(1, Qt::Horizontal), QVariant("Value"));
    QCOMPARE(f.model.headerData(2, Qt::Horizontal), QVariant("Description"));
    QCOMPARE(f.model.headerData(4, Qt::Vertical), QVariant("5"));
    QCOMPARE(f.model.headerData(0, Qt::Horizontal, Qt::ToolTipRole), QVariant());
}

void TestRegistryModel::topRow()
{
    Fixture f(&map);
    f.image.fillEveryType();
    f.model.setRegistryHandle(f.image.root);
    QCOMPARE(f.model.rowCount(), 1);
    const QModelIndex top = f.top();
    QCOMPARE(top.data(), QVariant("Root"));
    // rootLabel is a public field read on each data call. Changing it renames the top row with no
    // reset or signal.
    f.model.rootLabel = QStringLiteral("Config");
    QCOMPARE(top.data(), QVariant("Config"));
    // The top row reports type 255 and key 0xFFFFFFFF. Its value column is neither editable nor
    // writable.
    QCOMPARE(top.data(RegistryModel::TypeRole), QVariant(255));
    QCOMPARE(top.data(RegistryModel::KeyRole), QVariant(0xFFFFFFFFu));
    QCOMPARE(top.data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage(),
             QIcon(":/icons/i16_folder.png").pixmap(16).toImage());
    QCOMPARE(top.sibling(0, 1).data(), QVariant());
    QCOMPARE(top.data(Qt::ToolTipRole), QVariant());
    QCOMPARE(f.model.rowCount(top), 5);
    QVERIFY(!f.model.buddy(top).isValid());
    QCOMPARE(f.model.flags(top.sibling(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QVERIFY(!f.model.setData(top.sibling(0, 1), QStringLiteral("x")));
    QCOMPARE(f.model.indexToHandle(top), f.image.root);
}

// Every row starts from the single byte 0x55 (old). Refused input must leave it as it was, and
// input equal to what is already shown writes nothing.
void TestRegistryModel::setData_data()
{
    QTest::addColumn<unsigned int>("key");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("stored");

    const QByteArray old = bytes({ 0x55 });
    // Binary takes hex pairs in any case with blanks between them. A trailing lone digit is
    // dropped ("0A1" stores 0A), while a blank inside a pair or a non-hex digit refuses the whole
    // input.
    QTest::newRow("Binary") << 0x00C40001u << QVariant("0a 1B2c") << true << bytes({ 0x0A, 0x1B, 0x2C });
    QTest::newRow("Binary, leading blanks") << 0x00C40001u << QVariant("  0a\t1b  ") << true << bytes({ 0x0A, 0x1B });
    QTest::newRow("Binary, odd character ignored") << 0x00C40001u << QVariant("0A1") << true << bytes({ 0x0A });
    QTest::newRow("Binary, not hex") << 0x00C40001u << QVariant("0G") << false << old;
    QTest::newRow("Binary, blank inside a group") << 0x00C40001u << QVariant("0 A") << false << old;
    QTest::newRow("Binary, empty") << 0x00C40001u << QVariant("") << true << QByteArray();
    // Bits are read eight at a time, least significant first: "10000000" stores 0x01, and the
    // incomplete group "01" is dropped. "0000000111111110" gives 0x80 then 0x7F.
    QTest::newRow("BitArray") << 0x07C40001u << QVariant("10000000 01") << true << bytes({ 0x01 });
    QTest::newRow("BitArray, two bytes") << 0x07C40001u << QVariant("0000000111111110") << true << bytes({ 0x80, 0x7F });
    QTest::newRow("BitArray, not a bit") << 0x07C40001u << QVariant("1000000x") << false << old;
    QTest::newRow("Int, text") << 0x01C40001u << QVariant("-5") << true << le32(-5);
    // Int takes text or numbers but only within signed 32 bits, so 2147483648 is refused.
    QTest::newRow("Int, number") << 0x01C40001u << QVariant(2147483647) << true << le32(2147483647);
    QTest::newRow("Int, beyond 32 bits") << 0x01C40001u << QVariant("4294967297") << false << old;
    QTest::newRow("Int, above INT_MAX") << 0x01C40001u << QVariant("2147483648") << false << old;
    QTest::newRow("Int, not a number") << 0x01C40001u << QVariant("abc") << false << old;
    QTest::newRow("UInt, top") << 0x11C40001u << QVariant(0xFFFFFFFFu) << true << le32(0xFFFFFFFF);
    // A double from a spin box is accepted when whole and within 0..0xFFFFFFFF. 4294967296.0 and
    // 1.5 are refused.
    QTest::newRow("UInt, from a spin box") << 0x11C40001u << QVariant(4294967295.0) << true << le32(0xFFFFFFFF);
    QTest::newRow("UInt, beyond") << 0x11C40001u << QVariant(4294967296.0) << false << old;
    QTest::newRow("UInt, fraction") << 0x11C40001u << QVariant(1.5) << false << old;
    QTest::newRow("UInt, negative") << 0x11C40001u << QVariant("-1") << false << old;
    // An Enum stores 0xFFFFFFFF unchanged as the same four bytes as -1.
    QTest::newRow("Enum, unsigned pattern") << 0x10C40001u << QVariant(0xFFFFFFFFu) << true << le32(-1);
    QTest::newRow("Enum, text") << 0x10C40001u << QVariant("7") << true << le32(7);
    // 64-bit input accepts a 0x or 0X prefix. For Int64, anything past LLONG_MAX is refused, such
    // as 0x8000000000000000.
    QTest::newRow("Int64, hex") << 0x08C40001u << QVariant("0x7FFFFFFFFFFFFFFF") << true << le64(LLONG_MAX);
    QTest::newRow("Int64, hex too big") << 0x08C40001u << QVariant("0x8000000000000000") << false << old;
    QTest::newRow("Int64, smallest") << 0x08C40001u << QVariant("-9223372036854775808") << true << le64(LLONG_MIN);
    QTest::newRow("Int64, junk") << 0x08C40001u << QVariant("12x") << false << old;
    QTest::newRow("UInt64, hex") << 0x18C40001u << QVariant("0XFFFFFFFFFFFFFFFF") << true << le64(-1);
    QTest::newRow("UInt64, decimal") << 0x18C40001u << QVariant("18446744073709551615") << true << le64(-1);
    QTest::newRow("UInt64, negative") << 0x18C40001u << QVariant("-1") << false << old;
    // 0x55 is already true, so true writes nothing. False writes a single zero byte.
    QTest::newRow("Bool, true kept as stored") << 0x02C40001u << QVariant(true) << true << old;
    QTest::newRow("Bool, false") << 0x02C40001u << QVariant(false) << true << bytes({ 0 });
    QTest::newRow("String") << 0x03C40001u << QVariant(QString::fromUtf8("Z\xC3\xBCrich")) << true
                            << QByteArray("Z\xC3\xBCrich");
    // Edits store the day count from 1990-01-01: 1990-02-01 is day 31. Earlier dates are refused,
    // though display() can show them.
    QTest::newRow("Date") << 0x04C40001u << QVariant(QDate(1990, 1, 1)) << true << le32(0);
    QTest::newRow("Date, before 1990") << 0x04C40001u << QVariant(QDate(1989, 12, 31)) << false << old;
    QTest::newRow("Date, text") << 0x04C40001u << QVariant("1990-02-01") << true << le32(31);
    // Milliseconds are dropped: 01:01:01.900 stores 3661.
    QTest::newRow("Time") << 0x05C40001u << QVariant(QTime(1, 1, 1, 900)) << true << le32(3661);
    QTest::newRow("Time, invalid") << 0x05C40001u << QVariant(QTime()) << false << old;
    QTest::newRow("DateTime") << 0x06C40001u << QVariant(QDateTime(QDate(1990, 1, 2), QTime(2, 0), Qt::UTC)) << true
                              << le32(1) + le32(7200);
    QTest::newRow("DateTime, before 1990")
        << 0x06C40001u << QVariant(QDateTime(QDate(1989, 12, 31), QTime(23, 0), Qt::UTC)) << false << old;
    QTest::newRow("IPv4") << 0x14C40001u << QVariant("192.0.2.7") << true << bytes({ 192, 0, 2, 7 });
    // Empty address text stores all zeros: 4 bytes for IPv4, 16 for IPv6. An address of the other
    // family is refused.
    QTest::newRow("IPv4, empty") << 0x14C40001u << QVariant("") << true << le32(0);
    QTest::newRow("IPv4, an IPv6 address") << 0x14C40001u << QVariant("::1") << false << old;
    QTest::newRow("IPv4, octet too big") << 0x14C40001u << QVariant("300.1.1.1") << false << old;
    QTest::newRow("IPv6") << 0x16C40001u << QVariant("2001:db8::7") << true
                          << QByteArray::fromHex("20010db8000000000000000000000007");
    QTest::newRow("IPv6, empty") << 0x16C40001u << QVariant("") << true << QByteArray(16, '\0');
    QTest::newRow("IPv6, an IPv4 address") << 0x16C40001u << QVariant("192.0.2.1") << false << old;
    // A MAC accepts colons or dashes, not both, in any hex case. "0:11:22:33:44:55" is one
    // character short of 17 and is refused. Empty text stores six zero bytes.
    QTest::newRow("MAC, colons") << 0x15C40001u << QVariant("00:11:22:aa:BB:cc") << true
                                 << bytes({ 0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC });
    QTest::newRow("MAC, dashes") << 0x15C40001u << QVariant("00-11-22-33-44-55") << true
                                 << bytes({ 0x00, 0x11, 0x22, 0x33, 0x44, 0x55 });
    QTest::newRow("MAC, mixed") << 0x15C40001u << QVariant("00:11-22:33:44:55") << false << old;
    QTest::newRow("MAC, 16 characters") << 0x15C40001u << QVariant("0:11:22:33:44:55") << false << old;
    QTest::newRow("MAC, empty") << 0x15C40001u << QVariant("") << true << QByteArray(6, '\0');
    // Point parsing keeps only signs and digits around the comma ("a5b, y3" gives 5,3). Values
    // needing more than 16 bits switch to the 8-byte form, and values past 32 bits are refused.
    QTest::newRow("point, negative") << 0x20C40001u << QVariant("-5,3") << true << le16(-5) + le16(3);
    QTest::newRow("point, digits only") << 0x20C40001u << QVariant("a5b, y3") << true << le16(5) + le16(3);
    QTest::newRow("point, wide") << 0x20C40001u << QVariant("70000,1") << true << le32(70000) + le32(1);
    QTest::newRow("point, one part") << 0x20C40001u << QVariant("5") << false << old;
    QTest::newRow("point, empty part") << 0x20C40001u << QVariant("5,-") << false << old;
    QTest::newRow("point, beyond 32 bits") << 0x20C40001u << QVariant("3000000000,1") << false << old;
    // Size accepts x or X between width and height, and a negative width passes.
    QTest::newRow("size") << 0x22C40001u << QVariant("640X480") << true << le16(640) + le16(480);
    QTest::newRow("size, negative") << 0x22C40001u << QVariant("-1x2") << true << le16(-1) + le16(2);
    QTest::newRow("size, beyond 32 bits") << 0x22C40001u << QVariant("1x99999999999") << false << old;
    // The text is WxH+X+Y but the storage order is x, y, width, height. Only the first match in
    // the text is used. 70000 needs 32 bits, so all four fields widen.
    QTest::newRow("rectangle") << 0x21C40001u << QVariant("640x480+0+0") << true
                               << le16(0) + le16(0) + le16(640) + le16(480);
    QTest::newRow("rectangle, signs") << 0x21C40001u << QVariant("640X480-10+20") << true
                                      << le16(-10) + le16(20) + le16(640) + le16(480);
    QTest::newRow("rectangle, first match") << 0x21C40001u << QVariant("at 1x2+3+4 or 5x6+7+8") << true
                                            << le16(3) + le16(4) + le16(1) + le16(2);
    QTest::newRow("rectangle, wide") << 0x21C40001u << QVariant("70000x1+0-1") << true
                                     << le32(0) + le32(-1) + le32(70000) + le32(1);
    QTest::newRow("rectangle, no y") << 0x21C40001u << QVariant("10x20+1") << false << old;
    QTest::newRow("rectangle, beyond 32 bits") << 0x21C40001u << QVariant("1x1+3000000000+0") << false << old;
}

void TestRegistryModel::setData()
{
    QFETCH(unsigned int, key);
    QFETCH(QVariant, input);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, stored);

    Fixture f(&map);
    QVERIFY(f.image.set(f.image.root, key, bytes({ 0x55 })));
    // reg_clean clears the mark left by Image::set, so isDirty afterwards reports only what
    // setData wrote.
    reg_clean(f.image.root);
    f.model.setRegistryHandle(f.image.root);
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    const QModelIndex index = f.first(1);
    QCOMPARE(f.model.setData(index, input), accepted);
    QCOMPARE(f.image.value(f.image.root, key), stored);
    // An edit to the value shown already writes nothing.
    const bool written = accepted && stored != bytes({ 0x55 });
    QCOMPARE(changed.count(), written ? 1 : 0);
    QCOMPARE(f.model.isDirty(), written);
    if (written)
        QCOMPARE(changed.at(0).at(0).toModelIndex(), index);
}

// Edits are refused on an unlisted type, on a section's value column, on the name and description
// columns, in any role but EditRole, and on an invalid index. None of them may mark the model
// dirty.
void TestRegistryModel::refusedEdits()
{
    Fixture f(&map);
    f.image.fillEveryType();
    f.model.setRegistryHandle(f.image.root);
    const QModelIndex own = f.model.index(4, 0, f.top());
    const QModelIndex unlisted = f.model.index(11, 1, own);
    QVERIFY(!f.model.setData(unlisted, QStringLiteral("00")));
    QVERIFY(!f.model.setData(own.sibling(own.row(), 1), QStringLiteral("00")));
    const QModelIndex offset = f.model.index(0, 1, own);
    QVERIFY(!f.model.setData(offset.sibling(0, 0), 3));
    QVERIFY(!f.model.setData(offset.sibling(0, 2), 3));
    QVERIFY(!f.model.setData(offset, 3, Qt::DisplayRole));
    QVERIFY(!f.model.setData(QModelIndex(), 3));
    QVERIFY(!f.model.isDirty());
}

void TestRegistryModel::passwords()
{
    Fixture f(&map);
    QVERIFY(f.image.set(f.image.root, 0x19C40005, QByteArray()));
    f.model.setRegistryHandle(f.image.root);
    const QModelIndex index = f.first(1);

    // Setting a password stores a crypt string, not the text. The check below hashes the UTF-8
    // bytes, so the accented character is encoded as UTF-8.
    QVERIFY(f.model.setData(index, QStringLiteral("s\u00e9cret")));
    const QByteArray first = f.image.value(f.image.root, 0x19C40005);
    // 34 = "$1$" (3) + an 8-character salt + "$" at index 11 + a 22-character hash. The $1$ prefix
    // selects the MD5-based crypt scheme.
    QCOMPARE(first.size(), 34);
    QVERIFY(first.startsWith("$1$"));
    QCOMPARE(first.at(11), '$');
    const QByteArray alphabet("./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    for (int i = 3; i < 34; ++i)
        if (i != 11)
            QVERIFY2(alphabet.contains(first.at(i)), first.constData());
    // crypt_r is given the stored string as its setting. It reuses the salt from it and must
    // reproduce the same string, which confirms the hash was made from this password.
    auto data = std::make_unique<crypt_data>();
    QCOMPARE(QByteArray(crypt_r(QStringLiteral("s\u00e9cret").toUtf8().constData(), first.constData(), data.get())), first);
    QCOMPARE(index.data(), QVariant("Set"));
    QVERIFY(!index.data(Qt::ToolTipRole).toString().contains("cret"));

    // A new salt every time, even for the same password.
    QVERIFY(f.model.setData(index, QStringLiteral("s\u00e9cret")));
    const QByteArray second = f.image.value(f.image.root, 0x19C40005);
    QVERIFY(second != first);
    QCOMPARE(QByteArray(crypt_r(QStringLiteral("s\u00e9cret").toUtf8().constData(), second.constData(), data.get())), second);

    // The text "Set" is a password like any other, not the shown value.
    QVERIFY(f.model.setData(index, QStringLiteral("Set")));
    QCOMPARE(f.image.value(f.image.root, 0x19C40005).size(), 34);

    // An empty string empties the value but keeps the entry, which now displays "Empty". Neither
    // the tooltip nor the dump may contain the password text.
    QVERIFY(f.model.setData(index, QString()));
    QCOMPARE(f.image.value(f.image.root, 0x19C40005), QByteArray());
    QVERIFY(reg_query_value(f.image.root, 0x19C40005, nullptr));
    QCOMPARE(index.data(), QVariant("Empty"));
    QVERIFY(!f.model.dump().contains("cret"));
}

// The default value a new entry gets for each creatable type, and how that value displays.
// Sections store no value and show nothing.
void TestRegistryModel::insertTag_data()
{
    QTest::addColumn<unsigned int>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QVariant>("display");

    const QDate epoch(1990, 1, 1);
    QTest::newRow("Binary") << 0x00C40001u << QByteArray() << QVariant("");
    QTest::newRow("Int") << 0x01C40001u << QByteArray(4, '\0') << QVariant(0);
    QTest::newRow("Bool") << 0x02C40001u << QByteArray(1, '\0') << QVariant("False");
    QTest::newRow("String") << 0x03C40001u << QByteArray() << QVariant("");
    QTest::newRow("Date") << 0x04C40001u << QByteArray(4, '\0') << QVariant(shortDate(epoch));
    QTest::newRow("Time") << 0x05C40001u << QByteArray(4, '\0') << QVariant(shortTime(QTime(0, 0)));
    QTest::newRow("DateTime") << 0x06C40001u << QByteArray(8, '\0')
                              << QVariant(QLocale::system().toString(QDateTime(epoch, QTime(0, 0), Qt::UTC),
                                                                      QLocale::system().dateTimeFormat(QLocale::ShortFormat)));
    QTest::newRow("BitArray") << 0x07C40001u << QByteArray() << QVariant("");
    QTest::newRow("Int64") << 0x08C40001u << QByteArray(8, '\0') << QVariant(0LL);
    QTest::newRow("Enum") << 0x10C40100u << QByteArray(4, '\0') << QVariant("0 - Disabled");
    QTest::newRow("UInt") << 0x11C40001u << QByteArray(4, '\0') << QVariant(0u);
    QTest::newRow("IPv4") << 0x14C40001u << QByteArray(4, '\0') << QVariant("Not set");
    QTest::newRow("MAC") << 0x15C40001u << QByteArray(6, '\0') << QVariant("Not set");
    QTest::newRow("IPv6") << 0x16C40001u << QByteArray(16, '\0') << QVariant("::");
    QTest::newRow("UInt64") << 0x18C40001u << QByteArray(8, '\0') << QVariant(Q_UINT64_C(0));
    QTest::newRow("point") << 0x20C40001u << QByteArray(4, '\0') << QVariant("0,0");
    QTest::newRow("rectangle") << 0x21C40001u << QByteArray(8, '\0') << QVariant("Not set");
    QTest::newRow("size") << 0x22C40001u << QByteArray(4, '\0') << QVariant("Not set");
    QTest::newRow("section") << 0xFFC40001u << QByteArray() << QVariant();
}

// The root already holds one string entry, so the new key is expected at row 1, after it. The
// parent is passed as column 1 of the top row, yet the returned index is in column 0.
void TestRegistryModel::insertTag()
{
    QFETCH(unsigned int, key);
    QFETCH(QByteArray, value);
    QFETCH(QVariant, display);

    Fixture f(&map);
    QVERIFY(f.image.set(f.image.root, 0x03C40F00, QByteArray("first")));
    f.model.setRegistryHandle(f.image.root);
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    // The selection may be any column of the section's row.
    const QModelIndex index = f.model.insertTag(f.top().sibling(0, 1), key);
    QVERIFY(index.isValid());
    QCOMPARE(index.row(), 1);
    QCOMPARE(index.column(), 0);
    QCOMPARE(index.parent(), f.top());
    QCOMPARE(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row.
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(index.data(RegistryModel::KeyRole), QVariant(key));
    QCOMPARE(index.sibling(1, 1).data(), display);
    // A key whose top byte is 0xFF makes a section, looked up as such. Any other key makes a value
    // compared byte for byte.
    if (key >> 24 == 0xFF)
        QVERIFY(reg_find_section(f.image.root, key));
    else
        QCOMPARE(f.image.value(f.image.root, key), value);
    QVERIFY(f.model.isDirty());
}

// Keys insertTag must refuse: passwords, types with no form (0x09, 0x23, 0xFE), a key with a zero
// id, and the root key.
void TestRegistryModel::insertRefused_data()
{
    QTest::addColumn<unsigned int>("key");
    QTest::newRow("Password") << 0x19C40005u;
    QTest::newRow("type 0x09") << 0x09C40001u;
    QTest::newRow("type 0x23") << 0x23C40001u;
    QTest::newRow("type 0xFE") << 0xFEC40001u;
    QTest::newRow("value without an id") << 0x01000000u;
    QTest::newRow("root key") << 0xFFFFFFFFu;
}

void TestRegistryModel::insertRefused()
{
    QFETCH(unsigned int, key);
    Fixture f(&map);
    f.image.fillEveryType();
    f.model.setRegistryHandle(f.image.root);
    // used() gives the bytes in use, so the check below shows the image untouched, not just the
    // same length.
    const QByteArray before = f.image.used();
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
    const QModelIndex own = f.model.index(4, 0, f.top());
    QVERIFY(!f.model.insertTag(own, key).isValid());
    QVERIFY(!f.model.insertTag(QModelIndex(), key).isValid());
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(f.image.used(), before);
    QVERIFY(!f.model.isDirty());
}

// Inserting a key that already exists returns its current row, whether value or section, with no
// insertion and no dirty mark.
void TestRegistryModel::insertExisting()
{
    Fixture f(&map);
    f.image.fillEveryType();
    f.model.setRegistryHandle(f.image.root);
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    const QModelIndex network = f.model.index(1, 0, f.top());
    const QModelIndex mode = f.model.insertTag(network, 0x10C40100);
    QCOMPARE(mode, f.model.index(0, 0, network));
    QCOMPARE(f.model.insertTag(f.top(), 0xFFC40100), network);
    QCOMPARE(inserted.count(), 0);
    QVERIFY(!f.model.isDirty());

    // A value under a value row goes nowhere: the row stands for no section.
    QVERIFY(!f.model.insertTag(mode, 0x03C40001).isValid());
}

void TestRegistryModel::fullImage()
{
    Fixture f(&map);
    // Root header 8 + entry header 8 + 4072 data bytes leaves 8 bytes free.
    QVERIFY(f.image.set(f.image.root, 0x00C40001, QByteArray(4072, '\x11')));
    QCOMPARE(reg_used_size(f.image.root), 4088u);
    f.model.setRegistryHandle(f.image.root);
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);

    QVERIFY(!f.model.insertTag(f.top(), 0x01C40002).isValid()); // 8 + 4 bytes
    QCOMPARE(inserted.count(), 0);
    QVERIFY(f.model.insertTag(f.top(), 0x03C40002).isValid()); // 8 + 0 bytes: fits exactly
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(reg_used_size(f.image.root), 4096u);
    // The image is now full, so a section entry is refused as well.
    QVERIFY(!f.model.insertTag(f.top(), 0xFFC40002).isValid());
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(reset.count(), 0);

    // A value that would grow past the end is refused and stays as it was.
    const QModelIndex text = f.model.index(1, 1, f.top());
    QVERIFY(!f.model.setData(text, QStringLiteral("x")));
    QCOMPARE(f.image.value(f.image.root, 0x03C40002), QByteArray());
    QVERIFY(f.model.setData(f.first(1), QStringLiteral("22")));
    // The binary value shrinks to 1 byte: 8 root header + 8 + 1 for the binary entry + 8 for the
    // empty string entry = 25 = 4096 - 4071.
    QCOMPARE(reg_used_size(f.image.root), 4096u - 4071u);
}

// The root holds an own section with three Int entries, then an empty section. Both are section
// rows under the top row.
void TestRegistryModel::removeRows()
{
    Fixture f(&map);
    registry_handle *own = f.image.section(f.image.root, 0xFFC40F00);
    f.image.set(own, 0x01C40001, le32(1));
    f.image.set(own, 0x01C40002, le32(2));
    f.image.set(own, 0x01C40003, le32(3));
    registry_handle *empty = f.image.section(f.image.root, 0xFFC40F01);
    QVERIFY(empty);
    reg_clean(f.image.root);
    f.model.setRegistryHandle(f.image.root);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);

    const QModelIndex section = f.model.index(0, 0, f.top());
    // A count of zero succeeds with nothing removed. A negative count is refused.
    QVERIFY(f.model.removeRows(0, 0, section));
    QVERIFY(!f.model.removeRows(0, -1, section));
    QVERIFY(!f.model.isDirty());

    // A section that holds entries stays, and so does the top row.
    QVERIFY(!f.model.removeRows(0, 1, f.top()));
    QVERIFY(!f.model.removeRows(0, 1, QModelIndex()));
    QCOMPARE(removed.count(), 0);

    // The parent may be any column of the section row. rowsRemoved fires once per removed row,
    // twice here, and the third entry moves up to row 0.
    QVERIFY(f.model.removeRows(0, 2, section.sibling(0, 2)));
    QCOMPARE(removed.count(), 2);
    QCOMPARE(f.model.rowCount(section), 1);
    QCOMPARE(f.model.index(0, 0, section).data(RegistryModel::KeyRole), QVariant(0x01C40003u));

    // More than there are: what exists goes, the result says it fell short.
    QVERIFY(!f.model.removeRows(0, 2, section));
    QCOMPARE(f.model.rowCount(section), 0);
    // Both sections are empty by now, so both go, leaving only the 8-byte root header.
    QVERIFY(f.model.removeRows(0, 2, f.top()));
    QCOMPARE(f.model.rowCount(f.top()), 0);
    QCOMPARE(reg_used_size(f.image.root), 8u);
}

void TestRegistryModel::nestedSections()
{
    Fixture f(&map);
    f.image.fillEveryType();
    registry_handle *serial = reg_find_section(f.image.root, 0xFFC402FF);
    // Two new sections are made under ttyS0, one inside the other, and the inner one holds a
    // string. ttyS0 now has two rows: its speed value and the new section.
    registry_handle *deep = f.image.section(f.image.section(reg_find_section(serial, 0xFFC40200), 0xFFC40001), 0xFFC40002);
    f.image.set(deep, 0x03C40003, QByteArray("deep"));
    f.model.setRegistryHandle(f.image.root);

    const QModelIndex serialRow = f.model.index(2, 0, f.top());
    QCOMPARE(serialRow.data(), QVariant("Serial"));
    const QModelIndex tty0 = f.model.index(0, 0, serialRow);
    QCOMPARE(tty0.data(), QVariant("ttyS0"));
    QCOMPARE(f.model.rowCount(tty0), 2);
    const QModelIndex speed = f.model.index(0, 1, tty0);
    QCOMPARE(speed.data(), QVariant(115200u));
    QCOMPARE(speed.parent(), tty0);
    const QModelIndex inner = f.model.index(0, 0, f.model.index(1, 0, tty0));
    const QModelIndex leaf = f.model.index(0, 1, inner);
    QCOMPARE(leaf.data(), QVariant("deep"));
    QCOMPARE(leaf.parent().parent().parent(), tty0);
    QCOMPARE(tty0.parent().parent(), f.top());
    // indexToHandle gives a section's handle and null for a value row.
    QCOMPARE(f.model.indexToHandle(inner), deep);
    QVERIFY(!f.model.indexToHandle(speed));
    // Only the first column holds children.
    QCOMPARE(f.model.rowCount(tty0.sibling(0, 1)), 0);

    // Growing a value in an earlier section moves the later ones along.
    const QModelIndex zone = f.model.index(1, 1, f.model.index(0, 0, f.top()));
    // A 300-character string in the General section grows data placed before Serial. Indexes taken
    // before the edit still read the later values correctly.
    QVERIFY(f.model.setData(zone, QString(300, 'z')));
    QCOMPARE(leaf.data(), QVariant("deep"));
    QCOMPARE(speed.data(), QVariant(115200u));
}

// Images from devices and files may break the rules: a repeated key, a
// section keyed like the root, an entry longer than its section.
void TestRegistryModel::damagedSections()
{
    Fixture f(&map);
    unsigned char *buf = f.image.image.buffer();
    QByteArray image;
    // An entry is its 32-bit key, a 32-bit length and the data, so inner is 9 bytes. The root
    // header is prepended last, giving the total length.
    const QByteArray inner = le32(0x03C40001) + le32(1) + "x";
    image += le32(0xFFC40001) + le32(inner.size()) + inner;
    image += le32(0xFFC40001) + le32(inner.size()) + inner; // the same key again
    image += le32(0xFFFFFFFF) + le32(inner.size()) + inner; // a second root below the root
    image += le32(0x03C40002) + le32(1) + "y";
    image += le32(0x03C40003) + le32(100) + "short";        // runs past the end
    image = le32(0xFFFFFFFF) + le32(image.size()) + image;
    // The old handle is closed before its buffer is overwritten. The new root is opened over the
    // full buffer and must not start dirty.
    reg_close(f.image.root);
    memcpy(buf, image.constData(), size_t(image.size()));
    f.image.root = reg_open(buf, FWSClientRegistry::Size);
    QVERIFY(!reg_is_dirty(f.image.root));
    f.model.setRegistryHandle(f.image.root);

    const QModelIndex top = f.top();
    // Four rows show: the first section with its one entry, the repeated key and the nested root
    // with no rows, and the "y" string. The over-long entry is not listed.
    QCOMPARE(f.model.rowCount(top), 4);
    QCOMPARE(f.model.rowCount(f.model.index(0, 0, top)), 1);
    QCOMPARE(f.model.rowCount(f.model.index(1, 0, top)), 0);
    QCOMPARE(f.model.rowCount(f.model.index(2, 0, top)), 0);
    QCOMPARE(f.model.index(3, 1, top).data(), QVariant("y"));

    // A new entry would land behind the damaged one, out of reach: none is
    // made there. The whole section beside it takes one.
    const QByteArray before = f.image.used();
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    // The top row's insertion is refused and leaves every byte unchanged, while the first section
    // takes the new entry at row 1.
    QVERIFY(!f.model.insertTag(top, 0x03C40004).isValid());
    QCOMPARE(f.image.used(), before);
    QCOMPARE(inserted.count(), 0);
    const QModelIndex added = f.model.insertTag(f.model.index(0, 0, top), 0x03C40004);
    QCOMPARE(added, f.model.index(1, 0, f.model.index(0, 0, top)));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(f.model.rowCount(top), 4);
    QVERIFY(!f.model.removeRows(2, 1, f.model.index(0, 0, top))); // no such row
    // Removal finds the section by its key, which leads to the first section; that one holds
    // entries, so nothing goes. The "y" row at 3 can go, leaving the nested root at row 2.
    QVERIFY(!f.model.removeRows(1, 1, top)); // the repeated key names the first
    QVERIFY(f.model.removeRows(3, 1, top));
    QCOMPARE(f.model.rowCount(top), 3);
    QCOMPARE(f.model.index(2, 0, top).data(RegistryModel::KeyRole), QVariant(0xFFFFFFFFu));
}

// A model with no handle still shows a single "Root" row with no children and no icon. It has an
// empty dump, refuses inserts and is never dirty.
void TestRegistryModel::noRegistry()
{
    RegistryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data(), QVariant("Root"));
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QVERIFY(!model.hasChildren(model.index(0, 0)));
    QVERIFY(!model.isDirty());
    QCOMPARE(model.dump(), QString());
    QVERIFY(!model.insertTag(model.index(0, 0), 0x03C40001).isValid());
    QCOMPARE(model.index(0, 0).data(Qt::DecorationRole), QVariant());
}

// The dump is only checked for its shape: a "Registry " first line, a " Handle " second line, a
// key for the General section, and a final newline.
void TestRegistryModel::dump()
{
    Fixture f(&map);
    f.image.fillEveryType();
    f.model.setRegistryHandle(f.image.root);
    QVERIFY(f.model.hasChildren(f.model.index(0, 0, f.top())));
    const QString text = f.model.dump();
    QVERIFY(text.startsWith(QLatin1String("Registry ")));
    QVERIFY(text.endsWith('\n'));
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 2);
    QVERIFY(lines.at(1).startsWith(QLatin1String(" Handle ")));
    QVERIFY(text.contains(QLatin1String("key=0xFFC40000")));
}

// QTEST_MAIN makes main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestRegistryModel)
#include "tst_registry_model.moc"
