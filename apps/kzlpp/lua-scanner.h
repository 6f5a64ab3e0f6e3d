// The scanner of kzlpp: cuts Lua source with preprocessor directives into
// tokens for the engine (LuaParser). Hand-written longest-match rules over
// bytes, working on a stack of buffers (files and short-lived byte strings).
#pragma once

#include <QByteArray>

#include <climits>
#include <vector>

class LuaParser;
class QIODevice;

// A token code is its class times 2^24 plus an index within the class.
namespace LuaToken {
enum : unsigned {
    End = 0,             // end of the current buffer
    Newline = 10,        // 0/1..255: single characters
    NulByte = 0x100,     // a NUL byte of the input, passed through with its text
    Blank = 0x04000000,  // blanks inside a line
    Indent,              // blanks at the start of a line
    Trailing,            // blanks directly followed by a newline
    Number,
    String,
    Comment,
    ShiftLeft,
    ShiftRight,
    LogicalAnd,
    LogicalOr,
    LessEqual,
    GreaterEqual,
    NotEqual,
    Equal,
    Hash,
    HashHash,
    Identifier,
    File = 0x05000000,   // __FILE__
    Line,                // __LINE__
    Include = 0x06000000,
    If,
    Ifdef,
    Ifndef,
    Elif,
    Elifdef,
    Elifndef,
    Else,
    Endif,
    Define,
    Undef,
    LineDirective,
    Warning,
    Error,
    Pragma
};

inline unsigned tokenClass(unsigned code) { return code >> 24; }
// The class of the directives, Include to Pragma.
const unsigned DirectiveClass = 6;
inline bool isDirective(unsigned code) { return tokenClass(code) == DirectiveClass; }
// Tokens that only space the others: blank runs, comments and single
// white-space characters.
inline bool isSpacing(unsigned code)
{
    if (code == Blank || code == Indent || code == Trailing || code == Comment)
        return true;
    return code == ' ' || code == '\t' || code == '\n' || code == '\r' || code == '\v' || code == '\f';
}
}

// Character classes of the scanner.
namespace LuaChars {
enum : unsigned char {
    IdStart = 1,
    IdChar = 2,
    Digit = 4,
    HexDigit = 8,
    BlankChar = 16,
    SpaceChar = 32,
    Single = 64  // always a token of one character: starts no longer one
};

struct Table
{
    unsigned char flags[256];
    constexpr Table() : flags()
    {
        for (int c = 1; c < 256; ++c)
            flags[c] = Single;
        for (const char c : {'\n', ' ', '\t', '#', '-', '/', '[', '"', '\'', '<', '>', '&', '|', '!', '~', '=', '.', '_'})
            flags[int(c)] = 0;
        for (int c = 'a'; c <= 'z'; ++c)
            flags[c] = IdStart | IdChar;
        for (int c = 'A'; c <= 'Z'; ++c)
            flags[c] = IdStart | IdChar;
        flags[int('_')] = IdStart | IdChar;
        for (int c = '0'; c <= '9'; ++c)
            flags[c] = IdChar | Digit | HexDigit;
        for (int c = 'a'; c <= 'f'; ++c)
            flags[c] |= HexDigit;
        for (int c = 'A'; c <= 'F'; ++c)
            flags[c] |= HexDigit;
        flags[int(' ')] = BlankChar | SpaceChar;
        flags[int('\t')] = BlankChar | SpaceChar;
        flags[int('\n')] = SpaceChar;
        flags[int('\r')] |= SpaceChar;
        flags[int('\v')] |= SpaceChar;
        flags[int('\f')] |= SpaceChar;
    }
};

inline constexpr Table table;

inline bool is(unsigned char c, unsigned char flag) { return table.flags[c] & flag; }
}

// One input buffer. File buffers count lines and may hold directives;
// byte-string buffers (macro texts, conditions) do neither.
struct LuaScannerBuffer
{
    QByteArray data;
    int begin = 0;          // first byte to scan (after a byte order mark)
    int pos = 0;            // read position
    bool file = false;
    bool lineStart = true;  // whether the first byte counts as the start of a line
    // Where a scan for an unclosed quote (" and ') already ran to the end:
    // any later quote of that kind is unclosed too.
    int unclosedQuote[2] = {INT_MAX, INT_MAX};
};

class LuaScanner
{
public:
    explicit LuaScanner(LuaParser *context);
    ~LuaScanner();
    LuaScanner(const LuaScanner &) = delete;
    LuaScanner &operator=(const LuaScanner &) = delete;

