// The terminal core: screen operations, the escape-sequence interpreter and
// the replies, checked through a fake owner that records its callbacks.
#include "terminal_parser.h"

#include <QtTest>

#include <climits>

namespace {

// A terminal with a recording callback table.
class Term
{
public:
    // Creates, sizes and resets the core, then zeroes refreshes and replies so that callbacks
    // fired by resize or reset are not counted.
    Term(int w = 20, int h = 8, int scrollback = 100)
    {
        t = terminal_parser_init(&ops, this);
        terminal_parser_resize(t, w, h, scrollback);
        terminal_parser_reset(t);
        refreshes = 0;
        replies.clear();
    }
    ~Term() { terminal_parser_free(t); }

    void write(const QByteArray &bytes) { terminal_parser_write(t, bytes.constData(), bytes.size()); }
    // Word 1+x of a row is cell x; row 0 is the top of the live screen and negative rows reach the
    // scroll-back. The dirty bit is masked off so that comparisons do not depend on redraw state.
    uint32_t cell(int x, int row) { return terminal_parser_row(t, row)[1 + x] & ~(uint32_t)TERM_CELL_DIRTY; }
    // The character is the bits under TERM_CELL_CHAR, taken as one UTF-16 unit.
    QChar ch(int x, int row) { return QChar(ushort(cell(x, row) & TERM_CELL_CHAR)); }
    // The text of an output row without its trailing spaces.
    QString row(int r)
    {
        QString s;
        for (int x = 0; x < t->width; ++x)
            s += ch(x, r);
        while (s.endsWith(' '))
            s.chop(1);
        return s;
    }
    // Rows from up to but not including to, joined by '|'; on a screen showing only "ab" in row 0,
    // rows(0, 4) gives "ab|||".
    QString rows(int from, int to)
    {
        QStringList l;
        for (int r = from; r < to; ++r)
            l << row(r);
        return l.join('|');
    }

    terminal_parser *t;
    int refreshes = 0;
    int scrollbackUpdates = 0;
    int bells = 0;
    // -2 means the LED callback has never run, since the core reports -1 when it is not reporting.
    int leds = -2;
    QByteArray replies;

private:
    // The core's user pointer is the Term passed to init, which lets the static callbacks reach
    // their instance.
    static Term *self(terminal_parser *p) { return static_cast<Term *>(p->user); }
    static void onRefresh(terminal_parser *p) { self(p)->refreshes++; }
    static void onRespond(terminal_parser *p, const char *b, int n) { self(p)->replies.append(b, n); }
    static void onBell(terminal_parser *p) { self(p)->bells++; }
    static void onLed(terminal_parser *p, int v) { self(p)->leds = v; }
    static void onScrollback(terminal_parser *p) { self(p)->scrollbackUpdates++; }
    static const terminal_ops ops;
};

// In table order: refresh, respond, bell, LEDs, an unset entry, scroll-back, and a final unset
// entry.
const terminal_ops Term::ops = { onRefresh, onRespond, onBell, onLed, nullptr, onScrollback, nullptr };

// Builds only the colour bits of a cell; 15 in both places is what cells written with the default
// pen carry.
uint32_t colours(int fg, int bg)
{
    return (uint32_t(fg) << TERM_CELL_FG_SHIFT) | (uint32_t(bg) << TERM_CELL_BG_SHIFT);
}

} // namespace

class TestTerminalParser : public QObject
{
    Q_OBJECT

private slots:
    void cursorAndText_data();
    void cursorAndText();
    void attributes_data();
    void attributes();
    void replies_data();
    void replies();
    void characterSets_data();
    void characterSets();
    void hugeCountsEndAtOnce_data();
    void hugeCountsEndAtOnce();
    void scrollRegions();
    void scrollback();
    void resize();
    void selection();
    void refreshOncePerWrite();
    void resetAndLeds();
    void testPatterns();
};

