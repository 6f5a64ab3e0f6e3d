// The token stream that the scanner hands to the engine.
#include "lua-parser.h"

#include <QBuffer>
#include <QtTest>

namespace {

// One token as class/index, with its text in brackets when it has one;
// single characters are shown as themselves (newline as "NL").
QByteArray describe(unsigned code, const QByteArray &text)
{
    // Codes below 256 stand for one byte, shown as itself.
    if (code < 256) {
        if (code == '\n')
            return "NL";
        return QByteArray(1, char(code));
    }
    // Other codes keep a class in the top 8 bits and an index in the low 24. For example, (4 <<
    // 24) | 16 prints as "4/16", and a NUL byte, scanned as code 256, prints as "0/256".
    QByteArray out = QByteArray::number(code >> 24) + '/' + QByteArray::number(code & 0xffffff);
    if (!text.isEmpty())
        out += '[' + text + ']';
    return out;
}

// Holds what one scan gave: the tokens joined with blanks, the messages written while scanning,
// and the line counter after the last token.
struct Scan
{
    QByteArray tokens;
    QByteArray messages;
    int lastLine = 0;
};

// A fresh parser is used per call, so nothing carries over between rows; messages go to an
// in-memory buffer.
Scan scan(const QByteArray &input)
{
    LuaParser parser;
    QBuffer messages;
    messages.open(QIODevice::WriteOnly);
    parser.setMessageDevice(&messages);
    parser.initScanner();
    parser.selectInputFile(QStringLiteral("s.lua"), input);
    Scan s;
    QList<QByteArray> parts;
    // Tokens are pulled one at a time until LuaToken::End, which is not itself listed.
    for (unsigned code = parser.next(); code != LuaToken::End; code = parser.next()) {
        const unsigned cls = LuaToken::tokenClass(code);
        // Only tokens of classes 4 and 6 show their text. Others print as class/index alone, such
        // as "6/8" or "5/0".
        parts.append(describe(code, cls == 4 || cls == 6 ? parser.currentToken() : QByteArray()));
    }
    // The counter ends one past the last newline: the "blanks" row holds two newlines and ends at
    // 3.
    s.lastLine = parser.currentLine();
    s.tokens = parts.join(' ');
    s.messages = messages.data();
    return s;
}

} // namespace

class TestScanner : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data();
    void tokens();
};