    LuaParser *context() const { return m_context; }

    // Reads the next token of the current buffer and returns its code: the
    // frequent ones inline, the others through lexOther.
    unsigned lex();

    // Reads a whole file in blocks; false on a read error.
    // The largest input file (the main file, each include); a larger one, or
    // a device that never ends, is refused.
    static const qint64 MaxFileSize = qint64(64) << 20;
    enum ReadResult { ReadOk, ReadFailed, ReadTooLarge };
    static ReadResult readFile(QIODevice *device, QByteArray *data);

    LuaScannerBuffer *createFileBuffer(const QByteArray &data, int begin = 0);
    LuaScannerBuffer *createStringBuffer(const QByteArray &bytes);
    LuaScannerBuffer *yyCurrentBuffer() const { return m_current; }
    void switchToBuffer(LuaScannerBuffer *buffer);
    void deleteBuffer(LuaScannerBuffer *buffer);
    void yyClearBol();

private:
    unsigned lexOther();
    bool atLineStart(const LuaScannerBuffer *b, int pos) const;
    unsigned lexBlank(LuaScannerBuffer *b, int pos);
    unsigned twoCharToken(LuaScannerBuffer *b, int pos, unsigned code);
    unsigned scanDirective(LuaScannerBuffer *b, unsigned code, int p);
    unsigned scanMultilineCommentOrString(LuaScannerBuffer *b, int start, int open, int level, unsigned code);
    unsigned scanCComment(LuaScannerBuffer *b);
    unsigned scanNumber(LuaScannerBuffer *b);
    unsigned scanQuoted(LuaScannerBuffer *b);
    void addLines(const LuaScannerBuffer *b, const char *from, const char *to);

    LuaParser *m_context;
    LuaScannerBuffer *m_current = nullptr;
    QByteArray m_text;  // token texts that are not a plain slice of the input
    // Byte-string buffers come and go with every macro text: deleted ones are
    // kept for the next.
    std::vector<LuaScannerBuffer *> m_spare;
};

// Call-backs into the engine that owns the scanner; the first two are called
// for nearly every token and are defined inline with the engine.
inline void ParserSetLVal(LuaScanner *scanner, const char *text, int length);
inline void ParserAddLines(LuaScanner *scanner, int n);
void ParserError(LuaScanner *scanner, const char *message);

inline bool LuaScanner::atLineStart(const LuaScannerBuffer *b, int pos) const
{
    // Directives live only in files: a macro text never starts a line.
    if (!b->file)
        return false;
    if (pos == b->begin)
        return b->lineStart;
    return b->data.constData()[pos - 1] == '\n';
}

// A run of blanks from pos: trailing, indenting a line, or between tokens.
inline unsigned LuaScanner::lexBlank(LuaScannerBuffer *b, int pos)
{
    const char *data = b->data.constData();
    const int size = b->data.size();
    int p = pos + 1;
    while (p < size && (data[p] == ' ' || data[p] == '\t'))
        ++p;
    unsigned code = LuaToken::Blank;
    if (p < size && data[p] == '\n')
        code = LuaToken::Trailing;
    else if (atLineStart(b, pos))
        code = LuaToken::Indent;
    b->pos = p;
    ParserSetLVal(this, data + pos, p - pos);
    return code;
}

inline unsigned LuaScanner::lex()
{
    using namespace LuaChars;
    LuaScannerBuffer *b = m_current;
    if (!b)
        return LuaToken::End;
    const char *data = b->data.constData();
    const int size = b->data.size();
    const int pos = b->pos;
    if (pos >= size)
        return LuaToken::End;
    const unsigned char c = static_cast<unsigned char>(data[pos]);
    const unsigned char flags = table.flags[c];
    if (flags & IdStart) {
        int p = pos + 1;
        while (p < size && is(static_cast<unsigned char>(data[p]), IdChar))
            ++p;
        // __FILE__ and __LINE__ are left to lexOther.
        if (p - pos != 8 || c != '_') {
            b->pos = p;
            ParserSetLVal(this, data + pos, p - pos);
            return LuaToken::Identifier;
        }
    } else if (flags & Single) {
        b->pos = pos + 1;
        return c;
    } else if (c == ' ' || c == '\t') {
        return lexBlank(b, pos);
    } else if (c == '\n') {
        b->pos = pos + 1;
        if (b->file)
            ParserAddLines(this, 1);
        return LuaToken::Newline;
    }
    return lexOther();
}