// Input on a 20 x 8 screen -> cursor and the text of the top rows.
void TestTerminalParser::cursorAndText_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // For example, "abc" in row 0 with rows 1 to 3 empty gives "abc|||".
    QTest::addColumn<QString>("text");   // rows 0-3 joined by '|'

    QTest::newRow("plain") << QByteArray("abc") << 3 << 0 << "abc|||";
    QTest::newRow("CR LF") << QByteArray("ab\r\ncd") << 2 << 1 << "ab|cd||";
    QTest::newRow("LF keeps column") << QByteArray("ab\ncd") << 4 << 1 << "ab|  cd||";
    QTest::newRow("newline mode") << QByteArray("\x1b[20hab\ncd") << 2 << 1 << "ab|cd||";
    // After 20 characters on a 20-column screen the cursor stays on column 19, with the wrap
    // pending, instead of moving to the next row.
    QTest::newRow("full row leaves wrap pending") << QByteArray(20, 'x') << 19 << 0
                                                  << QString(20, 'x') + "|||";
    // The CR clears the pending wrap, so the LF moves just one row and y ends at 1, not 2.
    QTest::newRow("CR LF after full row adds no empty row")
        << QByteArray(20, 'x') + "\r\ny" << 1 << 1 << QString(20, 'x') + "|y||";
    QTest::newRow("autowrap") << QByteArray(20, 'x') + "yz" << 2 << 1 << QString(20, 'x') + "|yz||";
    QTest::newRow("BS cancels pending wrap") << QByteArray(20, 'x') + "\bZ" << 19 << 0
                                             << QString(19, 'x') + "Z|||";
    QTest::newRow("no autowrap") << QByteArray("\x1b[?7l") + QByteArray(22, 'x') + "y" << 19 << 0
                                 << QString(19, 'x') + "y|||";
    // Reverse wrap is on by default, so BS at column 0 moves to column 19 of the row above; ?45l
    // turns it off in the next row.
    QTest::newRow("reverse wrap") << QByteArray("a\r\n\b") << 19 << 0 << "a|||";
    QTest::newRow("no reverse wrap") << QByteArray("\x1b[?45la\r\n\b") << 0 << 1 << "a|||";
    // Starting at x=4, y=2, four steps reach column 0, the fifth wraps to 19,1, nineteen more
    // reach 0,1, and the twenty-fifth lands on 19,0.
    QTest::newRow("CUB walks back over rows") << QByteArray("\x1b[3;5H\x1b[25D") << 19 << 0 << "|||";
    QTest::newRow("tab") << QByteArray("\tx") << 9 << 0 << "        x|||";
    // TBC 3 clears every stop, so the tab goes to the last column, 19.
    QTest::newRow("tab without stops goes to last column") << QByteArray("\x1b[3g\tx") << 19 << 0
                                                           << QString(19, ' ') + "x|||";
    // CHA 5 is column index 4, and HTS sets a stop there; after CR the tab lands on 4, and
    // printing x moves the cursor to 5.
    QTest::newRow("HTS") << QByteArray("\x1b[5G\x1bH\r\tx") << 5 << 0 << "    x|||";
    // 0x88 acts as HTS even in 7-bit mode; the stop is set at index 3, so x prints there and the
    // cursor ends at 4.
    QTest::newRow("C1 HTS in 7-bit mode") << QByteArray("\x1b[4G\x88" "\r\tx") << 4 << 0 << "   x|||";
    // Stops start every 8 columns, as the plain tab row shows; clearing the stop at index 8 sends
    // the tab to 16, and x leaves the cursor at 17.
    QTest::newRow("TBC at cursor") << QByteArray("\x1b[9G\x1b[g\r\tx") << 17 << 0
                                   << QString(16, ' ') + "x|||";
    // Two tab stops forward from 0 go to 8 and then to 16.
    QTest::newRow("CHT") << QByteArray("\x1b[2I") << 16 << 0 << "|||";
    // From index 14, one stop back is 8.
    QTest::newRow("CBT") << QByteArray("\x1b[15G\x1b[Z") << 8 << 0 << "|||";
    QTest::newRow("CUP") << QByteArray("\x1b[3;4Hx") << 4 << 2 << "||   x|";
    QTest::newRow("CUP defaults") << QByteArray("\x1b[3;4H\x1b[;Hx") << 1 << 0 << "x|||";
    QTest::newRow("CUP clamps") << QByteArray("\x1b[99;99H") << 19 << 7 << "|||";
    QTest::newRow("CUU stops at row 0") << QByteArray("\x1b[3;1H\x1b[9A") << 0 << 0 << "|||";
    QTest::newRow("CUD stops at bottom") << QByteArray("\x1b[99B") << 0 << 7 << "|||";
    QTest::newRow("CUF") << QByteArray("\x1b[5C\x1b[C") << 6 << 0 << "|||";
    QTest::newRow("CNL") << QByteArray("ab\x1b[2E") << 0 << 2 << "ab|||";
    QTest::newRow("CPL") << QByteArray("\x1b[4;5H\x1b[2F") << 0 << 1 << "|||";
    QTest::newRow("CHA and VPA") << QByteArray("\x1b[7G\x1b[3d") << 6 << 2 << "|||";
    // The second final of each pair does what the first does.
    QTest::newRow("VPR") << QByteArray("\x1b[2e") << 0 << 2 << "|||";
    QTest::newRow("HPR") << QByteArray("\x1b[5a\x1b[a") << 6 << 0 << "|||";
    QTest::newRow("HPA") << QByteArray("\x1b[7`") << 6 << 0 << "|||";
    QTest::newRow("HVP") << QByteArray("\x1b[3;4fx") << 4 << 2 << "||   x|";
    QTest::newRow("TBC k at cursor") << QByteArray("\x1b[9G\x1b[k\r\tx") << 17 << 0
                                     << QString(16, ' ') + "x|||";
    // The b and ~ finals are unlisted, so "ab" stays and the cursor does not move.
    QTest::newRow("unlisted final ignored") << QByteArray("ab\x1b[3b\x1b[2~") << 2 << 0 << "ab|||";
    // From x=2 on row 1 to the end of the screen is cleared, leaving "bb" and the whole of row 0.
    QTest::newRow("ED 0") << QByteArray("aaaa\r\nbbbb\r\ncccc\x1b[2;3H\x1b[J") << 2 << 1 << "aaaa|bb||";
    // From the screen start through the cursor cell inclusive is cleared, so row 1 keeps only the
    // 'b' at index 3.
    QTest::newRow("ED 1") << QByteArray("aaaa\r\nbbbb\r\ncccc\x1b[2;3H\x1b[1J") << 2 << 1 << "|   b|cccc|";
    QTest::newRow("ED 2") << QByteArray("aaaa\r\nbbbb\x1b[2J") << 4 << 1 << "|||";
    QTest::newRow("EL 0") << QByteArray("abcdef\x1b[3G\x1b[K") << 2 << 0 << "ab|||";
    QTest::newRow("EL 1") << QByteArray("abcdef\x1b[3G\x1b[1K") << 2 << 0 << "   def|||";
    QTest::newRow("EL 2") << QByteArray("abcdef\x1b[2K") << 6 << 0 << "|||";
    QTest::newRow("ICH") << QByteArray("abcdef\x1b[3G\x1b[2@") << 2 << 0 << "ab  cdef|||";
    QTest::newRow("DCH") << QByteArray("abcdef\x1b[3G\x1b[2P") << 2 << 0 << "abef|||";
    QTest::newRow("ECH") << QByteArray("abcdef\x1b[2G\x1b[3X") << 1 << 0 << "a   ef|||";
    QTest::newRow("insert mode") << QByteArray("abc\r\x1b[4hX") << 1 << 0 << "Xabc|||";
    // The blank line inserted at row 1 pushes "b" and "c" down by one row.
    QTest::newRow("IL") << QByteArray("a\r\nb\r\nc\x1b[2;1H\x1b[L") << 0 << 1 << "a||b|c";
    QTest::newRow("DL") << QByteArray("a\r\nb\r\nc\x1b[2;1H\x1b[M") << 0 << 1 << "a|c||";
    QTest::newRow("DECSC and DECRC") << QByteArray("\x1b[3;4H\x1b" "7\x1b[H\x1b" "8x") << 4 << 2 << "||   x|";
    QTest::newRow("SCOSC and SCORC") << QByteArray("\x1b[2;2H\x1b[s\x1b[H\x1b[ux") << 2 << 1 << "| x||";
    // IND moves from row 1 to row 2, and two RIs bring the cursor back to row 0, where x is
    // printed.
    QTest::newRow("IND and RI") << QByteArray("\x1b[2;1H\x1b" "D\x1bM\x1bMx") << 1 << 0 << "x|||";
    QTest::newRow("NEL") << QByteArray("ab\x1b" "Ecd") << 2 << 1 << "ab|cd||";
    QTest::newRow("C1 NEL in 7-bit mode") << QByteArray("ab\x85" "cd") << 2 << 1 << "ab|cd||";
    // 0x9B is not taken as a CSI in 7-bit mode; no cell is written for it, and "2J" prints as
    // text.
    QTest::newRow("C1 CSI in 7-bit mode prints") << QByteArray("\x9b" "2J") << 2 << 0 << "2J|||";
    // CAN aborts the unfinished CSI, so the 'J' is printed.
    QTest::newRow("CAN cancels a sequence") << QByteArray("\x1b[2\x18J") << 1 << 0 << "J|||";
    QTest::newRow("OSC string is consumed") << QByteArray("\x1b]0;title\x07\x1b\\x") << 1 << 0 << "x|||";
    QTest::newRow("DCS string is consumed") << QByteArray("\x1bPq#0;1\x1b\\x") << 1 << 0 << "x|||";
    // Only 10 of the 20 columns are usable on a double-width row, so the five extra x's overwrite
    // the last usable cell and the cursor stays at index 9.
    QTest::newRow("double width row") << QByteArray("\x1b#6") + QByteArray(15, 'x') << 9 << 0
                                      << QString(10, 'x') + "|||";
    // DEL is stored as a character cell rather than being dropped.
    QTest::newRow("DEL prints in ground") << QByteArray("\x7f") << 1 << 0 << QString(QChar(0x7f)) + "|||";
    QTest::newRow("unknown sequences are ignored") << QByteArray("\x1b[>c\x1b[?1;2$px\x1b#9") << 1 << 0
                                                   << "x|||";
}

