// The preprocessing engine on text in memory: directives, conditions,
// macros, filters and the message channel.
#include "lua-parser.h"

#include <QBuffer>
#include <QtTest>

namespace {

struct Outcome
{
    bool ok = false;
    bool aborted = false;
    QByteArray output;
    QByteArray messages;
};

// flags: s strip, t trim, C collapse, E warnings as errors, L line markers on.
Outcome preprocess(const QByteArray &input, const QByteArray &flags = QByteArray(),
                   const QList<QByteArray> &defines = QList<QByteArray>())
{
    LuaParser parser;
    parser.strip = flags.contains('s');
    parser.trim = flags.contains('t');
    parser.collapse = flags.contains('C');
    parser.warningsAsErrors = flags.contains('E');
    parser.lineDirectives = flags.contains('L');
    QBuffer messages;
    messages.open(QIODevice::WriteOnly);
    parser.setMessageDevice(&messages);
    for (const QByteArray &d : defines) {
        const int eq = d.indexOf('=');
        parser.addDefinition(eq < 0 ? d : d.left(eq), eq < 0 ? QByteArray("1") : d.mid(eq + 1));
    }
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    Outcome o;
    o.ok = parser.parseData(input, QStringLiteral("t.lua"), &output);
    o.aborted = parser.aborted();
    o.output = output.data();
    o.messages = messages.data();
    return o;
}

QByteArray manyLines(const QByteArray &line, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += line;
    return out;
}

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void directives_data();
    void directives();
    void expressions_data();
    void expressions();
    void macros_data();
    void macros();
    void filters_data();
    void filters();
    void lineMarkers();
    void errorLimit_data();
    void errorLimit();
    void predefinedAndRedefined();
};

