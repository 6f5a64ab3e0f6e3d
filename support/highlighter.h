#ifndef HIGHLIGHTER_H
#define HIGHLIGHTER_H

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

class QTextDocument;

// The colouring pass of the source highlighters: rules of a pattern and a
// format, applied in order so that later rules win, then block comments,
// which carry over lines through the block state (0 ends outside a comment,
// 1 inside). Subclasses fill in the rules and the formats.
class Highlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    struct HighlightingRule
    {
        QRegularExpression pattern;
        QTextCharFormat format;
    };

protected:
    explicit Highlighter(QTextDocument *document);

    // One whole-word rule per keyword, in the order given.
    void appendKeywordRules(std::initializer_list<const char *> keywords, const QTextCharFormat &format);
    // The C block comment, "/*" up to "*/", in the comment format.
    void setCBlockComments();

    void highlightBlock(const QString &text) override;

    QVector<HighlightingRule> rules;
    QRegularExpression commentStart;
    QRegularExpression commentEnd;
    QTextCharFormat commentFormat;
};

#endif