// The default Term is 20 columns by 8 rows with a scroll-back of 100.
void TestTerminalParser::cursorAndText()
{
    QFETCH(QByteArray, input);
    Term term;
    term.write(input);
    QTEST(term.rows(0, 4), "text");
    QTEST(term.t->cursor_x, "x");
    QTEST(term.t->cursor_y, "y");
}

// SGR and the cells it writes: attribute and colour bits of the cell at 0,0.
void TestTerminalParser::attributes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<uint>("attrs");

    // A cell written with the default pen has colour 15 for both foreground and background.
    const uint def = colours(15, 15);
    QTest::newRow("default") << QByteArray("A") << def;
    QTest::newRow("bold red") << QByteArray("\x1b[1;31mA") << (TERM_CELL_BOLD | colours(1, 15));
    QTest::newRow("faint replaces bold") << QByteArray("\x1b[1;2mA") << (TERM_CELL_FAINT | def);
    QTest::newRow("bold replaces faint") << QByteArray("\x1b[2;1mA") << (TERM_CELL_BOLD | def);
    QTest::newRow("22 ends both") << QByteArray("\x1b[1m\x1b[22mA") << def;
    QTest::newRow("italic underline inverse") << QByteArray("\x1b[3;4;7mA")
                                              << (TERM_CELL_ITALIC | TERM_CELL_UNDERLINE | TERM_CELL_INVERSE | def);
    QTest::newRow("23 24 27 end them") << QByteArray("\x1b[3;4;7m\x1b[23;24;27mA") << def;
    QTest::newRow("blink") << QByteArray("\x1b[5mA") << (TERM_CELL_BLINK | def);
    QTest::newRow("rapid blink") << QByteArray("\x1b[6mA") << (TERM_CELL_BLINK | TERM_CELL_RAPID | def);
    QTest::newRow("5 after 6 ends rapid") << QByteArray("\x1b[6;5mA") << (TERM_CELL_BLINK | def);
    QTest::newRow("25 ends blink") << QByteArray("\x1b[6m\x1b[25mA") << def;
    QTest::newRow("colours") << QByteArray("\x1b[32;44mA") << colours(2, 4);
    QTest::newRow("39 and 49") << QByteArray("\x1b[32;44m\x1b[39;49mA") << def;
    QTest::newRow("0 resets") << QByteArray("\x1b[1;33;41m\x1b[0mA") << def;
    QTest::newRow("empty resets") << QByteArray("\x1b[1;33;41m\x1b[mA") << def;
    // 38;5;196 is not read as an extended colour; the codes act one by one, the 5 turns on blink,
    // and the foreground stays at 15.
    QTest::newRow("256-colour form is three codes") << QByteArray("\x1b[38;5;196mA") << (TERM_CELL_BLINK | def);
    // In the same way, 5 turns on blink and 2 turns on faint.
    QTest::newRow("256-colour background") << QByteArray("\x1b[48;5;2mA") << (TERM_CELL_BLINK | TERM_CELL_FAINT | def);
    QTest::newRow("colon form is ignored") << QByteArray("\x1b[38:5:196mA") << def;
    QTest::newRow("bright colours are ignored") << QByteArray("\x1b[91;102mA") << def;
    // Only 16 parameters are kept, and the digits of the 17th join the 16th, so "3" and "1" make
    // 31, a red foreground with no italic.
    QTest::newRow("17th parameter joins the 16th")
        << QByteArray("\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;3;1mA") << colours(1, 15);
    // An overflowing number saturates instead of wrapping, matches no code, and the following 32
    // still applies.
    QTest::newRow("huge parameter saturates") << QByteArray("\x1b[99999999999999999999;32mA") << colours(2, 15);
}

