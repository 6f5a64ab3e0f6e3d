// The writer base and the "mtdef" writer: layout, attributes, the round trip
// through the reader, and saving to files and standard output.
#include "file_size_limit.h"
#include "forked_child.h"
#include "mtd16-parser.h"
#include "test_tmp.h"
#include "private_device.h"
#include "mtd16-writer.h"

#include "tree-test.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace MTD16;
using TreeTest::makeItem;

namespace {

// Expected outputs begin with this declaration, followed either by "\n" or, when the root item
// carries a comment, directly by that comment text and its own newline, as emptyRoot checks.
const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <!-- -*- nxml -*- -->";

// Sets the id together with its hasId flag and hands back the same pointer, so it can wrap a
// makeItem call in place.
Item *withId(Item *item, quint64 id)
{
    item->id = id;
    item->hasId = true;
    return item;
}

// Parses the bytes with a fresh Parser; on failure returns null and, when asked, fills in the
// parser's formatted error so the failing QVERIFY2 can show it.
std::unique_ptr<Item> readBack(const QByteArray &xml, QString *error = nullptr)
{
    Parser p;
    if (!p.parse(xml)) {
        if (error)
            *error = p.formatError();
        return nullptr;
    }
    // Moves ownership of the parsed tree out of the parser before the parser is destroyed at the
    // end of this function.
    std::unique_ptr<Item> tree = std::move(p.root);
    return tree;
}

// Where two trees differ, or an empty text.
QString difference(const Item *a, const Item *b, const QString &path = "top")
{
    // Compares only the ItemData part of each node, so children do not take part here; the message
    // shows both sides of every compared field, a's value first.
    if (static_cast<const ItemData &>(*a) != static_cast<const ItemData &>(*b)) {
        return QString("%1: type %2/%3 id %4/%5 name %6/%7 comment %8/%9 mode %10/%11 digits %12/%13")
            .arg(path).arg(a->type).arg(b->type).arg(a->id).arg(b->id).arg(a->name, b->name)
            .arg(a->comment, b->comment).arg(a->ItemData::displayMode.mode).arg(b->ItemData::displayMode.mode)
            .arg(a->ItemData::displayMode.digits).arg(b->ItemData::displayMode.digits);
    }
    // Counts are checked first so that child(i) below is valid on both sides for every index.
    if (a->children.size() != b->children.size())
        return QString("%1: %2/%3 children").arg(path).arg(a->children.size()).arg(b->children.size());
    // Recurses depth first and stops at the first mismatch; the path grows by child index, so the
    // third child of the first child reads "top/0/2".
    for (int i = 0; i < a->children.size(); ++i) {
        const QString d = difference(a->child(i), b->child(i), path + "/" + QString::number(i));
        if (!d.isEmpty())
            return d;
    }
    return QString();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable file yields a marker text rather than empty bytes, so a comparison against an
    // expected empty or short result cannot pass by accident.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Sends standard output to `path` (or a device) while it lives.
class StdoutRedirect
{
public:
    explicit StdoutRedirect(const QString &path)
    {
        // Flushes stdio's buffer first, so output printed before the redirect does not end up in
        // the captured file.
        fflush(stdout);
        // Keeps a duplicate of the real standard output so the destructor can restore it.
        m_saved = dup(STDOUT_FILENO);
        // Creates or truncates the target with owner-only rights; a device path is opened as it
        // is.
        const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptor 1 now refers to the opened file; the extra descriptor is closed right after
        // because the duplicate keeps the file open.
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    ~StdoutRedirect()
    {
        // Flushes again before restoring, so everything written during the redirect reaches the
        // file and not the real output.
        fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }

private:
    // Duplicate of the original standard output descriptor, owned by this object and closed in the
    // destructor.
    int m_saved;
};

// A writer whose output always fails.
class FailingWriter : public Writer
{
public:
    // Writes some text and then reports failure, so tests can check that encode returns nothing
    // and that an existing target file keeps its old content.
    bool writeDefinitions(const Item *) override
    {
        write(QStringLiteral("partial"));
        return false;
    }
};

class TextWriter : public Writer
{
public:
    // Emits the top item's name, U+00E4 and a newline; the non-ASCII character shows the output is
    // encoded as UTF-8, "n" becoming "n\xC3\xA4\n".
    bool writeDefinitions(const Item *top) override
    {
        write(top->name + QChar(0xE4) + QStringLiteral("\n"));
        return true;
    }
};

} // namespace

class TestMtd16Writer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void exampleFile();
    void emptyRoot();
    void clipboardTag();
    void attributes_data();
    void attributes();
    void layout();
    void roundTrip_data();
    void roundTrip();
    void comments_data();
    void comments();
    void encodeFailure();
    void unwritableText();
    void indents();
    void largeFileRoundTrip();
    void saveReplacesWhole();
    void saveErrors();
    void saveToPipe();
    void saveWriteFailureKeepsOldFile_data();
    void saveWriteFailureKeepsOldFile();
    void saveThroughLink_data();
    void saveThroughLink();
    void standardOutput();
    void standardOutputFailure();

private:
    QString m_tmp;
};

void TestMtd16Writer::init()
{
    // Each test function gets its own folder named after it, wiped and recreated, so the entryList
    // checks see only files that this test made.
    m_tmp = TestTmp::root() + "/writer-"
        + QTest::currentTestFunction();
    QDir(m_tmp).removeRecursively();
    QVERIFY(QDir().mkpath(m_tmp));
}

// A shipped example must survive parse and write byte for byte, both through a file and through
// encode in memory.
void TestMtd16Writer::exampleFile()
{
    const QString source = QString(VZ_TEST_DATA_DIR "/data/example.mtdef");
    Parser p;
    QVERIFY2(p.parse(source), qPrintable(p.formatError()));
    WriterXml w;
    const QString target = m_tmp + "/out.mtdef";
    QVERIFY2(w.write(p.root.get(), target), qPrintable(w.formatError()));
    QCOMPARE(readFile(target), readFile(source));
    QCOMPARE(w.encode(p.root.get()), readFile(source));
}

void TestMtd16Writer::emptyRoot()
{
    Item root;
    root.type = Root;
    // A root with no children is written as a self-closing element after a bare newline.
    QCOMPARE(WriterXml().encode(&root), declaration + "\n<mtd16/>\n");
    root.comment = "<!DOCTYPE mtd16>";
    // A root comment takes the place of the newline after the declaration and is written verbatim
    // on the same line.
    QCOMPARE(WriterXml().encode(&root), declaration + "<!DOCTYPE mtd16>\n<mtd16/>\n");
}

// A tag on its own, as on a clipboard, is written as the top element with its children indented
// two spaces per level, and it must read back equal.
void TestMtd16Writer::clipboardTag()
{
    std::unique_ptr<Item> tag(makeItem(Tag, "A", 0x1001));
    tag->comment = "copied";
    Item *enums = makeItem(Enums);
    enums->appendChild(makeItem(Enum, "x", 1));
    tag->appendChild(enums);
    const QByteArray xml = WriterXml().encode(tag.get());
    QCOMPARE(xml, declaration + "\n<tag name=\"A\" id=\"0x1001\" comment=\"copied\">\n"
                                "  <enums>\n    <enum name=\"x\" id=\"1\"/>\n  </enums>\n</tag>\n");
    QString error;
    std::unique_ptr<Item> back = readBack(xml, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(difference(tag.get(), back.get()), QString());
}

void TestMtd16Writer::attributes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QByteArray>("element");
    // Each row builds one item; the expected element shows which attributes appear, and rows with
    // id -1 expect no id attribute at all.
    QTest::newRow("unnamed enum") << int(Enum) << "" << 3ll << false << 0 << 0 << ""
                                  << QByteArray("<enum id=\"3\"/>");
    // The display attribute puts an optional digit count before a mode letter: x hex, o octal, d
    // signed, u unsigned, y binary; ids follow the item's display, a tag's hex id being padded to
    // four digits.
    QTest::newRow("not secure, hex") << int(Tag) << "A" << 0x12ll << false << int(DisplayMode::Hex) << 0 << ""
                                     << QByteArray("<tag name=\"A\" id=\"0x0012\" display=\"x\"/>");
    QTest::newRow("secure, octal 3") << int(Tag) << "A" << 0x12ll << true << int(DisplayMode::Octal) << 3 << ""
                                     << QByteArray("<tag name=\"A\" id=\"0x0012\" secure=\"true\" display=\"3o\"/>");
    QTest::newRow("letters") << int(Bits) << "" << -1ll << false << int(DisplayMode::Signed) << 0 << ""
                             << QByteArray("<bits display=\"d\"/>");
    QTest::newRow("unsigned 12") << int(Enums) << "" << -1ll << false << int(DisplayMode::Unsigned) << 12 << ""
                                 << QByteArray("<enums display=\"12u\"/>");
    QTest::newRow("binary") << int(Bit) << "b" << 5ll << false << int(DisplayMode::Binary) << 0 << ""
                            << QByteArray("<bit name=\"b\" id=\"0y101\" display=\"y\"/>");
    // Digits without a mode are written bare, while negative digits are dropped and only the mode
    // letter stays.
    QTest::newRow("digits without mode") << int(Enum) << "e" << 5ll << false << 0 << 3 << ""
                                         << QByteArray("<enum name=\"e\" id=\"5\" display=\"3\"/>");
    QTest::newRow("negative digits") << int(Enum) << "e" << 5ll << false << int(DisplayMode::Hex) << -2 << ""
                                     << QByteArray("<enum name=\"e\" id=\"0x5\" display=\"x\"/>");
    // Mode 9 matches no known mode, so the expected element has no display attribute and a plain
    // decimal id.
    QTest::newRow("unknown mode") << int(Enum) << "e" << 5ll << false << 9 << 0 << ""
                                  << QByteArray("<enum name=\"e\" id=\"5\"/>");
    // Angle brackets, ampersand and double quote become named entities; newline, tab and carriage
    // return become numeric references; the apostrophe stays as it is inside the double-quoted
    // attribute.
    QTest::newRow("escaped comment") << int(Enum) << "e" << 1ll << false << 0 << 0 << "a<b>&\"c\"\n\t\r'"
                                     << QByteArray("<enum name=\"e\" id=\"1\" comment=\"a&lt;b&gt;&amp;&quot;c&quot;"
                                                   "&#10;&#9;&#13;'\"/>");
}

void TestMtd16Writer::attributes()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(qint64, id);
    QFETCH(bool, secure);
    QFETCH(int, mode);
    QFETCH(int, digits);
    QFETCH(QString, comment);
    QFETCH(QByteArray, element);
    std::unique_ptr<Item> item(makeItem(ItemType(type), name, id));
    item->secure = secure;
    // The qualified name sets the display mode held in ItemData, which is the part difference()
    // compares.
    item->ItemData::displayMode = { mode, digits };
    item->comment = comment;
    QCOMPARE(WriterXml().encode(item.get()), declaration + "\n" + element + "\n");
}

