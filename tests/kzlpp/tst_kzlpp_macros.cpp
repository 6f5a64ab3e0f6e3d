// The macro table and the expander: definitions, arguments, separators,
// recursion and the bounds that keep a bad input from running away.
#include "preprocess.h"

#include <QtTest>

using namespace KzlppTest;

// Each *_data slot fills rows that the slot of the same name runs one by one through preprocess(),
// which reports against the name t.lua.
class TestMacros : public QObject
{
    Q_OBJECT

private slots:
    void macros_data();
    void macros();
    void repeatedUses_data();
    void repeatedUses();
    void sameEngineRunAfterRun();
    void predefinedAndRedefined();
};

// In macros(), any expected message without "WARNING" marks a fatal row. For such a row the run
// must abort, its output column is not compared, and ok must be false.
void TestMacros::macros_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("messages");

    const QByteArray none;
    // A blank before "(" still gives a function-like macro when the parentheses hold a parameter
    // list. The next row shows that "(1+2)" is not one, so P is object-like, with the parentheses
    // in its text.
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
    // A named variadic parameter given no arguments expands to nothing, leaving "f(1, )".
    QTest::newRow("named variadic without arguments")
        << QByteArray("#define V(a, rest...) f(a, rest)\nV(1)\n") << QByteArray("\nf(1, )\n") << none;
    // '#' is Lua's length operator, so it does not turn an argument into a string; the parameter
    // after it is still replaced, giving "#x".
    QTest::newRow("hash stays length operator")
        << QByteArray("#define L(t) #t\n#define N # t\nL(x) N\n") << QByteArray("\n\n#x #t\n") << none;
    // '##' does not paste tokens either. It stays, and the blanks around it are dropped, giving
    // "x##y".
    QTest::newRow("token pasting keeps the operator")
        << QByteArray("#define P(a, b) a ## b\nP(x, y)\n") << QByteArray("\nx##y\n") << none;
    // Runs of blanks and tabs in the body become one blank, and the blanks around an argument are
    // dropped.
    QTest::newRow("white space becomes one blank")
        << QByteArray("#define W(a)   a   +\ta\nW( 1 )\n") << QByteArray("\n1 + 1\n") << none;
    QTest::newRow("argument that is a macro")
        << QByteArray("#define ONE 1\n#define ID(x) <x>\nID(ONE)\n") << QByteArray("\n\n<1>\n") << none;
    // B is defined after A yet still used, because the result of A is scanned again at the point
    // of use.
    QTest::newRow("result is rescanned")
        << QByteArray("#define A B\n#define B 2\nA\n") << QByteArray("\n\n2\n") << none;
    QTest::newRow("use spread over lines")
        << QByteArray("#define F(a, b) a b\nF(1,\n2)\n__LINE__\n") << QByteArray("\n1 2\n4\n") << none;
    // The newline inside the long string is kept in the output, so output and input line counts
    // agree here and __LINE__ gives 4.
    QTest::newRow("long string in body keeps the line count")
        << QByteArray("#define S(x) x\nS([[a\nb]])\n__LINE__\n") << QByteArray("\n[[a\nb]]\n4\n") << none;
    QTest::newRow("line break inside an argument becomes a blank")
        << QByteArray("#define ID(x) <x>\nID(1\n+ 2)\n") << QByteArray("\n<1 + 2>\n") << none;
    // Each __LINE__ takes the line where it stands inside the use (2 and 3), not the line where
    // the use starts.
    QTest::newRow("__LINE__ in an argument is the line where it stands")
        << QByteArray("#define F(a, b) a b\nF(__LINE__,\n__LINE__)\n") << QByteArray("\n2 3\n") << none;
    // A parameter after a variadic one makes the list invalid, so V is object-like and its text
    // starts at the parenthesis.
    QTest::newRow("parameter after a variadic one is no parameter list")
        << QByteArray("#define V(a..., b) x\nV\n") << QByteArray("\n(a..., b) x\n") << none;
    QTest::newRow("condition continued over lines keeps the line count")
        << QByteArray("#if 1 + \\\n1 == 2\n__LINE__\n#endif\n") << QByteArray("\n\n3\n\n") << none;
    // A name met again inside its own expansion is left as it stands, so each of these recursion
    // rows ends instead of looping.
    QTest::newRow("self reference ends")
        << QByteArray("#define A A\nA\n") << QByteArray("\nA\n") << none;
    QTest::newRow("mutual recursion ends")
        << QByteArray("#define A B\n#define B A\nA B\n") << QByteArray("\n\nA B\n") << none;
    QTest::newRow("function-like self reference ends")
        << QByteArray("#define F(x) F(x) + x\nF(1)\n") << QByteArray("\nF(1) + 1\n") << none;
    // The inner use is expanded as an argument, so nesting the macro in its own argument yields
    // both levels.
    QTest::newRow("macro used in its own argument")
        << QByteArray("#define F(x) <x>\nF(F(1))\n") << QByteArray("\n<<1>>\n") << none;
    QTest::newRow("identical redefinition is silent")
        << QByteArray("#define X 1\n#define X 1\nX\n") << QByteArray("\n\n1\n") << none;
    QTest::newRow("redefinition warns")
        << QByteArray("#define X 1\n#define X 2\nX\n") << QByteArray("\n\n2\n")
        << QByteArray("t.lua:2: WARNING: X redefined\n");
    // Text after the name in #undef is ignored without a message.
    QTest::newRow("undef of unknown name warns")
        << QByteArray("#undef NOPE junk\n") << QByteArray("\n") << QByteArray("t.lua:1: WARNING: NOPE not defined\n");
    QTest::newRow("define without name")
        << QByteArray("#define +x\n") << QByteArray() << QByteArray("t.lua:1: Invalid identifier\n");
    QTest::newRow("define with operator after name")
        << QByteArray("#define X+1\n") << QByteArray() << QByteArray("t.lua:1: Invalid identifier\n");
    QTest::newRow("undef without name")
        << QByteArray("#undef\n") << QByteArray() << QByteArray("t.lua:1: Invalid identifier\n");
    // The message quotes the token found after the name, or <<END>> when the input ends there.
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
    QTest::newRow("argument for a macro without parameters")
        << QByteArray("#define Z() zz\nZ(1)\n") << QByteArray("\n") << QByteArray("t.lua:2: Parameter count mismatch\n");
    QTest::newRow("too few variadic arguments")
        << QByteArray("#define F(a, b, ...) a\nF(1)\n") << QByteArray("\n")
        << QByteArray("t.lua:2: Parameter count mismatch\n");
    QTest::newRow("expansion bomb")
        << QByteArray("#define B0 xxxxxxxx\n") + [] {
               QByteArray text;
               // Each generated line defines B<i> as two uses of B<i-1>.
               for (int i = 1; i <= 30; ++i)
                   text += "#define B" + QByteArray::number(i) + " B" + QByteArray::number(i - 1) + " B"
                           + QByteArray::number(i - 1) + '\n';
               return text;
           }() + "B30\n"
        << manyLines("\n", 31) << QByteArray("t.lua:32: Macro expansion too large\n");
    // BIG is just over 1 MiB, and six uses give over 6 MiB with no message, so the size limit
    // applies to each use, not to the whole run.
    QTest::newRow("each use has a budget of its own")
        << QByteArray("#define BIG [[") + QByteArray(1 << 20, 'x') + "]]\n" + manyLines("BIG\n", 6)
        << QByteArray("\n") + manyLines("[[" + QByteArray(1 << 20, 'x') + "]]\n", 6) << none;
    // Three hundred uses, each nested in the argument list of the one before, must stop with a
    // message reported at the line of the use.
    QTest::newRow("deeply nested uses")
        << QByteArray("#define F(x) x\n") + manyLines("F(", 300) + manyLines(")", 300) + '\n' << QByteArray("\n")
        << QByteArray("t.lua:2: Macro expansion nested too deeply\n");
}