void TestTerminalParser::attributes()
{
    QFETCH(QByteArray, input);
    QFETCH(uint, attrs);
    Term term;
    term.write(input);
    QCOMPARE(term.ch(0, 0), QChar('A'));
    QCOMPARE(term.cell(0, 0) & ~uint(TERM_CELL_CHAR), attrs);
}

void TestTerminalParser::replies_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("DA") << QByteArray("\x1b[c") << QByteArray("\x1b[?6c");
    QTest::newRow("DA 0") << QByteArray("\x1b[0c") << QByteArray("\x1b[?6c");
    QTest::newRow("DA 1 ignored") << QByteArray("\x1b[1c") << QByteArray();
    QTest::newRow("DECID") << QByteArray("\x1bZ") << QByteArray("\x1b[?6c");
    QTest::newRow("C1 DECID in 7-bit mode") << QByteArray("\x9a") << QByteArray("\x1b[?6c");
    QTest::newRow("DSR 5") << QByteArray("\x1b[5n") << QByteArray("\x1b[0n");
    QTest::newRow("CPR") << QByteArray("\x1b[3;4H\x1b[6n") << QByteArray("\x1b[3;4R");
    // The region covers rows 3 to 6; in origin mode, row 2 of the region is absolute row 4, and
    // CPR reports that absolute position.
    QTest::newRow("CPR is absolute in origin mode") << QByteArray("\x1b[3;6r\x1b[?6h\x1b[2;2H\x1b[6n")
                                                    << QByteArray("\x1b[4;2R");
    QTest::newRow("printer status") << QByteArray("\x1b[?15n") << QByteArray("\x1b[?13n");
    // ESC space G switches replies to 8-bit controls, so the CSI of the reply becomes the single
    // byte 0x9B.
    QTest::newRow("8-bit replies") << QByteArray("\x1b G\x1b[5n") << QByteArray("\x9b" "0n");
    QTest::newRow("8-bit DA") << QByteArray("\x1b G\x1b[c") << QByteArray("\x9b?6c");
    QTest::newRow("back to 7-bit") << QByteArray("\x1b G\x1b F\x1b[5n") << QByteArray("\x1b[0n");
    QTest::newRow("other DSR ignored") << QByteArray("\x1b[7n") << QByteArray();
}

void TestTerminalParser::replies()
{
    QFETCH(QByteArray, input);
    Term term;
    term.write(input);
    QTEST(term.replies, "reply");
    // Replies never reach the screen.
    QCOMPARE(term.rows(0, 8), QString("|||||||"));
}

// Characters through the sets G0-G3, shifts and UTF-8: the characters of row 0.
void TestTerminalParser::characterSets_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("text");

    // ESC ( 0 puts the line-drawing set into G0, where 'q' maps to U+2500.
    QTest::newRow("DEC graphics") << false << QByteArray("\x1b(0q") << QString(QChar(0x2500));
    QTest::newRow("back to ASCII") << false << QByteArray("\x1b(0\x1b(Bq") << "q";
    QTest::newRow("graphics map") << false << QByteArray("\x1b(0`ajklmnx~_") << QString::fromUtf16(
        u"\u25c6\u2592\u2518\u2510\u250c\u2514\u253c\u2502\u00b7\u00a0");
    // SO shifts to G1 and SI shifts back; here G1 maps 'q' to a line without any designation.
    QTest::newRow("SO and SI") << false << QByteArray("\x0eq\x0fq") << QString(QChar(0x2500)) + "q";
    QTest::newRow("G1 designation") << false << QByteArray("\x1b)A\x0e#\x0f#") << QString(QChar(0xa3)) + "#";
    // SS2 uses G2 for the next character only; without designation, '#' there becomes U+00A3 and
    // the following '#' is plain.
    QTest::newRow("SS2 is UK once") << false << QByteArray("\x1bN##") << QString(QChar(0xa3)) + "#";
    // SS3 uses G3 for one character, which maps 0xB3 to U+2502; the second 0xB3 prints as Latin-1.
    QTest::newRow("SS3 is CP437") << false << QByteArray("\x1bO\xb3\xb3") << QString(QChar(0x2502)) + QChar(0xb3);
    // ESC ) U designates the table that maps 0xE0 and 0xFE to U+03B1 and U+25A0 into G1.
    QTest::newRow("CP437 high half") << false << QByteArray("\x1b)U\x0e\xe0\xfe") << QString::fromUtf16(u"\u03b1\u25a0");
    QTest::newRow("unknown designator keeps set") << false << QByteArray("\x1b(0\x1b(Zq") << QString(QChar(0x2500));
    QTest::newRow("Latin-1") << false << QByteArray("\xe9") << QString(QChar(0xe9));
    QTest::newRow("UTF-8") << true << QByteArray("\xc3\xa9") << QString(QChar(0xe9));
    // A sequence that is cut short is dropped, and the next byte starts anew.
    QTest::newRow("UTF-8 cut short") << true << QByteArray("\xc3" "A") << "A";
    QTest::newRow("UTF-8 stray continuation") << true << QByteArray("\xa9" "b") << "b";
    QTest::newRow("UTF-8 bad lead byte") << true << QByteArray("\xff" "c") << "c";
    QTest::newRow("UTF-8 three bytes") << true << QByteArray("\xe2\x82\xac") << QString(QChar(0x20ac));
    // U+1F600 keeps only its low 16 bits, 0xF600.
    QTest::newRow("UTF-8 above 0xFFFF keeps low bits") << true << QByteArray("\xf0\x9f\x98\x80")
                                                       << QString(QChar(0xf600));
    QTest::newRow("UTF-8 ignores tables") << true << QByteArray("\x1b(0q") << "q";
    // ESC % @ leaves UTF-8, so the two bytes print one by one as Latin-1.
    QTest::newRow("ESC % @ ends UTF-8") << true << QByteArray("\x1b%@\xc3\xa9")
                                        << QString(QChar(0xc3)) + QChar(0xa9);
    QTest::newRow("ESC % G starts UTF-8") << false << QByteArray("\x1b%G\xc3\xa9") << QString(QChar(0xe9));
    // The ESC cuts the unfinished UTF-8 sequence, and it and the bytes after it are printed as
    // characters instead of starting an escape sequence.
    QTest::newRow("control inside a sequence prints") << true << QByteArray("\xc3\x1b[m")
                                                      << "\x1b[m";
}

