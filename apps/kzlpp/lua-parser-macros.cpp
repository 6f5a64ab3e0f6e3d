// The macro table and the macro expander: #define, #undef, the -D and -U
// definitions, and expansion at the top level and inside conditions.
#include "lua-parser.h"
#include "scanned-text.h"

namespace {

// Bounds that keep bad input from running away.
const int maxExpansionDepth = 200;
// The budget in bytes that chargeExpansion adds up for one outermost expansion or condition.
const qint64 maxExpansionWork = 16 * 1024 * 1024;

bool isSpace(char c)
{
    // The white space set of the C locale; any other byte is text.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isIdStart(char c)
{
    // Only ASCII letters and '_' start a name; bytes of 128 and above never do.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isIdChar(char c)
{
    return isIdStart(c) || (c >= '0' && c <= '9');
}

// Skips white space from pos; returns how many characters it skipped.
int cutWhitespace(const QByteArray &text, int &pos)
{
    const int start = pos;
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    return pos - start;
}

// Skips white space and takes the identifier there; without one, pos is kept.
QByteArray cutIdentifier(const QByteArray &text, int &pos)
{
    // Works on a copy, so a failed cut leaves pos before any blanks it skipped.
    int p = pos;
    cutWhitespace(text, p);
    if (p >= text.size() || !isIdStart(text[p]))
        return QByteArray();
    const int start = p;
    while (p < text.size() && isIdChar(text[p]))
        ++p;
    pos = p;
    return text.mid(start, p - start);
}

// QByteArray::trimmed() without a copy.
void trimInPlace(QByteArray &text)
{
    // Truncates before removing, so end is still measured from the original start.
    const char *data = text.constData();
    int begin = 0;
    int end = text.size();
    while (begin < end && isSpace(data[begin]))
        ++begin;
    while (end > begin && isSpace(data[end - 1]))
        --end;
    if (end < text.size())
        text.truncate(end);
    if (begin > 0)
        text.remove(0, begin);
}

} // namespace

bool Definition::operator!=(const Definition &other) const
{
    // Run state (active, closed, usedInRun) is not compared, so a stored copy equals the
    // definition it came from.
    return name != other.name || parameters != other.parameters || body != other.body || kind != other.kind;
}

QByteArray Definition::dump() const
{
    // Used by the trace, e.g. "F(a,b) = a+b"; for "G(x, ...)" it gives "G(x,__VA_ARGS__...)".
    QByteArray out = name;
    if (kind != ObjectLike) {
        out += '(';
        out += parameters.join(',');
        if (kind == Variadic)
            out += "...";
        out += ')';
    }
    if (!body.isEmpty()) {
        out += " = ";
        out += body;
    }
    return out;
}

Definition *LuaParser::findDefinition(std::string_view name) const
{
    // mayBeDefined screens the name by its shape bits before the hash lookup.
    if (!mayBeDefined(name))
        return nullptr;
    const auto it = definitions.find(name);
    return it == definitions.end() ? nullptr : it->second.get();
}

// A removed name keeps its bit: the table stays the judge.
void LuaParser::noteDefined(std::string_view name)
{
    m_definedShapes[shapeSlot(name)] |= shapeBit(name);
}

int LuaParser::ArgumentTable::find(std::string_view name) const
{
    // Linear search; a table holds at most one entry per parameter of one macro.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (nameView(entries[i].name) == name)
            return int(i);
    }
    return -1;
}

const Definition *LuaParser::definition(const QByteArray &name) const
{
    return findDefinition(nameView(name));
}

void LuaParser::addDefinition(const Definition &definition)
{
    const auto it = definitions.find(nameView(definition.name));
    if (it != definitions.end()) {
        // The same definition again (a header read twice) changes nothing.
        if (!(*it->second != definition))
            return;
        warning(definition.name + " redefined");
        // The old entry goes first because its key is a view into the old stored name.
        definitions.erase(it);
    }
    // Kept results that looked this name up are out of date from now on.
    m_kept.noteChange(nameView(definition.name));
    auto stored = std::make_unique<Definition>(definition);
    // Run state in the caller's definition is not carried into the table.
    stored->active = 0;
    stored->closed = Definition::Expansion();
    stored->usedInRun = 0;
    // The key views the name owned by the map's own value, so it lives as long as the entry does.
    const std::string_view key = nameView(stored->name);
    noteDefined(key);
    definitions.emplace(key, std::move(stored));
}

void LuaParser::addDefinition(const QByteArray &name, const QByteArray &value)
{
    Definition d;
    d.name = name.trimmed();
    // "-D X=" gives an empty body, which expands to nothing.
    d.body = value.trimmed();
    addDefinition(d);
}

void LuaParser::removeDefinition(const QByteArray &name)
{
    const auto it = definitions.find(nameView(name));
    if (it == definitions.end()) {
        // Removing an unknown name only warns.
        warning(name + " not defined");
        return;
    }
    m_kept.noteChange(nameView(name));
    definitions.erase(it);
}

void LuaParser::parseDefine()
{
    const QByteArray contents = tokenText();
    int pos = 0;
    Definition d;
    d.name = cutIdentifier(contents, pos);
    if (d.name.isEmpty()) {
        fatal("Invalid identifier");
        return;
    }
    const int blanks = cutWhitespace(contents, pos);
    // The '(' test comes before the blank test, so "#define F (a) a" is also function-like;
    // "#define X (1)" fails to decode and stays object-like with body "(1)".
    if (pos >= contents.size()) {
        // A bare "#define X" means 1, as -D X does.
        d.body = "1";
    } else if (contents[pos] == '(') {
        int p = pos + 1;
        if (decodeDefinitionArguments(d, contents, p)) {
            cutWhitespace(contents, p);
            d.body = contents.mid(p);
        } else {
            // Parameters appended before the decode failed are dropped.
            d.parameters.clear();
            d.kind = Definition::ObjectLike;
            d.body = contents.mid(pos);
        }
    } else if (blanks == 0) {
        // A name followed directly by another character, as in "X+1", is fatal.
        fatal("Invalid identifier");
        return;
    } else {
        d.body = contents.mid(pos);
    }
    addDefinition(d);
}

bool LuaParser::decodeDefinitionArguments(Definition &definition, const QByteArray &text, int &pos)
{
    // pos starts just after '('; on success it ends just after ')'.
    cutWhitespace(text, pos);
    if (pos < text.size() && text[pos] == ')') {
        ++pos;
        definition.kind = Definition::FunctionLike;
        return true;
    }
    for (;;) {
        cutWhitespace(text, pos);
        bool variadic = false;
        QByteArray name;
        // A bare "..." is named __VA_ARGS__, while "args..." keeps the name args.
        if (text.mid(pos, 3) == "...") {
            name = "__VA_ARGS__";
            variadic = true;
            pos += 3;
        } else {
            name = cutIdentifier(text, pos);
            if (name.isEmpty())
                return false;
            if (text.mid(pos, 3) == "...") {
                variadic = true;
                pos += 3;
            }
        }
        definition.parameters.append(name);
        cutWhitespace(text, pos);
        if (pos >= text.size())
            return false;
        const char c = text[pos++];
        if (c == ')') {
            definition.kind = variadic ? Definition::Variadic : Definition::FunctionLike;
            return true;
        }
        // A variadic parameter must be the last one, so "a..., b" fails.
        if (c != ',' || variadic)
            return false;
    }
}

void LuaParser::parseUndef()
{
    const QByteArray contents = tokenText();
    int pos = 0;
    const QByteArray name = cutIdentifier(contents, pos);
    if (name.isEmpty()) {
        fatal("Invalid identifier");
        return;
    }
    removeDefinition(name);
}

bool LuaParser::chargeExpansion(qint64 bytes)
{
    // The total keeps growing until an outermost use or a condition resets it; a false result also
    // comes from an earlier abort.
    m_expansionWork += bytes;
    if (m_expansionWork > maxExpansionWork) {
        fatal("Macro expansion too large");
        return false;
    }
    return !m_aborted;
}

void LuaParser::substituteIdentifierTop()
{
    const std::string_view name(m_textPtr, size_t(m_textLen));
    // Undefined names are recorded too, so a later #define makes results that saw them undefined
    // out of date.
    if (m_kept.recording())
        m_kept.noteLookup(name);
    Definition *d = findDefinition(name);
    // A macro is not expanded again inside its own expansion.
    if (!d || d->active > 0) {
        copyToken();
        return;
    }
    // Each outermost use starts a fresh budget.
    if (m_expansionDepth == 0)
        m_expansionWork = 0;
    const QByteArray expansion = substituteIdentifier(*d);
    write(expansion);
}

QByteArray LuaParser::substituteIdentifier(Definition &definition)
{
    // An empty object-like body returns before the depth check or any charge.
    if (definition.kind == Definition::ObjectLike && definition.body.isEmpty())
        return QByteArray();
    if (m_expansionDepth >= maxExpansionDepth) {
        fatal("Macro expansion nested too deeply");
        return QByteArray();
    }
    // An object-like expansion that read no names earlier in this run is replayed with the same
    // charges.
    if (definition.kind == Definition::ObjectLike && definition.closed.run == m_run && verbose <= 0)
        return closedExpansion(definition);
    const int errorsBefore = errorCount;
    const int warningsBefore = warningCount;
    // m_namesRead counts identifiers and __FILE__/__LINE__ read by substitutionParser; an
    // unchanged count lets an object-like expansion be reused within the run.
    const quint64 namesBefore = m_namesRead;
    struct DepthGuard
    {
        int &depth;
        // The depth goes down again on every return below.
        explicit DepthGuard(int &d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(m_expansionDepth);

    ArgumentTable table;
    QList<QByteArray> args;
    if (definition.kind != Definition::ObjectLike) {
        const unsigned code = nextNonWhitespace();
        if (code != '(') {
            fatal("Parameter list expected after '" + definition.name + "', bot found '" + textOf(code) + "'");
            return QByteArray();
        }
        for (;;) {
            QByteArray arg;
            arg.reserve(64);
            // nextArg returns the delimiter: ',' for more arguments, ')' at the end, End when the
            // input runs out.
            const unsigned end = nextArg(arg);
            if (end != ',' && end != ')') {
                fatal("Parameter syntax error");
                return QByteArray();
            }
            const int collected = arg.size();
            trimInPlace(arg);
            args.append(arg);
            // Charged with the untrimmed size that was collected.
            if (!chargeExpansion(collected))
                return QByteArray();
            if (end == ')')
                break;
        }
        const int count = definition.parameters.size();
        if (definition.kind == Definition::FunctionLike) {
            // "F()" on a macro without parameters yields one empty argument, which is dropped.
            if (count == 0 && args.size() == 1 && args[0].isEmpty())
                args.clear();
            if (args.size() != count) {
                fatal("Parameter count mismatch");
                return QByteArray();
            }
        } else {
            // For V(a, ...) called as V(1,2,3), args become "1" and "2, 3"; V(1) gives "1" and an
            // empty rest.
            if (args.size() < count - 1) {
                fatal("Parameter count mismatch");
                return QByteArray();
            }
            QByteArray rest;
            for (int i = count - 1; i < args.size(); ++i) {
                if (i > count - 1)
                    rest += ", ";
                rest += args[i];
            }
            args = args.mid(0, count - 1);
            args.append(rest);
        }
        table.entries.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            // An argument that equals its parameter's own name, as in F(x) used as F(x), gets no
            // entry, so the first pass copies it unchanged.
            if (args[i] == definition.parameters[i])
                continue;
            Definition arg;
            arg.name = definition.parameters[i];
            arg.body = args[i];
            table.entries.push_back(arg);
        }
        // One cached expansion slot per entry, filled by substituteIdentifierArgs.
        table.expanded.resize(table.entries.size());
    }

    // A use outside any other expansion, where no macro is being rescanned,
    // expands as the same use did before while none of the names that
    // expansion looked up was defined or undefined since.
    const bool outermost = m_expansionDepth == 1 && verbose <= 0;
    // Only from the second outermost use in a run onward: the first use only marks usedInRun, so a
    // macro used once costs no key or recording.
    const bool keep = outermost && definition.usedInRun == m_run;
    if (outermost)
        definition.usedInRun = m_run;
    std::string key;
    KeptExpansions::Recording recordingUse(m_kept);
    if (keep) {
        key = useKey(definition, args);
        if (const KeptExpansions::Use *kept = m_kept.findUse(key)) {
            m_expansionWork += kept->work;
            // The engine's token is left as it was after the kept expansion.
            token = kept->lastToken;
            forgetTokenText();
            return kept->bytes;
        }
        recordingUse.begin();
        // The macro itself may be redefined too.
        m_kept.noteLookup(nameView(definition.name));
    }
    const qint64 workBefore = m_expansionWork;
    const quint64 placesBefore = m_placesRead;

    // First pass: the body with the parameters of this macro replaced from its table.
    argumentScopes.push_back(std::move(table));
    const QByteArray first = substitutionParser(definition.body);
    argumentScopes.pop_back();
    if (m_aborted)
        return QByteArray();
    // The rescan marks the macro active, so its own name is copied rather than expanded again.
    ++definition.active;
    const QByteArray second = substitutionParser(first);
    --definition.active;
    // A closed expansion is stored only if neither pass read a name and nothing was traced or
    // reported.
    if (definition.kind == Definition::ObjectLike && m_namesRead == namesBefore
        && expansionCacheable(errorsBefore, warningsBefore)) {
        definition.closed.run = m_run;
        definition.closed.first = first;
        definition.closed.second = second;
        definition.closed.lastToken = token;
    }
    if (keep) {
        // Ended before keepUse, which takes the names of the recording that has just ended.
        recordingUse.end();
        if (m_placesRead == placesBefore && expansionCacheable(errorsBefore, warningsBefore))
            m_kept.keepUse(std::move(key), {second, token, m_expansionWork - workBefore});
    }
    return second;
}

// The macro's name and its arguments, each with its length in front.
std::string LuaParser::useKey(const Definition &definition, const QList<QByteArray> &args) const
{
    // The length prefixes keep keys apart: name "ab" with argument "c" differs from "a" with "bc";
    // each length is the native bytes of an int.
    std::string key;
    const int nameSize = definition.name.size();
    key.append(reinterpret_cast<const char *>(&nameSize), sizeof nameSize);
    key.append(definition.name.constData(), size_t(nameSize));
    for (const QByteArray &arg : args) {
        const int size = arg.size();
        key.append(reinterpret_cast<const char *>(&size), sizeof size);
        key.append(arg.constData(), size_t(size));
    }
    return key;
}

// Whether an expansion that just ran may stand for later ones: nothing was
// traced or reported while it ran.
bool LuaParser::expansionCacheable(int errorsBefore, int warningsBefore) const
{
    // Also false once aborted, so a partial result is never kept.
    return verbose <= 0 && !m_aborted && errorCount == errorsBefore && warningCount == warningsBefore;
}

// The two passes of a closed macro from what they gave before, with the same
// charges on the expansion budget and the same last token.
QByteArray LuaParser::closedExpansion(Definition &definition)
{
    const Definition::Expansion &kept = definition.closed;
    // Charged as two passes, body to first and then first to second, as a real run charges them.
    if (!chargeCachedPass(definition.body.size(), kept.first.size()))
        return QByteArray();
    if (!chargeCachedPass(kept.first.size(), kept.second.size()))
        return QByteArray();
    token = kept.lastToken;
    return kept.second;
}

// What substitutionParser charges for a text and its result.
bool LuaParser::chargeCachedPass(qint64 textSize, qint64 resultSize)
{
    // Mirrors substitutionParser: the text size plus 32 before, the result size after; a failed
    // first charge skips the second.
    if (chargeExpansion(textSize + 32))
        chargeExpansion(resultSize);
    forgetTokenText();
    return !m_aborted;
}

unsigned LuaParser::nextArg(QByteArray &text)
{
    using namespace LuaToken;
    int level = 0;
    for (;;) {
        // Collects tokens up to a ',' or ')' at nesting level 0; each spacing token becomes one
        // blank.
        const unsigned code = next();
        switch (code) {
        case End:
            // An unterminated list returns End, which the caller treats as fatal.
            return End;
        case Newline:
        case Blank:
        case Indent:
        case Trailing:
            text += ' ';
            break;
        case '(':
            text += '(';
            ++level;
            break;
        case ')':
            if (level == 0)
                return code;
            text += ')';
            --level;
            break;
        case ',':
            if (level == 0)
                return code;
            text += ',';
            break;
        default:
            // currentToken(), without a copy for the texts taken as they are
            if (code < 256)
                text += char(code);
            else if (code == File || code == Line)
                text += placeText(code);
            else
                text.append(m_textPtr, m_textLen);
            break;
        }
    }
}

QByteArray LuaParser::substitutionParser(const QByteArray &text)
{
    using namespace LuaToken;
    if (verbose > 0) {
        QByteArray line = traceIndent + "Parse: " + text;
        if (!argumentScopes.empty() && !argumentScopes.back().entries.empty()) {
            QList<QByteArray> dumps;
            for (const Definition &d : argumentScopes.back().entries)
                dumps.append(d.dump());
            line += " [" + dumps.join(", ") + ']';
        }
        message(line + '\n');
        traceIndent += "  ";
    }
    QByteArray result;
    // When the budget is already spent, no pass runs and the result stays empty.
    if (chargeExpansion(text.size() + 32)) {
        // One reusable output buffer per nesting depth, added the first time that depth is
        // reached.
        if (m_textDepth == int(m_textOut.size()))
            m_textOut.push_back(std::make_unique<OutputBuffer>());
        OutputBuffer &out = *m_textOut[size_t(m_textDepth++)];
        out.clear();
        OutputBuffer *savedOut = output;
        output = &out;
        // The caller's pending state is saved, so a nested pass leaves the enclosing output as it
        // was.
        const int savedLines = pendingLines;
        const Separator savedSeparator = pendingSeparator;
        pendingSeparator = Separator::None;
        const ScannedText scanned(*scanner, text);

        for (;;) {
            // Line counts from the nested text never carry into the output.
            pendingLines = 0;
            const unsigned code = next();
            if (code == End)
                break;
            switch (code) {
            case Newline:
            case '\t':
            case ' ':
            case Blank:
            case Indent:
            case Trailing:
                // A run of spacing becomes one Blank separator, unless a Hash or HashHash is
                // pending.
                if (pendingSeparator == Separator::None || pendingSeparator == Separator::Comma) {
                    clearPrefix();
                    pendingSeparator = Separator::Blank;
                }
                break;
            case ',':
                clearPrefix();
                pendingSeparator = Separator::Comma;
                break;
            case Hash:
                clearPrefix();
                pendingSeparator = Separator::Hash;
                break;
            case HashHash:
                if (pendingSeparator != Separator::Blank)
                    clearPrefix();
                pendingSeparator = Separator::HashHash;
                break;
            case Identifier:
                // Every identifier counts, macro or not, for the closed-expansion test.
                ++m_namesRead;
                clearPrefix();
                substituteIdentifierArgs();
                pendingSeparator = Separator::None;
                break;
            case File:
            case Line:
                ++m_namesRead;
                copyToken();
                break;
            default:
                copyToken();
                break;
            }
        }
        clearPrefix();
        pendingSeparator = savedSeparator;
        pendingLines = savedLines;
        output = savedOut;
        --m_textDepth;
        result = out.toByteArray();
        forgetTokenText();
        // The result's size is charged after the pass, like the text's size before it.
        chargeExpansion(result.size());
    }
    if (verbose > 0)
        traceIndent.chop(2);
    // After an abort the caller gets an empty result, even if some text was produced.
    return m_aborted ? QByteArray() : result;
}

void LuaParser::substituteIdentifierArgs()
{
    // Without an argument scope the identifier is looked up as a macro; inside a first pass only
    // the parameters of the innermost macro are replaced.
    if (argumentScopes.empty()) {
        substituteIdentifierTop();
        return;
    }
    ArgumentTable &table = argumentScopes.back();
    const int found = table.find(std::string_view(m_textPtr, size_t(m_textLen)));
    if (found < 0) {
        copyToken();
        return;
    }
    const size_t index = size_t(found);
    // A parameter that appears twice in a body, as in "x+x", expands its argument once and replays
    // it with the same charges.
    if (table.expanded[index].known && verbose <= 0) {
        const ArgumentExpansion &kept = table.expanded[index];
        if (chargeCachedPass(table.entries[index].body.size(), kept.bytes.size())) {
            token = kept.lastToken;
            write(kept.bytes);
        }
        return;
    }
    // The argument is expanded in the context outside this macro.
    const int errorsBefore = errorCount;
    const int warningsBefore = warningCount;
    // The table is moved out and popped so the argument expands in the caller's scope, where the
    // macro's parameter names do not apply.
    ArgumentTable saved = std::move(table);
    argumentScopes.pop_back();
    const QByteArray expansion = substitutionParser(saved.entries[index].body);
    // Kept for this macro use when nothing was traced or reported.
    if (expansionCacheable(errorsBefore, warningsBefore))
        saved.expanded[index] = {true, expansion, token};
    argumentScopes.push_back(std::move(saved));
    write(expansion);
}

// The token text pointed into a scanner buffer that is gone.
void LuaParser::forgetTokenText()
{
    // Called wherever the scanned text may be gone, so no stale pointer is read as token text.
    m_textPtr = nullptr;
    m_textLen = 0;
    m_hasText = false;
}
