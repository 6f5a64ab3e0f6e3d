// The hash of the engine's tables of names (macros, kept expansions), and
// byte arrays seen as the names they hold.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <string_view>

// FNV-1a: a few instructions per byte, and the names of a Lua source are
// short.
struct NameHash
{
    size_t operator()(std::string_view name) const
    {
        size_t h = 14695981039346656037ull;
        for (const char c : name)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h;
    }
};

inline std::string_view nameView(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}