// Checks indentation and the special children: an unnamed tag with a comment becomes an XML
// comment, one without becomes a blank line, an empty list closes itself, and an item of unknown
// type 7 is left out.
void TestMtd16Writer::layout()
{
    Item root;
    root.type = Root;
    Item *note = makeItem(Tag);
    note->comment = "note";
    root.appendChild(note);
    Item *tag = makeItem(Tag, "A", 0x1001);
    root.appendChild(tag);
    root.appendChild(makeItem(Tag)); // blank line
    root.appendChild(makeItem(Tag, "B", 0x1002));
    Item *bits = makeItem(Bits);
    tag->appendChild(bits);
    bits->appendChild(makeItem(Bit, "x", 0));
    tag->appendChild(makeItem(Enums)); // empty list
    Item *odd = makeItem(ItemType(7), "odd", 1); // not written
    root.appendChild(odd);
    QCOMPARE(WriterXml().encode(&root), declaration + "\n<mtd16>\n"
                                                      "  <!--note-->\n"
                                                      "  <tag name=\"A\" id=\"0x1001\">\n"
                                                      "    <bits>\n"
                                                      "      <bit name=\"x\" id=\"0\"/>\n"
                                                      "    </bits>\n"
                                                      "    <enums/>\n"
                                                      "  </tag>\n"
                                                      "\n"
                                                      "  <tag name=\"B\" id=\"0x1002\"/>\n"
                                                      "</mtd16>\n");
}

