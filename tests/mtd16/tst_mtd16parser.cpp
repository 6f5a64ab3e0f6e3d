// The "mtdef" reader: the tree it builds, each warning and each error with
// its position.
#include "mtd16-parser.h"
#include "test_tmp.h"

#include <QtTest>

#include <memory>

using namespace MTD16;

namespace {

QByteArray doc(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body;
}

// Reads `xml` and hands over the tree (null on failure).
std::unique_ptr<Item> read(const QByteArray &xml, Parser &p)
{
    if (!p.parse(xml))
        return nullptr;
    // Moving the tree out leaves p.root empty, so the caller becomes its only owner.
    return std::move(p.root);
}

// One letter per child: T tag, E enum, B bit, n newline entry, c comment entry.
QString shape(const Item *item)
{
    QString out;
    for (const Item *c : item->children) {
        if (c->isNewline())
            out += 'n';
        else if (c->isComment())
            out += 'c';
        else
            out += QString("RTLEMB").at(int(c->type));
    }
    return out;
}

// The text in UTF-16 with a byte-order mark.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out;
    // The byte-order mark goes first so the reader can tell the byte order. Each QChar is then
    // split into its low and high byte, and littleEndian picks which one comes first.
    for (QChar c : QChar(0xFEFF) + text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        out += littleEndian ? QByteArray(1, low) + high : QByteArray(1, high) + low;
    }
    return out;
}

QString where(int line, int column)
{
    // Builds the position prefix that warnings and formatError print in these tests; a line and a
    // column of 0 appear when no character has been read.
    return QString("data, Line %1, Column %2:\n  ").arg(line).arg(column);
}

} // namespace

class TestMtd16Parser : public QObject
{
    Q_OBJECT

private slots:
    void emptyRoot();
    void exampleTree();
    void topElements_data();
    void topElements();
    void documentType();
    void encodings_data();
    void encodings();
    void layoutEntries_data();
    void layoutEntries();
    void warnings_data();
    void warnings();
    void errors_data();
    void errors();
    void ids_data();
    void ids();
    void secureValues_data();
    void secureValues();
    void displayValues_data();
    void displayValues();
    void nestingLimit_data();
    void nestingLimit();
    void missingFile();
    void longList();
};

// An empty mtd16 element gives a Root with no children, no comment and no warnings.
void TestMtd16Parser::emptyRoot()
{
    Parser p;
    std::unique_ptr<Item> tree = read(doc("<mtd16/>\n"), p);
    QVERIFY2(tree, qPrintable(p.formatError()));
    QCOMPARE(int(tree->type), int(Root));
    QVERIFY(tree->children.isEmpty());
    QVERIFY(tree->comment.isEmpty());
    QVERIFY(p.warnings.isEmpty());
}

void TestMtd16Parser::exampleTree()
{
    Parser p;
    // Reads a sample file from the test data directory by path. It checks entity-decoded and
    // multi-line comments, the display mode and the secure flag. It also checks that negative ids
    // such as -1 and -5 are stored as their 64-bit two's-complement values.
    QVERIFY2(p.parse(QString(VZ_TEST_DATA_DIR "/data/example.mtdef")), qPrintable(p.formatError()));
    QVERIFY(p.warnings.isEmpty());
    const Item *root = p.root.get();
    // The leading c is a comment entry, and the n at row 3 is one blank-line entry between tags.
    QCOMPARE(shape(root), QString("cTTnTTTTT"));
    const Item *mode = root->child(2);
    QCOMPARE(mode->name, QString("Mode"));
    QCOMPARE(mode->id, quint64(0x1002));
    QCOMPARE(shape(mode->child(0)), QString("EEcnE"));
    QCOMPARE(mode->child(0)->child(4)->comment, QString("Only for \"service\" & test"));
    const Item *flags = root->child(4);
    QCOMPARE(flags->ItemData::displayMode, (DisplayMode{ DisplayMode::Hex, 4 }));
    QCOMPARE(flags->child(0)->child(3)->comment, QString("Line 1\nLine 2"));
    QCOMPARE(flags->child(0)->child(3)->id, quint64(63));
    QVERIFY(root->child(5)->secure);
    const Item *config = root->child(6);
    QCOMPARE(shape(config), QString("ML")); // bits before enums
    QCOMPARE(config->child(0)->child(1)->id, quint64(7));
    QCOMPARE(config->child(1)->child(1)->id, ~quint64(0));
    QVERIFY(config->child(1)->child(2)->isValid(Enum)); // unnamed value
    const Item *offset = root->child(7);
    QCOMPARE(offset->child(0)->child(0)->id, quint64(-5));
    QCOMPARE(offset->child(0)->child(1)->id, quint64(15));
}

