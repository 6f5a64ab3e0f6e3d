// The device registry store over images built byte by byte, and the device
// image type with its default entries.
#include "fws_state.h"
#include "registry.h"

#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

QByteArray entry(quint32 key, const QByteArray &data)
{
    return le32(key) + le32(quint32(data.size())) + data;
}

QByteArray root(const QByteArray &entries)
{
    return entry(0xFFFFFFFF, entries);
}

// An image padded with zeros to `size` bytes.
QByteArray image(const QByteArray &used, int size = 4096)
{
    QByteArray b = used;
    b.append(QByteArray(size - used.size(), '\0'));
    return b;
}

quint32 peek(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

const quint32 SecA = 0xFFC40000, SecB = 0xFFC40100;
const quint32 ValA = 0x11C40001, ValB = 0x11C40101;
// A value whose data covers sections of a damaged image.
const quint32 Covering = 0x11C40005;

// Root { A { ValA = 1 }, B { ValB = 2 } }
QByteArray twoSections()
{
    return root(entry(SecA, entry(ValA, le32(1))) + entry(SecB, entry(ValB, le32(2))));
}

struct Registry
{
    explicit Registry(QByteArray &bytes) : h(reg_open(bytes.data(), unsigned(bytes.size()))) {}
    ~Registry() { reg_close(h); }
    registry_handle *h;
};

quint32 queryNumber(registry_handle *h, quint32 key)
{
    unsigned length = 0;
    const void *p = reg_query_value(h, key, &length);
    if (!p || length != 4)
        return 0xDEADBEEF;
    return peek(QByteArray(static_cast<const char *>(p), 4), 0);
}

void collect(void *arg, const char *line)
{
    static_cast<QStringList *>(arg)->append(QString::fromLatin1(line));
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void open_data();
    void open();
    void openRefusesTinyBuffers();
    void settingSameBytesStaysClean();
    void growingFirstSectionKeepsSecondHandle();
    void room_data();
    void room();
    void deleteRulesAndDetachedHandles();
    void keysAndPositions();
    void damagedSectionEndsAtBadEntry();
    void handlesCoveredByRemovedBytesDetach_data();
    void handlesCoveredByRemovedBytesDetach();
    void valueTakenFromTheImageItself();
    void dumpLines();

    void initConfigOnEmptyImage();
    void initConfigKeepsDeviceValues();
    void clientRegistryCopiesAndCuts();
};

void TestRegistry::open_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("reinitialised");

    QTest::newRow("8 bytes, valid empty root") << root(QByteArray()) << true;
    QTest::newRow("4096 zeros") << QByteArray(4096, '\0') << true;
    QTest::newRow("valid image") << image(twoSections()) << false;
    QTest::newRow("section key other than the root's") << image(entry(0xFF000001, QByteArray())) << false;
    QTest::newRow("value key first") << image(entry(0x11000001, le32(5))) << true;
    QTest::newRow("root longer than the buffer") << (le32(0xFFFFFFFF) + le32(4089) + QByteArray(4088, '\0'))
                                                 << true;
    QTest::newRow("root length near 2^32") << image(le32(0xFFFFFFFF) + le32(0xFFFFFFF9)) << true;
    QTest::newRow("root exactly fills") << (le32(0xFFFFFFFF) + le32(4088) + QByteArray(4088, '\0')) << false;
}

void TestRegistry::open()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, reinitialised);
    const QByteArray before = bytes;
    Registry r(bytes);
    QVERIFY(r.h);
    QCOMPARE(bool(reg_is_dirty(r.h)), reinitialised);
    QCOMPARE(reg_buffer(r.h), static_cast<void *>(bytes.data()));
    QCOMPARE(reg_buffer_size(r.h), unsigned(bytes.size()));
    if (reinitialised) {
        QCOMPARE(peek(bytes, 0), 0xFFFFFFFFu);
        QCOMPARE(peek(bytes, 4), 0u);
        QCOMPARE(reg_used_size(r.h), 8u);
        QCOMPARE(reg_count(r.h), 0u);
    } else {
        QCOMPARE(bytes, before);
        QCOMPARE(reg_used_size(r.h), peek(bytes, 4) + 8);
    }
}

