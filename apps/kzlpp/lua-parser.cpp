// The engine: driver, token flow, output, messages and the directives. The
// condition evaluator and the macro expander have units of their own.
#include "lua-parser.h"
#include "namebytes.h"
#include "regularfile.h"
#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

#include <algorithm>
#include <climits>
#include <cstdio>

// Program name put in front of messages that have no file position, such as output failures and
// the too-many-errors stop.
QByteArray myname = "kzlpp";
// Above zero, each token read through nextShaped is traced to the message stream by printVerbose,
// and token shaping is switched on.
int verbose = 0;

namespace {

// Bounds that keep bad input from running away.
const int maxSuspendedInputs = 10000;
// Top-level output is held in memory and written to the device once it reaches this many bytes;
// run reserves 65536 bytes above it for the token that crosses the bound.
const int flushSize = 256 * 1024;
// More errors than this end the run.
const int maxErrors = 20;

// A file name inside double quotes: quotes, backslashes and control
// characters are escaped so that no name can end the string early.
QByteArray quotedName(const QByteArray &name)
{
    QByteArray out;
    out.reserve(name.size() + 2);
    out += '"';
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            out += '\\';
            out += QByteArray::number(c).rightJustified(3, '0');
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

// A relative name is joined to the current working folder and then cleaned, so "a/../b.lua" from
// /w gives /w/b.lua; links are not resolved.
QString absolutePath(const QString &name)
{
    return QDir::cleanPath(QDir::isAbsolutePath(name) ? name : QDir::currentPath() + QLatin1Char('/') + name);
}

} // namespace

// Scanner errors go to the error() of the scanner's context, with the message copied into a byte
// array.
void ParserError(LuaScanner *scanner, const char *message)
{
    scanner->context()->error(QByteArray(message));
}

// ---------------------------------------------------------------------------
// Life cycle

LuaParser::LuaParser() = default;

LuaParser::~LuaParser()
{
    clear();
}

// While the scanner exists, buffers are freed through it; otherwise they are deleted directly. The
// input is then reset to a blank one, so its buffer is not freed a second time.
void LuaParser::closeInput(input &in)
{
    if (in.buffer) {
        if (scanner)
            scanner->deleteBuffer(in.buffer);
        else
            delete in.buffer;
    }
    in = input();
}

// Inputs are closed before the scanner is reset because closeInput frees buffers through the
// scanner while it exists. Options such as includePaths, rootDirectory and the shaping switches
// are kept; the include cache is not.
void LuaParser::clear()
{
    argumentScopes.clear();
    for (input &in : inputStack)
        closeInput(in);
    inputStack.clear();
    closeInput(current);
    scanner.reset();
    m_device = nullptr;
    m_topOut.clear();
    output = &m_topOut;
    m_textDepth = 0;
    m_kept.clear();
    pendingLines = 0;
    token = 0;
    pendingSeparator = Separator::None;
    condition = NoCondition;
    errorCount = 0;
    warningCount = 0;
    lastTraceLine = 0;
    m_textPtr = nullptr;
    m_textLen = 0;
    m_hasText = false;
    m_textStore.clear();
    traceIndent.clear();
    conditionStack.clear();
    m_fileCache.clear();
    m_expansionDepth = 0;
    m_expressionDepth = 0;
    m_expansionWork = 0;
}

// Each run begins from a cleared state with a fresh scanner and cleared abort flags. m_shaping is
// worked out again, so switches changed between runs take effect.
void LuaParser::initScanner()
{
    clear();
    ++m_run;
    m_shaping = verbose > 0 || strip || collapse || trim;
    m_aborted = false;
    m_scannerFailed = false;
    m_writeFailed = false;
    scanner = std::make_unique<LuaScanner>(this);
}

void LuaParser::addIncludePath(const QString &dir)
{
    includePaths.append(dir);
}

// The trailing slash is recorded because cleanPath removes it. Root "/src/" then yields "a/x.lua"
// for /src/a/x.lua, and root "/src" yields "/a/x.lua".
void LuaParser::setRootDirectory(const QString &dir)
{
    if (dir.isEmpty()) {
        rootDirectory.clear();
        rootHasSlash = false;
        return;
    }
    rootHasSlash = dir.endsWith(QLatin1Char('/'));
    rootDirectory = absolutePath(dir);
}

void LuaParser::restrictIncludesTo(const QString &folder)
{
    // The canonical form is compared with the canonical paths of include candidates in
    // openIncludeFile; an empty folder lifts the limit.
    m_includeJail = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

QString LuaParser::relativeFileName(const QString &name) const
{
    if (rootDirectory.isEmpty())
        return name;
    const QString abs = absolutePath(name);
    // Every absolute path lies under "/", so only its leading slash is cut.
    if (rootDirectory == QLatin1String("/"))
        return abs.mid(1);
    // Only a whole folder prefix counts: /a/b is no root of /a/bc/x.lua.
    if (!abs.startsWith(rootDirectory) || abs.size() <= rootDirectory.size()
        || abs.at(rootDirectory.size()) != QLatin1Char('/'))
        return name;
    const QString rest = abs.mid(rootDirectory.size());
    return rootHasSlash ? rest.mid(1) : rest;
}

// ---------------------------------------------------------------------------
// Driver

bool LuaParser::parse(const QString &inputName, const QString &outputName)
{
    initScanner();

    QByteArray data;
    QString name;
    if (!readMainInput(inputName, &data, &name)) {
        clear();
        return false;
    }
    // An empty name or "-" sends the result to descriptor 1 instead of a file.
    if (outputName.isEmpty() || outputName == QLatin1String("-"))
        return parseToStandardOutput(data, name);

    // A file is replaced only by a complete result; devices and pipes are
    // written in place.
    SaveFile save(outputName);
    if (QFileInfo(outputName).isDir() || !save.open()) {
        message(myname + ": Failed to open output file " + QFile::encodeName(outputName) + '\n');
        clear();
        return false;
    }
    const bool ok = run(data, name, save.file());
    // An abort or failed write cancels the save before commit. Counted errors that did not abort
    // still commit the file, and ok then reports them as false.
    if (m_aborted || m_writeFailed) {
        save.cancel();
        return false;
    }
    if (!save.commit()) {
        message(myname + ": Failed to write output file " + QFile::encodeName(outputName) + ": "
                + save.failureReason().toLocal8Bit() + '\n');
        return false;
    }
    return ok;
}

bool LuaParser::parseToStandardOutput(const QByteArray &data, const QString &name)
{
    // Descriptor 1 must be open for writing.
    const int flags = ::fcntl(1, F_GETFL);
    QFile out;
    // The access mode from fcntl rejects a descriptor opened read-only. Unbuffered means each
    // flushOutput write goes straight to the descriptor.
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || !out.open(1, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        message(myname + ": Failed to use stdout for writing.\n");
        clear();
        return false;
    }
    const bool ok = run(data, name, &out);
    if (m_aborted || m_writeFailed)
        return false;
    if (!out.flush()) {
        message(myname + ": Failed to write output: " + out.errorString().toLocal8Bit() + '\n');
        return false;
    }
    return ok;
}

bool LuaParser::readMainInput(const QString &inputName, QByteArray *data, QString *name)
{
    // Standard input is read from descriptor 0 and reported under the name "stdin".
    if (inputName.isEmpty() || inputName == QLatin1String("-")) {
        *name = QStringLiteral("stdin");
        QFile in;
        if (!in.open(0, QIODevice::ReadOnly)) {
            scannerFailure();
            return false;
        }
        return readInput(&in, *name, data);
    }
    // A named file must be a regular one: a pipe would wait for a writer
    // for ever (a pipe comes in as standard input).
    QFile file(inputName);
    QString reason;
    if (!Tools::openRegularFile(&file, -1, &reason)) {
        // No input is selected yet, so current.fileName is empty and messageAt prefixes the
        // program name.
        error("Failed to open input file " + QFile::encodeName(inputName));
        return false;
    }
    *name = inputName;
    return readInput(&file, inputName, data);
}

// Reads a whole input file; false with the reason reported.
bool LuaParser::readInput(QIODevice *device, const QString &name, QByteArray *data)
{
    // A file over MaxFileSize is fatal; a read failure goes through scannerFailure. Both set
    // m_aborted.
    switch (LuaScanner::readFile(device, data)) {
    case LuaScanner::ReadOk:
        return true;
    case LuaScanner::ReadTooLarge:
        fatal(QFile::encodeName(name) + " is too large for a Lua source (more than "
              + QByteArray::number(LuaScanner::MaxFileSize) + " bytes)");
        return false;
    case LuaScanner::ReadFailed:
        break;
    }
    scannerFailure();
    return false;
}

// Runs in-memory data into any device, without the output-file handling that parse does.
bool LuaParser::parseData(const QByteArray &data, const QString &inputName, QIODevice *device)
{
    initScanner();
    return run(data, inputName, device);
}

bool LuaParser::run(const QByteArray &data, const QString &inputName, QIODevice *device)
{
    m_device = device;
    output = &m_topOut;
    m_topOut.reserve(flushSize + 65536);

    int begin = 0;
    // A UTF-8 byte order mark is copied to the output unchanged and skipped, so the scanner starts
    // after it.
    if (data.startsWith("\xEF\xBB\xBF")) {
        write(data.constData(), 3);
        begin = 3;
    }
    selectInputFile(inputName, data, begin);

    // These names are defined after the input is selected and before the first token is read, so
    // every #if in the source sees them.
    addDefinition("__VANTREL_VISIBLE", "1");
    addDefinition("_KZLUA_", "1");
    addDefinition("_LUA_", "1");

    if (lineDirectives)
        writeLineDirective(current.line);

    // runParser stops at the end of the current buffer. popNestedInput then resumes the includer,
    // and returns false once the stack is empty.
    for (;;) {
        runParser(next());
        if (m_aborted || !popNestedInput())
            break;
    }
    if (!m_aborted)
        reportOpenConditionals();
    flushOutput(true);
    // n counts errors, plus warnings when warningsAsErrors is set. The run succeeds only with zero
    // of them and no abort.
    const int n = checkErrorAbort();
    const bool ok = !m_aborted && n == 0;
    clear();
    return ok;
}

void LuaParser::scannerFailure()
{
    message(myname + ": Scanner input failed\n");
    m_scannerFailed = true;
    m_aborted = true;
}

void LuaParser::selectInputFile(const QString &name, const QByteArray &data, int begin)
{
    // The scanner is created here if missing, so this works even if initScanner was not called.
    // The file flag lets popNestedInput add a missing final newline.
    if (!scanner)
        scanner = std::make_unique<LuaScanner>(this);
    m_shaping = verbose > 0 || strip || collapse || trim;
    current.fileName = name;
    current.line = 1;
    current.file = true;
    current.buffer = scanner->createFileBuffer(data, begin);
    scanner->switchToBuffer(current.buffer);
}

// ---------------------------------------------------------------------------
// Token flow

// next() with the trace or a switch that shapes tokens on, or after the end.
unsigned LuaParser::nextShaped()
{
    using namespace LuaToken;
    for (;;) {
        // After an abort every call returns End, which ends runParser's loop.
        if (m_aborted)
            return End;
        // The text fields are reset before each lex, so a token that carries no text leaves
        // m_hasText false.
        m_textPtr = nullptr;
        m_textLen = 0;
        m_hasText = false;
        const unsigned code = scanner->lex();
        if (code == End)
            return End;
        if (verbose > 0)
            printVerbose(code);

        bool drop = false;
        // With strip, a comment is dropped when collapse is on or it holds no line end. Otherwise
        // only its line ends are kept: a comment over three lines becomes "\n\n", so later code
        // keeps its line numbers.
        if (strip && code == Comment) {
            const int n = int(std::count(m_textPtr, m_textPtr + m_textLen, '\n'));
            if (collapse || n == 0) {
                drop = true;
            } else {
                m_textStore = QByteArray(n, '\n');
                m_textPtr = m_textStore.constData();
                m_textLen = n;
            }
        } else if (code == Newline && collapse) {
            // token still holds the previous code returned. A newline after a directive, after
            // another newline, or after End is dropped, so empty lines vanish under collapse.
            drop = isDirective(token) || token == Newline || token == End;
        } else if (trim && (code == Indent || code == Trailing)) {
            drop = true;
        } else if (trim && code == Blank) {
            m_textPtr = " ";
            m_textLen = 1;
        }
        if (drop) {
            // Count the lines of dropped tokens at once, so that the next
            // token is reported on its own line.
            current.line += pendingLines;
            pendingLines = 0;
            continue;
        }
        // token records the last code handed out, for collapse and for popNestedInput's
        // final-newline check.
        token = code;
        return code;
    }
}

unsigned LuaParser::nextNonWhitespace()
{
    for (;;) {
        const unsigned code = next();
        if (!LuaToken::isSpacing(code))
            return code;
    }
}

QByteArray LuaParser::textOf(unsigned code) const
{
    using namespace LuaToken;
    // End, File and Line have no scanner text of their own. File gives the quoted relative name of
    // the current file, Line the current line number, and codes below 256 the character itself.
    if (code == End)
        return QByteArrayLiteral("<<END>>");
    if (code == File)
        return quotedName(relativeFileName(current.fileName).toUtf8());
    if (code == Line)
        return QByteArray::number(current.line);
    if (code < 256)
        return QByteArray(1, char(code));
    return tokenText();
}

QByteArray LuaParser::currentToken() const
{
    return textOf(token);
}

// The tokens of an active region up to the next directive, without the trace
// and the switches: most of the input goes this way.
unsigned LuaParser::copyActiveTokens(unsigned code)
{
    using namespace LuaToken;
    for (;;) {
        // Only identifiers that mayBeDefined accepts go through substitution; the rest are copied
        // as they are.
        if (code == Identifier) {
            if (mayBeDefined(std::string_view(m_textPtr, size_t(m_textLen))))
                substituteIdentifierTop();
            else
                copyToken();
        } else if (code < 256 && pendingSeparator == Separator::None) {
            output->append(char(code));
        } else {
            copyToken();
        }
        if (m_topOut.size() >= flushSize)
            flushOutput(false);
        code = next();
        // Control goes back to runParser at a directive, at End, or after an abort.
        if (code == End || m_aborted || isDirective(code))
            return code;
    }
}

void LuaParser::runParser(unsigned code)
{
    using namespace LuaToken;
    while (code != End && !m_aborted) {
        // Only these three states copy tokens; BranchWaiting, BranchDone and ElseInactive suppress
        // them.
        const bool active = condition == NoCondition || condition == BranchActive || condition == ElseActive;
        // The fast path is taken only without shaping, because copyActiveTokens reads through
        // next() and skips the trace and switches that nextShaped applies.
        if (active && !m_shaping && !isDirective(code)) {
            code = copyActiveTokens(code);
            continue;
        }
        if (isDirective(code)) {
            bool linesWritten = false;
            switch (code) {
            // Conditional directives are handled even in inactive regions, since they change the
            // nesting.
            case Elif:
                parseElif();
                break;
            case Elifdef:
            case Elifndef:
                parseElifdef(code == Elifdef);
                break;
            case Else:
                parseElse();
                break;
            case Endif:
                parseEndif();
                break;
            case LineDirective:
                replaceLines();
                // replaceLines runs before parseLine here, and linesWritten keeps it from running
                // again after the switch.
                linesWritten = true;
                parseLine();
                break;
            case If:
                if (active)
                    parseIf();
                else
                    pushCondition(BranchDone);
                break;
            case Ifdef:
            case Ifndef:
                if (active)
                    parseIfdef(code == Ifdef);
                else
                    pushCondition(BranchDone);
                break;
            // Every other directive is ignored in inactive regions.
            default:
                if (!active)
                    break;
                if (code == Include)
                    parseInclude();
                else if (code == Define)
                    parseDefine();
                else if (code == Undef)
                    parseUndef();
                else if (code == Warning)
                    parseWarning();
                else if (code == Error)
                    parseError();
                break;
            }
            if (!m_aborted && !linesWritten)
                replaceLines();
        } else if (!active) {
            // Suppressed tokens are not copied; replaceLines is called in their place.
            replaceLines();
        } else if (code == Identifier) {
            substituteIdentifierTop();
        } else {
            copyToken();
        }
        if (m_topOut.size() >= flushSize)
            flushOutput(false);
        code = next();
    }
}

void LuaParser::pushCurrentInput()
{
    // The limit is checked before pushing, so the stack never grows past maxSuspendedInputs + 1
    // entries.
    if (int(inputStack.size()) > maxSuspendedInputs) {
        fatal("Nesting depth busted");
        return;
    }
    // The includer resumes on the last line of its directive.
    input saved = current;
    saved.line += pendingLines;
    pendingLines = 0;
    inputStack.push_back(saved);
    // current stays blank until selectInputFile fills it for the included file.
    current = input();
}

bool LuaParser::popNestedInput()
{
    // A file whose last token was not a newline gets one, so the includer's text or #line marker
    // starts on its own line.
    if (current.file && token != LuaToken::Newline)
        write("\n", 1);
    if (inputStack.empty())
        return false;
    closeInput(current);
    current = inputStack.back();
    inputStack.pop_back();
    scanner->switchToBuffer(current.buffer);
    // The includer's pending lines were folded into its line number when it was pushed.
    pendingLines = 0;
    if (lineDirectives)
        writeLineDirective(current.line);
    return true;
}

// ---------------------------------------------------------------------------
// Output

void LuaParser::writeLineDirective(int line)
{
    // The name goes through relativeFileName and quotedName, so a name holding quotes or control
    // bytes cannot end the string early.
    QByteArray text = "#line " + QByteArray::number(line) + ' '
            + quotedName(relativeFileName(current.fileName).toLocal8Bit()) + '\n';
    output->append(text);
}

void LuaParser::flushOutput(bool force)
{
    // While output points to another buffer, nothing is written; only the top-level buffer reaches
    // the device.
    if (output != &m_topOut)
        return;
    if (!force && m_topOut.size() < flushSize)
        return;
    // After a failure or an abort, buffered text is discarded instead of written.
    if (m_device && !m_writeFailed && !m_aborted && !m_topOut.isEmpty()) {
        // A short write counts as a failure. It aborts the run, so parse cancels the save.
        if (m_device->write(m_topOut.data(), m_topOut.size()) != m_topOut.size()) {
            m_writeFailed = true;
            message(myname + ": Failed to write output: " + m_device->errorString().toLocal8Bit() + '\n');
            m_aborted = true;
        }
    }
    m_topOut.clear();
}

// ---------------------------------------------------------------------------
// Messages

void LuaParser::message(const QByteArray &text)
{
    // When m_messages is set, every message goes there instead of stderr.
    if (m_messages) {
        m_messages->write(text);
        return;
    }
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

void LuaParser::messageAt(const QString &file, int line, const QByteArray &text)
{
    // Before any input is open there is no place to name: the program is.
    if (file.isEmpty())
        message(myname + ": " + text + '\n');
    else
        message(QDir::toNativeSeparators(file).toLocal8Bit() + ':' + QByteArray::number(line) + ": " + text + '\n');
}

void LuaParser::countedError(const QString &file, int line, const QByteArray &text)
{
    // After an abort nothing more is reported, so the stop message stays last.
    if (m_aborted)
        return;
    messageAt(file, line, text);
    ++errorCount;
    checkErrorAbort();
}

void LuaParser::error(const QByteArray &text)
{
    countedError(current.fileName, current.line, text);
}

// Warnings are counted apart from errors and join them only under warningsAsErrors.
void LuaParser::warning(const QByteArray &text)
{
    if (m_aborted)
        return;
    messageAt(current.fileName, current.line, "WARNING: " + text);
    ++warningCount;
    checkErrorAbort();
}

// A fatal message is not counted; it aborts at once, and a fatal that follows an abort prints
// nothing.
void LuaParser::fatal(const QByteArray &text)
{
    if (m_aborted)
        return;
    messageAt(current.fileName, current.line, text);
    m_aborted = true;
}

int LuaParser::checkErrorAbort()
{
    const int n = errorCount + (warningsAsErrors ? warningCount : 0);
    // With maxErrors at 20, the 21st counted error prints the stop message and aborts.
    if (n > maxErrors && !m_aborted) {
        message(myname + ": Too many errors. Stop.\n");
        m_aborted = true;
    }
    return n;
}

void LuaParser::printVerbose(unsigned code)
{
    QByteArray line = traceIndent;
    if (current.line != lastTraceLine) {
        line += QByteArray::number(current.line).rightJustified(5) + ':';
        lastTraceLine = current.line;
    } else {
        line += "      ";
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, " 0x%08X", code);
    line += hex;
    if (m_hasText)
        line += ": \"" + tokenText() + '"';
    if (code < 256 && code >= 0x20 && code < 0x7f)
        line += ": '" + QByteArray(1, char(code)) + '\'';
    line += '\n';
    message(line);
}

// ---------------------------------------------------------------------------
// Directives

void LuaParser::parseInclude()
{
    const QByteArray contents = tokenText().trimmed();
    // The size bound rejects "<>" and an empty quoted name. Both bracket forms search in the same
    // way.
    if (contents.size() <= 2
        || !((contents.startsWith('<') && contents.endsWith('>'))
             || (contents.startsWith('"') && contents.endsWith('"')))) {
        fatal("Invalid include directive");
        return;
    }
    const QByteArray name = contents.mid(1, contents.size() - 2);
    // A name that Qt cannot carry unchanged would find another file.
    QString fileName;
    QString refusal;
    if (!Tools::fileNameFromBytes(name, &fileName, &refusal)) {
        fatal(refusal.toLocal8Bit());
        return;
    }
    QString path;
    QByteArray data;
    if (!openIncludeFile(fileName, &path, &data)) {
        fatal("Failed to open input file " + name);
        return;
    }
    // Lines of a continued directive are written before the included text.
    replaceLines();
    pushCurrentInput();
    if (m_aborted)
        return;
    selectInputFile(path, data);
    if (lineDirectives)
        writeLineDirective(1);
}

bool LuaParser::openIncludeFile(const QString &name, QString *path, QByteArray *data)
{
    // The name as given is tried first, relative to the working folder, then each include folder
    // in the order added.
    QStringList candidates(name);
    for (const QString &dir : qAsConst(includePaths))
        candidates.append(dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name);

    for (const QString &candidate : qAsConst(candidates)) {
        const QFileInfo info(candidate);
        if (info.isDir())
            continue;
        // The candidate's canonical path must lie inside the allowed folder. A path that cannot be
        // resolved is empty, so such a candidate is skipped.
        if (!m_includeJail.isEmpty()
            && !info.canonicalFilePath().startsWith(m_includeJail + QLatin1Char('/')))
            continue;
        // The file is read whole and closed at once: includes keep no files open.
        QFile file(candidate);
        QString reason;
        if (!Tools::openRegularFile(&file, -1, &reason))
            continue;
        *path = candidate;
        // The file is opened before the cache is consulted, so the regular-file and folder checks
        // apply on every include.
        const auto cached = m_fileCache.constFind(candidate);
        if (cached != m_fileCache.constEnd()) {
            *data = cached.value();
            return true;
        }
        // A read failure has already aborted the run, so the fatal call in parseInclude prints
        // nothing more.
        if (!readInput(&file, candidate, data))
            return false;
        m_fileCache.insert(candidate, *data);
        return true;
    }
    return false;
}

void LuaParser::parseLine()
{
    // Words at blanks; a backslash escapes, quotes keep blanks inside.
    const QByteArray contents = tokenText();
    QList<QByteArray> words;
    QByteArray word;
    bool inWord = false;
    char quote = 0;
    // "12 \"my file.lua\"" splits into the words 12 and "my file.lua" with its quotes. A backslash
    // escapes the next byte even inside quotes.
    for (int i = 0; i < contents.size(); ++i) {
        const char c = contents[i];
        if (c == '\\' && i + 1 < contents.size()) {
            word += contents[++i];
            inWord = true;
        } else if (quote) {
            word += c;
            if (c == quote)
                quote = 0;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            if (c == '"' || c == '\'')
                quote = c;
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);

    if (words.isEmpty() || words[0].isEmpty()) {
        fatal("Bad line directive");
        return;
    }
    qint64 number = 0;
    for (char c : qAsConst(words[0])) {
        // The guard runs before each multiply, so number never overflows. Any value above INT_MAX
        // / 2 is rejected, either here or just below.
        if (c < '0' || c > '9' || number > INT_MAX / 2) {
            fatal("Bad line directive");
            return;
        }
        number = number * 10 + (c - '0');
    }
    if (number > INT_MAX / 2) {
        fatal("Bad line directive");
        return;
    }
    if (words.size() > 1) {
        const QByteArray &name = words[1];
        if (name.size() < 3 || !name.startsWith('"') || !name.endsWith('"')) {
            fatal("Bad line directive");
            return;
        }
        QByteArray inner = name.mid(1, name.size() - 2);
        // The name is cut at its first NUL byte.
        const int nul = inner.indexOf('\0');
        if (nul >= 0)
            inner.truncate(nul);
        current.fileName = QFile::decodeName(inner);
    }
    // The line after the directive gets the number given.
    current.line = int(number) - 1 - pendingLines;
    // Passed on as a marker, so that later tools count lines the same way;
    // the directive's own line end follows it (collapsed away with collapse).
    if (lineDirectives) {
        QByteArray marker = "#line " + QByteArray::number(number) + ' '
                + quotedName(relativeFileName(current.fileName).toLocal8Bit());
        // collapse drops the newline after a directive, so the marker needs a line end of its own.
        if (collapse)
            marker += '\n';
        output->append(marker);
    }
}

void LuaParser::parseError()
{
    error("#error " + tokenText());
}

void LuaParser::parseWarning()
{
    if (m_aborted)
        return;
    // Counted like a warning, but with the "#warning " prefix instead of "WARNING: ".
    messageAt(current.fileName, current.line, "#warning " + tokenText());
    ++warningCount;
    checkErrorAbort();
}

void LuaParser::pushCondition(Condition next)
{
    // The place is kept so that reportOpenConditionals can name the directive that was never
    // closed.
    conditionStack.push_back({condition, current.fileName, current.line});
    condition = next;
}

void LuaParser::parseIf()
{
    const bool value = parseCondition();
    // An aborted condition pushes nothing.
    if (m_aborted)
        return;
    pushCondition(value ? BranchActive : BranchWaiting);
}

bool LuaParser::contentsNameDefinition() const
{
    return findDefinition(std::string_view(m_textPtr, size_t(m_textLen))) != nullptr;
}

void LuaParser::parseIfdef(bool wanted)
{
    // wanted is false for #ifndef, so an undefined name activates that branch.
    pushCondition(contentsNameDefinition() == wanted ? BranchActive : BranchWaiting);
}

// The state change that #elif, #elifdef and #elifndef share; true when the
// directive's own test decides the branch.
bool LuaParser::elifDecides()
{
    switch (condition) {
    case NoCondition:
    case ElseActive:
    case ElseInactive:
        fatal("Mismatched #elif statement");
        return false;
    case BranchActive:
    // Once any branch was taken, every later #elif is skipped without evaluating its condition.
    case BranchDone:
        condition = BranchDone;
        return false;
    case BranchWaiting:
        break;
    }
    return true;
}

void LuaParser::parseElif()
{
    if (!elifDecides())
        return;
    const bool value = parseCondition();
    if (m_aborted)
        return;
    condition = value ? BranchActive : BranchWaiting;
}

void LuaParser::parseElifdef(bool wanted)
{
    if (elifDecides())
        condition = contentsNameDefinition() == wanted ? BranchActive : BranchWaiting;
}

void LuaParser::parseElse()
{
    switch (condition) {
    case NoCondition:
    case ElseActive:
    case ElseInactive:
        fatal("Mismatched #else statement");
        return;
    case BranchActive:
    case BranchDone:
        condition = ElseInactive;
        return;
    case BranchWaiting:
        condition = ElseActive;
        return;
    }
}

void LuaParser::parseEndif()
{
    if (conditionStack.empty()) {
        fatal("Mismatched #endif statement");
        return;
    }
    // The state saved by pushCondition is restored, so an enclosing branch resumes as it was.
    condition = conditionStack.back().outer;
    conditionStack.pop_back();
}

void LuaParser::reportOpenConditionals()
{
    // An open conditional at the end would silently drop or keep code.
    for (const OpenConditional &open : conditionStack)
        countedError(open.fileName, open.line, "Missing #endif");
}
