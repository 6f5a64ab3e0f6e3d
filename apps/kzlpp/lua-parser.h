// The preprocessing engine of kzlpp: directives, conditions, includes,
// macros, line markers and the message channel. One class over three units:
// lua-parser.cpp, lua-parser-condition.cpp and lua-parser-macros.cpp.
#pragma once

#include "kept-expansions.h"
#include "lua-scanner.h"
#include "name-hash.h"
#include "output-buffer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QIODevice;

// The program's own name, in front of the driver's messages.
extern QByteArray myname;
// Above 0, every token read is traced on the message channel.
extern int verbose;

class Definition
{
public:
    enum Kind { ObjectLike = 0, FunctionLike = 1, Variadic = 2 };

    QByteArray name;
    QList<QByteArray> parameters;
    QByteArray body;
    int kind = ObjectLike;
    int active = 0;  // above 0 while its own expansion is rescanned

    // An object-like macro whose text names nothing (no macro, no __FILE__,
    // no __LINE__) expands to the same bytes on every use of a run: they are
    // kept after the first.
    struct Expansion
    {
        quint64 run = 0;  // the run they were made in; 0: none kept
        QByteArray first;
        QByteArray second;
        unsigned lastToken = 0;
    };
    Expansion closed;
    // The run of its last use outside other expansions: uses are kept from
    // the second one on, so that a macro used once costs nothing more.
    quint64 usedInRun = 0;

    bool operator!=(const Definition &other) const;
    QByteArray dump() const;
};

class LuaParser
{
public:
    enum Condition {
        NoCondition = 0,
        BranchActive = 1,
        BranchWaiting = 2,
        BranchDone = 3,
        ElseActive = 4,
        ElseInactive = 5
    };

    struct input
    {
        LuaScannerBuffer *buffer = nullptr;
        QString fileName;
        int line = 0;
        bool file = false;
    };

    LuaParser();
    ~LuaParser();
    LuaParser(const LuaParser &) = delete;
    LuaParser &operator=(const LuaParser &) = delete;

    bool trim = false;
    bool strip = false;
    bool collapse = false;
    bool warningsAsErrors = false;
    bool lineDirectives = true;

    // One whole job: input and output by name ("-" or empty: standard streams).
    bool parse(const QString &inputName, const QString &outputName);
    // The same job on bytes in memory, writing to an open device.
    bool parseData(const QByteArray &data, const QString &inputName, QIODevice *device);

    // Set when a fatal error or the error limit stopped the run.
    bool aborted() const { return m_aborted; }
    // Set when the scanner's input failed (exit code 2).
    bool scannerFailed() const { return m_scannerFailed; }
    int errors() const { return errorCount; }
    int warnings() const { return warningCount; }

    // Messages and the trace go here; null means standard error.
    void setMessageDevice(QIODevice *device) { m_messages = device; }
    // Include files are only opened inside this folder (empty: anywhere).
    void restrictIncludesTo(const QString &folder);

    void clear();
    void initScanner();
    void addIncludePath(const QString &dir);
    void setRootDirectory(const QString &dir);
    QString relativeFileName(const QString &name) const;

    void addDefinition(const Definition &definition);
    void addDefinition(const QByteArray &name, const QByteArray &value);
    void removeDefinition(const QByteArray &name);
    const Definition *definition(const QByteArray &name) const;

    // Token level, for the driver and the tests.
    void selectInputFile(const QString &name, const QByteArray &data, int begin = 0);
    unsigned next();
    unsigned nextNonWhitespace();
    QByteArray currentToken() const;
    int currentLine() const { return current.line; }

    void error(const QByteArray &message);
    void warning(const QByteArray &message);
    void fatal(const QByteArray &message);
    int checkErrorAbort();

private:
    friend void ParserSetLVal(LuaScanner *, const char *, int);
    friend void ParserAddLines(LuaScanner *, int);
    friend void ParserError(LuaScanner *, const char *);