void TestEngine::directives_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<bool>("ok");

    QTest::newRow("define and undef")
        << QByteArray("#define X 5\nX\n#undef X\nX\n") << QByteArray("\n5\n\nX\n") << QByteArray() << true;
    QTest::newRow("define without body is 1")
        << QByteArray("#define X\nX") << QByteArray("\n1\n") << QByteArray() << true;
    QTest::newRow("if elif else chain")
        << QByteArray("#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif\ne\n")
        << QByteArray("\n\n\nb\n\n\n\n\n\ne\n") << QByteArray() << true;
    QTest::newRow("else taken")
        << QByteArray("#if 0\na\n#else\nb\n#endif\n") << QByteArray("\n\n\nb\n\n") << QByteArray() << true;
    QTest::newRow("nested conditional inside inactive region")
        << QByteArray("#if 0\n#if 1\na\n#else\nb\n#endif\nc\n#endif\nd\n")
        << QByteArray("\n\n\n\n\n\n\n\nd\n") << QByteArray() << true;
    QTest::newRow("ifdef ifndef elifdef elifndef")
        << QByteArray("#ifdef _LUA_\na\n#endif\n#ifndef _LUA_\nb\n#elifdef NOPE\nc\n#elifndef NOPE\nd\n#endif\n")
        << QByteArray("\na\n\n\n\n\n\n\nd\n\n") << QByteArray() << true;
    QTest::newRow("ifdef name with trailing blank is not found")
        << QByteArray("#ifdef _LUA_ \na\n#else\nb\n#endif\n") << QByteArray("\n\n\nb\n\n") << QByteArray() << true;
    QTest::newRow("directive continued over three lines")
        << QByteArray("#define X 1 + \\\n 2 + \\\n 3\nX __LINE__\n") << QByteArray("\n\n\n1 + 2 + 3 4\n")
        << QByteArray() << true;
    QTest::newRow("indented directive is no directive")
        << QByteArray("  #define X\n") << QByteArray("  #define X\n") << QByteArray() << true;
    QTest::newRow("blanks after hash")
        << QByteArray("#  define X 2\nX\n") << QByteArray("\n2\n") << QByteArray() << true;
    QTest::newRow("pragma is ignored")
        << QByteArray("#pragma once\nx\n") << QByteArray("\nx\n") << QByteArray() << true;
    QTest::newRow("error directive")
        << QByteArray("a\n#error stop here\nb\n") << QByteArray("a\n\nb\n")
        << QByteArray("t.lua:2: #error stop here\n") << false;
    QTest::newRow("warning directive")
        << QByteArray("a\n\n#warning careful\n") << QByteArray("a\n\n\n")
        << QByteArray("t.lua:3: #warning careful\n") << true;
    QTest::newRow("shebang line")
        << QByteArray("#!/usr/bin/lua\nx\n") << QByteArray("!/usr/bin/lua\nx\n")
        << QByteArray("t.lua:1: Invalid preprocessor directive\n") << false;
    QTest::newRow("directive name followed by a letter")
        << QByteArray("#endifx\n") << QByteArray("\n")
        << QByteArray("t.lua:1: Invalid directive contents\nt.lua:1: Mismatched #endif statement\n") << false;
    QTest::newRow("endif on last line without newline")
        << QByteArray("#if 1\nx\n#endif") << QByteArray("\nx\n\n") << QByteArray() << true;
    QTest::newRow("mismatched elif")
        << QByteArray("x\n#elif 1\n") << QByteArray("x\n") << QByteArray("t.lua:2: Mismatched #elif statement\n")
        << false;
    QTest::newRow("elif after else")
        << QByteArray("#if 1\n#else\n#elif 1\n#endif\n") << QByteArray("\n\n")
        << QByteArray("t.lua:3: Mismatched #elif statement\n") << false;
    QTest::newRow("else after else")
        << QByteArray("#if 0\n#else\n#else\n#endif\n") << QByteArray("\n\n")
        << QByteArray("t.lua:3: Mismatched #else statement\n") << false;
    QTest::newRow("endif with nothing open")
        << QByteArray("\n#endif\n") << QByteArray("\n") << QByteArray("t.lua:2: Mismatched #endif statement\n")
        << false;
    QTest::newRow("if left open at the end")
        << QByteArray("a\n#if 1\nb\n#ifdef X\nc\n") << QByteArray("a\n\nb\n\n\n")
        << QByteArray("t.lua:2: Missing #endif\nt.lua:4: Missing #endif\n") << false;
    QTest::newRow("line sets the number of the next line")
        << QByteArray("#line 100\n__LINE__\n#error here\n") << QByteArray("\n100\n\n")
        << QByteArray("t.lua:101: #error here\n") << false;
    QTest::newRow("line with file name")
        << QByteArray("#line 7 \"other.lua\"\n#error e\n") << QByteArray("\n\n")
        << QByteArray("other.lua:7: #error e\n") << false;
    QTest::newRow("bad line directive")
        << QByteArray("#line x\n") << QByteArray() << QByteArray("t.lua:1: Bad line directive\n") << false;
    QTest::newRow("bad line file name")
        << QByteArray("#line 3 name\n") << QByteArray() << QByteArray("t.lua:1: Bad line directive\n") << false;
    QTest::newRow("line number too large")
        << QByteArray("#line 99999999999\n") << QByteArray() << QByteArray("t.lua:1: Bad line directive\n")
        << false;
    QTest::newRow("invalid include")
        << QByteArray("#include nothing\n") << QByteArray() << QByteArray("t.lua:1: Invalid include directive\n")
        << false;
    QTest::newRow("include not found")
        << QByteArray("\n#include \"no/such/file.lua\"\n") << QByteArray("\n")
        << QByteArray("t.lua:2: Failed to open input file no/such/file.lua\n") << false;
    QTest::newRow("nul byte passes through")
        << QByteArray("a\0b\n\"x\0y\"\nc\n", 12) << QByteArray("a\0b\n\"x\0y\"\nc\n", 12) << QByteArray() << true;
}

void TestEngine::directives()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, messages);
    QFETCH(bool, ok);
    const Outcome o = preprocess(input);
    QCOMPARE(o.messages, messages);
    // A fatal error stops the run at once; its output is not kept.
    if (!o.aborted)
        QCOMPARE(o.output, output);
    QCOMPARE(o.ok, ok);
}