void TestMtd16Parser::topElements_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("comment");
    // Any known element may be the document element and becomes the root item with its own type. A
    // comment attribute is kept, except on mtd16.
    QTest::newRow("tag") << QByteArray("<tag name=\"A\" id=\"0x1001\" comment=\"c\"><enums/></tag>")
                         << int(Tag) << "c";
    QTest::newRow("enums") << QByteArray("<enums><enum name=\"a\" id=\"1\"/></enums>") << int(Enums) << "";
    QTest::newRow("enum") << QByteArray("<enum name=\"a\" id=\"1\" comment=\"x\"/>") << int(Enum) << "x";
    QTest::newRow("bits") << QByteArray("<bits><bit name=\"a\" id=\"1\"/></bits>") << int(Bits) << "";
    QTest::newRow("bit") << QByteArray("<bit name=\"a\" id=\"1\"/>") << int(Bit) << "";
    QTest::newRow("root drops its comment") << QByteArray("<mtd16 comment=\"c\"/>") << int(Root) << "";
}

void TestMtd16Parser::topElements()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, type);
    QFETCH(QString, comment);
    Parser p;
    std::unique_ptr<Item> tree = read(doc(xml), p);
    QVERIFY2(tree, qPrintable(p.formatError()));
    QCOMPARE(int(tree->type), type);
    QCOMPARE(tree->comment, comment);
    QCOMPARE(p.warnings, QString());
}

void TestMtd16Parser::documentType()
{
    Parser p;
    const QByteArray dtd = "<!DOCTYPE mtd16 SYSTEM \"mtd16.dtd\">";
    // The document type declaration is not dropped: the mtd16 root keeps it as its comment.
    std::unique_ptr<Item> tree = read(doc(dtd + "\n<mtd16/>"), p);
    QVERIFY(tree);
    // The text keeps the line break in front of the declaration, so the
    // writer puts it back on its own line.
    QCOMPARE(tree->comment, QString("\n" + dtd));
    // Its line ends read as everywhere else in XML.
    tree = read(doc("<!DOCTYPE mtd16 SYSTEM \"a\r\n\r\rb\">\r\n<mtd16/>"), p);
    QVERIFY(tree);
    QCOMPARE(tree->comment, QString("\n<!DOCTYPE mtd16 SYSTEM \"a\n\n\nb\">"));
    // Any other top element ignores it.
    tree = read(doc("<!DOCTYPE tag>\n<tag name=\"a\"/>"), p);
    QVERIFY(tree);
    QCOMPARE(tree->comment, QString());
}

void TestMtd16Parser::encodings_data()
{
    QTest::addColumn<QByteArray>("data");
    // Characters whose UTF-16 form holds a carriage-return byte.
    const QString comment = QString("Stop ") + QChar(0x010D) + QChar(0x0D0D);
    const QString body = "<mtd16>\n<tag name=\"A\" id=\"1\" comment=\"" + comment
        + "\"/>\n\n<tag name=\"B\" id=\"2\"/>\n</mtd16>\n";
    // The same document is given five ways: UTF-8, UTF-16 in both byte orders, CR-only line ends
    // and CR LF line ends. Each must give the same tree.
    QTest::newRow("UTF-8") << doc(body.toUtf8());
    QTest::newRow("UTF-16 little-endian")
        << utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + body, true);
    QTest::newRow("UTF-16 big-endian")
        << utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + body, false);
    QString crOnly = body;
    // The second replacement also puts a carriage return between two attributes, so a CR-only line
    // end occurs inside an element too.
    crOnly.replace("\n", "\r").replace("\" comment", "\"\rcomment");
    QTest::newRow("carriage returns as line ends") << doc(crOnly.toUtf8());
    QString crLf = body;
    crLf.replace("\n", "\r\n");
    QTest::newRow("carriage return and line feed") << doc(crLf.toUtf8());
}