void TestRegistry::openRefusesTinyBuffers()
{
    char small[7] = {};
    QVERIFY(!reg_open(small, 7));
    QVERIFY(!reg_open(nullptr, 4096));
    reg_close(nullptr);
}

void TestRegistry::settingSameBytesStaysClean()
{
    QByteArray bytes = image(twoSections());
    const QByteArray before = bytes;
    Registry r(bytes);
    registry_handle *a = reg_find_section(r.h, SecA);
    QVERIFY(a);
    const QByteArray one = le32(1);
    QCOMPARE(reg_set_value(a, ValA, one.constData(), 4), 1);
    QVERIFY(!reg_is_dirty(r.h));
    QCOMPARE(bytes, before);

    // Same length, other bytes: rewritten in place, dirty.
    const QByteArray seven = le32(7);
    QCOMPARE(reg_set_value(a, ValA, seven.constData(), 4), 1);
    QVERIFY(reg_is_dirty(r.h));
    QCOMPARE(queryNumber(a, ValA), 7u);
    QCOMPARE(reg_used_size(r.h), unsigned(twoSections().size()));
    reg_clean(r.h);
    QVERIFY(!reg_is_dirty(r.h));
    reg_set_dirty(a);
    QVERIFY(reg_is_dirty(r.h));
}

void TestRegistry::growingFirstSectionKeepsSecondHandle()
{
    QByteArray bytes = image(twoSections());
    Registry r(bytes);
    registry_handle *b = reg_find_section(r.h, SecB);
    registry_handle *a = reg_find_section(r.h, SecA);
    QVERIFY(a && b);
    QCOMPARE(reg_find_section(r.h, SecB), b); // one handle per section

    const QByteArray big(20, 'x');
    QCOMPARE(reg_set_value(a, ValA, big.constData(), 20), 1);
    QCOMPARE(reg_used_size(r.h), unsigned(twoSections().size()) + 16);
    QCOMPARE(queryNumber(b, ValB), 2u);
    QCOMPARE(reg_section_key(b), SecB);

    // A new value at the end of A moves B again; B's own value grows too.
    QCOMPARE(reg_set_value(a, 0x03C40009, "hello", 5), 1);
    QCOMPARE(reg_set_value(b, ValB, big.constData(), 20), 1);
    unsigned length = 0;
    const void *p = reg_query_value(b, ValB, &length);
    QCOMPARE(length, 20u);
    QCOMPARE(QByteArray(static_cast<const char *>(p), 20), big);
    QCOMPARE(reg_count(a), 2u);
    QCOMPARE(reg_index2key(a, 1), 0x03C40009u);

    // Section lengths add up: root = A + B entries.
    const quint32 lenA = peek(bytes, 12), lenB = peek(bytes, 16 + int(lenA) + 4);
    QCOMPARE(peek(bytes, 4), lenA + 8 + lenB + 8);

    // Shrinking gives the bytes back.
    QCOMPARE(reg_set_value(b, ValB, "", 0), 1);
    QCOMPARE(reg_query_value(b, ValB, &length) != nullptr, true);
    QCOMPARE(length, 0u);
}

void TestRegistry::room_data()
{
    QTest::addColumn<int>("spare");
    QTest::addColumn<bool>("fits");
    QTest::newRow("exact fit") << 0 << true;
    QTest::newRow("one byte too many") << -1 << false;
}

