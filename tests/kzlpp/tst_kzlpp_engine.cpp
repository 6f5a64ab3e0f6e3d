// The preprocessing engine on text in memory: directives, filters, line
// markers and the message channel.
#include "preprocess.h"

#include <QtTest>

using namespace KzlppTest;

// Each *_data slot fills a table of rows, and QtTest runs the slot of the same name once per row.
// Every case goes through preprocess(), which reports against the name t.lua; that is why expected
// messages start with "t.lua:N:".
class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void directives_data();
    void directives();
    void filters_data();
    void filters();
    void lineMarkers();
    void errorLimit_data();
    void errorLimit();
};

// Output keeps one line per input line. A directive, or a line in an inactive branch, leaves an
// empty line, so line numbers in output and messages stay in step with the input.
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
    // _LUA_ is predefined (see the macros tests), so "a" is kept. In the second group, #ifndef and
    // #elifdef NOPE are false, and #elifndef NOPE selects "d".
    QTest::newRow("ifdef ifndef elifdef elifndef")
        << QByteArray("#ifdef _LUA_\na\n#endif\n#ifndef _LUA_\nb\n#elifdef NOPE\nc\n#elifndef NOPE\nd\n#endif\n")
        << QByteArray("\na\n\n\n\n\n\n\nd\n\n") << QByteArray() << true;
    // The trailing blank is taken as part of the name, so the lookup fails and the #else branch is
    // used.
    QTest::newRow("ifdef name with trailing blank is not found")
        << QByteArray("#ifdef _LUA_ \na\n#else\nb\n#endif\n") << QByteArray("\n\n\nb\n\n") << QByteArray() << true;
    // Three physical lines form one directive yet still leave three empty lines, so __LINE__ on
    // the next line gives 4.
    QTest::newRow("directive continued over three lines")
        << QByteArray("#define X 1 + \\\n 2 + \\\n 3\nX __LINE__\n") << QByteArray("\n\n\n1 + 2 + 3 4\n")
        << QByteArray() << true;
    // A directive must start with '#' as the first byte of the line; blanks may only follow the
    // hash.
    QTest::newRow("indented directive is no directive")
        << QByteArray("  #define X\n") << QByteArray("  #define X\n") << QByteArray() << true;
    QTest::newRow("blanks after hash")
        << QByteArray("#  define X 2\nX\n") << QByteArray("\n2\n") << QByteArray() << true;
    QTest::newRow("pragma is ignored")
        << QByteArray("#pragma once\nx\n") << QByteArray("\nx\n") << QByteArray() << true;
    // #error clears ok but the run goes on, so "b" is still emitted. #warning in the next row
    // leaves ok true.
    QTest::newRow("error directive")
        << QByteArray("a\n#error stop here\nb\n") << QByteArray("a\n\nb\n")
        << QByteArray("t.lua:2: #error stop here\n") << false;
    QTest::newRow("warning directive")
        << QByteArray("a\n\n#warning careful\n") << QByteArray("a\n\n\n")
        << QByteArray("t.lua:3: #warning careful\n") << true;
    // "#!" is reported as a bad directive, and the rest of the line passes on as text without its
    // hash.
    QTest::newRow("shebang line")
        << QByteArray("#!/usr/bin/lua\nx\n") << QByteArray("!/usr/bin/lua\nx\n")
        << QByteArray("t.lua:1: Invalid preprocessor directive\n") << false;
    // A name glued to a letter is reported. The line is still handled as #endif, which finds
    // nothing open and adds a second message.
    QTest::newRow("directive name followed by a letter")
        << QByteArray("#endifx\n") << QByteArray("\n")
        << QByteArray("t.lua:1: Invalid directive contents\nt.lua:1: Mismatched #endif statement\n") << false;
    // A last line without a newline gets one, so three input lines give three terminated output
    // lines.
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
    // Each conditional still open at the end is reported at the line that opened it, in opening
    // order: 2, then 4.
    QTest::newRow("if left open at the end")
        << QByteArray("a\n#if 1\nb\n#ifdef X\nc\n") << QByteArray("a\n\nb\n\n\n")
        << QByteArray("t.lua:2: Missing #endif\nt.lua:4: Missing #endif\n") << false;
    // #line N numbers the following line N. __LINE__ there gives 100, and the #error one line
    // later reports 101.
    QTest::newRow("line sets the number of the next line")
        << QByteArray("#line 100\n__LINE__\n#error here\n") << QByteArray("\n100\n\n")
        << QByteArray("t.lua:101: #error here\n") << false;
    // A quoted name after the number replaces t.lua in later messages.
    QTest::newRow("line with file name")
        << QByteArray("#line 7 \"other.lua\"\n#error e\n") << QByteArray("\n\n")
        << QByteArray("other.lua:7: #error e\n") << false;
    // A non-number, an unquoted file name and a number too large to hold all give the same
    // message.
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
    // The message quotes the path exactly as written in the directive.
    QTest::newRow("include not found")
        << QByteArray("\n#include \"no/such/file.lua\"\n") << QByteArray("\n")
        << QByteArray("t.lua:2: Failed to open input file no/such/file.lua\n") << false;
    // The length 12 is given because the constructor would otherwise stop at the first NUL. The
    // byte passes through both in plain text and inside a string.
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
    // Messages are compared as one text, so their order and count must match exactly.
    QCOMPARE(o.messages, messages);
    // A fatal error stops the run at once; its output is not kept.
    if (!o.aborted)
        QCOMPARE(o.output, output);
    // ok is checked for every row, whether the run aborted or not.
    QCOMPARE(o.ok, ok);
}