void TestMtd16Parser::encodings()
{
    QFETCH(QByteArray, data);
    const QString comment = QString("Stop ") + QChar(0x010D) + QChar(0x0D0D);
    const QString path = TestTmp::root() + "/encoding.mtdef";
    QFile file(path);
    // Checking that the byte count written equals data.size() makes a short write fail the test.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
    file.close();
    // Parsing once from the bytes and once from the file path checks that both inputs decode the
    // encoding and line ends alike.
    for (bool fromFile : { false, true }) {
        Parser p;
        QVERIFY2(fromFile ? p.parse(path) : p.parse(data), qPrintable(p.formatError()));
        // The blank line between the two tags must become exactly one newline entry, whatever the
        // line-end style.
        QCOMPARE(shape(p.root.get()), QString("TnT"));
        QCOMPARE(p.root->child(0)->comment, comment);
    }
}

void TestMtd16Parser::layoutEntries_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("rootShape");
    QTest::addColumn<QString>("firstListShape");
    // Two or more line breaks in a row become one newline entry, while a single break becomes
    // nothing. Breaks before the first and after the last element also add nothing, so "\n\n\n\n"
    // between tags still gives just "TnT".
    QTest::newRow("blank lines between tags")
        << QByteArray("<mtd16>\n\n<tag name=\"a\"/>\n\n\n\n<tag name=\"b\"/>\n\n</mtd16>") << "TnT" << "";
    QTest::newRow("single line breaks")
        << QByteArray("<mtd16>\n<tag name=\"a\"/>\n<tag name=\"b\"/>\n</mtd16>") << "TT" << "";
    // Comments outside the document element and inside a tag's or a value's own element are
    // dropped. Comments directly in the root or in a list become comment entries.
    QTest::newRow("comments in root and list")
        << QByteArray("<!--before--><mtd16><!--one--><tag name=\"a\"><!--dropped--><enums>\n"
                      "<!--two--><enum name=\"x\" id=\"1\"><!--dropped--></enum>\n\n</enums></tag></mtd16>"
                      "<!--after-->")
        << "cT" << "cE";
    QTest::newRow("blank lines inside a tag")
        << QByteArray("<mtd16><tag name=\"a\">\n\n<bits/>\n\n<enums>\n<enum id=\"1\"/>\n\n<enum id=\"2\"/>\n"
                      "</enums>\n\n</tag></mtd16>")
        << "T" << "EnE";
    QTest::newRow("blank line after comment")
        << QByteArray("<mtd16><!--c-->\n\n<tag name=\"a\"/></mtd16>") << "cnT" << "";
    QTest::newRow("empty comment dropped")
        << QByteArray("<mtd16><tag name=\"a\"/><!----><tag name=\"b\"/></mtd16>") << "TT" << "";
}

void TestMtd16Parser::layoutEntries()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, rootShape);
    QFETCH(QString, firstListShape);
    Parser p;
    std::unique_ptr<Item> tree = read(doc(xml), p);
    QVERIFY2(tree, qPrintable(p.formatError()));
    QCOMPARE(shape(tree.get()), rootShape);
    // An empty expected list shape means the row has no list to check.
    if (!firstListShape.isEmpty()) {
        // The first T in the root shape gives the row of the tag whose lists are checked.
        const Item *tag = tree->child(rootShape.indexOf('T'));
        // A tag holding both lists is expected to keep bits first and enums last, so the last
        // child is the enums list either way.
        QCOMPARE(shape(tag), QString(tag->children.size() == 2 ? "ML" : "L"));
        QCOMPARE(shape(tag->children.last()), firstListShape);
    }
}