void TestRegistry::room()
{
    QFETCH(int, spare);
    QFETCH(bool, fits);
    // Buffer of 64 bytes holding the root and one section: 24 used.
    QByteArray bytes = image(root(entry(SecA, entry(ValA, le32(1)))), 64);
    Registry r(bytes);
    registry_handle *a = reg_find_section(r.h, SecA);
    QVERIFY(a);
    const unsigned free = 64 - reg_used_size(r.h);
    const unsigned length = free - 8 + unsigned(-spare);
    const QByteArray data(int(length), 'v');
    const QByteArray before = bytes;

    QCOMPARE(reg_set_value(a, 0x00C40002, data.constData(), length), fits ? 1 : 0);
    if (fits) {
        QCOMPARE(reg_used_size(r.h), 64u);
        QVERIFY(!reg_create_section(r.h, SecB)); // nothing left for a header
    } else {
        QCOMPARE(bytes, before);
        QVERIFY(!reg_is_dirty(r.h));
        // Growing an existing value one byte past the end fails the same way.
        const QByteArray grown(int(free) + 5, 'g');
        QCOMPARE(reg_set_value(a, ValA, grown.constData(), free + 5), 0);
        QCOMPARE(bytes, before);
    }
}

void TestRegistry::deleteRulesAndDetachedHandles()
{
    QByteArray bytes = image(twoSections());
    Registry r(bytes);
    registry_handle *a = reg_find_section(r.h, SecA);
    registry_handle *b = reg_find_section(r.h, SecB);
    QVERIFY(a && b);

    QCOMPARE(reg_delete(r.h, SecA), 0);      // still holds ValA
    QCOMPARE(reg_delete(a, 0x11C40077), 0);  // missing
    QCOMPARE(reg_delete(a, ValA), 1);
    QCOMPARE(reg_count(a), 0u);
    QCOMPARE(reg_delete(r.h, SecA), 1);

    // The handle of the deleted section is detached.
    QCOMPARE(reg_count(a), 0u);
    QCOMPARE(reg_key2index(a, ValA), -1);
    QCOMPARE(reg_index2key(a, 0), 0u);
    QCOMPARE(reg_section_key(a), 0u);
    QVERIFY(!reg_query_value(a, ValA, nullptr));
    const QByteArray one = le32(1);
    QCOMPARE(reg_set_value(a, ValA, one.constData(), 4), 0);
    QVERIFY(!reg_create_section(a, 0xFFC40500));
    QCOMPARE(reg_find_section(a, 0xFFFFFFFF), r.h);

    // B moved to the front and still works; the image is B alone.
    QCOMPARE(queryNumber(b, ValB), 2u);
    QCOMPARE(reg_count(r.h), 1u);
    QCOMPARE(bytes.left(int(reg_used_size(r.h))), root(entry(SecB, entry(ValB, le32(2)))));

    // Creating A again gives a new handle at the end.
    registry_handle *again = reg_create_section(r.h, SecA);
    QVERIFY(again && again != a);
    QCOMPARE(reg_key2index(r.h, SecA), 1);
}

void TestRegistry::keysAndPositions()
{
    QByteArray bytes = image(twoSections());
    Registry r(bytes);
    registry_handle *a = reg_find_section(r.h, SecA);
    QVERIFY(a);

    const QByteArray one = le32(1);
    QCOMPARE(reg_set_value(a, 0xFFC40000, one.constData(), 4), 0); // a section key
    QCOMPARE(reg_set_value(a, 0x02000000, one.constData(), 4), 0); // id 0
    QVERIFY(!reg_is_dirty(r.h));

    QCOMPARE(reg_find_section(a, 0xFFFFFFFF), r.h);
    QVERIFY(!reg_find_section(r.h, 0xFFFFFFFF));
    QVERIFY(!reg_find_section(r.h, ValA));          // not a section key
    QVERIFY(!reg_find_section(r.h, 0xFFC40200));    // missing
    QVERIFY(!reg_create_section(r.h, 0xFFFFFFFF));
    QVERIFY(!reg_create_section(r.h, 0x11C40200));
    QCOMPARE(reg_create_section(r.h, SecB), reg_find_section(r.h, SecB));

    QCOMPARE(reg_count(r.h), 2u);
    QCOMPARE(reg_index2key(r.h, 0), SecA);
    QCOMPARE(reg_index2key(r.h, 1), SecB);
    QCOMPARE(reg_index2key(r.h, 2), 0u);
    QCOMPARE(reg_key2index(r.h, SecB), 1);
    QCOMPARE(reg_key2index(r.h, ValA), -1);
    QCOMPARE(reg_section_key(r.h), 0xFFFFFFFFu);
    QCOMPARE(reg_section_key(a), SecA);

    // Sections can be queried like values.
    unsigned length = 0;
    QVERIFY(reg_query_value(r.h, SecA, &length));
    QCOMPARE(length, 12u);
    QVERIFY(!reg_query_value(r.h, 0x11000009, &length));
    QCOMPARE(length, 0u);
}

