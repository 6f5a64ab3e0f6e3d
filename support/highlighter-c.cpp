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
    for (const char *keyword : keywords)
        rules.append({QRegExp(QLatin1String("\\b") + QLatin1String(keyword) + QLatin1String("\\b")),
                      keywordFormat});

    commentFormat.setForeground(QColor(Qt::darkRed));
    rules.append({QRegExp(QStringLiteral("//[^\n]*")), commentFormat});

    commentStart = QRegExp(QStringLiteral("/\\*"));
    commentEnd = QRegExp(QStringLiteral("\\*/"));
}

void HighlighterC::highlightBlock(const QString &text)
{
    const int state = HighlighterPass::run(
        text, previousBlockState(), rules, commentStart, commentEnd, commentFormat,
        [this](int start, int count, const QTextCharFormat &format) { setFormat(start, count, format); });
    setCurrentBlockState(state);
}