void TestMtd16Parser::warnings_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("warnings");
    QTest::addColumn<QString>("rootShape");
    // Each warning reads "Warning: ", the position, the text and a line break, and the parse still
    // succeeds. The position is the last character of the element: `<tag name="B" id="0x1001"/>`
    // is 27 characters long, hence column 27.
    QTest::newRow("double tag code")
        << QByteArray("<mtd16>\n<tag name=\"A\" id=\"0x1001\"/>\n<tag name=\"B\" id=\"0x1001\"/>\n</mtd16>")
        << "Warning: " + where(4, 27) + "Double tag code 0x1001\n" << "TT";
    QTest::newRow("double tag name")
        << QByteArray("<mtd16>\n<tag name=\"A\" id=\"1\"/>\n<tag name=\"A\" id=\"2\">\n</tag>\n</mtd16>")
        << "Warning: " + where(5, 6) + "Double tag name A\n" << "TT";
    // Unnamed tags do warn about a double tag name with an empty name, unlike unnamed values,
    // which never clash.
    QTest::newRow("tags without names")
        << QByteArray("<mtd16>\n<tag id=\"1\"/>\n<tag id=\"2\"/>\n</mtd16>")
        << "Warning: " + where(4, 13) + "Double tag name \n" << "TT";
    // A tag without an id does not clash with a tag whose id is 0.
    QTest::newRow("tag without id and tag 0")
        << QByteArray("<mtd16>\n<tag name=\"A\"/>\n<tag name=\"B\" id=\"0\"/>\n</mtd16>") << "" << "TT";
    // 0x10 and 16 have the same value; the message quotes the later spelling, 16.
    QTest::newRow("double number")
        << QByteArray("<tag name=\"T\"><enums>\n<enum name=\"a\" id=\"0x10\"/>\n<enum name=\"b\" id=\"16\"/>\n"
                      "</enums></tag>")
        << "Warning: " + where(4, 24) + "Double number 16\n" << "L";
    QTest::newRow("numbers differing above 32 bits")
        << QByteArray("<enums><enum name=\"a\" id=\"5\"/><enum name=\"b\" id=\"0x100000005\"/></enums>")
        << "" << "EE";
    QTest::newRow("double name")
        << QByteArray("<bits>\n<bit name=\"a\" id=\"1\"/>\n<bit name=\"a\" id=\"2\"/>\n</bits>")
        << "Warning: " + where(4, 22) + "Double name a\n" << "BB";
    // Duplicates are looked for only among siblings, so the same value in two different tags is
    // not reported.
    QTest::newRow("same names in two tags")
        << QByteArray("<mtd16><tag name=\"A\"><enums><enum name=\"x\" id=\"1\"/></enums></tag>"
                      "<tag name=\"B\"><enums><enum name=\"x\" id=\"1\"/></enums></tag></mtd16>")
        << "" << "TT";
    // A misplaced element is kept in the tree after its warning, so the root still gets an E.
    QTest::newRow("misplaced element")
        << QByteArray("<mtd16>\n<enum name=\"e\" id=\"1\"/>\n</mtd16>")
        << "Warning: " + where(3, 23) + "Element <enum> not expected.\n" << "E";
    // Siblings of every kind count, a tag too.
    QTest::newRow("value beside a tag")
        << QByteArray("<mtd16>\n<tag name=\"A\" id=\"0x1001\"/>\n<enum name=\"A\" id=\"4097\"/>\n</mtd16>")
        << "Warning: " + where(4, 26) + "Element <enum> not expected.\n" + "Warning: " + where(4, 26)
               + "Double number 4097\n" + "Warning: " + where(4, 26) + "Double name A\n"
        << "TE";
    QTest::newRow("tag in a list")
        << QByteArray("<enums>\n<tag name=\"t\" id=\"0x1001\"/>\n<enum name=\"t\" id=\"4097\"/>\n</enums>")
        << "Warning: " + where(3, 27) + "Element <tag> not expected.\n" + "Warning: " + where(4, 26)
               + "Double number 4097\n" + "Warning: " + where(4, 26) + "Double name t\n"
        << "TE";
    // Each later copy is reported, number before name; comments and blank
    // lines between them change nothing.
    QTest::newRow("three copies")
        << QByteArray("<enums>\n<enum name=\"a\" id=\"1\"/>\n<!-- c -->\n\n\n<enum name=\"a\" id=\"1\"/>\n"
                      "<enum name=\"a\" id=\"0x1\"/>\n</enums>")
        << "Warning: " + where(7, 23) + "Double number 1\n" + "Warning: " + where(7, 23) + "Double name a\n"
               + "Warning: " + where(8, 25) + "Double number 0x1\n" + "Warning: " + where(8, 25)
               + "Double name a\n"
        << "EcnEE";
    // Copies far apart in a long list, with a tag, a comment and entries
    // without a name or an id among the values.
    QByteArray forty("<enums>\n<tag name=\"T\" id=\"0x1001\"/>\n");
    for (int i = 0; i < 40; ++i)
        forty += "<enum name=\"V" + QByteArray::number(i) + "\" id=\"" + QByteArray::number(i) + "\"/>\n";
    forty += "<!-- c -->\n<enum name=\"U\"/>\n<enum id=\"1000\"/>\n<enum name=\"T\" id=\"4097\"/>\n"
             "<enum name=\"V0\" id=\"39\"/>\n<enum name=\"W\" id=\"0xFFFFFFFFFFFFFFFF\"/>\n<enum id=\"-1\"/>\n</enums>";
    QTest::newRow("copies far apart")
        << forty
        << "Warning: " + where(3, 27) + "Element <tag> not expected.\n" + "Warning: " + where(47, 26)
               + "Double number 4097\n" + "Warning: " + where(47, 26) + "Double name T\n" + "Warning: "
               + where(48, 25) + "Double number 39\n" + "Warning: " + where(48, 25) + "Double name V0\n"
               + "Warning: " + where(50, 15) + "Double number -1\n"
        << "T" + QString(40, 'E') + "c" + QString(6, 'E');
    // Entries without a name or without an id clash in nothing they lack.
    QTest::newRow("unnamed and unnumbered")
        << QByteArray("<bits><bit id=\"1\"/><bit/><bit name=\"x\"/><bit id=\"0\"/><bit/><bit name=\"y\"/></bits>")
        << "" << "BnBBnB";
    // An unknown element is skipped together with its contents, so the tag x inside it never
    // enters the tree. The warning points at the end of the `<foo a="1">` start tag, column 11.
    QTest::newRow("unknown element")
        << QByteArray("<mtd16>\n<foo a=\"1\"><tag name=\"x\" id=\"1\"/></foo>\n<tag name=\"y\"/>\n</mtd16>")
        << "Warning: " + where(3, 11) + "Unexpected element <foo>.\n" << "T";
}