void TestRegistry::damagedSectionEndsAtBadEntry()
{
    // Root { ValA, <entry claiming 100 bytes>, ValB }: the walk stops at the
    // damaged entry, and a new value is appended behind the section's data.
    QByteArray bad = le32(0x11C40005) + le32(100);
    QByteArray bytes = image(root(entry(ValA, le32(1)) + bad + entry(ValB, le32(2))), 128);
    Registry r(bytes);
    QVERIFY(!reg_is_dirty(r.h));
    QCOMPARE(reg_count(r.h), 1u);
    QVERIFY(!reg_query_value(r.h, ValB, nullptr));

    // Growing the section until the bad entry "fits" never leads outside.
    const QByteArray filler(40, 'f');
    QCOMPARE(reg_set_value(r.h, 0x00C40010, filler.constData(), 40), 1);
    QCOMPARE(reg_set_value(r.h, 0x00C40011, filler.constData(), 40), 0); // no room left
    QVERIFY(reg_used_size(r.h) <= 128u);
    QVERIFY(reg_count(r.h) >= 1u);
}

void TestRegistry::handlesCoveredByRemovedBytesDetach_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sectionsBehind");

    // The root claims 7 bytes: the start of an entry header whose length (16)
    // only fits once the root has grown. The image then ends inside the
    // removed sections, and grows to the buffer's end.
    QTest::newRow("image ends inside them") << (le32(0xFFFFFFFF) + le32(7) + le32(Covering) + QByteArray("\x10\0\0", 3))
                                            << 40 << false;
    // The root claims the whole header, whose length (24) is what the
    // sections opened behind it come to fill. Sections created after them
    // slide into their place: B comes to lie where A's handle points.
    QTest::newRow("a section slides under one") << (le32(0xFFFFFFFF) + le32(8) + le32(Covering) + le32(24)) << 80
                                                << true;
}

void TestRegistry::handlesCoveredByRemovedBytesDetach()
{
    QFETCH(QByteArray, head);
    QFETCH(int, size);
    QFETCH(bool, sectionsBehind);
    const quint32 Empty = 0xFFC40300;
    // Sections opened behind the damaged entry come to lie inside its data;
    // deleting the entry removes them.
    QByteArray bytes = image(head, size);
    Registry r(bytes);
    QVERIFY(!reg_is_dirty(r.h));
    QCOMPARE(reg_count(r.h), 0u);
    registry_handle *a = reg_create_section(r.h, SecA);
    registry_handle *x = reg_create_section(a, 0xFFC40001);
    registry_handle *y = reg_create_section(a, 0xFFC40002);
    QVERIFY(a && x && y);
    QCOMPARE(reg_index2key(r.h, 0), Covering);
    registry_handle *b = nullptr;
    if (sectionsBehind) {
        QVERIFY(reg_create_section(r.h, Empty));
        b = reg_create_section(r.h, SecB);
        QVERIFY(b);
        QCOMPARE(reg_set_value(b, ValB, le32(2).constData(), 4), 1);
    }
    QCOMPARE(reg_delete(r.h, Covering), 1);
    if (sectionsBehind) {
        // A sound image is left, and B is found as itself, not through the
        // handle of A that pointed where B now lies.
        QCOMPARE(bytes.left(int(reg_used_size(r.h))),
                 root(entry(Empty, QByteArray()) + entry(SecB, entry(ValB, le32(2)))));
        QCOMPARE(reg_find_section(r.h, SecB), b);
        QCOMPARE(queryNumber(b, ValB), 2u);
    } else {
        QCOMPARE(reg_used_size(r.h), 15u);
    }

    // The handles in the removed bytes are detached: none reads or writes
    // another section, and none is carried past the image when the root
    // then grows to the buffer's end.
    const unsigned fillLength = unsigned(size) - reg_used_size(r.h) - 8;
    const QByteArray fill(int(fillLength), 'f');
    QCOMPARE(reg_set_value(r.h, 0x11C40006, fill.constData(), fillLength), 1);
    QCOMPARE(reg_used_size(r.h), unsigned(size));
    for (registry_handle *h : {a, x, y}) {
        QCOMPARE(reg_section_key(h), 0u);
        QCOMPARE(reg_count(h), 0u);
        QCOMPARE(reg_set_value(h, 0x11C40007, fill.constData(), 1), 0);
    }
    if (b)
        QCOMPARE(queryNumber(b, ValB), 2u);
    QStringList lines;
    reg_dump(r.h, collect, &lines);
    QCOMPARE(lines.size(), sectionsBehind ? 7 : 5);
    for (int i = 2; i < 5; ++i)
        QVERIFY2(lines[i].contains(QLatin1String("key=0x00000000 section=(nil):0")), qPrintable(lines[i]));
}

