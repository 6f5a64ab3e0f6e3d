// The XML reader base: input handling, message texts, the token pump, skipping
// with its nesting limit and simple text elements.
#include "mtd16-xml.h"

#include <QtTest>

#include <functional>

using namespace MTD16;

namespace {

// Runs the given steps as the document reader.
class StepParser : public XmlParser
{
public:
    // The body that parser() runs, given the parser itself so the steps can call its protected
    // reads; each test sets it before calling parse().
    std::function<bool(StepParser &)> steps;

    using XmlParser::readCharacters;
    using XmlParser::readNext;
    using XmlParser::skipElement;

    // Reads on to the next start element.
    bool toStart(const QString &element)
    {
        // Each pass consumes one token and skips comments and blank text, so on success the reader
        // sits on the matching start element and name() still returns it.
        while (!atEnd()) {
            if (readNext(SkipCommentsAndSpace) == StartElement && name() == element)
                return true;
        }
        // Reached only when the input ends first, which leaves the reader at its end.
        return false;
    }

protected:
    // With no steps set, the body reads nothing and reports success.
    bool parser() override { return steps ? steps(*this) : true; }
};

// Builds a root that holds a chain of nested x elements, levels deep; for example, nested(2) gives
// "<root><x><x></x></x></root>" and nested(0) gives "<root></root>".
QByteArray nested(int levels)
{
    QByteArray xml = "<root>";
    for (int i = 0; i < levels; ++i)
        xml += "<x>";
    for (int i = 0; i < levels; ++i)
        xml += "</x>";
    return xml + "</root>";
}

} // namespace

class TestMtd16Xml : public QObject
{
    Q_OBJECT

private slots:
    void missingFile();
    void fileInput();
    void warningText();
    void unexpectedElementWarning_data();
    void unexpectedElementWarning();
    void errorOnEndTag();
    void errorReplacesReaderError();
    void skipNesting_data();
    void skipNesting();
    void characters_data();
    void characters();
    void readModes();
    void tokenNames();
};

void TestMtd16Xml::missingFile()
{
    StepParser p;
    // The file cannot be opened, so the error carries no location and fileName stays empty.
    QVERIFY(!p.parse(QString(VZ_TEST_DATA_DIR "/data/no-such-file.mtdef")));
    QCOMPARE(p.formatError(), QString("Error: Failed to open input file"));
    QVERIFY(p.fileName.isEmpty());
}

void TestMtd16Xml::fileInput()
{
    const QString path = QString(VZ_TEST_DATA_DIR "/data/example.mtdef");
    StepParser p;
    p.steps = [](StepParser &s) {
        s.toStart("tag");
        s.raiseWarning("here");
        return true;
    };
    QVERIFY(p.parse(path));
    QCOMPARE(p.fileName, path);
    QCOMPARE(p.warnings, QString("Warning: %1, Line 4, Column 75:\n  here\n").arg(path));
}

void TestMtd16Xml::warningText()
{
    StepParser p;
    p.steps = [](StepParser &s) {
        s.toStart("b");
        s.raiseWarning("Double name X");
        return true;
    };
    QVERIFY(p.parse(QByteArray("<?xml version=\"1.0\"?>\n<a>\n  <b/>\n</a>\n")));
    // The column counts the characters read on the line so far.
    QCOMPARE(p.warnings, QString("Warning: data, Line 3, Column 6:\n  Double name X\n"));
    // Formatting adds the same position header, but without the trailing newline that each
    // recorded warning gets.
    QCOMPARE(p.formatWarning("w"), QString("Warning: data, Line 3, Column 6:\n  w"));
    QCOMPARE(p.formatError("e"), QString("Error: data, Line 3, Column 6:\n  e"));
}

void TestMtd16Xml::unexpectedElementWarning_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");
    // When nothing is expected, the message stops after the element name.
    QTest::newRow("nothing expected") << "" << "Unexpected element <x>.";
    QTest::newRow("tag expected") << "<tag>" << "Unexpected element <x>. Expected <tag>.";
}

void TestMtd16Xml::unexpectedElementWarning()
{
    QFETCH(QString, expected);
    QFETCH(QString, message);
    StepParser p;
    p.steps = [&](StepParser &s) {
        s.toStart("x");
        s.raiseUnexpectedElementWarning(expected);
        s.raiseUnexpectedCharactersWarning();
        return true;
    };
    QVERIFY(p.parse(QByteArray("<x/>")));
    const QString where = "Warning: data, Line 1, Column 4:\n  ";
    // "<x/>" is four characters long, so both warnings carry Column 4; they are appended in order
    // and each ends in a newline.
    QCOMPARE(p.warnings, where + message + "\n" + where + "Unexpected characters encountered\n");
}

void TestMtd16Xml::errorOnEndTag()
{
    StepParser p;
    p.steps = [](StepParser &s) {
        s.toStart("tag");
        s.readNext(XmlParser::SkipCommentsAndSpace);
        s.raiseError("Tag out of range");
        return false;
    };
    QVERIFY(!p.parse(QByteArray("<tag>\n</tag>")));
    // The message is prefixed with the current token's name in brackets, and raising the error
    // turns the token type to Invalid.
    QCOMPARE(p.errorString(), QString("(EndElement) Tag out of range"));
    QCOMPARE(p.formatError(), QString("Error: data, Line 2, Column 6:\n  (EndElement) Tag out of range"));
    QCOMPARE(p.tokenType(), QXmlStreamReader::Invalid);
}