void TestMtd16Parser::warnings()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, warnings);
    QFETCH(QString, rootShape);
    Parser p;
    std::unique_ptr<Item> tree = read(doc(xml), p);
    QVERIFY2(tree, qPrintable(p.formatError()));
    QCOMPARE(p.warnings, warnings);
    QCOMPARE(shape(tree.get()), rootShape);
}

void TestMtd16Parser::errors_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    const QByteArray decl = doc("");
    // Each error reads "Error: ", the position, the reader's token type in parentheses and the
    // message. Range errors on tag ids are reported at the element's end, and bad attribute values
    // at the end of its start tag.
    QTest::newRow("tag out of range")
        << doc("<mtd16>\n<tag name=\"A\" id=\"0x10000\">\n</tag>\n</mtd16>")
        << "Error: " + where(4, 6) + "(EndElement) Tag out of range";
    QTest::newRow("negative tag")
        << doc("<mtd16><tag name=\"A\" id=\"-1\"/></mtd16>")
        << "Error: " + where(2, 30) + "(EndElement) Tag out of range";
    QTest::newRow("invalid id")
        << doc("<mtd16>\n<tag name=\"A\" id=\"12abc\"/>\n</mtd16>")
        << "Error: " + where(3, 26) + "(StartElement) Invalid ID";
    // This is 2^64, one above the largest unsigned 64-bit value, so it no longer fits.
    QTest::newRow("id too large")
        << doc("<enum id=\"18446744073709551616\"/>") << "Error: " + where(2, 33) + "(StartElement) Invalid ID";
    QTest::newRow("invalid boolean")
        << doc("<tag name=\"A\" secure=\"yes\"/>")
        << "Error: " + where(2, 28) + "(StartElement) Invalid boolean value";
    // Only all-lower or all-upper boolean words are accepted; "True" fails here while secureValues
    // accepts "TRUE".
    QTest::newRow("mixed-case boolean")
        << doc("<tag name=\"A\" secure=\"True\"/>")
        << "Error: " + where(2, 29) + "(StartElement) Invalid boolean value";
    QTest::newRow("invalid name")
        << doc("<tag name=\"1a\"/>") << "Error: " + where(2, 16) + "(StartElement) Name must not start with a digit.";
    QTest::newRow("reserved name")
        << doc("<tag name=\"Tag\"/>") << "Error: " + where(2, 17) + "(StartElement) The name \"Tag\" is reserved.";
    QTest::newRow("characters between values")
        << doc("<enums>\n<enum id=\"1\"/>abc<enum id=\"2\"/>\n</enums>")
        << "Error: " + where(3, 18) + "(Characters) Unexpected characters encountered";
    QTest::newRow("malformed after an element")
        << doc("<mtd16>\n<tag name=\"a\">\n</mtd16>")
        << "Error: " + where(4, 8) + "(Invalid) Start of element expected.";
    QTest::newRow("malformed inside an unknown element")
        << doc("<mtd16>\n<foo><a></foo>\n</mtd16>")
        << "Error: " + where(3, 14) + "(Invalid) Start of element expected.";
    // Unknown elements still count toward the nesting depth. The error falls at the end of the
    // 101st `<foo>`, and 101 times 5 characters gives column 505.
    QTest::newRow("unknown element nested too deeply")
        << doc("<mtd16>\n" + QByteArray("<foo>").repeated(101) + QByteArray("</foo>").repeated(101) + "</mtd16>")
        << "Error: " + where(3, 505) + "(StartElement) File too deeply nested";
    QTest::newRow("malformed before any element")
        << doc("<mtd16 a=>") << "Error: " + where(2, 10) + "(Invalid) No decodable data found";
    QTest::newRow("no element at all") << decl << "Error: " + where(2, 0) + "(Invalid) No decodable data found";
    QTest::newRow("not xml") << QByteArray("hello")
                             << "Error: " + where(1, 1) + "(Invalid) No decodable data found";
    // Empty input gives its own message rather than the "No decodable data found" message.
    QTest::newRow("empty input") << QByteArray()
                                 << "Error: " + where(1, 0) + "(Invalid) This doesn't look like an XML file.";
}