void TestRegistry::valueTakenFromTheImageItself()
{
    QByteArray bytes = image(twoSections());
    Registry r(bytes);
    registry_handle *b = reg_find_section(r.h, SecB);
    unsigned length = 0;
    const void *p = reg_query_value(r.h, SecA, &length); // A's 12 data bytes
    QCOMPARE(reg_set_value(b, 0x00C40111, p, length), 1);
    const void *q = reg_query_value(b, 0x00C40111, &length);
    QCOMPARE(QByteArray(static_cast<const char *>(q), int(length)), entry(ValA, le32(1)));
}

void TestRegistry::dumpLines()
{
    QByteArray bytes = image(twoSections());
    Registry r(bytes);
    registry_handle *b = reg_find_section(r.h, SecB);
    registry_handle *a = reg_find_section(r.h, SecA);
    QVERIFY(reg_create_section(a, 0xFFC40001));
    QCOMPARE(reg_delete(r.h, SecB), 0);
    QVERIFY(b);

    QStringList lines;
    reg_dump(r.h, collect, &lines);
    QCOMPARE(lines.size(), 5);
    QVERIFY(QRegularExpression(QStringLiteral("^Registry 0x[0-9a-f]+: buf=0x[0-9a-f]+:4096 dirty=1$"))
                .match(lines[0]).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("^ Handle 0x[0-9a-f]+: parent=\\(nil\\) key=0xFFFFFFFF section=0x[0-9a-f]+:48$"))
                .match(lines[1]).hasMatch());
    // Children in the order they were opened, one blank deeper.
    QVERIFY(lines[2].startsWith(QLatin1String("  Handle ")) && lines[2].contains(QLatin1String("key=0xFFC40100")));
    QVERIFY(lines[3].startsWith(QLatin1String("  Handle ")) && lines[3].contains(QLatin1String("key=0xFFC40000")));
    QVERIFY(lines[4].startsWith(QLatin1String("   Handle ")) && lines[4].contains(QLatin1String("key=0xFFC40001")));
    // Lines of child handles are longer than 79 characters and cut there.
    QCOMPARE(lines[2].size(), 2 + 79);
    QCOMPARE(lines[4].size(), 3 + 79);
    for (const QString &line : lines)
        QVERIFY(line.trimmed().size() <= 79);
}

