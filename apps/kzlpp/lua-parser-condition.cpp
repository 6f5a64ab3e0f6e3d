// The evaluator of #if and #elif conditions: the directive's contents with
// their macros expanded, read as an integer expression of 32 bits.
#include "lua-parser.h"
#include "scanned-text.h"

#include <QByteArray>

#include <climits>

namespace {

const int maxExpressionDepth = 200;

} // namespace

bool LuaParser::parseCondition()
{
    // Reset so that the work counted here is this condition's alone; a kept value stores it, and a
    // hit charges it again.
    m_expansionWork = 0;
    // The same contents have the same value while the names they looked up
    // keep their definitions.
    const bool keep = verbose <= 0;
    // The directive's raw contents, as the current token text, are the key for a kept value.
    const std::string_view contents(m_textPtr, size_t(m_textLen));
    if (keep) {
        if (const KeptExpansions::Condition *kept = m_kept.findCondition(contents)) {
            m_expansionWork = kept->work;
            // A hit consumes the contents as a full parse would: the token becomes End and the
            // text pointer is dropped.
            token = LuaToken::End;
            forgetTokenText();
            return kept->value;
        }
    }
    // A copy, since the expansion below rescans and moves the token text pointer.
    const QByteArray text = tokenText();
    const int errorsBefore = errorCount;
    const int warningsBefore = warningCount;
    // Compared after evaluation: if m_placesRead moved, the value is not kept.
    const quint64 placesBefore = m_placesRead;
    // The destructor ends the recording on every return, the abort return below included.
    KeptExpansions::Recording recording(m_kept);
    if (keep)
        recording.begin();
    const QByteArray expanded = substitutionParser(text);
    if (m_aborted)
        return false;
    const bool value = parseExpression(expanded) != 0;
    // Ended before keepCondition, which stores what the recording that has just ended looked up.
    recording.end();
    // Keyed by the same bytes as the lookup above, read from the copy.
    if (keep && m_placesRead == placesBefore && expansionCacheable(errorsBefore, warningsBefore))
        m_kept.keepCondition(nameView(text), {value, m_expansionWork});
    return value;
}

int LuaParser::parseExpression(const QByteArray &text)
{
    if (verbose > 0) {
        message(traceIndent + "Expression: " + text + '\n');
        traceIndent += "  ";
    }
    int value;
    {
        // The scanner reads the expanded text for the life of this block, and each expression
        // starts at parenthesis depth zero.
        const ScannedText scanned(*scanner, text);
        m_expressionDepth = 0;
        // Primes token with the first token that is not spacing; parseExpression11 is the lowest
        // precedence, '||'.
        nextExpression();
        value = parseExpression11();
        // Leftover input such as "1 2" is fatal.
        if (token != LuaToken::End)
            fatal("End of expression expected at '" + currentToken() + "'");
    }
    // The token text pointed into the scanned text, which is gone now.
    forgetTokenText();
    if (verbose > 0) {
        traceIndent.chop(2);
        // A fatal error ends the run there, trace included.
        if (!m_aborted)
            message(traceIndent + "-> " + QByteArray::number(value) + '\n');
    }
    return value;
}

unsigned LuaParser::nextExpression()
{
    using namespace LuaToken;
    for (;;) {
        m_textPtr = nullptr;
        m_textLen = 0;
        m_hasText = false;
        // After an abort this yields End at once, so every operator loop stops.
        const unsigned code = m_aborted ? End : scanner->lex();
        if (code == End) {
            token = End;
            return End;
        }
        // Traced tokens include the spacing that is skipped next.
        if (verbose > 0)
            printVerbose(code);
        if (isSpacing(code))
            continue;
        token = code;
        return code;
    }
}

void LuaParser::expectExpression(unsigned code)
{
    // On a mismatch the token stays where it is; callers stop through m_aborted.
    if (token != code) {
        fatal("Invalid expression");
        return;
    }
    nextExpression();
}