void TestTerminalParser::characterSets()
{
    QFETCH(bool, utf8);
    QFETCH(QByteArray, input);
    Term term;
    if (utf8)
        term.t->parser_mode |= TERM_PMODE_UTF8;
    term.write(input);
    QTEST(term.row(0), "text");
}

// Counts from outside are bounded by the screen: each of these returns at once.
void TestTerminalParser::hugeCountsEndAtOnce_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");

    // On the 200-by-100 screen of this test, every count is bounded by the screen; here the tab
    // stops at column 199.
    QTest::newRow("CHT") << QByteArray("\x1b[4000000000I") << 199 << 0;
    QTest::newRow("CBT") << QByteArray("\x1b[100G\x1b[4000000000Z") << 0 << 0;
    QTest::newRow("ICH") << QByteArray("\x1b[4000000000@") << 0 << 0;
    QTest::newRow("DCH") << QByteArray("\x1b[4000000000P") << 0 << 0;
    QTest::newRow("ECH") << QByteArray("\x1b[4000000000X") << 0 << 0;
    QTest::newRow("IL") << QByteArray("\x1b[4000000000L") << 0 << 0;
    QTest::newRow("DL") << QByteArray("\x1b[4000000000M") << 0 << 0;
    QTest::newRow("CUB") << QByteArray("\x1b[99;99H\x1b[4000000000D") << 0 << 0;
    QTest::newRow("CUD") << QByteArray("\x1b[4000000000B") << 0 << 99;
    QTest::newRow("CUF") << QByteArray("\x1b[4000000000C") << 199 << 0;
    QTest::newRow("CUP") << QByteArray("\x1b[4000000000;4000000000H") << 199 << 99;
    // Five thousand nines saturate, so the row becomes 99, while the omitted column parameter
    // keeps column 0.
    QTest::newRow("overflowing digits") << QByteArray("\x1b[") + QByteArray(5000, '9') + "H" << 0 << 99;
    QTest::newRow("long parameter list") << QByteArray("\x1b[") + QByteArray(20000, ';') + "m" << 0 << 0;
    QTest::newRow("long OSC") << QByteArray("\x1b]") + QByteArray(100000, 'x') + "\x07" << 0 << 0;
    // Twenty thousand line feeds scroll far more rows than the capacity of 1000, yet the count
    // stays within it.
    QTest::newRow("many line feeds") << QByteArray(20000, '\n') << 0 << 99;
    // Two hundred rows of text, then deleting 99 lines at home a thousand times.
    QTest::newRow("many deletes") << QByteArray("x\r\n").repeated(200) + QByteArray("\x1b[H\x1b[99M").repeated(1000)
                                  << 0 << 0;
}

void TestTerminalParser::hugeCountsEndAtOnce()
{
    QFETCH(QByteArray, input);
    Term term(200, 100, 1000);
    term.write(input);
    QTEST(term.t->cursor_x, "x");
    QTEST(term.t->cursor_y, "y");
    // However much is scrolled, scrollback_count never goes past the capacity given to resize.
    QVERIFY(term.t->scrollback_count <= 1000);
}

