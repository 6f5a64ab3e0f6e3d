/*
 * Sets up C and C++ colouring: bold dark blue whole-word keyword rules, then a line-comment rule,
 * then block comments. Later rules overwrite earlier ones, so a keyword inside a // comment ends
 * up in the comment colour.
 */
#include "highlighter-c.h"

#include <QColor>
#include <QFont>

HighlighterC::HighlighterC(QTextDocument *document)
    : Highlighter(document)
{
    QTextCharFormat keywordFormat;
    keywordFormat.setForeground(QColor(Qt::darkBlue));
    keywordFormat.setFontWeight(QFont::Bold);
    appendKeywordRules({
        "char", "class", "const", "double", "enum", "explicit", "friend",
        "inline", "int", "long", "namespace", "operator", "private",
        "protected", "public", "short", "signals", "signed", "slots",
        "static", "struct", "template", "typedef", "typename", "union",
        "unsigned", "virtual", "void", "volatile",
    }, keywordFormat);

    commentFormat.setForeground(QColor(Qt::darkRed));
    rules.append({QRegularExpression(QStringLiteral("//[^\n]*")), commentFormat});
    setCBlockComments();
}