void TestMtd16Writer::roundTrip_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("holder"); // 0 the values, 1 their list, 2 the tag
    const char *modes[] = { "default", "signed", "unsigned", "hex", "octal", "binary" };
    // Six modes times seven digit counts times three holders gives 126 rows; the digit counts
    // include 0 and 70, which is beyond the 64 bits of a value.
    for (int mode = 0; mode <= 5; ++mode) {
        for (int digits : { 0, 1, 2, 4, 20, 64, 70 }) {
            for (int holder = 0; holder <= 2; ++holder)
                QTest::addRow("%s %d on %s", modes[mode], digits, holder == 0 ? "values" : holder == 1 ? "list" : "tag")
                    << mode << digits << holder;
        }
    }
}

// Every value from zero through the sign bit to the largest, including quint64(-5), which is
// 0xFFFFFFFFFFFFFFFB, must read back equal and encode to the same bytes again.
void TestMtd16Writer::roundTrip()
{
    QFETCH(int, mode);
    QFETCH(int, digits);
    QFETCH(int, holder);
    const DisplayMode display{ mode, digits };
    const quint64 values[] = { 0, 1, 7, 8, 10, 100, 255, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull,
                               ~quint64(0), quint64(-5), quint64(-100) };
    Item root;
    root.type = Root;
    Item *tag = makeItem(Tag, "T", 0xC001);
    Item *bits = makeItem(Bits);
    Item *enums = makeItem(Enums);
    root.appendChild(tag);
    tag->appendChild(bits);
    tag->appendChild(enums);
    int n = 0;
    for (quint64 v : values) {
        // The counter only advances on the bit, so an enum and a bit built in the same pass share
        // a number, for example v3 and b3.
        Item *value = withId(makeItem(Enum, QString("v%1").arg(n)), v);
        Item *bit = withId(makeItem(Bit, QString("b%1").arg(n++)), v);
        // Holder 0 puts the display mode on each value, holder 1 on the two lists and holder 2 on
        // the tag, so modes inherited from a parent are tested as well as direct ones.
        if (holder == 0)
            value->ItemData::displayMode = bit->ItemData::displayMode = display;
        enums->appendChild(value);
        bits->appendChild(bit);
    }
    if (holder == 1)
        enums->ItemData::displayMode = bits->ItemData::displayMode = display;
    if (holder == 2)
        tag->ItemData::displayMode = display;

    const QByteArray xml = WriterXml().encode(&root);
    QString error;
    std::unique_ptr<Item> back = readBack(xml, &error);
    QVERIFY2(back, qPrintable(error + "\n" + xml));
    QCOMPARE(difference(&root, back.get()), QString());
    // Encoding the read-back tree must give the very same bytes, so nothing drifts on a second
    // save.
    QCOMPARE(WriterXml().encode(back.get()), xml);
}