void TestMtd16Parser::errors()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    Parser p;
    QVERIFY(!p.parse(data));
    // A failed parse leaves no tree behind in the parser.
    QVERIFY(!p.root);
    QCOMPARE(p.formatError(), error);
}

void TestMtd16Parser::ids_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("id");
    // Ids accept 0x or 0X for hex, blanks around the value and a sign. A leading 0 means octal, 0o
    // also means octal and 0y means binary. Negative values are stored as 64-bit two's complement:
    // -16 becomes quint64(-16). The range runs from -2^63 up to 2^64 - 1.
    QTest::newRow("hex") << QByteArray("<enum id=\"0x1F\"/>") << true << quint64(31);
    QTest::newRow("upper hex prefix") << QByteArray("<enum id=\"0X1f\"/>") << true << quint64(31);
    QTest::newRow("blanks around") << QByteArray("<enum id=\" 16 \"/>") << true << quint64(16);
    QTest::newRow("c octal") << QByteArray("<enum id=\"010\"/>") << true << quint64(8);
    QTest::newRow("plus sign") << QByteArray("<enum id=\"+7\"/>") << true << quint64(7);
    QTest::newRow("negative hex") << QByteArray("<enum id=\"-0x10\"/>") << true << quint64(-16);
    QTest::newRow("minus one") << QByteArray("<enum id=\"-1\"/>") << true << ~quint64(0);
    QTest::newRow("largest unsigned") << QByteArray("<enum id=\"18446744073709551615\"/>") << true << ~quint64(0);
    QTest::newRow("smallest signed") << QByteArray("<enum id=\"-9223372036854775808\"/>") << true
                                     << (quint64(1) << 63);
    QTest::newRow("below smallest signed") << QByteArray("<enum id=\"-9223372036854775809\"/>") << false
                                           << quint64(0);
    QTest::newRow("display octal") << QByteArray("<enum id=\"0o0017\"/>") << true << quint64(15);
    QTest::newRow("display binary") << QByteArray("<bit id=\"0y101\"/>") << true << quint64(5);
    QTest::newRow("zeros before minus") << QByteArray("<enum id=\"00-5\"/>") << true << quint64(-5);
    // A u or d display mode, on the value or on its list, reads leading zeros as decimal, so
    // "0010" gives 10 rather than octal 8. Hex mode and tags keep the octal reading, so "010"
    // gives 8.
    QTest::newRow("filled unsigned") << QByteArray("<enum id=\"0010\" display=\"4u\"/>") << true << quint64(10);
    QTest::newRow("filled signed") << QByteArray("<enum id=\"0010\" display=\"4d\"/>") << true << quint64(10);
    QTest::newRow("filled, list mode") << QByteArray("<enums display=\"4u\"><enum id=\"0010\"/></enums>") << true
                                       << quint64(10);
    QTest::newRow("leading zero in hex mode") << QByteArray("<enum id=\"010\" display=\"x\"/>") << true << quint64(8);
    QTest::newRow("tag ignores decimal mode") << QByteArray("<tag id=\"010\" display=\"u\"/>") << true << quint64(8);
    QTest::newRow("bad octal digit") << QByteArray("<enum id=\"08\"/>") << false << quint64(0);
    QTest::newRow("prefix only") << QByteArray("<enum id=\"0x\"/>") << false << quint64(0);
    QTest::newRow("empty") << QByteArray("<enum id=\"\"/>") << false << quint64(0);
    QTest::newRow("trailing letters") << QByteArray("<enum id=\"12abc\"/>") << false << quint64(0);
    QTest::newRow("tag at limit") << QByteArray("<tag id=\"0xFFFF\"/>") << true << quint64(0xFFFF);
}