void TestEngine::expressions_data()
{
    QTest::addColumn<QByteArray>("condition");
    QTest::addColumn<int>("result");  // 1 true, 0 false, -1 fatal
    QTest::addColumn<QByteArray>("message");

    const QByteArray none;
    QTest::newRow("and") << QByteArray("0 && 1") << 0 << none;
    QTest::newRow("or") << QByteArray("1 || 0") << 1 << none;
    QTest::newRow("operand keeps its value") << QByteArray("(5) == 5") << 1 << none;
    QTest::newRow("or gives 1") << QByteArray("(5 || 0) == 1") << 1 << none;
    QTest::newRow("precedence") << QByteArray("1 + 2 * 3 == 7 && 1 | 2 ^ 3 & 1 == 3") << 1 << none;
    QTest::newRow("bitwise operators") << QByteArray("(6 & 3) == 2 && (6 ^ 3) == 5 && (6 | 3) == 7 && (1 | 2 ^ 3) == 1")
                                       << 1 << none;
    QTest::newRow("division truncates") << QByteArray("7 / 2 == 3 && -7 / 2 == -3 && -7 % 2 == -1") << 1 << none;
    QTest::newRow("shift count modulo 32") << QByteArray("1 << 33 == 2 && 1 << 32 == 1") << 1 << none;
    QTest::newRow("arithmetic right shift") << QByteArray("-8 >> 1 == -4 && -1 >> 40 == -1") << 1 << none;
    QTest::newRow("left shift of negative") << QByteArray("-1 << 31 == 0 - 2147483647 - 1") << 1 << none;
    QTest::newRow("smallest divided by -1")
        << QByteArray("(0 - 2147483647 - 1) / -1 == 0 - 2147483647 - 1") << 1 << none;
    QTest::newRow("smallest remainder by -1") << QByteArray("(0 - 2147483647 - 1) % -1 == 0") << 1 << none;
    QTest::newRow("sums and products wrap")
        << QByteArray("2147483647 + 1 == 0 - 2147483647 - 1 && 65536 * 65536 == 0") << 1 << none;
    QTest::newRow("comparisons") << QByteArray("1 < 2 && 2 > 1 && 2 <= 2 && 3 >= 2 && 1 != 2 && 1 ~= 2") << 1 << none;
    QTest::newRow("single equals compares") << QByteArray("_LUA_ = 1") << 1 << none;
    QTest::newRow("hex counts as 0") << QByteArray("0x10") << 0 << none;
    QTest::newRow("decimal") << QByteArray("16") << 1 << none;
    QTest::newRow("too large counts as 0") << QByteArray("2147483648 == 0") << 1 << none;
    QTest::newRow("unary operators") << QByteArray("!0 == 1 && !5 == 0 && ~0 == -1 && - 5 == -5") << 1 << none;
    QTest::newRow("macro expanded first") << QByteArray("TWO_PLUS_THREE * 2 == 8") << 1 << none;
    QTest::newRow("function-like macro in condition") << QByteArray("MAX(2, 7) == 7") << 1 << none;
    QTest::newRow("comment after condition") << QByteArray("1 /* yes */ -- and more") << 1 << none;
    QTest::newRow("empty") << QByteArray("") << -1 << QByteArray("Invalid expression near '<<END>>'");
    QTest::newRow("double minus is a comment")
        << QByteArray("--5") << -1 << QByteArray("Invalid expression near '<<END>>'");
    QTest::newRow("undefined identifier") << QByteArray("NOPE") << -1 << QByteArray("Identifier 'NOPE' not defined");
    QTest::newRow("division by zero") << QByteArray("1 / 0") << -1 << QByteArray("Division by zero");
    QTest::newRow("remainder by zero") << QByteArray("1 % (1 - 1)") << -1 << QByteArray("Division by zero");
    QTest::newRow("missing parenthesis") << QByteArray("(1 + 2") << -1 << QByteArray("Invalid expression");
    QTest::newRow("not needs a number") << QByteArray("!(1)") << -1 << QByteArray("Number after '!' expected");
    QTest::newRow("minus needs a number") << QByteArray("- -1") << -1 << QByteArray("Number after '-' expected");
    QTest::newRow("tilde needs a number") << QByteArray("~x") << -1 << QByteArray("Number after '~' expected");
    QTest::newRow("left over") << QByteArray("1 2") << -1 << QByteArray("End of expression expected at '2'");
    QTest::newRow("stray operator") << QByteArray("1 + *") << -1 << QByteArray("Invalid expression near '*'");
    QTest::newRow("deep parentheses")
        << manyLines("(", 300) + "1" + manyLines(")", 300) << -1 << QByteArray("Expression nested too deeply");
}