void TestMtd16Writer::comments_data()
{
    QTest::addColumn<QString>("text");
    // Texts with dashes, backslashes and a "-->" cannot all appear verbatim inside an XML comment;
    // each must still come back unchanged after a round trip.
    QTest::newRow("plain") << "plain - text";
    QTest::newRow("double dash") << "a--b";
    QTest::newRow("dash at end") << "ends-";
    QTest::newRow("only dash") << "-";
    QTest::newRow("dashes") << "---";
    QTest::newRow("dash at start") << "-start";
    QTest::newRow("backslash at start") << "\\server\\share";
    QTest::newRow("only backslash") << "\\";
    QTest::newRow("mixed") << "\\a\\-b--c-\\";
    QTest::newRow("close marker") << "x --> y";
}

void TestMtd16Writer::comments()
{
    QFETCH(QString, text);
    Item root;
    root.type = Root;
    Item *note = makeItem(Tag);
    note->comment = text;
    root.appendChild(note);
    Item *tag = makeItem(Tag, "A", 1);
    root.appendChild(tag);
    Item *enums = makeItem(Enums);
    tag->appendChild(enums);
    enums->appendChild(makeItem(Enum, "x", 1));
    Item *inner = makeItem(Enum);
    // The same text is placed both at top level and between two enum entries, so comments inside
    // lists are covered too.
    inner->comment = text;
    enums->appendChild(inner);
    enums->appendChild(makeItem(Enum, "y", 2));

    const QByteArray xml = WriterXml().encode(&root);
    QString error;
    std::unique_ptr<Item> back = readBack(xml, &error);
    QVERIFY2(back, qPrintable(error + "\n" + xml));
    QCOMPARE(difference(&root, back.get()), QString());
    // Only the plain row is required to appear verbatim; the other rows are checked by the round
    // trip alone.
    if (QTest::currentDataTag() == QLatin1String("plain"))
        QVERIFY(xml.contains("<!--plain - text-->"));
}

