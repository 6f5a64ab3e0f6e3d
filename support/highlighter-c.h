#ifndef HIGHLIGHTER_C_H
#define HIGHLIGHTER_C_H

#include <QRegExp>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

class QTextDocument;

// Colours the keywords and comments of C and C++ text.
class HighlighterC : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    struct HighlightingRule
    {
        QRegExp pattern;
        QTextCharFormat format;
    };

    explicit HighlighterC(QTextDocument *document = nullptr);

protected:
    void highlightBlock(const QString &text) override;

private:
    QVector<HighlightingRule> rules;
    QRegExp commentStart;
    QRegExp commentEnd;
    QTextCharFormat commentFormat;
};

namespace HighlighterPass {

// One whole-word rule per keyword, in the order given.
template <class Rule, int N>
void appendKeywordRules(QVector<Rule> &rules, const char *const (&keywords)[N], const QTextCharFormat &format)
{
    for (const char *keyword : keywords)
        rules.append({QRegExp(QLatin1String("\\b") + QLatin1String(keyword) + QLatin1String("\\b")), format});
}

// The C block comment, which both highlighters colour: "/*" up to "*/".
inline QRegExp blockCommentStart() { return QRegExp(QStringLiteral("/\\*")); }
inline QRegExp blockCommentEnd() { return QRegExp(QStringLiteral("\\*/")); }

// The colouring pass both highlighters share. The rules go first, in order,
// so later rules win; then the block comments, which carry over lines through
// the block state (0 ends outside a comment, 1 inside). Returns that state.
template <class Rule, class SetFormat>
int run(const QString &text, int previousState, const QVector<Rule> &rules,
        const QRegExp &commentStart, const QRegExp &commentEnd,
        const QTextCharFormat &commentFormat, SetFormat setFormat)
{
    for (const Rule &rule : rules) {
        QRegExp pattern = rule.pattern;
        int pos = pattern.indexIn(text);
        while (pos >= 0) {
            const int length = pattern.matchedLength();
            setFormat(pos, length, rule.format);
            // An empty match must still move on, or the search never ends.
            pos = pattern.indexIn(text, pos + qMax(length, 1));
        }
    }

    QRegExp start = commentStart;
    QRegExp end = commentEnd;
    int state = 0;
    int s = previousState == 1 ? 0 : start.indexIn(text);
    while (s >= 0) {
        // Searching the end from the opening itself makes "/*/" a whole comment.
        const int e = end.indexIn(text, s);
        int length;
        if (e < 0) {
            state = 1;
            length = text.length() - s;
        } else {
            length = e - s + end.matchedLength();
        }
        setFormat(s, length, commentFormat);
        s = start.indexIn(text, s + length);
    }
    return state;
}

} // namespace HighlighterPass

#endif
