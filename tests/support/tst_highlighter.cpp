/*
 * Checks the C and Lua highlighters by running each over a QTextDocument and reading back the
 * character formats stored in each block's layout, along with each block's user state. formatAt
 * finds the format that covers one position, and mask turns a whole line into one letter per
 * character. formats compares exact colours and weights, blocks compares masks and state digits
 * across lines, and attachLater covers a highlighter that gets its document after it is built.
 * Each test calls rehighlight before it reads any format.
 */
#include "highlighter-c.h"
#include "highlighter-lua.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

// Each line of a highlighted document is summed up as a mask with one letter
// per character: k keyword, c comment, . normal text; the block states as one
// digit per line.
class TestHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void blocks_data();
    void blocks();
    void attachLater();

private:
    static QTextCharFormat formatAt(const QTextBlock &block, int pos);
    static QString mask(const QTextBlock &block);
};

// Walks every format range of the block's layout, so when ranges overlap the last one covering pos
// wins. A position that no range covers returns a default format with no properties, which mask
// reads as normal text.
QTextCharFormat TestHighlighter::formatAt(const QTextBlock &block, int pos)
{
    QTextCharFormat result;
    const QVector<QTextLayout::FormatRange> ranges = block.layout()->formats();
    for (const QTextLayout::FormatRange &range : ranges) {
        if (pos >= range.start && pos < range.start + range.length)
            result = range.format;
    }
    return result;
}

QString TestHighlighter::mask(const QTextBlock &block)
{
    QString text;
    // block.length() counts the block's trailing separator, so one is taken off to get a letter
    // per visible character; "int x" has length 6 and gives 5 letters.
    for (int i = 0; i < block.length() - 1; ++i) {
        const QTextCharFormat format = formatAt(block, i);
        const QColor colour = format.foreground().color();
        // The test looks for the property instead of the colour, because a format with no brush
        // still reports some colour. Any colour other than dark red counts as a keyword, so exact
        // keyword colours are checked only in formats().
        if (!format.hasProperty(QTextFormat::ForegroundBrush))
            text += QLatin1Char('.');
        else if (colour == QColor(Qt::darkRed))
            text += QLatin1Char('c');
        else
            text += QLatin1Char('k');
    }
    return text;
}

void TestHighlighter::formats_data()
{
    QTest::addColumn<bool>("lua");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("keyword");

    // Both rows share one layout, so the test can probe the same positions: 0 is a keyword, 4 is
    // the plain x, and 8 falls inside the comment marker.
    QTest::newRow("C") << false << "int x; // note" << QColor(0x00, 0x00, 0x80);
    QTest::newRow("Lua") << true << "end x; -- note" << QColor(0x00, 0x00, 0xff);
}

// The exact colours and weights; the comment format leaves the weight alone.
void TestHighlighter::formats()
{
    QFETCH(bool, lua);
    QFETCH(QString, text);
    QFETCH(QColor, keyword);

    QTextDocument document(text);
    // The cast gives both branches of the conditional a common type. The scoped pointer is
    // declared after the document, so the highlighter is deleted first.
    QScopedPointer<QSyntaxHighlighter> highlighter(lua ? static_cast<QSyntaxHighlighter *>(new HighlighterLua(&document))
                                                       : new HighlighterC(&document));
    highlighter->rehighlight();
    const QTextBlock block = document.firstBlock();

    const QTextCharFormat key = formatAt(block, 0);
    QCOMPARE(key.foreground().color(), keyword);
    QCOMPARE(key.fontWeight(), 75);

    const QTextCharFormat comment = formatAt(block, 8);
    QCOMPARE(comment.foreground().color(), QColor(0x80, 0x00, 0x00));
    QVERIFY(!comment.hasProperty(QTextFormat::FontWeight));
    // Position 4 is the x, which no rule touches, so its format carries no foreground at all.
    QVERIFY(!formatAt(block, 4).hasProperty(QTextFormat::ForegroundBrush));
}

