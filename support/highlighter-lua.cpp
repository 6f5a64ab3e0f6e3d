/*
 * Sets up Lua colouring as the C highlighter does: bold blue keyword rules first, then // and --
 * line comments and C block comments in dark red. The comment rules come last so that they
 * override any keywords they contain.
 */
#include "highlighter-lua.h"

#include <QColor>
#include <QFont>

HighlighterLua::HighlighterLua(QTextDocument *document)
    : Highlighter(document)
{
    QTextCharFormat keywordFormat;
    keywordFormat.setForeground(QColor(Qt::blue));
    keywordFormat.setFontWeight(QFont::Bold);
    appendKeywordRules({
        "and", "continue", "break", "do", "else", "elseif", "end", "false",
        "for", "function", "if", "in", "local", "nil", "not", "or", "repeat",
        "return", "then", "true", "until", "while",
    }, keywordFormat);

    commentFormat.setForeground(QColor(Qt::darkRed));
    rules.append({QRegularExpression(QStringLiteral("//[^\n]*")), commentFormat});
    rules.append({QRegularExpression(QStringLiteral("--[^\n]*")), commentFormat});
    // The generated tables use C-style block comments.
    setCBlockComments();
}
