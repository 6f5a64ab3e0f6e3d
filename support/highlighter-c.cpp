#include "highlighter-c.h"

#include <QColor>
#include <QFont>
#include <QStringList>

HighlighterC::HighlighterC(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
    QTextCharFormat keywordFormat;
    keywordFormat.setForeground(QColor(Qt::darkBlue));
    keywordFormat.setFontWeight(QFont::Bold);

    static const char *const keywords[] = {
        "char", "class", "const", "double", "enum", "explicit", "friend",
        "inline", "int", "long", "namespace", "operator", "private",
        "protected", "public", "short", "signals", "signed", "slots",
        "static", "struct", "template", "typedef", "typename", "union",
        "unsigned", "virtual", "void", "volatile",
    };
    HighlighterPass::appendKeywordRules(rules, keywords, keywordFormat);

    commentFormat.setForeground(QColor(Qt::darkRed));
    rules.append({QRegExp(QStringLiteral("//[^\n]*")), commentFormat});

    commentStart = HighlighterPass::blockCommentStart();
    commentEnd = HighlighterPass::blockCommentEnd();
}

void HighlighterC::highlightBlock(const QString &text)
{
    const int state = HighlighterPass::run(
        text, previousBlockState(), rules, commentStart, commentEnd, commentFormat,
        [this](int start, int count, const QTextCharFormat &format) { setFormat(start, count, format); });
    setCurrentBlockState(state);
}
