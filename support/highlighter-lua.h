#ifndef HIGHLIGHTER_LUA_H
#define HIGHLIGHTER_LUA_H

#include "highlighter.h"

// Colours the keywords and comments of Lua text.
class HighlighterLua : public Highlighter
{
    Q_OBJECT

public:
    explicit HighlighterLua(QTextDocument *document = nullptr);
};

#endif