    // A macro's arguments by parameter name. An argument that is used more
    // than once is expanded once: its context does not change within the
    // macro's first pass.
    struct ArgumentExpansion
    {
        bool known = false;
        QByteArray bytes;
        unsigned lastToken = 0;
    };
    struct ArgumentTable
    {
        std::vector<Definition> entries;
        std::vector<ArgumentExpansion> expanded;
        int find(std::string_view name) const;
    };

    bool readMainInput(const QString &inputName, QByteArray *data, QString *name);
    bool readInput(QIODevice *device, const QString &name, QByteArray *data);
    bool parseToStandardOutput(const QByteArray &data, const QString &name);
    bool run(const QByteArray &data, const QString &inputName, QIODevice *device);
    void runParser(unsigned code);
    unsigned copyActiveTokens(unsigned code);
    unsigned nextShaped();
    bool popNestedInput();
    void pushCurrentInput();
    void closeInput(input &in);

    void copyToken();
    void writeToken();
    void replaceLines();
    void writeLineDirective(int line);
    void flushOutput(bool force);
    void write(const char *data, int size) { output->append(data, size); }
    void write(const QByteArray &bytes) { output->append(bytes); }

    void parseInclude();
    bool openIncludeFile(const QString &name, QString *path, QByteArray *data);
    void parseLine();
    void parseError();
    void parseWarning();
    void parseIf();
    void parseIfdef(bool wanted);
    bool contentsNameDefinition() const;
    bool elifDecides();
    void parseElif();
    void parseElifdef(bool wanted);
    void parseElse();
    void parseEndif();
    void pushCondition(Condition next);
    void reportOpenConditionals();

    // The condition evaluator, in lua-parser-condition.cpp.
    bool parseCondition();
    int parseExpression(const QByteArray &text);
    unsigned nextExpression();
    void expectExpression(unsigned code);
    int parseNumber() const;
    int parseExpression1();
    int parseExpression2();
    int parseExpression3();
    int parseExpression4();
    int parseExpression5();
    int parseExpression6();
    int parseExpression7();
    int parseExpression8();
    int parseExpression9();
    int parseExpression10();
    int parseExpression11();

    // The macro table and expander, in lua-parser-macros.cpp.
    void parseDefine();
    void parseUndef();
    bool decodeDefinitionArguments(Definition &definition, const QByteArray &text, int &pos);
    void substituteIdentifierTop();
    QByteArray substituteIdentifier(Definition &definition);
    unsigned nextArg(QByteArray &text);
    QByteArray substitutionParser(const QByteArray &text);
    void substituteIdentifierArgs();
    void clearPrefix();
    void forgetTokenText();
    Definition *findDefinition(std::string_view name) const;
    // Where a name stands in m_definedShapes.
    static int shapeSlot(std::string_view name) { return name.size() < 31 ? int(name.size()) : 31; }
    static quint64 shapeBit(std::string_view name)
    {
        return name.empty() ? 1 : quint64(1) << (static_cast<unsigned char>(name[0]) & 63);
    }
    bool mayBeDefined(std::string_view name) const
    {
        return (m_definedShapes[shapeSlot(name)] & shapeBit(name)) != 0;
    }
    void noteDefined(std::string_view name);
    bool chargeExpansion(qint64 bytes);
    QByteArray closedExpansion(Definition &definition);
    std::string useKey(const Definition &definition, const QList<QByteArray> &args) const;

    bool chargeCachedPass(qint64 textSize, qint64 resultSize);
    bool expansionCacheable(int errorsBefore, int warningsBefore) const;

    void message(const QByteArray &text);
    void messageAt(const QString &file, int line, const QByteArray &text);
    void countedError(const QString &file, int line, const QByteArray &text);
    void scannerFailure();
    QByteArray textOf(unsigned code) const;
    // textOf(__FILE__ or __LINE__), counted: an expansion that wrote one
    // depends on where it stands.
    QByteArray placeText(unsigned code)
    {
        ++m_placesRead;
        return textOf(code);
    }
    void printVerbose(unsigned code);
    QByteArray tokenText() const { return QByteArray(m_textPtr, m_textLen); }

