// The line editor on its own: keys, kill buffer, history rules and limits,
// with callbacks that record the screen, the host and the finished lines.
#include "terminal_readline.h"

#include <QtTest>

namespace {

struct Editor {
    explicit Editor(int size = 0, bool withLineCallback = true)
    {
        ops = { onScreen, onHost, withLineCallback ? onLine : nullptr };
        r = readline_init(this, &ops, size);
    }
    ~Editor() { readline_free(r); }
    void type(const QByteArray &keys) { readline_process_input(r, keys.constData(), keys.size()); }
    QStringList history()
    {
        int n = 0;
        const char *data = readline_save(r, &n);
        QStringList list;
        for (const QByteArray &part : QByteArray(data, n).split('\0'))
            if (!part.isEmpty())
                list << QString::fromLatin1(part);
        return list;
    }
    // Enter a whole line.
    void enter(const QByteArray &text)
    {
        readline_trigger(r);
        type(text + "\r");
    }

    static Editor *self(void *u) { return static_cast<Editor *>(u); }
    static void onScreen(void *u, const char *b, int n) { self(u)->screen.append(b, n); }
    static void onHost(void *u, const char *b, int n) { self(u)->host.append(b, n); }
    static void onLine(void *u, const char *b, int n) { self(u)->lines << QString::fromLatin1(b, n); }

    readline_ops ops;
    readline *r;
    QByteArray screen, host;
    QStringList lines;
};

} // namespace

class TestTerminalReadline : public QObject
{
    Q_OBJECT

private slots:
    void editingKeys_data();
    void editingKeys();
    void notTriggered();
    void promptAndOutput();
    void abandon();
    void history();
    void historyLimits();
    void restoreLimits();
    void restoreKeepsTheNewest();
    void lineLimit();
};

// Keys typed after a trigger -> the finished line.
void TestTerminalReadline::editingKeys_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<QString>("line");

    QTest::newRow("plain") << QByteArray("hello") << "hello";
    QTest::newRow("left and insert") << QByteArray("ls\x1b[Dx") << "lxs";
    QTest::newRow("Ctrl-B and Ctrl-F") << QByteArray("abc\x02\x02\x06X") << "abXc";
    QTest::newRow("Home and End") << QByteArray("bc\x1b[Ha\x1b[Fd") << "abcd";
    QTest::newRow("Ctrl-A and Ctrl-E") << QByteArray("bc\x01" "a\x05" "d") << "abcd";
    QTest::newRow("backspace at end") << QByteArray("abc\x08") << "ab";
    QTest::newRow("DEL inside") << QByteArray("abc\x02\x7f") << "ac";
    QTest::newRow("Ctrl-D") << QByteArray("abc\x01\x04") << "bc";
    QTest::newRow("Delete key") << QByteArray("abc\x01\x1b[3~") << "bc";
    QTest::newRow("Ctrl-D at end") << QByteArray("abc\x04") << "abc";
    QTest::newRow("overwrite") << QByteArray("abcd\x01\x1b[2~XY") << "XYcd";
    QTest::newRow("overwrite at end appends") << QByteArray("ab\x1b[2~cd") << "abcd";
    QTest::newRow("Ctrl-K and Ctrl-Y") << QByteArray("hello world\x01\x06\x06\x06\x06\x06\x0b\x01\x19") << " worldhello";
    QTest::newRow("Ctrl-U") << QByteArray("abc\x15xy") << "xy";
    QTest::newRow("unknown sequence dropped") << QByteArray("a\x1b[7~b") << "ab";
    QTest::newRow("over-long sequence dropped") << QByteArray("a\x1b[1234567890123456b") << "a3456b";
    QTest::newRow("other controls ignored") << QByteArray("a\x07\x09" "b") << "ab";
    QTest::newRow("Latin-1 bytes") << QByteArray("\xe9t\xe9") << QString::fromLatin1("\xe9t\xe9");
}

void TestTerminalReadline::editingKeys()
{
    QFETCH(QByteArray, keys);
    Editor e;
    readline_trigger(e.r);
    e.type(keys + "\r");
    QCOMPARE(e.lines.size(), 1);
    QTEST(e.lines.first(), "line");
    QVERIFY(e.host.isEmpty());
    QVERIFY(!readline_editing(e.r));
}

void TestTerminalReadline::notTriggered()
{
    Editor e;
    e.type("ab\x1b[A\r");
    QCOMPARE(e.host, QByteArray("ab\x1b[A\r"));
    QVERIFY(e.screen.isEmpty());
    QVERIFY(e.lines.isEmpty());

    // Without a line callback a finished line goes to the host with CR LF.
    Editor plain(0, false);
    plain.enter("cmd");
    QCOMPARE(plain.host, QByteArray("cmd\r\n"));
}

void TestTerminalReadline::promptAndOutput()
{
    Editor e;
    readline_trigger(e.r);
    QCOMPARE(e.screen, QByteArray("\x1b[?45h\x1b[20h\x1b[0m> \x1b[?25h \b"));
    e.screen.clear();
    e.type("ab");
    QCOMPARE(e.screen, QByteArray("\x1b[?25l" "a \b\x1b[K" "b \b\x1b[K" "\x1b[?25h"));

    // Host output takes the prompt away first.
    e.screen.clear();
    readline_process_output(e.r, "out", 3);
    QCOMPARE(e.screen, QByteArray("\b \b\b \b\b \b\b \bout"));
    // Output ending in SUB draws the prompt and the unfinished line again.
    e.screen.clear();
    readline_process_output(e.r, "\x1a", 1);
    QCOMPARE(e.screen, QByteArray("\x1a\x1b[?45h\x1b[20h\x1b[0m> \x1b[?25hab \b"));

    // Ctrl-L resets the screen and draws the prompt again.
    e.screen.clear();
    e.type("\x0c");
    QVERIFY(e.screen.startsWith("\x1b[?25l\x1b" "c\x1b[?45h"));
    e.type("\r");
    QCOMPARE(e.lines, QStringList("ab"));
}