// Flags are letters passed to preprocess(). As the rows show, "s" removes comments, "t" trims
// blanks, "C" drops empty and directive lines, and "L" adds line markers.
void TestEngine::filters_data()
{
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("messages");

    const QByteArray none;
    const QByteArray sample("a  -- note\n--[[x\ny\nz]]\n\n\n    b   c  \n");
    QTest::newRow("plain") << QByteArray() << sample << sample << none;
    // Stripping keeps the blanks before a comment and every newline, so the three-line long
    // comment leaves three empty lines.
    QTest::newRow("strip") << QByteArray("s") << sample << QByteArray("a  \n\n\n\n\n\n    b   c  \n") << none;
    QTest::newRow("strip and collapse") << QByteArray("sC") << sample << QByteArray("a  \n    b   c  \n") << none;
    // Trimming turns runs of blanks into one and drops leading and trailing blanks, but leaves the
    // text of comments untouched.
    QTest::newRow("trim") << QByteArray("t") << sample << QByteArray("a -- note\n--[[x\ny\nz]]\n\n\nb c\n") << none;
    // Six input lines give three output lines, yet __LINE__ still counts input lines and gives 6.
    QTest::newRow("collapse") << QByteArray("C") << QByteArray("a\n\n\nb\n#define X\nc __LINE__\n")
                              << QByteArray("a\nb\nc 6\n") << none;
    QTest::newRow("collapse keeps line count in messages") << QByteArray("C")
                                                           << QByteArray("\n\n#if 0\nx\n#endif\n#warning w\n")
                                                           << QByteArray("\n") << QByteArray("t.lua:6: #warning w\n");
    QTest::newRow("C comment with string") << QByteArray() << QByteArray("/* a \"*/\" b */x\n")
                                           << QByteArray("--[==[ a \"*/\" b ]==]x\n") << none;
    // The level rises to 3 when the contents hold "]==]", so that text cannot close the comment
    // early.
    QTest::newRow("C comment holding the closing bracket")
        << QByteArray() << QByteArray("/* ]==] */\n") << QByteArray("--[===[ ]==] ]===]\n") << none;
    // "//" becomes "--". A blank is added before "[[" so the result stays a line comment instead
    // of opening a long one.
    QTest::newRow("slash comment") << QByteArray() << QByteArray("x // c\n//[[ not long\n")
                                   << QByteArray("x -- c\n-- [[ not long\n") << none;
    // Stripping a C comment that spans lines keeps its newline, so later line numbers do not
    // shift.
    QTest::newRow("C comment stripped") << QByteArray("s") << QByteArray("x /* a\nb */ y\n")
                                        << QByteArray("x \n y\n") << none;
}

void TestEngine::filters()
{
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, messages);
    // Unlike directives(), output is always compared here, and ok is not checked.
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
    // The marker goes after the byte order mark, and the escaped backslash in the file name passes
    // through as written.
    QCOMPARE(o.output, QByteArray("\xEF\xBB\xBF#line 1 \"t.lua\"\nx\n#line 20 \"a\\\\b.lua\"\ny\n"));

    // __FILE__ quotes what would end the string.
    o = preprocess("#line 1 \"q\\\"b.lua\"\n__FILE__\n");
    // The name q"b.lua set by #line comes back from __FILE__ as a quoted string with its quote
    // escaped.
    QCOMPARE(o.output, QByteArray("\n\"q\\\"b.lua\"\n"));
}

// Twenty errors are allowed; the twenty-first stops the run with a final "Too many errors. Stop."
// line. Warnings count toward the limit only under "E", which also makes a single warning clear
// ok.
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
    // When a stop is expected, five more lines are fed, so a missing stop would show as extra
    // messages. For 21 errors, 26 lines are given and 22 message lines are expected: 21 errors
    // plus the stop line.
    const Outcome o = preprocess(manyLines(line, stopped ? count + 5 : count), flags);
    QCOMPARE(o.ok, ok);
    QCOMPARE(o.aborted, stopped);
    QCOMPARE(o.messages.endsWith("kzlpp: Too many errors. Stop.\n"), stopped);
    // Each message ends in one newline, so counting newlines counts messages.
    QCOMPARE(o.messages.count('\n'), stopped ? count + 1 : count);
}

QTEST_APPLESS_MAIN(TestEngine)
#include "tst_kzlpp_engine.moc"