void TestScanner::tokens_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("tokens");
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<int>("lastLine");

    const QByteArray none;
    // Blank runs get index 1 at the start of a line, 0 between words and 2 before a newline.
    QTest::newRow("blanks") << QByteArray("  a b  \n \t\n") << QByteArray("4/1[  ] 4/16[a] 4/0[ ] 4/16[b] 4/2[  ] NL 4/2[ \t] NL")
                            << none << 3;
    QTest::newRow("indented directive is no directive")
        << QByteArray(" #define X\n") << QByteArray("4/1[ ] 4/14[#] 4/16[define] 4/0[ ] 4/16[X] NL") << none << 2;
    // A directive line is one token. Its text is what follows the name and its blanks, with any
    // comment and trailing blank kept; #endif carries no text.
    QTest::newRow("directives") << QByteArray("#ifdef A\n#  define X 1 -- c \n#elifndef B\n#endif")
                                << QByteArray("6/2[A] NL 6/9[X 1 -- c ] NL 6/6[B] NL 6/8") << none << 4;
    // Backslash-newline becomes one blank, giving "a  b" together with the blank already there.
    // The two backslashes in the middle are not at a line end and stay.
    QTest::newRow("continued directive")
        << QByteArray("#define X a \\\nb \\\\ c\nz") << QByteArray("6/9[X a  b \\\\ c] NL 4/16[z]") << none << 3;
    // Backslash with CR LF also continues the line, but a lone "\r" before the final newline comes
    // as a byte of its own.
    QTest::newRow("continued with CR LF")
        << QByteArray("#define X a\\\r\nb\r\n") << QByteArray("6/9[X a b] \r NL") << none << 3;
    // After the message, the hash is dropped and the rest of the line is scanned as ordinary text.
    QTest::newRow("shebang") << QByteArray("#!/usr/bin/lua\n")
                             << QByteArray("! / 4/16[usr] / 4/16[bin] / 4/16[lua] NL")
                             << QByteArray("s.lua:1: Invalid preprocessor directive\n") << 2;
    // Only blanks and tabs are skipped after the name; form feed and vertical tab stay in the
    // text.
    QTest::newRow("only blanks skipped before the contents")
        << QByteArray("#error \fx\n#error\t\t\vy\n") << QByteArray("6/13[\fx] NL 6/13[\vy] NL") << none << 3;
    // "#ifx" gives a class 6 token without text, plus a message. The rest of the line comes as
    // ordinary tokens.
    QTest::newRow("directive name glued to a word")
        << QByteArray("#ifx y\n") << QByteArray("6/1 4/0[ ] 4/16[y] NL") << QByteArray("s.lua:1: Invalid directive contents\n")
        << 2;
    QTest::newRow("hash forms") << QByteArray("## x #t ##\n") << QByteArray("4/15[##] 4/0[ ] 4/16[x] 4/0[ ] 4/14[#] 4/16[t] 4/0[ ] 4/15[##] NL")
                                << none << 2;
    // Each form is one comment token. "//" is rewritten to "--", "--[ c" is a line comment, and
    // "]]" does not close a level-2 comment.
    QTest::newRow("comments") << QByteArray("-- a\n// b\n--[ c\n--[==[ x ]] ]==]")
                              << QByteArray("4/5[-- a] NL 4/5[-- b] NL 4/5[--[ c] NL 4/5[--[==[ x ]] ]==]]") << none << 4;
    QTest::newRow("C comment with string")
        << QByteArray("/* \"*/\" \n */x") << QByteArray("4/5[--[==[ \"*/\" \n ]==]] 4/16[x]") << none << 2;
    QTest::newRow("C comment with escaped quote")
        << QByteArray("/* \\\" */") << QByteArray("4/5[--[==[ \\\" ]==]]") << none << 1;
    // An unclosed comment comes as a token without text and is reported at the line where it
    // opened, while scanning still runs to the end.
    QTest::newRow("unclosed C comment") << QByteArray("x /* \n\n") << QByteArray("4/16[x] 4/0[ ] 4/5")
                                        << QByteArray("s.lua:1: Unclosed C-Style comment\n") << 3;
    // "[=" not followed by '[' is no long string, so its bytes come one at a time.
    QTest::newRow("long strings") << QByteArray("[[a\nb]] [=[ ]] ]=] [= x")
                                  << QByteArray("4/4[[[a\nb]]] 4/0[ ] 4/4[[=[ ]] ]=]] 4/0[ ] [ = 4/0[ ] 4/16[x]") << none << 2;
    QTest::newRow("unclosed long string") << QByteArray("[==[ x ]]\n") << QByteArray("4/4")
                                          << QByteArray("s.lua:1: Unclosed long comment or string\n") << 2;
    // "0y101" is one number, and "1..2" splits into "1." and ".2". An exponent or hex prefix
    // without digits ends the number before the letter.
    QTest::newRow("numbers") << QByteArray("0x1F 0y101 1.5e+3 .5 1. 1..2 12e 0x")
                             << QByteArray("4/3[0x1F] 4/0[ ] 4/3[0y101] 4/0[ ] 4/3[1.5e+3] 4/0[ ] 4/3[.5] 4/0[ ] "
                                           "4/3[1.] 4/0[ ] 4/3[1.] 4/3[.2] 4/0[ ] 4/3[12] 4/16[e] 4/0[ ] 4/3[0] 4/16[x]")
                             << none << 1;
    // A lone "<", "!" or "~" is a single byte, and "!=" and "~=" share index 12.
    QTest::newRow("operators") << QByteArray("<< >> && || <= >= != ~= == < ! ~")
                               << QByteArray("4/6[<<] 4/0[ ] 4/7[>>] 4/0[ ] 4/8[&&] 4/0[ ] 4/9[||] 4/0[ ] 4/10[<=] 4/0[ ] "
                                             "4/11[>=] 4/0[ ] 4/12[!=] 4/0[ ] 4/12[~=] 4/0[ ] 4/13[==] 4/0[ ] < 4/0[ ] ! 4/0[ ] ~")
                               << none << 1;
    // An escaped quote stays inside the string, and a string may hold a raw newline or a
    // backslash-newline.
    QTest::newRow("strings") << QByteArray("\"a\\\"b\" 'c\nd' \"e\\\nf\"")
                             << QByteArray("4/4[\"a\\\"b\"] 4/0[ ] 4/4['c\nd'] 4/0[ ] 4/4[\"e\\\nf\"]") << none << 3;
    // An unclosed quote comes as a single byte, and the rest is scanned as usual.
    QTest::newRow("unclosed quote") << QByteArray("'a b\nc") << QByteArray("' 4/16[a] 4/0[ ] 4/16[b] NL 4/16[c]")
                                    << none << 2;
    QTest::newRow("file and line") << QByteArray("__FILE__ __LINE__ __LINE__x")
                                   << QByteArray("5/0 4/0[ ] 5/1 4/0[ ] 4/16[__LINE__x]") << none << 1;
    // The explicit size 3 keeps the NUL; the two high bytes come one at a time.
    QTest::newRow("high bytes and NUL") << QByteArray("\xC3\xA9\0", 3) << QByteArray("\xC3 \xA9 0/256")
                                        << none << 1;
}

void TestScanner::tokens()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, tokens);
    QFETCH(QByteArray, messages);
    QFETCH(int, lastLine);
    const Scan s = scan(input);
    QCOMPARE(s.tokens, tokens);
    QCOMPARE(s.messages, messages);
    QCOMPARE(s.lastLine, lastLine);
}

QTEST_APPLESS_MAIN(TestScanner)
#include "tst_kzlpp_scanner.moc"
