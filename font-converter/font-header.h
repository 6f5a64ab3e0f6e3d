#ifndef FONT_HEADER_H
#define FONT_HEADER_H

#include <QByteArray>

// The header of the controllers' font files: 16 bytes for the small formats
// (mode 1 "cfn", mode 2 "tfn"), 64 bytes for the large format (mode 3).
class FontHeader
{
public:
    FontHeader() = default;

    int structsize() const { return mode == 3 ? 64 : 16; }

    // Parse and validate; false when the data holds no such header.
    bool decodeSmall(const QByteArray &data);
    bool decodeLarge(const QByteArray &data);
    bool decode(const QByteArray &data);

    QByteArray encodeSmall() const;
    QByteArray encodeLarge() const;
    QByteArray encode() const;

    // The checks that decoding applies to the fields of either layout.
    bool isValid() const;

    void dump() const;

    int length = 0;
    int mode = 0;
    int maxwidth = 0;
    int minwidth = 0;
    int height = 0;
    int first_char = 0;
    int last_char = 0;
    int baseline = 0;
    int bytes_per_column = 0;
    int char_table_offset = 0;
    int unicode_table_offset = 0;
    int name_offset = 0;
};

#endif