void TestMacros::macros()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, messages);
    const Outcome o = preprocess(input);
    QCOMPARE(o.messages, messages);
    // Warnings alone let the run go on, so rows that only warn still compare output and expect ok.
    const bool fatal = !messages.isEmpty() && !messages.contains("WARNING");
    QCOMPARE(o.aborted, fatal);
    if (!fatal)
        QCOMPARE(o.output, output);
    QCOMPARE(o.ok, !fatal);
}

void TestMacros::repeatedUses_data()
{
    // The same use three times (what an earlier use gave may stand for a
    // later one), with what may change its expansion before the third.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("messages");

    const QByteArray none;
    const QByteArray unclosed = "Unclosed long comment or string\n";
    // The third use gives "1 + 2", so F's expansion is worked out again at each use rather than
    // taken from an earlier one.
    QTest::newRow("a macro in its text is redefined")
        << QByteArray("#define A 1\n#define F(x) x + A\nF(1) F(1)\n#undef A\n#define A 2\nF(1)\n")
        << QByteArray("\n\n1 + 1 1 + 1\n\n\n1 + 2\n") << none;
    // B is plain text in the first two uses and, in the third, the macro from its later
    // definition.
    QTest::newRow("a name in its text becomes a macro")
        << QByteArray("#define F(x) x + B\nF(1) F(1)\n#define B 5\nF(1)\n") << QByteArray("\n1 + B 1 + B\n\n1 + 5\n")
        << none;
    QTest::newRow("the macro itself is redefined")
        << QByteArray("#define F(x) x\nF(1) F(1)\n#undef F\n#define F(x) [x]\nF(1) F(1)\n")
        << QByteArray("\n1 1\n\n\n[1] [1]\n") << none;
    // __LINE__ in a body gives the line of each use (3, 4 and 5), so repeated uses must not share
    // one result.
    QTest::newRow("__LINE__ in its text")
        << QByteArray("#define L __LINE__\n#define F(x) x __LINE__\nL F(1)\nL F(1)\nL F(1)\n")
        << QByteArray("\n\n3 1 3\n4 1 4\n5 1 5\n") << none;
    // K0 puts __LINE__ into an argument of F1, and each use still gives its own line. The two uses
    // of G on one line both give 7.
    QTest::newRow("__LINE__ in an argument within its text")
        << QByteArray("#define F1(x) <x>\n#define K0 F1(__LINE__)\nK0\nK0\nK0\n#define G(a) F1(__LINE__) a\nG(1) G(1)\n"
                      "G(1)\n")
        << QByteArray("\n\n<3>\n<4>\n<5>\n\n<7> 1 <7> 1\n<8> 1\n") << none;
    // The unclosed "[[" is reported at each use, at the line of that use, and emits nothing. These
    // errors do not abort, so output is still compared.
    QTest::newRow("a text that names nothing reports each time")
        << QByteArray("#define S [[\nS\nS\nS\n") << QByteArray("\n\n\n\n")
        << "t.lua:2: " + unclosed + "t.lua:3: " + unclosed + "t.lua:4: " + unclosed;
    // Each use keeps "1 " before the unclosed part and reports that part once per use.
    QTest::newRow("a use reports each time")
        << QByteArray("#define U(a) a [[\nU(1)\nU(1)\nU(1)\n") << QByteArray("\n1 \n1 \n1 \n")
        << "t.lua:2: " + unclosed + "t.lua:3: " + unclosed + "t.lua:4: " + unclosed;
}

