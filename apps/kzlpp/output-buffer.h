// A growing byte buffer whose appends are cheap enough for one call per token:
// the engine writes every token of its output, and of every macro text it
// rescans, through one of these.
#pragma once

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <memory>

class OutputBuffer
{
public:
    OutputBuffer() = default;
    OutputBuffer(const OutputBuffer &) = delete;
    OutputBuffer &operator=(const OutputBuffer &) = delete;

    void append(char c)
    {
        if (m_size == m_capacity)
            grow(1);
        m_data[m_size++] = c;
    }
    void append(const char *bytes, int n)
    {
        if (n <= 0)
            return;
        if (n > m_capacity - m_size)
            grow(n);
        std::memcpy(m_data.get() + m_size, bytes, size_t(n));
        m_size += n;
    }
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    void appendRepeated(char c, int n)
    {
        if (n <= 0)
            return;
        if (n > m_capacity - m_size)
            grow(n);
        std::memset(m_data.get() + m_size, c, size_t(n));
        m_size += n;
    }

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const char *data() const { return m_data.get(); }
    void clear() { m_size = 0; }
    void reserve(int n)
    {
        if (n > m_capacity)
            grow(n - m_size);
    }
    QByteArray toByteArray() const { return QByteArray(m_data.get(), m_size); }

private:
    // Sizes stay far below 2 GiB: the top buffer is flushed at a fixed size
    // and macro texts are bounded by the expansion budget.
    void grow(int need)
    {
        const int capacity = std::max({m_capacity * 2, m_size + need, 64});
        std::unique_ptr<char[]> bigger(new char[size_t(capacity)]);
        if (m_size > 0)
            std::memcpy(bigger.get(), m_data.get(), size_t(m_size));
        m_data = std::move(bigger);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    int m_size = 0;
    int m_capacity = 0;
};
