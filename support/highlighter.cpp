/*
 * Colours each line in two passes: first every pattern rule in list order, then block comments. A
 * comment left open carries into the next line through the block state.
 */
#include "highlighter.h"

Highlighter::Highlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void Highlighter::appendKeywordRules(std::initializer_list<const char *> keywords, const QTextCharFormat &format)
{
    // The \b on both sides keeps a keyword from matching inside a longer word, e.g. int within
    // print.
    for (const char *keyword : keywords)
        rules.append({QRegularExpression(QLatin1String("\\b") + QLatin1String(keyword) + QLatin1String("\\b")),
                      format});
}

void Highlighter::setCBlockComments()
{
    commentStart = QRegularExpression(QStringLiteral("/\\*"));
    commentEnd = QRegularExpression(QStringLiteral("\\*/"));
}

void Highlighter::highlightBlock(const QString &text)
{
    for (const HighlightingRule &rule : qAsConst(rules)) {
        QRegularExpressionMatch match = rule.pattern.match(text);
        while (match.hasMatch()) {
            const int pos = match.capturedStart();
            const int length = match.capturedLength();
            setFormat(pos, length, rule.format);
            // An empty match must still move on, or the search never ends.
            match = rule.pattern.match(text, pos + qMax(length, 1));
        }
    }

    int state = 0;
    // If the previous line ended inside a comment, this line is comment from position 0 up to the
    // first closing; otherwise the search begins at the first opening.
    int start = previousBlockState() == 1 ? 0 : text.indexOf(commentStart);
    while (start >= 0) {
        // Searching the end from the opening itself makes "/*/" a whole comment.
        const QRegularExpressionMatch end = commentEnd.match(text, start);
        int length;
        if (!end.hasMatch()) {
            // No closing on this line: the rest of the line is comment, and state 1 makes the next
            // line continue it.
            state = 1;
            length = text.length() - start;
        } else {
            length = end.capturedEnd() - start;
        }
        setFormat(start, length, commentFormat);
        start = text.indexOf(commentStart, start + length);
    }
    setCurrentBlockState(state);
}
