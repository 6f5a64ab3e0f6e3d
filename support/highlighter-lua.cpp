#include "highlighter-lua.h"
#include "highlighter-c.h"

#include <QColor>
#include <QFont>

HighlighterLua::HighlighterLua(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
    QTextCharFormat keywordFormat;
    keywordFormat.setForeground(QColor(Qt::blue));
    keywordFormat.setFontWeight(QFont::Bold);

    static const char *const keywords[] = {
        "and", "continue", "break", "do", "else", "elseif", "end", "false",
        "for", "function", "if", "in", "local", "nil", "not", "or", "repeat",
        "return", "then", "true", "until", "while",
    };
    HighlighterPass::appendKeywordRules(rules, keywords, keywordFormat);

    commentFormat.setForeground(QColor(Qt::darkRed));
    rules.append({QRegExp(QStringLiteral("//[^\n]*")), commentFormat});
    rules.append({QRegExp(QStringLiteral("--[^\n]*")), commentFormat});

    // The generated tables use C-style block comments.
    commentStart = HighlighterPass::blockCommentStart();
    commentEnd = HighlighterPass::blockCommentEnd();
}

void HighlighterLua::highlightBlock(const QString &text)
{
    const int state = HighlighterPass::run(
        text, previousBlockState(), rules, commentStart, commentEnd, commentFormat,
        [this](int start, int count, const QTextCharFormat &format) { setFormat(start, count, format); });
    setCurrentBlockState(state);
}