void TestMtd16Writer::encodeFailure()
{
    Item root;
    root.type = Root;
    FailingWriter w;
    // A writer that fails encodes to empty bytes, and so does a null item.
    QCOMPARE(w.encode(&root), QByteArray());
    QCOMPARE(WriterXml().encode(nullptr), QByteArray());
    const QString target = m_tmp + "/failed.out";
    QVERIFY(writeBytes(target, "old"));
    // A failed write must report it and leave the existing file's old content in place.
    QVERIFY(!w.write(&root, target));
    QCOMPARE(w.formatError(), "Failed to write output file " + target + ".");
    QCOMPARE(readFile(target), QByteArray("old"));
}

void TestMtd16Writer::unwritableText()
{
    Item root;
    root.type = Root;
    Item *tag = makeItem(Tag, "A", 1);
    // Character 7 in a tag comment, character 1 in the root comment, a lone U+D800 surrogate and
    // U+FFFE in a name or comment all make encode return empty bytes.
    tag->comment = QString("bell") + QChar(7);
    root.appendChild(tag);
    WriterXml w;
    QCOMPARE(w.encode(&root), QByteArray());
    tag->comment = "fine";
    root.comment = QString("<!DOCTYPE mtd") + QChar(1) + ">";
    QCOMPARE(w.encode(&root), QByteArray());
    root.comment.clear();
    Item *note = makeItem(Tag);
    note->comment = QString("lone ") + QChar(0xD800);
    root.appendChild(note);
    QCOMPARE(w.encode(&root), QByteArray());
    const QString target = m_tmp + "/defs.mtdef";
    QVERIFY(writeBytes(target, "old"));
    QVERIFY(!w.write(&root, target));
    // The row counts the root's children from 1: the tag is row 1 and the note appended after it
    // is row 2.
    QCOMPARE(w.formatError(), "Failed to write output file " + target
                                  + ": the comment at row 2 holds characters that XML cannot carry.");
    QCOMPARE(readFile(target), QByteArray("old"));
    // The failed save leaves no temporary file beside the target.
    QCOMPARE(QDir(m_tmp).entryList(QDir::Files), QStringList({ "defs.mtdef" }));

    // The first such entry in file order is named, by name, code or row,
    // with the tag it belongs to.
    note->comment.clear();
    Item *list = makeItem(Enums);
    tag->appendChild(list);
    Item *on = makeItem(Enum, "On", 1);
    list->appendChild(on);
    on->comment = QString("up") + QChar(0xFFFE);
    QCOMPARE(w.encode(&root), QByteArray());
    // An entry with a usable name is named by it, together with its tag.
    QCOMPARE(w.formatError(), QStringLiteral("the comment of enum \"On\" of tag \"A\" holds characters that XML "
                                             "cannot carry"));
    on->comment.clear();
    on->name = QString("O") + QChar(2);
    QCOMPARE(w.encode(&root), QByteArray());
    // When the name itself is the bad part, the entry is named by its code, here 1, instead.
    QCOMPARE(w.formatError(), QStringLiteral("the name of enum 1 of tag \"A\" holds characters that XML cannot carry"));
    on->name = "On";
    QVERIFY(!w.encode(&root).isEmpty());
}

