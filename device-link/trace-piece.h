#ifndef VZ_TRACE_PIECE_H
#define VZ_TRACE_PIECE_H

#include <QString>
#include <QtGlobal>

#include <cstring>

// One piece of bus trace text, built in place: the trace writes a few short
// pieces for every byte it shows, which printf-style formatting would make
// its main cost. A piece longer than the buffer is cut.
class TracePiece
{
public:
    TracePiece &add(const char *text) { return add(text, int(std::strlen(text))); }
    TracePiece &add(const char *text, int length);
    TracePiece &add(char c)
    {
        if (m_size < Capacity)
            m_data[m_size++] = c;
        return *this;
    }
    // Upper-case hexadecimal with at least `digits` digits, as "%0*X".
    TracePiece &hex(quint32 value, int digits);
    // As "%lld".
    TracePiece &decimal(qint64 value);

    const char *data() const { return m_data; }
    int size() const { return m_size; }
    // The text, terminated.
    const char *text()
    {
        m_data[m_size] = '\0';
        return m_data;
    }

    // Appends what the piece's UTF-8 conversion gives: each piece is
    // converted on its own, so a lone byte of 0x80 or more becomes a
    // replacement character.
    static void appendTo(QString *line, const char *data, int length);

private:
    enum { Capacity = 255 };
    char m_data[Capacity + 1];
    int m_size = 0;
};

#endif