void TestEngine::expressions()
{
    QFETCH(QByteArray, condition);
    QFETCH(int, result);
    QFETCH(QByteArray, message);
    const QByteArray input = "#define TWO_PLUS_THREE 2+3\n#define MAX(a, b) ((a) > (b)) * (a) + ((a) <= (b)) * (b)\n"
                             "#if "
            + condition + "\nT\n#else\nF\n#endif\n";
    const Outcome o = preprocess(input);
    if (result < 0) {
        QCOMPARE(o.messages, "t.lua:3: " + message + '\n');
        QVERIFY(o.aborted);
        QVERIFY(!o.ok);
        return;
    }
    QCOMPARE(o.messages, QByteArray());
    QCOMPARE(o.output, QByteArray(result ? "\n\n\nT\n\n\n\n" : "\n\n\n\n\nF\n\n"));
}

void TestEngine::macros_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("messages");

    const QByteArray none;
    QTest::newRow("blank before parameter list")
        << QByteArray("#define F (x) x\nF(3)\n") << QByteArray("\n3\n") << none;
    QTest::newRow("no parameter list is object-like")
        << QByteArray("#define P (1+2)\nP\n") << QByteArray("\n(1+2)\n") << none;
    QTest::newRow("nested parentheses in arguments")
        << QByteArray("#define ADD(a, b) a + b\nADD(f(1, 2), 3)\n") << QByteArray("\nf(1, 2) + 3\n") << none;
    QTest::newRow("empty parentheses")
        << QByteArray("#define Z() zz\nZ()\n") << QByteArray("\nzz\n") << none;
    QTest::newRow("variadic")
        << QByteArray("#define LOG(fmt, ...) print(fmt, __VA_ARGS__)\nLOG(\"a\", 1, 2)\n")
        << QByteArray("\nprint(\"a\", 1, 2)\n") << none;
    QTest::newRow("named variadic without arguments")
        << QByteArray("#define V(a, rest...) f(a, rest)\nV(1)\n") << QByteArray("\nf(1, )\n") << none;
    QTest::newRow("hash stays length operator")
        << QByteArray("#define L(t) #t\n#define N # t\nL(x) N\n") << QByteArray("\n\n#x #t\n") << none;
    QTest::newRow("token pasting keeps the operator")
        << QByteArray("#define P(a, b) a ## b\nP(x, y)\n") << QByteArray("\nx##y\n") << none;
    QTest::newRow("white space becomes one blank")
        << QByteArray("#define W(a)   a   +\ta\nW( 1 )\n") << QByteArray("\n1 + 1\n") << none;
    QTest::newRow("argument that is a macro")
        << QByteArray("#define ONE 1\n#define ID(x) <x>\nID(ONE)\n") << QByteArray("\n\n<1>\n") << none;
    QTest::newRow("result is rescanned")
        << QByteArray("#define A B\n#define B 2\nA\n") << QByteArray("\n\n2\n") << none;
    QTest::newRow("use spread over lines")
        << QByteArray("#define F(a, b) a b\nF(1,\n2)\n__LINE__\n") << QByteArray("\n1 2\n4\n") << none;
    QTest::newRow("long string in body keeps the line count")
        << QByteArray("#define S(x) x\nS([[a\nb]])\n__LINE__\n") << QByteArray("\n[[a\nb]]\n4\n") << none;
    QTest::newRow("self reference ends")
        << QByteArray("#define A A\nA\n") << QByteArray("\nA\n") << none;
    QTest::newRow("mutual recursion ends")
        << QByteArray("#define A B\n#define B A\nA B\n") << QByteArray("\n\nA B\n") << none;
    QTest::newRow("function-like self reference ends")
        << QByteArray("#define F(x) F(x) + x\nF(1)\n") << QByteArray("\nF(1) + 1\n") << none;
    QTest::newRow("macro used in its own argument")
        << QByteArray("#define F(x) <x>\nF(F(1))\n") << QByteArray("\n<<1>>\n") << none;
    QTest::newRow("identical redefinition is silent")
        << QByteArray("#define X 1\n#define X 1\nX\n") << QByteArray("\n\n1\n") << none;
    QTest::newRow("redefinition warns")
        << QByteArray("#define X 1\n#define X 2\nX\n") << QByteArray("\n\n2\n")
        << QByteArray("t.lua:2: WARNING: X redefined\n");
    QTest::newRow("undef of unknown name warns")
        << QByteArray("#undef NOPE junk\n") << QByteArray("\n") << QByteArray("t.lua:1: WARNING: NOPE not defined\n");
    QTest::newRow("define without name")
        << QByteArray("#define +x\n") << QByteArray() << QByteArray("t.lua:1: Invalid identifier\n");
    QTest::newRow("define with operator after name")
        << QByteArray("#define X+1\n") << QByteArray() << QByteArray("t.lua:1: Invalid identifier\n");
    QTest::newRow("undef without name")
        << QByteArray("#undef\n") << QByteArray() << QByteArray("t.lua:1: Invalid identifier\n");
    QTest::newRow("function-like without parenthesis")
        << QByteArray("#define F(x) x\nF x\n") << QByteArray("\n")
        << QByteArray("t.lua:2: Parameter list expected after 'F', bot found 'x'\n");
    QTest::newRow("function-like at the end")
        << QByteArray("#define F(x) x\nF") << QByteArray("\n")
        << QByteArray("t.lua:2: Parameter list expected after 'F', bot found '<<END>>'\n");
    QTest::newRow("unclosed argument list")
        << QByteArray("#define F(x) x\nF(1,\n2\n") << QByteArray("\n")
        << QByteArray("t.lua:4: Parameter syntax error\n");
    QTest::newRow("too many arguments")
        << QByteArray("#define F(x) x\nF(1, 2)\n") << QByteArray("\n") << QByteArray("t.lua:2: Parameter count mismatch\n");
    QTest::newRow("too few variadic arguments")
        << QByteArray("#define F(a, b, ...) a\nF(1)\n") << QByteArray("\n")
        << QByteArray("t.lua:2: Parameter count mismatch\n");
    QTest::newRow("expansion bomb")
        << QByteArray("#define B0 xxxxxxxx\n") + [] {
               QByteArray text;
               for (int i = 1; i <= 30; ++i)
                   text += "#define B" + QByteArray::number(i) + " B" + QByteArray::number(i - 1) + " B"
                           + QByteArray::number(i - 1) + '\n';
               return text;
           }() + "B30\n"
        << manyLines("\n", 31) << QByteArray("t.lua:32: Macro expansion too large\n");
    QTest::newRow("deeply nested uses")
        << QByteArray("#define F(x) x\n") + manyLines("F(", 300) + manyLines(")", 300) + '\n' << QByteArray("\n")
        << QByteArray("t.lua:2: Macro expansion nested too deeply\n");
}