void TestMtd16Writer::indents()
{
    TextWriter w;
    // Default indents are empty for the first level and two spaces for the second.
    QCOMPARE(w.firstIndent, QString());
    QCOMPARE(w.secondIndent, QString("  "));
    w.setIndent(4, 0);
    QCOMPARE(w.firstIndent, QString("    "));
    QCOMPARE(w.secondIndent, QString());
    // A negative width gives an empty indent, and 8 gives eight spaces.
    w.setIndent(-1, 8);
    QCOMPARE(w.firstIndent, QString());
    QCOMPARE(w.secondIndent, QString(8, ' '));
    Item item;
    item.name = "n";
    QCOMPARE(w.encode(&item), QByteArray("n\xC3\xA4\n"));
}

// Far beyond the reader's buffer: blank lines and comments cut at any place
// of the input must come back the same.
void TestMtd16Writer::largeFileRoundTrip()
{
    // Three thousand tags with blank-line separators and comments ending in "--" make a file far
    // larger than one buffer, so escapes and blank lines land at every offset.
    Item root;
    root.type = Root;
    for (int i = 0; i < 3000; ++i) {
        Item *tag = makeItem(Tag, QString("Tag%1").arg(i), i);
        Item *enums = makeItem(Enums);
        // Cycles through all six modes and digit counts 0 to 4, so display attributes vary over
        // the file.
        enums->ItemData::displayMode = { i % 6, i % 5 };
        for (int e = 0; e < 3; ++e) {
            enums->appendChild(makeItem(Enum, QString("V%1").arg(e), e));
            Item *entry = makeItem(Enum);
            // Only the second unnamed entry in each list gets a comment; the others stay blank
            // lines.
            entry->comment = e == 1 ? QString("note %1--").arg(i) : QString();
            enums->appendChild(entry);
        }
        // Removes the blank entry appended after V2, so each list ends with a value.
        enums->removeChild(enums->children.size() - 1);
        tag->appendChild(enums);
        root.appendChild(tag);
        root.appendChild(makeItem(Tag)); // blank line
    }
    // Drops the blank separator after the last tag, so the file does not end with a blank line.
    root.removeChild(root.children.size() - 1);
    const QString target = m_tmp + "/large.mtdef";
    WriterXml w;
    QVERIFY2(w.write(&root, target), qPrintable(w.formatError()));
    Parser p;
    QVERIFY2(p.parse(target), qPrintable(p.formatError()));
    QCOMPARE(difference(&root, p.root.get()), QString());
    QCOMPARE(WriterXml().encode(p.root.get()), readFile(target));
}

