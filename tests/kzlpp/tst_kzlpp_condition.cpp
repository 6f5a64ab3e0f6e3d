// The evaluator of #if and #elif conditions: operators, precedence, 32-bit
// arithmetic, macros in conditions, and when a condition is evaluated at all.
#include "preprocess.h"

#include <QtTest>

using namespace KzlppTest;

namespace {

// The row's input gives its output without a message.
void expectQuietOutput()
{
    // Reads the current row's columns, so it serves every test whose rows have "input" and
    // "output" columns.
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const Outcome o = preprocess(input);
    QCOMPARE(o.messages, QByteArray());
    QCOMPARE(o.output, output);
    QVERIFY(o.ok);
}

} // namespace

class TestCondition : public QObject
{
    Q_OBJECT

private slots:
    void expressions_data();
    void expressions();
    void evaluatedOnlyWhenItDecides_data();
    void evaluatedOnlyWhenItDecides();
    void repeatedConditions_data();
    void repeatedConditions();
};

void TestCondition::expressions_data()
{
    QTest::addColumn<QByteArray>("condition");
    QTest::addColumn<int>("result");  // 1 true, 0 false, -1 fatal
    QTest::addColumn<QByteArray>("message");

    const QByteArray none;
    QTest::newRow("and") << QByteArray("0 && 1") << 0 << none;
    QTest::newRow("or") << QByteArray("1 || 0") << 1 << none;
    QTest::newRow("operand keeps its value") << QByteArray("(5) == 5") << 1 << none;
    QTest::newRow("or gives 1") << QByteArray("(5 || 0) == 1") << 1 << none;
    // The multiplication is done first, so the sum is 7; the bitwise part is checked on its own in
    // the next row.
    QTest::newRow("precedence") << QByteArray("1 + 2 * 3 == 7 && 1 | 2 ^ 3 & 1 == 3") << 1 << none;
    // (1 | 2 ^ 3) is 1 only if ^ binds tighter than |: 2 ^ 3 = 1, then 1 | 1 = 1, while (1 | 2) ^
    // 3 would be 0.
    QTest::newRow("bitwise operators") << QByteArray("(6 & 3) == 2 && (6 ^ 3) == 5 && (6 | 3) == 7 && (1 | 2 ^ 3) == 1")
                                       << 1 << none;
    QTest::newRow("division truncates") << QByteArray("7 / 2 == 3 && -7 / 2 == -3 && -7 % 2 == -1") << 1 << none;
    // The shift count is taken modulo 32: 33 becomes 1, giving 2, and 32 becomes 0, giving 1.
    QTest::newRow("shift count modulo 32") << QByteArray("1 << 33 == 2 && 1 << 32 == 1") << 1 << none;
    QTest::newRow("arithmetic right shift") << QByteArray("-8 >> 1 == -4 && -1 >> 40 == -1") << 1 << none;
    // The smallest 32-bit value is written as 0 - 2147483647 - 1 because the literal 2147483648
    // counts as 0.
    QTest::newRow("left shift of negative") << QByteArray("-1 << 31 == 0 - 2147483647 - 1") << 1 << none;
    // The smallest value divided by -1 wraps back to itself, and the remainder is 0; the run
    // neither stops nor reports an error.
    QTest::newRow("smallest divided by -1")
        << QByteArray("(0 - 2147483647 - 1) / -1 == 0 - 2147483647 - 1") << 1 << none;
    QTest::newRow("smallest remainder by -1") << QByteArray("(0 - 2147483647 - 1) % -1 == 0") << 1 << none;
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits.
    QTest::newRow("sums and products wrap")
        << QByteArray("2147483647 + 1 == 0 - 2147483647 - 1 && 65536 * 65536 == 0") << 1 << none;
    QTest::newRow("comparisons") << QByteArray("1 < 2 && 2 > 1 && 2 <= 2 && 3 >= 2 && 1 != 2 && 1 ~= 2") << 1 << none;
    // "=" compares like "==": _LUA_ is 1, so this is true.
    QTest::newRow("single equals compares") << QByteArray("_LUA_ = 1") << 1 << none;
    QTest::newRow("hex counts as 0") << QByteArray("0x10") << 0 << none;
    QTest::newRow("decimal") << QByteArray("16") << 1 << none;
    QTest::newRow("too large counts as 0") << QByteArray("2147483648 == 0") << 1 << none;
    QTest::newRow("unary operators") << QByteArray("!0 == 1 && !5 == 0 && ~0 == -1 && - 5 == -5") << 1 << none;
    QTest::newRow("macro expanded first") << QByteArray("TWO_PLUS_THREE * 2 == 8") << 1 << none;
    QTest::newRow("function-like macro in condition") << QByteArray("MAX(2, 7) == 7") << 1 << none;
    QTest::newRow("comment after condition") << QByteArray("1 /* yes */ -- and more") << 1 << none;
    QTest::newRow("relational binds tighter than equality") << QByteArray("1 < 2 == 1") << 1 << none;
    QTest::newRow("shift binds looser than sum") << QByteArray("1 << 1 + 1 == 4") << 1 << none;
    QTest::newRow("and binds tighter than or") << QByteArray("1 || 0 && 0") << 1 << none;
    // Fractions count as 0, and a leading zero does not make octal: 010 is ten.
    QTest::newRow("fraction counts as 0") << QByteArray("1.5 == 0 && 010 == 10") << 1 << none;
    // 250 groups side by side are not nesting, while the 300 nested parentheses below exceed the
    // depth limit.
    QTest::newRow("many groups one after another") << manyLines("(1) + ", 250) + "0 == 250" << 1 << none;
    QTest::newRow("empty") << QByteArray("") << -1 << QByteArray("Invalid expression near '<<END>>'");
    // "--" starts a Lua comment, so the condition is empty.
    QTest::newRow("double minus is a comment")
        << QByteArray("--5") << -1 << QByteArray("Invalid expression near '<<END>>'");
    QTest::newRow("undefined identifier") << QByteArray("NOPE") << -1 << QByteArray("Identifier 'NOPE' not defined");
    QTest::newRow("division by zero") << QByteArray("1 / 0") << -1 << QByteArray("Division by zero");
    QTest::newRow("remainder by zero") << QByteArray("1 % (1 - 1)") << -1 << QByteArray("Division by zero");
    QTest::newRow("missing parenthesis") << QByteArray("(1 + 2") << -1 << QByteArray("Invalid expression");
    // Unary operators accept only a number directly after them, not a group in parentheses or
    // another operator.
    QTest::newRow("not needs a number") << QByteArray("!(1)") << -1 << QByteArray("Number after '!' expected");
    QTest::newRow("minus needs a number") << QByteArray("- -1") << -1 << QByteArray("Number after '-' expected");
    QTest::newRow("tilde needs a number") << QByteArray("~x") << -1 << QByteArray("Number after '~' expected");
    QTest::newRow("left over") << QByteArray("1 2") << -1 << QByteArray("End of expression expected at '2'");
    QTest::newRow("stray operator") << QByteArray("1 + *") << -1 << QByteArray("Invalid expression near '*'");
    QTest::newRow("deep parentheses")
        << manyLines("(", 300) + "1" + manyLines(")", 300) << -1 << QByteArray("Expression nested too deeply");
}