void TestRegistry::initConfigOnEmptyImage()
{
    FWSClientRegistry reg;
    reg.initConfig();
    QCOMPARE(reg.usedLength(), 318u);

    QByteArray bytes(reinterpret_cast<const char *>(reg.buffer()), FWSClientRegistry::Size);
    Registry r(bytes);
    QVERIFY(!reg_is_dirty(r.h));
    QCOMPARE(reg_count(r.h), 3u);
    QCOMPARE(reg_index2key(r.h, 0), 0xFFC40000u);
    QCOMPARE(reg_index2key(r.h, 1), 0xFFC40100u);
    QCOMPARE(reg_index2key(r.h, 2), 0xFFC402FFu);
    registry_handle *sys = reg_find_section(r.h, 0xFFC40000);
    QCOMPARE(reg_count(sys), 5u);
    QCOMPARE(reg_index2key(sys, 0), 0x02C40001u);
    unsigned length = 0;
    const char *access = static_cast<const char *>(reg_query_value(sys, 0x02C40002, &length));
    QCOMPARE(length, 1u);
    QCOMPARE(access[0], '\1');
    registry_handle *net = reg_find_section(r.h, 0xFFC40100);
    QCOMPARE(reg_count(net), 11u);
    QCOMPARE(queryNumber(net, 0x10C40100), 1u); // DHCP
    QCOMPARE(reg_index2key(net, 10), 0x11C4010Du);
    registry_handle *serial = reg_find_section(r.h, 0xFFC402FF);
    QCOMPARE(reg_count(serial), 6u);
    for (unsigned i = 0; i < 6; ++i) {
        QCOMPARE(reg_index2key(serial, i), 0xFFC40200u + i);
        QCOMPARE(queryNumber(reg_find_section(serial, 0xFFC40200 + i), 0x11C40200), 0u);
    }
}

void TestRegistry::initConfigKeepsDeviceValues()
{
    // A device image with Restrict Access = 0 and a value of its own.
    const QByteArray used = root(entry(0xFFC40000, entry(0x02C40002, QByteArray(1, '\0'))
                                                       + entry(0x03C40099, "abc")));
    FWSClientRegistry reg;
    reg = used;
    reg.initConfig();

    QByteArray bytes(reinterpret_cast<const char *>(reg.buffer()), FWSClientRegistry::Size);
    Registry r(bytes);
    registry_handle *sys = reg_find_section(r.h, 0xFFC40000);
    unsigned length = 0;
    const char *access = static_cast<const char *>(reg_query_value(sys, 0x02C40002, &length));
    QCOMPARE(access[0], '\0');
    // Kept entries stay first; the missing defaults follow in table order.
    QCOMPARE(reg_count(sys), 6u);
    QCOMPARE(reg_index2key(sys, 0), 0x02C40002u);
    QCOMPARE(reg_index2key(sys, 1), 0x03C40099u);
    QCOMPARE(reg_index2key(sys, 2), 0x02C40001u);
    QCOMPARE(reg.usedLength(), 318u + 11u);

    // Running it again changes nothing.
    const FWSClientRegistry once = reg;
    reg.initConfig();
    QVERIFY(reg == once);
}

void TestRegistry::clientRegistryCopiesAndCuts()
{
    QByteArray big(5000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    FWSClientRegistry reg;
    QCOMPARE(reg.usedLength(), 0u);
    reg = big;
    QCOMPARE(reg.usedLength(), 4096u);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(reg.buffer()), 4096), big.left(4096));

    // A shorter array leaves the bytes behind it as they were.
    reg = QByteArray("xyz");
    QCOMPARE(reg.usedLength(), 3u);
    QCOMPARE(char(reg.buffer()[3]), big[3]);

    FWSClientRegistry copy(reg);
    QVERIFY(copy == reg);
    copy.buffer()[4000] = 1; // past the used length: still equal
    QVERIFY(copy == reg);
    copy.buffer()[0] = 'X';
    QVERIFY(copy != reg);
    copy = reg;
    QCOMPARE(std::memcmp(copy.buffer(), reg.buffer(), 4096), 0);

    reg.setUsedLength(9999);
    QCOMPARE(reg.usedLength(), 4096u);
}

QTEST_APPLESS_MAIN(TestRegistry)
#include "tst_registry.moc"