void TestHighlighter::blocks_data()
{
    QTest::addColumn<bool>("lua");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("masks");
    QTest::addColumn<QString>("states");

    const bool C = false, Lua = true;
    QTest::newRow("line comment over keyword")
        << C << QStringList{"int x; // int"} << QStringList{"kkk....cccccc"} << "0";
    QTest::newRow("whole words only")
        << C << QStringList{"uint32 Integer intx int"} << QStringList{"....................kkk"} << "0";
    QTest::newRow("block comment over four lines")
        << C << QStringList{"a /* b", "int", "c", "d */ e"}
        << QStringList{"..cccc", "ccc", "c", "cccc.."} << "1110";
    // The middle line closes the comment, shows int as a keyword, then opens a new comment, so it
    // still ends at state 1.
    QTest::newRow("closing line opens again")
        << C << QStringList{"/* a", "b */ int /* c", "d"}
        << QStringList{"cccc", "cccc.kkk.cccc", "c"} << "111";
    QTest::newRow("two comments on one line")
        << C << QStringList{"/* a */ int /* b */"} << QStringList{"ccccccc.kkk.ccccccc"} << "0";
    QTest::newRow("slash asterisk slash")
        << C << QStringList{"/*/ int", "int"} << QStringList{"ccc.kkk", "kkk"} << "00";
    QTest::newRow("keywords inside a block comment")
        << C << QStringList{"/* int char", "void */"} << QStringList{"ccccccccccc", "ccccccc"} << "10";
    // An opener inside a line comment still counts: the first line ends at state 1 and the next
    // line's int is comment.
    QTest::newRow("line comment opens a block comment")
        << C << QStringList{"// x /* y", "int", "*/ int"}
        << QStringList{"ccccccccc", "ccc", "cc.kkk"} << "110";

    QTest::newRow("Lua keywords")
        << Lua << QStringList{"elseif x then continue"} << QStringList{"kkkkkk...kkkk.kkkkkkkk"} << "0";
    QTest::newRow("Lua is case-sensitive")
        << Lua << QStringList{"End Local local_x"} << QStringList{"................."} << "0";
    QTest::newRow("Lua line comments")
        << Lua << QStringList{"x = 1 -- nil", "// nil"} << QStringList{"......cccccc", "cccccc"} << "00";
    // "--[[" is only a line comment here, so the next line's local is a keyword and every state is
    // 0.
    QTest::newRow("Lua long comment is not a block")
        << Lua << QStringList{"--[[ a", "local b", "]]"} << QStringList{"cccccc", "kkkkk..", ".."} << "000";
    // The Lua highlighter also follows C-style block comments across lines.
    QTest::newRow("Lua C-style block comment")
        << Lua << QStringList{"/* local", "nil */ end"} << QStringList{"cccccccc", "cccccc.kkk"} << "10";
}

void TestHighlighter::blocks()
{
    QFETCH(bool, lua);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, masks);
    QFETCH(QString, states);

    // Joining with newlines makes the document hold one block per line, so the masks and state
    // digits line up with the rows' lists.
    QTextDocument document(lines.join(QLatin1Char('\n')));
    QScopedPointer<QSyntaxHighlighter> highlighter(lua ? static_cast<QSyntaxHighlighter *>(new HighlighterLua(&document))
                                                       : new HighlighterC(&document));
    highlighter->rehighlight();

    QStringList gotMasks;
    QString gotStates;
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        gotMasks << mask(block);
        // A block the highlighter never set reports -1, which would not match any one-digit
        // string.
        gotStates += QString::number(block.userState());
    }
    QCOMPARE(gotMasks, masks);
    QCOMPARE(gotStates, states);
}

// The definition editor makes its highlighters without a document and
// attaches them later.
void TestHighlighter::attachLater()
{
    QTextDocument document(QStringLiteral("/* x\nint */ int"));
    HighlighterC highlighter;
    highlighter.setDocument(&document);
    highlighter.rehighlight();
    QCOMPARE(mask(document.lastBlock()), QStringLiteral("cccccc.kkk"));
    QCOMPARE(document.firstBlock().userState(), 1);
}

QTEST_MAIN(TestHighlighter)
#include "tst_highlighter.moc"