void TestCondition::expressions()
{
    QFETCH(QByteArray, condition);
    QFETCH(int, result);
    QFETCH(QByteArray, message);
    const QByteArray input = "#define TWO_PLUS_THREE 2+3\n#define MAX(a, b) ((a) > (b)) * (a) + ((a) <= (b)) * (b)\n"
                             "#if "
            + condition + "\nT\n#else\nF\n#endif\n";
    const Outcome o = preprocess(input);
    // A fatal condition is reported at the #if line and ends the run: aborted and not ok.
    if (result < 0) {
        QCOMPARE(o.messages, "t.lua:3: " + message + '\n');
        QVERIFY(o.aborted);
        QVERIFY(!o.ok);
        return;
    }
    QCOMPARE(o.messages, QByteArray());
    QCOMPARE(o.output, QByteArray(result ? "\n\n\nT\n\n\n\n" : "\n\n\n\n\nF\n\n"));
}

void TestCondition::evaluatedOnlyWhenItDecides_data()
{
    // Each input holds a condition that would stop the run if it were read.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    // A branch already taken means the "1 / 0" of the #elif is never evaluated.
    QTest::newRow("elif after the taken branch")
        << QByteArray("#if 1\na\n#elif 1 / 0\nb\n#endif\n") << QByteArray("\na\n\n\n\n");
    QTest::newRow("elif after an elif that was not taken")
        << QByteArray("#if 1\na\n#elif 0\nb\n#elif NOPE\nc\n#endif\n") << QByteArray("\na\n\n\n\n\n\n");
    // Inside an inactive region nested conditions are skipped without evaluating them, so the
    // undefined NOPE raises no error.
    QTest::newRow("conditional inside an inactive region")
        << QByteArray("#if 0\n#if 1 / 0\na\n#elif NOPE\nb\n#endif\n#endif\nc\n")
        << QByteArray("\n\n\n\n\n\n\nc\n");
}

void TestCondition::evaluatedOnlyWhenItDecides()
{
    expectQuietOutput();
}

void TestCondition::repeatedConditions_data()
{
    // The same condition twice, with what may change its value in between.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    // Each #if is evaluated anew, so the redefined V gives 0 the second time.
    QTest::newRow("a macro it names is redefined")
        << QByteArray("#define V 1\n#if V\na\n#endif\n#undef V\n#define V 0\n#if V\nb\n#endif\n")
        << QByteArray("\n\na\n\n\n\n\n\n\n");
    QTest::newRow("a function-like macro it uses is redefined")
        << QByteArray("#define F(x) x\n#if F(1)\na\n#endif\n#undef F\n#define F(x) 0\n#if F(1)\nb\n#endif\n")
        << QByteArray("\n\na\n\n\n\n\n\n\n");
    // The line "F(1) F(1)" is expanded while B is still 1. The later #if must still see the new B,
    // 0.
    QTest::newRow("a macro within an earlier use in it is redefined")
        << QByteArray("#define B 1\n#define F(x) x && B\nF(1) F(1)\n#if F(1)\na\n#endif\n#undef B\n#define B 0\n"
                      "#if F(1)\nb\n#endif\n")
        << QByteArray("\n\n1 && 1 1 && 1\n\na\n\n\n\n\n\n\n");
    // __LINE__ is 4 at the second #if, so only "a" is kept.
    QTest::newRow("__LINE__ in it")
        << QByteArray("#if __LINE__ == 1\na\n#endif\n#if __LINE__ == 1\nb\n#endif\n") << QByteArray("\na\n\n\n\n\n");
    QTest::newRow("__LINE__ in an argument in it")
        << QByteArray("#define F(x) x\n#if F(__LINE__) == 2\na\n#endif\n#if F(__LINE__) == 2\nb\n#endif\n")
        << QByteArray("\n\na\n\n\n\n\n");
    QTest::newRow("__LINE__ in a macro it names")
        << QByteArray("#define L __LINE__\n#if L == 2\na\n#endif\n#if L == 2\nb\n#endif\n")
        << QByteArray("\n\na\n\n\n\n\n");
}

void TestCondition::repeatedConditions()
{
    expectQuietOutput();
}

QTEST_APPLESS_MAIN(TestCondition)
#include "tst_kzlpp_condition.moc"
