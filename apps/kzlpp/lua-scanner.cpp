/*
 * Turns the bytes of a buffer into tokens for LuaParser: names, directives, comments, strings,
 * numbers, two-character operators and single characters. Each scan moves the buffer's pos past
 * the token and hands its text to the parser through ParserSetLVal. Newlines inside file buffers
 * are reported through ParserAddLines, so the parser's line number follows the file. C-style
 * comments are rewritten into Lua comments held in m_text, which the text pointer refers to until
 * the next rewrite. String buffers are recycled through m_spare, while file buffers are deleted.
 */
#include "lua-scanner.h"
#include "lua-parser.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace LuaChars;

// A directive's spelling, its length and the token code returned for it; the table is searched in
// order and the first prefix that matches wins.
struct DirectiveName
{
    const char *name;
    int length;
    unsigned code;
};

// Longer names before the names they start with (ifdef before if).
const DirectiveName directiveNames[] = {
    {"include", 7, LuaToken::Include},     {"ifdef", 5, LuaToken::Ifdef},
    {"ifndef", 6, LuaToken::Ifndef},       {"if", 2, LuaToken::If},
    {"elifdef", 7, LuaToken::Elifdef},     {"elifndef", 8, LuaToken::Elifndef},
    {"elif", 4, LuaToken::Elif},           {"else", 4, LuaToken::Else},
    {"endif", 5, LuaToken::Endif},         {"define", 6, LuaToken::Define},
    {"undef", 5, LuaToken::Undef},         {"line", 4, LuaToken::LineDirective},
    {"warning", 7, LuaToken::Warning},     {"error", 5, LuaToken::Error},
    {"pragma", 6, LuaToken::Pragma},
};

// Level of a long bracket "[", "="*, "[" at data[p], or -1.
int longBracketLevel(const char *data, int size, int p)
{
    // For "[==[" the '=' loop stops at p + 3, which holds '[', so the level is 3 - 0 - 1 = 2; "[="
    // at the end of the data gives -1.
    if (p >= size || data[p] != '[')
        return -1;
    int q = p + 1;
    while (q < size && data[q] == '=')
        ++q;
    if (q < size && data[q] == '[')
        return q - p - 1;
    return -1;
}

// Position of the closing bracket "]", "="*level, "]" at or after from, or -1.
int findClosingBracket(const char *data, int size, int from, int level)
{
    // need is the bracket's length, 4 for "]==]" at level 2; fewer bytes left after from cannot
    // hold one.
    const int need = level + 2;
    while (from + need <= size) {
        const void *hit = std::memchr(data + from, ']', size_t(size - from));
        if (!hit)
            return -1;
        int p = int(static_cast<const char *>(hit) - data);
        // A ']' too near the end cannot start a full bracket, and no later ']' can either, so the
        // search ends.
        if (p + need > size)
            return -1;
        int q = p + 1;
        while (q < p + 1 + level && data[q] == '=')
            ++q;
        // The '=' run must be exactly level long: at level 1 "]=]" matches, but "]]" and "]==]" do
        // not, and the search resumes after this ']'.
        if (q == p + 1 + level && data[q] == ']')
            return p;
        from = p + 1;
    }
    return -1;
}

// Whether the closing bracket ("]", "="s, "]") would close a long comment
// before the place where it is appended to the text: where the text holds
// it, or ends with its first part ("]" and the "="s; no other part of the
// bracket is also its start).
bool holdsClosing(std::string_view text, std::string_view closing)
{
    // For "]==]", start is "]==": a text ending in "]==" followed by "]==]" reads "]==]==]", whose
    // first bracket ends the comment early and leaves "==]" behind.
    const std::string_view start = closing.substr(0, closing.size() - 1);
    return text.find(closing) != std::string_view::npos
            || (text.size() >= start.size() && text.substr(text.size() - start.size()) == start);
}

} // namespace

LuaScanner::LuaScanner(LuaParser *context) : m_context(context) {}

LuaScanner::~LuaScanner()
{
    // Frees the recycled string buffers held in m_spare.
    for (LuaScannerBuffer *b : m_spare)
        delete b;
}

