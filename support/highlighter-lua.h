#ifndef HIGHLIGHTER_LUA_H
#define HIGHLIGHTER_LUA_H

#include <QRegExp>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

class QTextDocument;

// Colours the keywords and comments of Lua text.
class HighlighterLua : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    struct HighlightingRule
    {
        QRegExp pattern;
        QTextCharFormat format;
    };

    explicit HighlighterLua(QTextDocument *document = nullptr);

protected:
    void highlightBlock(const QString &text) override;

private:
    QVector<HighlightingRule> rules;
    QTextCharFormat commentFormat;
    QRegExp commentStart;
    QRegExp commentEnd;
};

#endif