void TestTerminalParser::scrollRegions()
{
    {
        // Origin mode positions relative to the region; moves below it are dropped.
        Term term(20, 12);
        // Rows 5 to 10 become region_top 4, counted from 0, and region_bottom 10, which is
        // exclusive; with origin mode off, the cursor homes to row 0.
        term.write("\x1b[5;10r");
        QCOMPARE(term.t->region_top, 4);
        QCOMPARE(term.t->region_bottom, 10);
        QCOMPARE(term.t->cursor_y, 0);
        term.write("\x1b[?6h");
        // Turning origin mode on homes the cursor to the region top, row 4.
        QCOMPARE(term.t->cursor_y, 4);
        term.write("\x1b[2;3H");
        QCOMPARE(term.t->cursor_x, 2);
        QCOMPARE(term.t->cursor_y, 5);
        // Row 7 of the region would be absolute row 10, below the region, so the whole move is
        // dropped and the cursor stays at 2,5.
        term.write("\x1b[7;1H");
        QCOMPARE(term.t->cursor_x, 2);
        QCOMPARE(term.t->cursor_y, 5);
        // Row 6 of the region is absolute row 9, the region's last row.
        term.write("\x1b[6;1H");
        QCOMPARE(term.t->cursor_y, 9);
    }
    {
        // A one-row region is refused and the cursor stays.
        Term term(20, 12);
        term.write("\x1b[3;4H\x1b[5;5r");
        QCOMPARE(term.t->region_top, 0);
        QCOMPARE(term.t->region_bottom, 12);
        QCOMPARE(term.t->cursor_x, 3);
        QCOMPARE(term.t->cursor_y, 2);
        // A bottom of 13 on a 12-row screen is refused in the same way.
        term.write("\x1b[5;13r");
        QCOMPARE(term.t->region_bottom, 12);
    }
    {
        // Line feeds scroll the region only; rows outside keep their text.
        Term term(10, 6);
        term.write("0\r\n1\r\n2\r\n3\r\n4\r\n5");
        // Region rows 1 to 3: the first CRLF at row 3 scrolls "1,2,3" to "2,3,blank", A prints,
        // the next CRLF scrolls to "3,A,blank" and B prints, giving "0|3|A|B|4|5".
        term.write("\x1b[2;4r\x1b[4;1H\r\nA\r\nB");
        QCOMPARE(term.rows(0, 6), QString("0|3|A|B|4|5"));
        QCOMPARE(term.t->scrollback_count, 0);
        // CUU stops at the region top, CUD at its last row.
        term.write("\x1b[3;1H\x1b[9A");
        QCOMPARE(term.t->cursor_y, 1);
        term.write("\x1b[9B");
        QCOMPARE(term.t->cursor_y, 3);
        // Below the region CUD runs to the screen edge.
        term.write("\x1b[5;1H\x1b[9B");
        QCOMPARE(term.t->cursor_y, 5);
    }
    {
        // Reverse index at the top of a region that ends above the bottom.
        Term term(10, 6);
        term.write("0\r\n1\r\n2\r\n3\r\n4\r\n5");
        // RI at the region top, row 1, inserts a blank row there; "1" and "2" move down, and "3"
        // drops out of the region.
        term.write("\x1b[2;4r\x1b[2;1H\x1bM");
        QCOMPARE(term.rows(0, 6), QString("0||1|2|4|5"));
    }
    {
        // A region ending above the bottom: the top row still enters the scroll-back.
        Term term(10, 6);
        term.write("0\r\n1\r\n2\r\n3\r\n4\r\n5");
        // Region rows 0 to 3; the LF at row 3 pushes "0" into the scroll-back, and A prints at
        // column 0.
        term.write("\x1b[1;4r\x1b[4;1H\nA");
        QCOMPARE(term.rows(0, 6), QString("1|2|3|A|4|5"));
        QCOMPARE(term.t->scrollback_count, 1);
        QCOMPARE(term.row(-1), QString("0"));
        // Deleting lines at row 0 pushes them into the scroll-back too.
        term.write("\x1b[H\x1b[2M");
        // DL 2 at row 0 moves "1" and "2" into the scroll-back after "0", and blank rows fill the
        // bottom of the region.
        QCOMPARE(term.rows(0, 6), QString("3|A|||4|5"));
        QCOMPARE(term.t->scrollback_count, 3);
        QCOMPARE(term.rows(-3, 0), QString("0|1|2"));
    }
}

void TestTerminalParser::scrollback()
{
    // A 10-by-4 screen with room for 3 lines of scroll-back.
    Term term(10, 4, 3);
    // Blank top rows do not enter an empty scroll-back.
    term.write("\r\n\r\n\r\n\r\n\r\n");
    // The cursor reaches the bottom and the blank screen scrolls, yet nothing is stored while the
    // scroll-back is empty.
    QCOMPARE(term.t->scrollback_count, 0);
    // "a" is the first non-blank row to leave the top, so it becomes the single scroll-back line.
    term.write("a\r\nb\r\nc\r\nd\r\ne");
    QCOMPARE(term.rows(0, 4), QString("b|c|d|e"));
    QCOMPARE(term.t->scrollback_count, 1);
    QVERIFY(term.scrollbackUpdates > 0);
    term.write("\r\nf\r\ng\r\nh\r\ni");
    // Full: the oldest lines are reused.
    QCOMPARE(term.t->scrollback_count, 3);
    // "a" through "e" would make five lines, but the capacity of 3 keeps "c", "d" and "e".
    QCOMPARE(term.rows(-3, 4), QString("c|d|e|f|g|h|i"));

    // The view offset is held to the scroll-back.
    QCOMPARE(terminal_parser_set_top(term.t, 2), 1);
    // set_top returns 1 when the offset changes and 0 when it does not; 99 clamps to the count of
    // 3 and -5 clamps to 0.
    QCOMPARE(term.t->view_offset, 2);
    QCOMPARE(terminal_parser_set_top(term.t, 2), 0);
    QCOMPARE(terminal_parser_set_top(term.t, 99), 1);
    QCOMPARE(term.t->view_offset, 3);
    uint32_t *line = terminal_parser_line(term.t, 0);
    QCOMPARE(QChar(ushort(line[1] & 0xFFFF)), QChar('c'));
    line = terminal_parser_nextline(term.t, line);
    QCOMPARE(QChar(ushort(line[1] & 0xFFFF)), QChar('d'));
    QCOMPARE(terminal_parser_set_top(term.t, -5), 1);
    QCOMPARE(term.t->view_offset, 0);

    // Output jumps back to the live screen when asked to.
    terminal_parser_set_top(term.t, 2);
    // With TERM_PMODE_JUMP_ON_OUTPUT unset, output leaves the view offset where it is.
    term.write("x");
    QCOMPARE(term.t->view_offset, 2);
    term.t->parser_mode |= TERM_PMODE_JUMP_ON_OUTPUT;
    term.write("y");
    QCOMPARE(term.t->view_offset, 0);

    // A reset empties the scroll-back.
    terminal_parser_set_top(term.t, 1);
    // ESC c is a full reset.
    term.write("\x1b" "c");
    QCOMPARE(term.t->scrollback_count, 0);
    QCOMPARE(term.t->view_offset, 0);
    QCOMPARE(term.rows(0, 4), QString("|||"));
}