LuaScanner::ReadResult LuaScanner::readFile(QIODevice *device, QByteArray *data)
{
    data->clear();
    // Sequential devices report no usable size, so their length is only checked while reading.
    const qint64 size = device->isSequential() ? 0 : device->size();
    if (size > MaxFileSize)
        return ReadTooLarge;
    if (size > 0)
        data->reserve(int(size));
    char block[65536];
    for (;;) {
        const qint64 n = device->read(block, sizeof block);
        if (n < 0)
            return ReadFailed;
        // A read of zero bytes ends a sequential device or one at its end; on a random-access
        // device not at its end it counts as a failure.
        if (n == 0) {
            if (device->atEnd() || device->isSequential())
                return ReadOk;
            return ReadFailed;
        }
        // The limit also holds for bytes actually read, which is what bounds a sequential device;
        // the partial data is dropped.
        if (qint64(data->size()) + n > MaxFileSize) {
            data->clear();
            return ReadTooLarge;
        }
        data->append(block, int(n));
    }
}

LuaScannerBuffer *LuaScanner::createFileBuffer(const QByteArray &data, int begin)
{
    auto *b = new LuaScannerBuffer;
    b->data = data;
    // A begin past the end is clamped, so the buffer scans as empty.
    b->begin = b->pos = std::min(begin, data.size());
    // file makes newlines count as lines and makes deleteBuffer delete the buffer instead of
    // recycling it.
    b->file = true;
    return b;
}

LuaScannerBuffer *LuaScanner::createStringBuffer(const QByteArray &bytes)
{
    LuaScannerBuffer *b;
    if (m_spare.empty()) {
        b = new LuaScannerBuffer;
    } else {
        // A recycled buffer is reset to a default object first, so no position or quote state
        // carries over from its last text.
        b = m_spare.back();
        m_spare.pop_back();
        *b = LuaScannerBuffer();
    }
    b->data = bytes;
    b->lineStart = false;
    return b;
}

void LuaScanner::switchToBuffer(LuaScannerBuffer *buffer)
{
    m_current = buffer;
}

void LuaScanner::deleteBuffer(LuaScannerBuffer *buffer)
{
    // Clearing m_current makes lexOther return End instead of reading a freed buffer.
    if (buffer == m_current)
        m_current = nullptr;
    // Up to 64 string buffers are kept for reuse with their data released; file buffers and any
    // beyond that are deleted, and a null buffer is a no-op.
    if (buffer && !buffer->file && m_spare.size() < 64) {
        buffer->data = QByteArray();
        m_spare.push_back(buffer);
        return;
    }
    delete buffer;
}

void LuaScanner::yyClearBol()
{
    if (m_current)
        m_current->lineStart = false;
}

void LuaScanner::addLines(const LuaScannerBuffer *b, const char *from, const char *to)
{
    // Only file buffers count lines, so newlines in macro texts do not move the line number;
    // newlines in [from, to) are counted.
    if (!b->file || from >= to)
        return;
    const int n = int(std::count(from, to, '\n'));
    if (n > 0)
        ParserAddLines(this, n);
}

