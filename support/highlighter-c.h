#ifndef HIGHLIGHTER_C_H
#define HIGHLIGHTER_C_H

#include "highlighter.h"

// Colours the keywords and comments of C and C++ text.
class HighlighterC : public Highlighter
{
    Q_OBJECT

public:
    explicit HighlighterC(QTextDocument *document = nullptr);
};

#endif