void TestTerminalParser::resize()
{
    Term term(80, 24, 100);
    // Rows "0" to "23", the last without CRLF so that nothing scrolls; the cursor ends on row 23.
    for (int i = 0; i < 24; ++i)
        term.write(QByteArray::number(i) + (i < 23 ? "\r\n" : ""));
    term.write("\x1b[5G");
    QCOMPARE(term.t->cursor_y, 23);

    // Shrinking keeps the bottom rows and the cursor on the bottom row.
    QCOMPARE(terminal_parser_resize(term.t, 80, 20, 100), 1);
    // Going from 24 to 20 rows moves "0" to "3" into the scroll-back; the cursor keeps column 4
    // and moves to the new bottom row, 19, and the region bottom follows the height.
    QCOMPARE(term.t->scrollback_count, 4);
    QCOMPARE(term.row(0), QString("4"));
    QCOMPARE(term.row(19), QString("23"));
    QCOMPARE(term.row(-4), QString("0"));
    QCOMPARE(term.t->cursor_y, 19);
    QCOMPARE(term.t->cursor_x, 4);
    QCOMPARE(term.t->region_bottom, 20);

    // Growing back shows them again.
    QCOMPARE(terminal_parser_resize(term.t, 80, 24, 100), 1);
    // The four rows come back from the scroll-back, leaving it empty.
    QCOMPARE(term.t->scrollback_count, 0);
    QCOMPARE(term.row(0), QString("0"));
    QCOMPARE(term.t->cursor_y, 23);

    // Same size, other capacity: nothing happens at all.
    uint32_t *ring = term.t->ring;
    // The unchanged ring pointer shows that no new buffer was allocated, so the capacity of 5 is
    // not applied here.
    QCOMPARE(terminal_parser_resize(term.t, 80, 24, 5), 1);
    QCOMPARE(term.t->ring, ring);

    // A selection does not survive a resize (the ring is a new one).
    terminal_parser_select(term.t, 0, 22);
    // The first call sets the anchor and the second sets the end.
    terminal_parser_select(term.t, 1, 23);
    QVERIFY(terminal_parser_selected(term.t, 0, 23));
    QCOMPARE(terminal_parser_resize(term.t, 81, 24, 1000), 1);
    // An anchor of INT_MIN marks that there is no selection.
    QCOMPARE(term.t->sel_anchor_x, INT_MIN);
    QVERIFY(!terminal_parser_selected_unicode(term.t));
    QCOMPARE(terminal_parser_resize(term.t, 80, 24, 5), 1);

    // Narrowing cuts cells; tab stops survive for the common columns.
    term.write("\x1b[3g\x1b[5G\x1bH");
    // With every stop cleared, one is set at index 4; the cursor, also at index 4, still fits in
    // 10 columns, and after CR the tab finds the kept stop.
    QCOMPARE(terminal_parser_resize(term.t, 10, 24, 5), 1);
    QCOMPARE(term.t->cursor_x, 4);
    term.write("\r\t");
    QCOMPARE(term.t->cursor_x, 4);

    // Bad sizes are refused and the old screen stays.
    QCOMPARE(terminal_parser_resize(term.t, 1, 24, 5), 0);
    // Widths and heights of 1 and 4097 are refused, as is a scroll-back of INT_MAX; a return of 0
    // leaves width 10 and the bottom row "23" as they were.
    QCOMPARE(terminal_parser_resize(term.t, 4097, 24, 5), 0);
    QCOMPARE(terminal_parser_resize(term.t, 80, 1, 5), 0);
    QCOMPARE(terminal_parser_resize(term.t, 80, 4097, 5), 0);
    QCOMPARE(terminal_parser_resize(term.t, 80, 24, INT_MAX), 0);
    QCOMPARE(term.t->width, 10);
    QCOMPARE(term.row(23), QString("23"));
}

void TestTerminalParser::selection()
{
    Term term(10, 4);
    term.write("hello\r\nabcdefghij\r\nxyz\r\nlast");
    terminal_parser *t = term.t;

    // From the middle of a row into the blank behind a later row's text.
    terminal_parser_select(t, 2, 0);
    // The first select only sets the anchor, so there is no text yet.
    QVERIFY(!terminal_parser_selected_unicode(t));
    // The end point 6,2 lies behind "xyz" and is moved to the last column, 9, while the line feed
    // after "xyz" is still part of the text.
    terminal_parser_select(t, 6, 2);
    QCOMPARE(t->sel_end_x, 9);
    QVERIFY(terminal_parser_selected(t, 9, 1));
    QVERIFY(terminal_parser_selected(t, 2, 0));
    QVERIFY(!terminal_parser_selected(t, 1, 0));
    QVERIFY(!terminal_parser_selected(t, 0, 3));
    const uint16_t *text = terminal_parser_selected_unicode(t);
    QVERIFY(text);
    // The full row joins the next one without a line feed.
    QCOMPARE(QString::fromUtf16(text), QString("llo\nabcdefghijxyz\n"));

    // Backwards from the anchor.
    terminal_parser_clear_selection(t);
    QCOMPARE(t->sel_anchor_x, INT_MIN);
    // The anchor at 2,3 is the "s" of "last", and the end at 1,1 comes before it, so the text runs
    // from 1,1 through 2,3.
    terminal_parser_select(t, 2, 3);
    terminal_parser_select(t, 1, 1);
    QCOMPARE(QString::fromUtf16(terminal_parser_selected_unicode(t)), QString("bcdefghijxyz\nlas"));

    // A single cell; a point behind the text of the anchor's own row clears.
    terminal_parser_clear_selection(t);
    terminal_parser_select(t, 1, 2);
    terminal_parser_select(t, 1, 2);
    QCOMPARE(QString::fromUtf16(terminal_parser_selected_unicode(t)), QString("y"));
    terminal_parser_clear_selection(t);
    // The anchor 8,2 lies behind "xyz", so no text is selected.
    terminal_parser_select(t, 8, 2);
    terminal_parser_select(t, 7, 2);
    QVERIFY(!terminal_parser_selected_unicode(t));

    // Positions outside the grid are ignored.
    terminal_parser_select(t, 10, 0);
    // Neither point is taken, so the anchor stays at column 8 from the earlier select.
    terminal_parser_select(t, 0, 4);
    QCOMPARE(t->sel_anchor_x, 8);

    // The selection moves up with the text when the screen scrolls.
    terminal_parser_clear_selection(t);
    // Selects "abc" on row 1.
    terminal_parser_select(t, 0, 1);
    terminal_parser_select(t, 2, 1);
    // The scroll moves row 1 up to row 0, sel_start_y follows it, and the text is still "abc".
    term.write("\r\nnew");
    QCOMPARE(t->sel_start_y, 0);
    QCOMPARE(QString::fromUtf16(terminal_parser_selected_unicode(t)), QString("abc"));
}