void TestMtd16Parser::ids()
{
    QFETCH(QByteArray, element);
    QFETCH(bool, ok);
    QFETCH(quint64, id);
    Parser p;
    std::unique_ptr<Item> tree = read(doc(element), p);
    QCOMPARE(bool(tree), ok);
    if (!ok) {
        QVERIFY(p.formatError().endsWith("Invalid ID"));
        return;
    }
    // A lone element becomes the root itself, while a list root holds the value as its first
    // child.
    const Item *item = tree->children.isEmpty() ? tree.get() : tree->child(0);
    QVERIFY(item->hasId);
    QCOMPARE(item->id, id);
}

void TestMtd16Parser::secureValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("secure");
    // Besides the boolean words, numbers are accepted, read like ids: any nonzero value such as
    // 0x10 counts as true, and 0 as false.
    QTest::newRow("true") << "true" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("FALSE") << "FALSE" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0x10") << "0x10" << true;
    QTest::newRow("0") << "0" << false;
}

void TestMtd16Parser::secureValues()
{
    QFETCH(QString, value);
    QFETCH(bool, secure);
    Parser p;
    std::unique_ptr<Item> tree = read(doc("<tag name=\"A\" secure=\"" + value.toUtf8() + "\"/>"), p);
    QVERIFY2(tree, qPrintable(p.formatError()));
    QCOMPARE(tree->secure, secure);
}