void TestMtd16Xml::errorReplacesReaderError()
{
    StepParser p;
    p.steps = [](StepParser &s) {
        // "<a><b></a>" has mismatched tags, so the reader stops with its own error and an Invalid
        // token, which ends this loop.
        while (s.readNext(XmlParser::SkipCommentsAndSpace) != QXmlStreamReader::Invalid) {
        }
        s.raiseStartElementExpectedError();
        // Each raise replaces the message before it, so only the last one remains, prefixed with
        // the Invalid token, in place of the reader's own text.
        s.raiseUnexpectedEndError();
        return false;
    };
    QVERIFY(!p.parse(QByteArray("<a><b></a>")));
    QCOMPARE(p.errorString(), QString("(Invalid) Unexpected end of document"));
}

void TestMtd16Xml::skipNesting_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("ok");
    // The nesting limit lies between these two depths of x under root.
    QTest::newRow("100") << 100 << true;
    QTest::newRow("101") << 101 << false;
}

void TestMtd16Xml::skipNesting()
{
    QFETCH(int, levels);
    QFETCH(bool, ok);
    StepParser p;
    p.steps = [](StepParser &s) {
        s.toStart("x");
        if (!s.skipElement())
            return false;
        // After a successful skip the very next token must be </root>, which shows that
        // skipElement stops just past the matching </x>.
        return s.readNext(XmlParser::SkipCommentsAndSpace) == QXmlStreamReader::EndElement
            && s.name() == QLatin1String("root");
    };
    QCOMPARE(p.parse(nested(levels)), ok);
    // The error is raised on the start element that goes one level too deep.
    if (!ok)
        QVERIFY2(p.errorString() == "(StartElement) File too deeply nested", qPrintable(p.errorString()));
    // Every parse starts counting afresh.
    p.steps = [](StepParser &s) {
        s.toStart("x");
        return s.skipElement();
    };
    QVERIFY(p.parse(nested(1)));
    // Even though the parse before this one failed deep inside the chain, depth is back at 0 after
    // a balanced skip.
    QCOMPARE(p.depth, 0);
}

void TestMtd16Xml::characters_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("text") << QByteArray("<a>x</a>") << "x" << "";
    // Text comes back as it stands, leading and trailing blanks included.
    QTest::newRow("text with blanks") << QByteArray("<a> x y </a>") << " x y " << "";
    QTest::newRow("empty") << QByteArray("<a></a>") << "" << "";
    // A self-closing element reads as empty text without an error, just like <a></a>.
    QTest::newRow("self-closing") << QByteArray("<a/>") << "" << "";
    QTest::newRow("comment first") << QByteArray("<a><!--c-->x</a>") << ""
                                   << "(Comment) Characters for <a> element expected.";
    // Text followed by a child element fails at the child and returns nothing, not the text read
    // so far.
    QTest::newRow("child element") << QByteArray("<a>x<b/></a>") << ""
                                   << "(StartElement) End of <a> element expected.";
    QTest::newRow("child first") << QByteArray("<a><b/></a>") << ""
                                 << "(StartElement) Characters for <a> element expected.";
}

void TestMtd16Xml::characters()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString got;
    StepParser p;
    p.steps = [&](StepParser &s) {
        s.toStart("a");
        got = s.readCharacters();
        // Returning the reader's error state lets parse report a failure raised inside
        // readCharacters.
        return !s.hasError();
    };
    QCOMPARE(p.parse(xml), error.isEmpty());
    QCOMPARE(got, text);
    if (!error.isEmpty())
        QCOMPARE(p.errorString(), error);
}

void TestMtd16Xml::readModes()
{
    // A processing instruction comes before <a>, and a line break, blanks and a comment lie
    // between <a/> and <b/>.
    const QByteArray xml = "<?xml version=\"1.0\"?><r><?pi x?><a/>\n  <!--c--><b/></r>";
    QList<QXmlStreamReader::TokenType> skipping, returning;
    StepParser p;
    p.steps = [&](StepParser &s) {
        s.toStart("a");
        // A self-closing element yields both a start token and an end token, so this read returns
        // its end.
        s.readNext(XmlParser::SkipCommentsAndSpace); // </a>
        skipping << s.readNext(XmlParser::SkipCommentsAndSpace);
        return true;
    };
    QVERIFY(p.parse(xml));
    p.steps = [&](StepParser &s) {
        s.toStart("a");
        s.readNext(XmlParser::ReturnCommentsAndSpace); // </a>
        for (int i = 0; i < 3; ++i)
            returning << s.readNext(XmlParser::ReturnCommentsAndSpace);
        return true;
    };
    QVERIFY(p.parse(xml));
    // Skipping mode passes over the blank text and the comment straight to <b>, while returning
    // mode hands back each of them first.
    QCOMPARE(skipping, QList<QXmlStreamReader::TokenType>({ QXmlStreamReader::StartElement }));
    QCOMPARE(returning, QList<QXmlStreamReader::TokenType>({ QXmlStreamReader::Characters,
                                                             QXmlStreamReader::Comment,
                                                             QXmlStreamReader::StartElement }));
}

void TestMtd16Xml::tokenNames()
{
    const QStringList names = { "NoToken", "Invalid", "StartDocument", "EndDocument", "StartElement",
                                "EndElement", "Characters", "Comment", "DTD", "EntityReference",
                                "ProcessingInstruction" };
    // The names follow the token type enum in order, from 0 to 10.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(XmlParser::tokenName(QXmlStreamReader::TokenType(i)), names.at(i));
    // A value outside the enum comes back as its number.
    QCOMPARE(XmlParser::tokenName(QXmlStreamReader::TokenType(42)), QString("42"));
}

QTEST_APPLESS_MAIN(TestMtd16Xml)
#include "tst_mtd16xml.moc"