void TestEngine::macros()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, messages);
    const Outcome o = preprocess(input);
    QCOMPARE(o.messages, messages);
    const bool fatal = !messages.isEmpty() && !messages.contains("WARNING");
    QCOMPARE(o.aborted, fatal);
    if (!fatal)
        QCOMPARE(o.output, output);
    QCOMPARE(o.ok, !fatal);
}

void TestEngine::filters_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("messages");

    const QByteArray none;
    const QByteArray sample("a  -- note\n--[[x\ny\nz]]\n\n\n    b   c  \n");
    QTest::newRow("plain") << QByteArray() << sample << sample << none;
    QTest::newRow("strip") << QByteArray("s") << sample << QByteArray("a  \n\n\n\n\n\n    b   c  \n") << none;
    QTest::newRow("strip and collapse") << QByteArray("sC") << sample << QByteArray("a  \n    b   c  \n") << none;
    QTest::newRow("trim") << QByteArray("t") << sample << QByteArray("a -- note\n--[[x\ny\nz]]\n\n\nb c\n") << none;
    QTest::newRow("collapse") << QByteArray("C") << QByteArray("a\n\n\nb\n#define X\nc __LINE__\n")
                              << QByteArray("a\nb\nc 6\n") << none;
    QTest::newRow("collapse keeps line count in messages") << QByteArray("C")
                                                           << QByteArray("\n\n#if 0\nx\n#endif\n#warning w\n")
                                                           << QByteArray("\n") << QByteArray("t.lua:6: #warning w\n");
    QTest::newRow("C comment with string") << QByteArray() << QByteArray("/* a \"*/\" b */x\n")
                                           << QByteArray("--[==[ a \"*/\" b ]==]x\n") << none;
    QTest::newRow("C comment holding the closing bracket")
        << QByteArray() << QByteArray("/* ]==] */\n") << QByteArray("--[===[ ]==] ]===]\n") << none;
    QTest::newRow("slash comment") << QByteArray() << QByteArray("x // c\n//[[ not long\n")
                                   << QByteArray("x -- c\n-- [[ not long\n") << none;
    QTest::newRow("C comment stripped") << QByteArray("s") << QByteArray("x /* a\nb */ y\n")
                                        << QByteArray("x \n y\n") << none;
}