int LuaParser::parseNumber() const
{
    // Only a plain decimal integer within 32 bits has a value.
    if (m_textLen <= 0)
        return 0;
    qint64 value = 0;
    // Any digit that is not a decimal digit gives 0 without a diagnostic: "0x10" stops at 'x' and
    // "2147483648" passes INT_MAX, so both are 0.
    for (int i = 0; i < m_textLen; ++i) {
        const char c = m_textPtr[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return 0;
    }
    return int(value);
}

int LuaParser::parseExpression1()
{
    using namespace LuaToken;
    if (m_aborted)
        return 0;
    const unsigned code = token;
    if (code == Number) {
        const int value = parseNumber();
        nextExpression();
        return value;
    }
    if (code == '(') {
        // Counts open parentheses only, so "((1))" is depth 2 and anything past 200 is fatal.
        if (++m_expressionDepth > maxExpressionDepth) {
            fatal("Expression nested too deeply");
            return 0;
        }
        nextExpression();
        const int value = parseExpression11();
        expectExpression(')');
        --m_expressionDepth;
        return value;
    }
    if (code == '!' || code == '-' || code == '~') {
        nextExpression();
        // A unary operator takes only a literal, so "-(1)" and "--1" are fatal.
        if (token != Number) {
            fatal(QByteArray("Number after '") + char(code) + "' expected");
            return 0;
        }
        const int number = parseNumber();  // 0 .. INT_MAX, so negation is safe
        nextExpression();
        if (code == '!')
            return number == 0 ? 1 : 0;
        return code == '-' ? -number : ~number;
    }
    // An identifier still present after expansion names no macro.
    if (code == Identifier) {
        fatal("Identifier '" + tokenText() + "' not defined");
        return 0;
    }
    fatal("Invalid expression near '" + currentToken() + "'");
    return 0;
}

int LuaParser::parseExpression2()
{
    int value = parseExpression1();
    while (!m_aborted && (token == '*' || token == '/' || token == '%')) {
        const unsigned op = token;
        nextExpression();
        const int right = parseExpression1();
        if (m_aborted)
            return 0;
        if (op == '*') {
            // The product wraps modulo 2^32 through unsigned arithmetic.
            value = int(quint32(value) * quint32(right));
        } else if (right == 0) {
            fatal("Division by zero");
            return 0;
        } else if (right == -1) {
            // INT_MIN / -1 wraps to INT_MIN instead of trapping.
            value = op == '/' ? int(0u - quint32(value)) : 0;
        } else {
            // Truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
            value = op == '/' ? value / right : value % right;
        }
    }
    return value;
}

int LuaParser::parseExpression3()
{
    int value = parseExpression2();
    while (!m_aborted && (token == '+' || token == '-')) {
        const unsigned op = token;
        nextExpression();
        const int right = parseExpression2();
        // Sums and differences wrap modulo 2^32, like the product.
        value = op == '+' ? int(quint32(value) + quint32(right)) : int(quint32(value) - quint32(right));
    }
    return value;
}

int LuaParser::parseExpression4()
{
    using namespace LuaToken;
    int value = parseExpression3();
    while (!m_aborted && (token == ShiftLeft || token == ShiftRight)) {
        const unsigned op = token;
        nextExpression();
        // The count is masked to 0..31, so 1 << 33 gives 2.
        const int count = parseExpression3() & 31;
        if (op == ShiftLeft)
            value = int(quint32(value) << count);
        else
            value = value < 0 ? ~(~value >> count) : value >> count;
    }
    return value;
}

int LuaParser::parseExpression5()
{
    using namespace LuaToken;
    int value = parseExpression4();
    while (!m_aborted && (token == '<' || token == '>' || token == LessEqual || token == GreaterEqual)) {
        const unsigned op = token;
        nextExpression();
        const int right = parseExpression4();
        if (op == '<')
            value = value < right;
        else if (op == '>')
            value = value > right;
        else if (op == LessEqual)
            value = value <= right;
        else
            value = value >= right;
    }
    return value;
}

int LuaParser::parseExpression6()
{
    using namespace LuaToken;
    int value = parseExpression5();
    // A lone '=' compares as '==' does.
    while (!m_aborted && (token == Equal || token == '=' || token == NotEqual)) {
        const unsigned op = token;
        nextExpression();
        const int right = parseExpression5();
        value = op == NotEqual ? value != right : value == right;
    }
    return value;
}

int LuaParser::parseExpression7()
{
    int value = parseExpression6();
    while (!m_aborted && token == '&') {
        nextExpression();
        value &= parseExpression6();
    }
    return value;
}

int LuaParser::parseExpression8()
{
    int value = parseExpression7();
    while (!m_aborted && token == '^') {
        nextExpression();
        value ^= parseExpression7();
    }
    return value;
}

int LuaParser::parseExpression9()
{
    int value = parseExpression8();
    while (!m_aborted && token == '|') {
        nextExpression();
        value |= parseExpression8();
    }
    return value;
}

int LuaParser::parseExpression10()
{
    int value = parseExpression9();
    // Both sides are always evaluated, so "0 && 1/0" still stops with division by zero.
    while (!m_aborted && token == LuaToken::LogicalAnd) {
        nextExpression();
        const int right = parseExpression9();
        value = (value != 0 && right != 0) ? 1 : 0;
    }
    return value;
}

int LuaParser::parseExpression11()
{
    int value = parseExpression10();
    // As with '&&', the right side is evaluated even when the left is already true.
    while (!m_aborted && token == LuaToken::LogicalOr) {
        nextExpression();
        const int right = parseExpression10();
        value = (value != 0 || right != 0) ? 1 : 0;
    }
    return value;
}