unsigned LuaScanner::lexOther()
{
    LuaScannerBuffer *b = m_current;
    if (!b)
        return LuaToken::End;
    const char *data = b->data.constData();
    const int size = b->data.size();

    // The loop only repeats after a '#' at a line start that names no directive: it is reported,
    // skipped, and the name after it then lexes as an identifier.
    for (;;) {
        int pos = b->pos;
        if (pos >= size)
            return LuaToken::End;
        const unsigned char c = static_cast<unsigned char>(data[pos]);
        // Names that lex() leaves here: __FILE__, __LINE__ and the others of
        // their shape, and any after a refused directive.
        if (is(c, IdStart)) {
            int p = pos + 1;
            while (p < size && is(static_cast<unsigned char>(data[p]), IdChar))
                ++p;
            b->pos = p;
            // __FILE__ and __LINE__ are both eight bytes starting with "__", checked before the
            // byte compare.
            if (p - pos == 8 && data[pos] == '_' && data[pos + 1] == '_') {
                if (std::memcmp(data + pos, "__FILE__", 8) == 0)
                    return LuaToken::File;
                if (std::memcmp(data + pos, "__LINE__", 8) == 0)
                    return LuaToken::Line;
            }
            ParserSetLVal(this, data + pos, p - pos);
            return LuaToken::Identifier;
        }
        // Past the end c1 is 0, which matches none of the second characters tested below.
        const unsigned char c1 = pos + 1 < size ? static_cast<unsigned char>(data[pos + 1]) : 0;

        switch (c) {
        case '\n':
            b->pos = pos + 1;
            if (b->file)
                ParserAddLines(this, 1);
            return LuaToken::Newline;

        case ' ':
        case '\t':
            return lexBlank(b, pos);

        case '#': {
            // The first prefix decides: "#ifdef" matches ifdef before if, while "#ifx" matches if
            // and scanDirective then reports the 'x'.
            if (atLineStart(b, pos)) {
                int p = pos + 1;
                while (p < size && (data[p] == ' ' || data[p] == '\t'))
                    ++p;
                for (const DirectiveName &d : directiveNames) {
                    if (p + d.length <= size && data[p] == d.name[0]
                        && std::memcmp(data + p, d.name, size_t(d.length)) == 0)
                        return scanDirective(b, d.code, p + d.length);
                }
            }
            // "##" that is not a directive is one HashHash token even at a line start.
            if (c1 == '#')
                return twoCharToken(b, pos, LuaToken::HashHash);
            if (atLineStart(b, pos)) {
                b->pos = pos + 1;
                ParserError(this, "Invalid preprocessor directive");
                continue;
            }
            b->pos = pos + 1;
            ParserSetLVal(this, data + pos, 1);
            return LuaToken::Hash;
        }

        case '-':
            if (c1 == '-') {
                // "--[[" or "--[=[" opens a long comment; any other "--" comment runs to the line
                // end, leaving '\r' and '\n' for later tokens.
                const int level = longBracketLevel(data, size, pos + 2);
                if (level >= 0)
                    return scanMultilineCommentOrString(b, pos, pos + 2, level, LuaToken::Comment);
                int p = pos + 2;
                while (p < size && data[p] != '\n' && data[p] != '\r')
                    ++p;
                b->pos = p;
                ParserSetLVal(this, data + pos, p - pos);
                return LuaToken::Comment;
            }
            break;

        case '/':
            if (c1 == '/') {
                int p = pos + 2;
                while (p < size && data[p] != '\n' && data[p] != '\r')
                    ++p;
                b->pos = p;
                // A "//" comment becomes "--" plus its rest, rebuilt in m_text: "//[[x" gives "--
                // [[x".
                m_text = QByteArray("--", 2);
                // "//[[" must not turn into the start of a long comment.
                if (longBracketLevel(data, size, pos + 2) >= 0)
                    m_text += ' ';
                m_text.append(data + pos + 2, p - pos - 2);
                ParserSetLVal(this, m_text.constData(), m_text.size());
                return LuaToken::Comment;
            }
            if (c1 == '*')
                return scanCComment(b);
            break;

        // A '[' that opens no long bracket falls through and is returned as its own character.
        case '[': {
            const int level = longBracketLevel(data, size, pos);
            if (level >= 0)
                return scanMultilineCommentOrString(b, pos, pos, level, LuaToken::String);
            break;
        }

        case '"':
        case '\'':
            return scanQuoted(b);

        case '<':
            if (c1 == '<' || c1 == '=')
                return twoCharToken(b, pos, c1 == '<' ? LuaToken::ShiftLeft : LuaToken::LessEqual);
            break;
        case '>':
            if (c1 == '>' || c1 == '=')
                return twoCharToken(b, pos, c1 == '>' ? LuaToken::ShiftRight : LuaToken::GreaterEqual);
            break;
        case '&':
            if (c1 == '&')
                return twoCharToken(b, pos, LuaToken::LogicalAnd);
            break;
        case '|':
            if (c1 == '|')
                return twoCharToken(b, pos, LuaToken::LogicalOr);
            break;
        case '!':
        case '~':
            // "!=" and "~=" both give NotEqual; a lone '!' or '~' is returned as a character.
            if (c1 == '=')
                return twoCharToken(b, pos, LuaToken::NotEqual);
            break;
        case '=':
            if (c1 == '=')
                return twoCharToken(b, pos, LuaToken::Equal);
            break;

        case '.':
            // ".5" scans as a number; any other '.' is returned as a character.
            if (is(c1, Digit))
                return scanNumber(b);
            break;

        case 0:
            b->pos = pos + 1;
            ParserSetLVal(this, data + pos, 1);
            return LuaToken::NulByte;

        default:
            if (is(c, Digit))
                return scanNumber(b);
            break;
        }
        // Any other byte is returned as its own code, below 256, the range that writeToken writes
        // back as one character.
        b->pos = pos + 1;
        return c;
    }
}