    // Run state
    QStringList includePaths;
    QString rootDirectory;
    bool rootHasSlash = false;
    QString m_includeJail;
    input current;
    std::unique_ptr<LuaScanner> scanner;
    int pendingLines = 0;
    unsigned token = 0;
    // The trace or a switch that shapes tokens is on: fixed when a run starts.
    bool m_shaping = false;
    const char *m_textPtr = nullptr;
    int m_textLen = 0;
    bool m_hasText = false;
    QByteArray m_textStore;
    // What a macro text's separator tokens left to write before the next
    // token: "#", "##", one blank or a comma.
    enum class Separator { None, Hash, HashHash, Blank, Comma };
    Separator pendingSeparator = Separator::None;
    int errorCount = 0;
    int warningCount = 0;
    int lastTraceLine = 0;
    QByteArray traceIndent;
    std::vector<input> inputStack;
    std::vector<ArgumentTable> argumentScopes;
    std::unordered_map<std::string_view, std::unique_ptr<Definition>, NameHash> definitions;
    // Per name length (the last slot for all longer names), a bit for each
    // first character (modulo 64) that a defined name has: most names of a
    // source are no macro, and this answers for them without a hash.
    quint64 m_definedShapes[32] = {};
    Condition condition = NoCondition;
    struct OpenConditional
    {
        Condition outer;
        QString fileName;
        int line;
    };
    std::vector<OpenConditional> conditionStack;
    QHash<QString, QByteArray> m_fileCache;

    // Output
    QIODevice *m_device = nullptr;
    OutputBuffer m_topOut;
    OutputBuffer *output = &m_topOut;  // the top buffer, or a macro text's buffer
    // The buffers of macro texts being processed, one per nesting level.
    std::vector<std::unique_ptr<OutputBuffer>> m_textOut;
    int m_textDepth = 0;
    // Counts that tell whether an expansion depended on its surroundings:
    // the names, __FILE__ and __LINE__ met in macro texts, and the __FILE__
    // and __LINE__ written anywhere.
    quint64 m_namesRead = 0;
    quint64 m_placesRead = 0;
    // The number of the run: what a closed macro keeps holds for one run.
    quint64 m_run = 1;
    // Macro uses outside other expansions and conditions, for later ones.
    KeptExpansions m_kept;

    QIODevice *m_messages = nullptr;
    bool m_aborted = false;
    bool m_scannerFailed = false;
    bool m_writeFailed = false;
    int m_expansionDepth = 0;
    int m_expressionDepth = 0;
    qint64 m_expansionWork = 0;
};

inline void ParserSetLVal(LuaScanner *scanner, const char *text, int length)
{
    LuaParser *p = scanner->context();
    p->m_textPtr = text;
    p->m_textLen = length;
    p->m_hasText = true;
}

inline void ParserAddLines(LuaScanner *scanner, int n)
{
    scanner->context()->pendingLines += n;
}

inline unsigned LuaParser::next()
{
    current.line += pendingLines;
    pendingLines = 0;
    if (m_shaping || m_aborted)
        return nextShaped();
    m_textPtr = nullptr;
    m_textLen = 0;
    m_hasText = false;
    const unsigned code = scanner->lex();
    if (code != LuaToken::End)
        token = code;
    return code;
}

// Output of one token, of pending lines and of a pending separator: called
// for nearly every token, so defined here.

inline void LuaParser::copyToken()
{
    if (pendingSeparator != Separator::None)
        clearPrefix();
    writeToken();
}

inline void LuaParser::writeToken()
{
    using namespace LuaToken;
    if (token < 256)
        output->append(char(token));
    else if (token == File || token == Line)
        output->append(placeText(token));
    else
        output->append(m_textPtr, m_textLen);
}

inline void LuaParser::replaceLines()
{
    if (!collapse)
        output->appendRepeated('\n', pendingLines);
}

inline void LuaParser::clearPrefix()
{
    switch (pendingSeparator) {
    case Separator::Hash:
        output->append('#');
        break;
    case Separator::HashHash:
        output->append("##", 2);
        break;
    case Separator::Blank:
        output->append(' ');
        break;
    case Separator::Comma:
        output->append(',');
        break;
    case Separator::None:
        break;
    }
    pendingSeparator = Separator::None;
}