void TestMtd16Parser::displayValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("digits");
    // A display value is an optional digit count followed by a mode letter. No letter, or an
    // unknown one such as z, keeps Default, and text after the letter is ignored. A count too
    // large for an int stops at 2147483647.
    QTest::newRow("4x") << "4x" << int(DisplayMode::Hex) << 4;
    QTest::newRow("x") << "x" << int(DisplayMode::Hex) << 0;
    QTest::newRow("X") << "X" << int(DisplayMode::Hex) << 0;
    QTest::newRow("8") << "8" << int(DisplayMode::Default) << 8;
    QTest::newRow("12z") << "12z" << int(DisplayMode::Default) << 12;
    QTest::newRow("d") << "d" << int(DisplayMode::Signed) << 0;
    QTest::newRow("3u") << "3u" << int(DisplayMode::Unsigned) << 3;
    QTest::newRow("3o") << "3o" << int(DisplayMode::Octal) << 3;
    QTest::newRow("b") << "b" << int(DisplayMode::Binary) << 0;
    QTest::newRow("16y") << "16y" << int(DisplayMode::Binary) << 16;
    QTest::newRow("trailing text") << "2xyz" << int(DisplayMode::Hex) << 2;
    QTest::newRow("empty") << "" << int(DisplayMode::Default) << 0;
    QTest::newRow("huge count") << "99999999999999999999x" << int(DisplayMode::Hex) << 2147483647;
}

void TestMtd16Parser::displayValues()
{
    QFETCH(QString, value);
    QFETCH(int, mode);
    QFETCH(int, digits);
    Parser p;
    std::unique_ptr<Item> tree = read(doc("<enum id=\"7\" display=\"" + value.toUtf8() + "\"/>"), p);
    QVERIFY2(tree, qPrintable(p.formatError()));
    QCOMPARE(tree->ItemData::displayMode, (DisplayMode{ mode, digits }));
    tree->formatId(); // a huge count costs nothing
}

void TestMtd16Parser::nestingLimit_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("ok");
    QTest::newRow("100 known elements") << 100 << true;
    QTest::newRow("101 known elements") << 101 << false;
}

void TestMtd16Parser::nestingLimit()
{
    QFETCH(int, levels);
    QFETCH(bool, ok);
    // The bare nested tags have no declaration and no names; 100 levels are expected to succeed
    // and 101 to fail.
    QByteArray xml;
    for (int i = 0; i < levels; ++i)
        xml += "<tag>";
    for (int i = 0; i < levels; ++i)
        xml += "</tag>";
    Parser p;
    QCOMPARE(p.parse(xml), ok);
    if (!ok)
        QVERIFY(p.formatError().endsWith("(StartElement) File too deeply nested"));
}

void TestMtd16Parser::missingFile()
{
    Parser p;
    QVERIFY(!p.parse(QString(VZ_TEST_DATA_DIR "/data/missing.mtdef")));
    QVERIFY(!p.root);
    // A file that cannot be opened gives an error with no position and leaves no tree.
    QCOMPARE(p.formatError(), QString("Error: Failed to open input file"));
}

// A list of 200,000 values reads whole, and the copies at its end are still
// found: the last value repeats the first one's number and a middle one's name.
void TestMtd16Parser::longList()
{
    const int count = 200000;
    QByteArray xml = doc("<mtd16>\n<tag name=\"Big\" id=\"0x1001\">\n<enums>\n");
    for (int i = 0; i < count; ++i)
        xml += "<enum name=\"V" + QByteArray::number(i) + "\" id=\"" + QByteArray::number(i) + "\"/>\n";
    xml += "<enum name=\"V100000\" id=\"0\"/>\n</enums>\n</tag>\n</mtd16>\n";
    Parser p;
    std::unique_ptr<Item> tree = read(xml, p);
    QVERIFY2(tree, qPrintable(p.formatError()));
    const int line = count + 5;
    QCOMPARE(p.warnings, "Warning: " + where(line, 29) + "Double number 0\n" + "Warning: " + where(line, 29)
                             + "Double name V100000\n");
    const Item *list = tree->child(0)->child(0);
    QCOMPARE(list->children.size(), count + 1);
    QCOMPARE(list->child(count - 1)->name, QString("V199999"));
    QCOMPARE(list->child(count - 1)->id, quint64(count - 1));
    // The repeated 0 at the end breaks the run of ids, so the count is 0, as in the "descending"
    // row of the item tests.
    QCOMPARE(list->enumCount(), 0u);
}

QTEST_APPLESS_MAIN(TestMtd16Parser)
#include "tst_mtd16parser.moc"
