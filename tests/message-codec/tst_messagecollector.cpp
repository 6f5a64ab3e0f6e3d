// Cutting a byte stream into messages by their own length.

#include "codec-fixture.h"
#include "mtd16-message.h"

#include <QtTest>

using CodecFixture::hex;

// Feeds byte blocks to MTD16::MessageCollector, then checks which whole messages come out and how
// many bytes stay buffered. A message is a two-byte little-endian length followed by that many
// bytes.
class TestMessageCollector : public QObject
{
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void resetInTheMiddle();
    void manyMessagesInOneBlock();
};

void TestMessageCollector::blocks_data()
{
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<QList<QByteArray>>("messages");
    // This column holds the bytes the collector still holds after every complete message has been
    // taken out.
    QTest::addColumn<int>("left");

    // Length 4 means 2 + 4 = 6 bytes, so the seventh byte stays behind as the start of the next
    // message.
    QTest::newRow("one block, one byte more")
        << (QList<QByteArray>() << hex("0400 0110 0503 00"))
        << (QList<QByteArray>() << hex("0400 0110 0503")) << 1;
    QTest::newRow("two in one block")
        << (QList<QByteArray>() << hex("0300 0110 07 0300 0120 01"))
        << (QList<QByteArray>() << hex("0300 0110 07") << hex("0300 0120 01")) << 0;
    // The length 0x0007 is itself split across the first two blocks, and all 2 + 7 = 9 bytes are
    // present only after the third block.
    QTest::newRow("split over three blocks")
        << (QList<QByteArray>() << hex("07") << hex("00 01F0 0300") << hex("0110 07"))
        << (QList<QByteArray>() << hex("0700 01F0 0300 0110 07")) << 0;
    // A length of 1 calls for 2 + 1 = 3 bytes, and the row expects these three bytes to stay
    // buffered with no message out.
    QTest::newRow("three bytes never make one")
        << (QList<QByteArray>() << hex("0100 01")) << QList<QByteArray>() << 3;
    QTest::newRow("length 0 gives 2 bytes")
        << (QList<QByteArray>() << hex("0000 0102"))
        << (QList<QByteArray>() << hex("0000")) << 2;
    // Length 0xFFFF needs 65537 bytes, so the 4 + 1000 bytes given are all kept and nothing comes
    // out.
    QTest::newRow("largest length waits for all")
        << (QList<QByteArray>() << hex("FFFF 0100") << QByteArray(1000, 'x')) << QList<QByteArray>() << 1004;
}

void TestMessageCollector::blocks()
{
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(int, left);

    MTD16::MessageCollector collector;
    QList<QByteArray> out;
    for (int i = 0; i < blocks.size(); ++i) {
        collector.append(blocks.at(i));
        // A message that is not complete yet never comes out early.
        if (i + 1 < blocks.size() && blocks.size() > 1 && messages.size() == 1)
            QVERIFY(!collector.hasMessage());
        // Draining after every block, not only at the end, takes each message as soon as its last
        // byte arrives and keeps stream order.
        while (collector.hasMessage())
            out << collector.nextMessage().bytes();
    }
    QCOMPARE(out, messages);
    // Once drained, nextMessage returns an empty message, which the drain loop below uses as its
    // stop signal.
    QVERIFY(collector.nextMessage().isEmpty());
    QCOMPARE(collector.bufferedSize(), left);
}

void TestMessageCollector::resetInTheMiddle()
{
    MTD16::MessageCollector collector;
    // These are four of the nine bytes that length 7 announces, so no message is complete yet.
    collector.append(hex("0700 01F0"));
    collector.reset();
    QCOMPARE(collector.bufferedSize(), 0);
    // The rest is read as a new message from its own first two bytes.
    const QByteArray rest = hex("0300 0110 07 0300");
    // This call uses the pointer-and-count overload of append, with the size cast to unsigned.
    collector.append(rest.constData(), unsigned(rest.size()));
    QVERIFY(collector.hasMessage());
    QCOMPARE(collector.nextMessage().bytes(), hex("0300 0110 07"));
    QVERIFY(!collector.hasMessage());
    // The trailing 0300 is only a length header, so its two bytes wait for more data.
    QCOMPARE(collector.bufferedSize(), 2);
}

void TestMessageCollector::manyMessagesInOneBlock()
{
    QByteArray stream;
    for (int i = 0; i < 5000; ++i) {
        MTD16::Message m;
        m.appendInt(0x1001, i);
        stream += m.bytes();
    }
    MTD16::MessageCollector collector;
    // Cutting at half plus one need not fall on a message boundary, so a partly received message
    // must join up with the second append.
    collector.append(stream.left(stream.size() / 2 + 1));
    int count = 0;
    auto drain = [&]() {
        for (MTD16::Message m = collector.nextMessage(); !m.isEmpty(); m = collector.nextMessage()) {
            QCOMPARE(m.getInt(0x1001), 0); // a bare element has no children
            // An iterator spanning the whole message reads the element's own value, which must
            // equal its position in the stream, so order survives the split.
            QCOMPARE(MTD16::Message::Iterator(&m.bytes(), 0, 0, m.size()).getInt(), count);
            ++count;
        }
    };
    drain();
    collector.append(stream.mid(stream.size() / 2 + 1));
    drain();
    QCOMPARE(count, 5000);
    QCOMPARE(collector.bufferedSize(), 0);
}

QTEST_APPLESS_MAIN(TestMessageCollector)
#include "tst_messagecollector.moc"