void TestMtd16Writer::saveReplacesWhole()
{
    const QString target = m_tmp + "/defs.mtdef";
    // A 100000-byte old file checks that a short new content replaces it whole, with no tail of
    // the old bytes left.
    QVERIFY(writeBytes(target, QByteArray(100000, 'x')));
    QCOMPARE(chmod(QFile::encodeName(target).constData(), 0640), 0);
    Item root;
    root.type = Root;
    WriterXml w;
    QVERIFY2(w.write(&root, target), qPrintable(w.formatError()));
    QCOMPARE(readFile(target), declaration + "\n<mtd16/>\n");
    struct stat st;
    QCOMPARE(stat(QFile::encodeName(target).constData(), &st), 0);
    // The existing file's rights, 0640, must survive the replacement.
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QCOMPARE(QDir(m_tmp).entryList(QDir::Files), QStringList({ "defs.mtdef" }));
    // A successful write clears any earlier error text.
    QVERIFY(w.formatError().isEmpty());

    // A new file gets the rights the file-creation mask leaves.
    const mode_t mask = umask(027);
    const QString fresh = m_tmp + "/fresh.mtdef";
    const bool ok = w.write(&root, fresh);
    // The mask is restored before any check, so a failing QVERIFY cannot leave it changed for the
    // tests that follow.
    umask(mask);
    QVERIFY(ok);
    QCOMPARE(stat(QFile::encodeName(fresh).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0640);
}

void TestMtd16Writer::saveToPipe()
{
    // A named pipe (like a device) is written in place, never replaced by a file.
    const QString fifo = m_tmp + "/defs.fifo";
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess reader;
    // The reader is started first, because opening a pipe for writing waits until someone opens it
    // for reading.
    reader.start(QStringLiteral("cat"), { fifo });
    QVERIFY(reader.waitForStarted(10000));
    Item root;
    root.type = Root;
    WriterXml w;
    QVERIFY2(w.write(&root, fifo), qPrintable(w.formatError()));
    QVERIFY(reader.waitForFinished(10000));
    QCOMPARE(reader.readAllStandardOutput(), declaration + "\n<mtd16/>\n");
    struct stat st;
    QCOMPARE(lstat(QFile::encodeName(fifo).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    // QDir::System is needed to list a pipe; the pipe must still be the only entry afterwards.
    QCOMPARE(QDir(m_tmp).entryList(QDir::Files | QDir::System), QStringList({ "defs.fifo" }));
}

void TestMtd16Writer::saveErrors()
{
    Item root;
    root.type = Root;
    WriterXml w;
    const QString missing = m_tmp + "/no/such/folder/x.mtdef";
    // A missing parent folder fails at opening, with a message naming the path.
    QVERIFY(!w.write(&root, missing));
    QCOMPARE(w.formatError(), "Failed to open output file " + missing + ".");

    // A folder in the way: the rename fails and nothing is left behind.
    const QString folder = m_tmp + "/folder";
    QVERIFY(QDir().mkpath(folder + "/inside"));
    // A folder at the target path makes the replacing rename fail; its contents stay and no
    // temporary file remains.
    QVERIFY(!w.write(&root, folder));
    QVERIFY2(w.formatError().startsWith("Failed to replace output file " + folder + ": "),
             qPrintable(w.formatError()));
    QVERIFY(QFileInfo(folder + "/inside").isDir());
    QCOMPARE(QDir(m_tmp).entryList(QDir::Files), QStringList());

    // A write-protected file stays as it is; the write runs in a child
    // that gives up the superuser's power to write it anyway.
    const QString locked = m_tmp + "/locked.mtdef";
    QVERIFY(writeBytes(locked, "old"));
    QCOMPARE(chmod(QFile::encodeName(locked).constData(), 0444), 0);
    QByteArray error;
    // The child runs the write and passes its error text back; a return of 1 means the write
    // failed.
    const int code = TestChild::runForked(
        [&](QByteArray *text) {
            // Without this, a superuser could write the 0444 file anyway and the test could not
            // see the refusal.
            TestChild::dropFileOverride();
            WriterXml locking;
            const bool ok = locking.write(&root, locked);
            *text = locking.formatError().toUtf8();
            return ok ? 0 : 1;
        },
        &error);
    QCOMPARE(code, 1);
    QCOMPARE(QString::fromUtf8(error), "Failed to open output file " + locked + ".");
    QCOMPARE(readFile(locked), QByteArray("old"));
    QCOMPARE(QDir(m_tmp).entryList(QDir::Files), QStringList({ "locked.mtdef" }));
}

void TestMtd16Writer::saveWriteFailureKeepsOldFile_data()
{
    QTest::addColumn<int>("tags");
    // About 70 KiB fail while the writer runs; about 10 KiB stay in the
    // file's buffer and fail only when it is flushed before the sync.
    QTest::newRow("while writing") << 2000;
    QTest::newRow("on the last flush") << 300;
}

void TestMtd16Writer::saveWriteFailureKeepsOldFile()
{
    QFETCH(int, tags);
    const QString target = m_tmp + "/big.mtdef";
    const QByteArray old = "old content\n";
    QVERIFY(writeBytes(target, old));
    Item root;
    root.type = Root;
    for (int i = 0; i < tags; ++i)
        root.appendChild(makeItem(Tag, QString("Tag%1").arg(i), i));

    // Files may grow to 4 KiB only while the writer runs.
    WriterXml w;
    bool ok = false;
    {
        // The limit lives only inside this block, so reading the file afterwards is not affected
        // by it.
        const FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        ok = w.write(&root, target);
    }

    QVERIFY(!ok);
    // The error names the target and the system's text for EFBIG, the error raised when a file
    // would grow past the limit.
    QCOMPARE(w.formatError(),
             "Failed to write output file " + target + ": " + QString::fromLocal8Bit(strerror(EFBIG)) + ".");
    QCOMPARE(readFile(target), old);
    // Neither kind of failure may leave a partial or temporary file behind.
    QCOMPARE(QDir(m_tmp).entryList(QDir::Files), QStringList({ "big.mtdef" }));
}

void TestMtd16Writer::saveThroughLink_data()
{
    QTest::addColumn<int>("links");
    QTest::newRow("one link") << 1;
    QTest::newRow("link to a link") << 2;
}

void TestMtd16Writer::saveThroughLink()
{
    QFETCH(int, links);
    const QString real = m_tmp + "/real.mtdef";
    QVERIFY(writeBytes(real, "old"));
    QString link = real;
    for (int i = 0; i < links; ++i) {
        const QString next = m_tmp + QString("/link%1.mtdef").arg(i);
        // Each new link points at the previous one, so with two links link1 leads to link0 and
        // link0 to the real file.
        QVERIFY(QFile::link(link, next));
        link = next;
    }
    Item root;
    root.type = Root;
    WriterXml w;
    // Writing through the last link must change the real file while every link stays a link.
    QVERIFY2(w.write(&root, link), qPrintable(w.formatError()));
    for (int i = 0; i < links; ++i)
        QVERIFY(QFileInfo(m_tmp + QString("/link%1.mtdef").arg(i)).isSymLink());
    QCOMPARE(readFile(real), declaration + "\n<mtd16/>\n");
}

void TestMtd16Writer::standardOutput()
{
    const QString captured = m_tmp + "/stdout.txt";
    Item a;
    a.name = "first";
    Item b;
    b.name = "second";
    bool okA, okB;
    {
        StdoutRedirect redirect(captured);
        TextWriter w1;
        // The path "-" means standard output; two writers in turn must both reach it, in order.
        okA = w1.write(&a, "-");
        TextWriter w2;
        okB = w2.write(&b, "-");
    }
    QVERIFY(okA);
    QVERIFY(okB);
    QCOMPARE(readFile(captured), QByteArray("first\xC3\xA4\nsecond\xC3\xA4\n"));
}

void TestMtd16Writer::standardOutputFailure()
{
    const QString full = m_tmp + "/full";
    VZ_PRIVATE_DEVICE(full, TestDevices::Full);
    Item root;
    root.type = Root;
    WriterXml w;
    bool ok;
    {
        // Standard output is sent to a device that refuses writes, so the write must fail with a
        // standard-output message.
        StdoutRedirect redirect(full);
        ok = w.write(&root, "-");
    }
    QVERIFY(!ok);
    QVERIFY2(w.formatError().startsWith("Failed to write to standard output: "), qPrintable(w.formatError()));
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestMtd16Writer)
#include "tst_mtd16writer.moc"