void TestTerminalParser::refreshOncePerWrite()
{
    Term term;
    // Several rows, colours and a reset in one write produce exactly one refresh callback.
    term.write("a lot of text\r\nand more\r\n\x1b[1;31mred\x1b[0m");
    QCOMPARE(term.refreshes, 1);
    term.write("");
    QCOMPARE(term.refreshes, 1);   // nothing changed
    // Cursor visibility marks the cursor cell for redraw.
    term.write("\x1b[?25l");
    QCOMPARE(term.refreshes, 2);
    QVERIFY(!(term.t->mode & TERM_MODE_CURSOR_VISIBLE));
    // cursor_dirty returns 0 while the cursor is hidden and 1 once it is visible again.
    QCOMPARE(terminal_parser_cursor_dirty(term.t), 0);
    term.write("\x1b[?25h");
    QCOMPARE(terminal_parser_cursor_dirty(term.t), 1);

    // Blinking cells are found and marked until none are left.
    term.write("\x1b[5mb\x1b[0m");
    QVERIFY(term.t->mode & TERM_MODE_BLINKING);
    // blinking_dirty returns 1 while blinking cells exist; once ED 2 has cleared them it returns 0
    // and clears TERM_MODE_BLINKING.
    QCOMPARE(terminal_parser_blinking_dirty(term.t), 1);
    term.write("\x1b[2J");
    QCOMPARE(terminal_parser_blinking_dirty(term.t), 0);
    QVERIFY(!(term.t->mode & TERM_MODE_BLINKING));
}

void TestTerminalParser::resetAndLeds()
{
    Term term;
    term.write("\x1b[1;3q");
    QCOMPARE(term.leds, -1);           // not reporting
    term.write("\x1b[?110h");
    QCOMPARE(term.leds, 0x5);
    // Starting from 0x5, the 23 clears bit 2 to give 0x1, and the 8 sets bit 7 to give 0x81.
    term.write("\x1b[23;8q");
    QCOMPARE(term.leds, 0x81);
    // Without parameters every LED goes off.
    term.write("\x1b[q");
    QCOMPARE(term.leds, 0);
    term.write("\x07");
    QCOMPARE(term.bells, 1);

    // A full reset restores the default modes but keeps the parser modes.
    term.t->parser_mode |= TERM_PMODE_UTF8;
    term.write("\x1b[4h\x1b[?7l\x1b=\x1b[3;5r\x1b[1;31m");
    // Every mode bit except TERM_MODE_REFRESH and TERM_MODE_CURSOR_MOVED must equal default_mode.
    term.write("\x1b[!p");
    QCOMPARE(term.t->mode & ~uint(TERM_MODE_REFRESH | TERM_MODE_CURSOR_MOVED), term.t->default_mode);
    // The region grows back to the full height of 8, and the pen returns to clear_cell.
    QCOMPARE(term.t->region_bottom, 8);
    QCOMPARE(term.t->pen, clear_cell);
    QVERIFY(term.t->parser_mode & TERM_PMODE_UTF8);

    // Local echo of host data only while send/receive mode is reset.
    terminal_parser_respond(term.t, "ab", 2);
    QCOMPARE(term.replies, QByteArray("ab"));
    QCOMPARE(term.row(0), QString());
    // CSI 12 l resets send/receive mode, after which responses are also shown on the screen.
    term.write("\x1b[12l");
    terminal_parser_respond(term.t, "cd", 2);
    QCOMPARE(term.replies, QByteArray("abcd"));
    QCOMPARE(term.row(0), QString("cd"));
}

void TestTerminalParser::testPatterns()
{
    Term term(20, 8);
    // ESC # 8 fills every cell with 'E', homes the cursor and puts nothing into the scroll-back.
    term.write("abc\x1b#8");
    QStringList rows;
    for (int i = 0; i < 8; ++i)
        rows << QString(20, 'E');
    QCOMPARE(term.rows(0, 8), rows.join('|'));
    QCOMPARE(term.t->cursor_x, 0);
    QCOMPARE(term.t->cursor_y, 0);
    QCOMPARE(term.t->scrollback_count, 0);

    term.write("\x1b#7");
    QCOMPARE(term.cell(1, 0), 0xFF000001u);
    // The cell at x,y holds 0xFF000000 plus 16*y+x, so 15,7 gives 127; column 16 and beyond stay
    // blank.
    QCOMPARE(term.cell(15, 7), 0xFF000000u | (16 * 7 + 15));
    QCOMPARE(term.ch(16, 0), QChar(' '));
}

QTEST_APPLESS_MAIN(TestTerminalParser)
#include "tst_terminal_parser.moc"