void TestMacros::repeatedUses()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, messages);
    const Outcome o = preprocess(input);
    QCOMPARE(o.messages, messages);
    QCOMPARE(o.output, output);
    // ok must be false exactly when some message is expected.
    QCOMPARE(o.ok, messages.isEmpty());
}

void TestMacros::sameEngineRunAfterRun()
{
    // Definitions outlive a run; what an engine keeps of expansions must not,
    // since the next run may shape tokens otherwise.
    const QByteArray input("#define F(x) x /* f */\nC F(1) F(1) C\n");
    // One parser serves four runs, and only the flags change between them. The last run repeats
    // the first, so anything left over from the "s" and "t" runs would show.
    LuaParser parser;
    // The definition is given once, before the first run, and is expected to hold in every run.
    parser.addDefinition("C", "1 /* c */ 2");
    for (const QByteArray &flags : {QByteArray(), QByteArray("s"), QByteArray("t"), QByteArray()}) {
        parser.strip = flags.contains('s');
        parser.trim = flags.contains('t');
        // Line markers are off so the result can match preprocess() run without "L".
        parser.lineDirectives = false;
        QBuffer output;
        output.open(QIODevice::WriteOnly);
        QVERIFY(parser.parseData(input, QStringLiteral("t.lua"), &output));
        // Each run must match a fresh preprocess() of the same input and flags, with C given as a
        // NAME=TEXT definition.
        QCOMPARE(output.data(), preprocess(input, flags, {"C=1 /* c */ 2"}).output);
    }
}

void TestMacros::predefinedAndRedefined()
{
    // These three names are predefined, each as 1.
    Outcome o = preprocess("__VANTREL_VISIBLE _KZLUA_ _LUA_\n");
    QCOMPARE(o.output, QByteArray("1 1 1\n"));

    // A predefined symbol always ends as 1, with a counted warning.
    o = preprocess("_LUA_\n", QByteArray(), {"_LUA_=0", "EMPTY="});
    QCOMPARE(o.output, QByteArray("1\n"));
    QCOMPARE(o.messages, QByteArray("t.lua:1: WARNING: _LUA_ redefined\n"));
    QVERIFY(o.ok);
    // EMPTY expands to nothing, leaving ".". ok turns false because under "E" warnings count as
    // errors, as in the engine's errorLimit rows.
    o = preprocess("EMPTY.\n", "E", {"_LUA_=0", "EMPTY="});
    QCOMPARE(o.output, QByteArray(".\n"));
    QVERIFY(!o.ok);
}

QTEST_APPLESS_MAIN(TestMacros)
#include "tst_kzlpp_macros.moc"