unsigned LuaScanner::twoCharToken(LuaScannerBuffer *b, int pos, unsigned code)
{
    b->pos = pos + 2;
    ParserSetLVal(this, b->data.constData() + pos, 2);
    return code;
}

// p is just past the directive name; at a line end the text is empty, and a non-space byte right
// after the name is an error that skips that byte but still returns the directive.
unsigned LuaScanner::scanDirective(LuaScannerBuffer *b, unsigned code, int p)
{
    const char *data = b->data.constData();
    const int size = b->data.size();
    if (p >= size || data[p] == '\r' || data[p] == '\n') {
        b->pos = p;
        ParserSetLVal(this, data + p, 0);
        return code;
    }
    if (!is(static_cast<unsigned char>(data[p]), SpaceChar)) {
        b->pos = p + 1;
        ParserSetLVal(this, data + p, 0);
        ParserError(this, "Invalid directive contents");
        return code;
    }
    ++p;
    while (p < size && is(static_cast<unsigned char>(data[p]), BlankChar))
        ++p;
    const int start = p;
    bool escaped = false;
    // A backslash skips the byte after it, so "\\\n" does not end the line here.
    while (p < size && data[p] != '\n' && data[p] != '\r') {
        if (data[p] == '\\') {
            escaped = true;
            p += 2;
        } else {
            ++p;
        }
    }
    // Without backslashes the text points into the buffer and nothing is copied.
    if (!escaped) {
        b->pos = p;
        ParserSetLVal(this, data + start, p - start);
        return code;
    }
    // A backslash before a line end joins the next line with one blank.
    m_text.clear();
    int lines = 0;
    p = start;
    while (p < size && data[p] != '\n' && data[p] != '\r') {
        if (data[p] == '\\' && p + 1 < size) {
            if (data[p + 1] == '\n') {
                m_text += ' ';
                ++lines;
                p += 2;
                continue;
            }
            if (data[p + 1] == '\r' && p + 2 < size && data[p + 2] == '\n') {
                m_text += ' ';
                ++lines;
                p += 3;
                continue;
            }
            m_text.append(data + p, 2);
            p += 2;
            continue;
        }
        m_text += data[p];
        ++p;
    }
    b->pos = p;
    // The joined lines are reported only for file buffers, keeping the line count in step with the
    // file.
    if (lines > 0 && b->file)
        ParserAddLines(this, lines);
    ParserSetLVal(this, m_text.constData(), m_text.size());
    return code;
}

// start is the token's first byte, open its first '['; for "--[=[x]=]" the body starts at 5, the
// close is found at 6, and the token ends at 9, so its text is all 9 bytes.
unsigned LuaScanner::scanMultilineCommentOrString(LuaScannerBuffer *b, int start, int open, int level, unsigned code)
{
    const char *data = b->data.constData();
    const int size = b->data.size();
    const int body = open + level + 2;
    const int close = findClosingBracket(data, size, body, level);
    // An unclosed bracket consumes the rest of the buffer, counts its lines and returns the token
    // with empty text after the error.
    if (close < 0) {
        b->pos = size;
        addLines(b, data + body, data + size);
        ParserSetLVal(this, data + start, 0);
        ParserError(this, "Unclosed long comment or string");
        return code;
    }
    const int end = close + level + 2;
    b->pos = end;
    addLines(b, data + body, data + close);
    ParserSetLVal(this, data + start, end - start);
    return code;
}