void TestTerminalReadline::abandon()
{
    for (const char *key : { "\x03", "\x18" }) {
        Editor e;
        readline_trigger(e.r);
        e.type(QByteArray("abc") + key);
        QVERIFY(!readline_editing(e.r));
        e.type("x");
        QCOMPARE(e.host, QByteArray("x"));
        QVERIFY(e.lines.isEmpty());
    }
    // ESC and a in one call: the a starts the next line.
    Editor e;
    readline_trigger(e.r);
    e.type("abc");
    e.type("\x1b" "a");
    QVERIFY(!readline_editing(e.r));
    e.type("q");
    QCOMPARE(e.host, QByteArray("q"));
    readline_trigger(e.r);
    e.type("\r");
    QCOMPARE(e.lines, QStringList("a"));
}

void TestTerminalReadline::history()
{
    Editor e;
    e.enter("one");
    e.enter("two");
    e.enter("two");
    e.enter("");
    e.enter("three");
    QCOMPARE(e.history(), QStringList({ "one", "two", "three" }));

    // Up twice, Down once, Page Up (oldest), Page Down (newest).
    readline_trigger(e.r);
    e.type("\x1b[A\x1b[A\r");
    QCOMPARE(e.lines.last(), QString("two"));
    readline_trigger(e.r);
    e.type("\x1b[A\x1b[A\x1b[A\x1b[B\r");
    QCOMPARE(e.lines.last(), QString("three"));
    readline_trigger(e.r);
    e.type("\x1b[5~\r");
    QCOMPARE(e.lines.last(), QString("one"));
    readline_trigger(e.r);
    e.type("\x1b[5~\x1b[6~\r");
    QCOMPARE(e.lines.last(), QString("one"));
    // Up at the oldest stays there; Down after the newest does nothing.
    readline_trigger(e.r);
    e.type("x\x1b[B\r");
    QCOMPARE(e.lines.last(), QString("x"));

    // Restoring a saved history drops repeated neighbours.
    Editor f;
    readline_restore(f.r, "a\0b\0b\0c", 7);
    QCOMPARE(f.history(), QStringList({ "a", "b", "c" }));
    readline_trigger(f.r);
    f.type("\x1b[A\r");
    QCOMPARE(f.lines.last(), QString("c"));
}

void TestTerminalReadline::historyLimits()
{
    // Past 4096 bytes the oldest entries make room for new ones.
    Editor e;
    for (int i = 0; i < 1000; ++i)
        e.enter(QByteArray("entry number ") + QByteArray::number(i));
    int used = 0;
    readline_save(e.r, &used);
    QVERIFY(used <= 2 * 4096);
    QStringList h = e.history();
    QCOMPARE(h.last(), QString("entry number 999"));
    QVERIFY(h.size() < 1000);
    QVERIFY(!h.contains("entry number 0"));
}

void TestTerminalReadline::restoreLimits()
{
    Editor e;
    e.enter("kept");
    readline_restore(e.r, nullptr, 5);
    QVERIFY(e.history().isEmpty());
    QByteArray huge(0xA00001, 'x');
    readline_restore(e.r, huge.constData(), huge.size());
    QVERIFY(e.history().isEmpty());
    // A long entry that does not fit a line is kept but not taken as a line.
    QByteArray big(5000, 'y');
    readline_restore(e.r, big.constData(), big.size());
    QCOMPARE(e.history().size(), 1);
    readline_trigger(e.r);
    e.type("z\x1b[A\r");
    QCOMPARE(e.lines.last(), QString("z"));
}

// A saved history of many short entries (the most a restore takes) ends as
// the same few kilobytes as a short one with the same tail, and quickly.
void TestTerminalReadline::restoreKeepsTheNewest()
{
    const QByteArray pattern("ab\0c\0", 5);
    const QByteArray tail("end\0", 4);
    Editor large, small;
    QByteArray huge = pattern.repeated((0xA00000 - tail.size()) / pattern.size()) + tail;
    readline_restore(large.r, huge.constData(), huge.size());
    QByteArray few = pattern.repeated(5000) + tail;
    readline_restore(small.r, few.constData(), few.size());
    QStringList h = large.history();
    QCOMPARE(h, small.history());
    QCOMPARE(h.last(), QString("end"));
    QCOMPARE(h.at(h.size() - 2), QString("c"));
    int used = 0;
    readline_save(large.r, &used);
    QVERIFY(used > 4096 && used <= 2 * 4096);
    // Both go on alike: the buffer is as full as after appending one by one.
    large.enter("next");
    small.enter("next");
    QCOMPARE(large.history(), small.history());
    QCOMPARE(large.history().last(), QString("next"));
    QVERIFY(large.history().first() != h.first() || large.history().size() < h.size() + 1);
}

void TestTerminalReadline::lineLimit()
{
    Editor e(8);
    readline_trigger(e.r);
    e.type("abcdefghijk");
    e.type("\x01X\r");
    QCOMPARE(e.lines, QStringList("abcdefg"));
    // Ctrl-Y is cut short so that the line stays within the buffer.
    readline_trigger(e.r);
    e.type("abcdef\x01\x0b" "12\x19\x19\r");
    QCOMPARE(e.lines.last(), QString("12abcde"));
}

QTEST_APPLESS_MAIN(TestTerminalReadline)
#include "tst_terminal_readline.moc"