void TestEngine::filters()
{
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, messages);
    const Outcome o = preprocess(input, flags);
    QCOMPARE(o.messages, messages);
    QCOMPARE(o.output, output);
}

void TestEngine::lineMarkers()
{
    // First marker, then a final newline for input without one.
    Outcome o = preprocess("x", "L");
    QCOMPARE(o.output, QByteArray("#line 1 \"t.lua\"\nx\n"));

    // A byte order mark comes first; a #line directive is passed on.
    o = preprocess("\xEF\xBB\xBFx\n#line 20 \"a\\\\b.lua\"\ny\n", "L");
    QCOMPARE(o.output, QByteArray("\xEF\xBB\xBF#line 1 \"t.lua\"\nx\n#line 20 \"a\\\\b.lua\"\ny\n"));

    // __FILE__ quotes what would end the string.
    o = preprocess("#line 1 \"q\\\"b.lua\"\n__FILE__\n");
    QCOMPARE(o.output, QByteArray("\n\"q\\\"b.lua\"\n"));
}

void TestEngine::errorLimit_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("20 errors") << QByteArray() << QByteArray("#error e\n") << 20 << false << false;
    QTest::newRow("21 errors") << QByteArray() << QByteArray("#error e\n") << 21 << false << true;
    QTest::newRow("21 warnings") << QByteArray() << QByteArray("#warning w\n") << 21 << true << false;
    QTest::newRow("one warning with -E") << QByteArray("E") << QByteArray("#warning w\n") << 1 << false << false;
    QTest::newRow("21 warnings with -E") << QByteArray("E") << QByteArray("#warning w\n") << 21 << false << true;
}

void TestEngine::errorLimit()
{
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, line);
    QFETCH(int, count);
    QFETCH(bool, ok);
    QFETCH(bool, stopped);
    const Outcome o = preprocess(manyLines(line, stopped ? count + 5 : count), flags);
    QCOMPARE(o.ok, ok);
    QCOMPARE(o.aborted, stopped);
    QCOMPARE(o.messages.endsWith("kzlpp: Too many errors. Stop.\n"), stopped);
    QCOMPARE(o.messages.count('\n'), stopped ? count + 1 : count);
}

void TestEngine::predefinedAndRedefined()
{
    Outcome o = preprocess("__VANTREL_VISIBLE _KZLUA_ _LUA_\n");
    QCOMPARE(o.output, QByteArray("1 1 1\n"));

    // A predefined symbol always ends as 1, with a counted warning.
    o = preprocess("_LUA_\n", QByteArray(), {"_LUA_=0", "EMPTY="});
    QCOMPARE(o.output, QByteArray("1\n"));
    QCOMPARE(o.messages, QByteArray("t.lua:1: WARNING: _LUA_ redefined\n"));
    QVERIFY(o.ok);
    o = preprocess("EMPTY.\n", "E", {"_LUA_=0", "EMPTY="});
    QCOMPARE(o.output, QByteArray(".\n"));
    QVERIFY(!o.ok);
}

QTEST_APPLESS_MAIN(TestEngine)
#include "tst_kzlpp_engine.moc"