unsigned LuaScanner::scanCComment(LuaScannerBuffer *b)
{
    const char *data = b->data.constData();
    const int size = b->data.size();
    const int start = b->pos + 2;
    int p = start;
    char quote = 0;
    int close = -1;
    while (p < size) {
        const char ch = data[p];
        if (ch == '\\') {
            p += 2;
            continue;
        }
        if (quote) {
            if (ch == quote)
                quote = 0;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (ch == '*' && p + 1 < size && data[p + 1] == '/') {
            close = p;
            break;
        }
        ++p;
    }
    // An unclosed comment consumes the rest of the buffer and still returns a Comment with empty
    // text.
    if (close < 0) {
        b->pos = size;
        addLines(b, data + start, data + size);
        ParserSetLVal(this, data + start, 0);
        ParserError(this, "Unclosed C-Style comment");
        return LuaToken::Comment;
    }
    b->pos = close + 2;
    addLines(b, data + start, data + close);
    // A Lua long comment of a level that the text itself does not close.
    const QByteArray text = QByteArray::fromRawData(data + start, close - start);
    // The level starts at 2 and gains one '=' while the text would close the bracket early:
    // "a]==]b" becomes "--[===[a]==]b]===]".
    std::string closing("]==]");
    while (holdsClosing(std::string_view(text.constData(), size_t(text.size())), closing))
        closing.insert(1, 1, '=');
    const int level = int(closing.size()) - 2;
    m_text.clear();
    m_text.reserve(text.size() + 2 * level + 8);
    m_text += "--[";
    m_text.append(QByteArray(level, '='));
    m_text += '[';
    m_text += text;
    m_text.append(closing.data(), int(closing.size()));
    ParserSetLVal(this, m_text.constData(), m_text.size());
    return LuaToken::Comment;
}

// Hex needs a hex digit after "0x", otherwise "0" is a number and "x..." follows as a name; "0y"
// takes binary digits, and an exponent is only taken when digits follow it, so "1e" scans as "1".
unsigned LuaScanner::scanNumber(LuaScannerBuffer *b)
{
    const char *data = b->data.constData();
    const int size = b->data.size();
    const int start = b->pos;
    int p = start;
    auto at = [&](int i) { return i < size ? static_cast<unsigned char>(data[i]) : 0; };

    if (data[p] == '0' && (at(p + 1) == 'x' || at(p + 1) == 'X') && is(at(p + 2), HexDigit)) {
        p += 2;
        while (is(at(p), HexDigit))
            ++p;
    } else if (data[p] == '0' && (at(p + 1) == 'y' || at(p + 1) == 'Y')
               && (at(p + 2) == '0' || at(p + 2) == '1')) {
        p += 2;
        while (at(p) == '0' || at(p) == '1')
            ++p;
    } else {
        while (is(at(p), Digit))
            ++p;
        if (at(p) == '.') {
            ++p;
            while (is(at(p), Digit))
                ++p;
        }
        if (at(p) == 'e' || at(p) == 'E') {
            int q = p + 1;
            if (at(q) == '+' || at(q) == '-')
                ++q;
            if (is(at(q), Digit)) {
                while (is(at(q), Digit))
                    ++q;
                p = q;
            }
        }
    }
    b->pos = p;
    ParserSetLVal(this, data + start, p - start);
    return LuaToken::Number;
}

unsigned LuaScanner::scanQuoted(LuaScannerBuffer *b)
{
    const char *data = b->data.constData();
    const int size = b->data.size();
    const int start = b->pos;
    const char quote = data[start];
    // After a search from start finds no closing quote, start is stored here and later quotes of
    // that kind are not searched again, so stray quotes do not rescan to the end of the buffer
    // each time.
    int &unclosed = b->unclosedQuote[quote == '"' ? 0 : 1];
    if (start < unclosed) {
        int p = start + 1;
        while (p < size) {
            const char ch = data[p];
            if (ch == quote) {
                b->pos = p + 1;
                // A string may span lines; its newlines are counted, and a backslash skips the
                // byte after it, so an escaped quote does not close the string.
                addLines(b, data + start, data + p);
                ParserSetLVal(this, data + start, p + 1 - start);
                return LuaToken::String;
            }
            p += ch == '\\' ? 2 : 1;
        }
        unclosed = start;
    }
    // No closing quote: the quote is a character of its own.
    b->pos = start + 1;
    return static_cast<unsigned char>(quote);
}
