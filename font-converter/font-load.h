#ifndef FONT_LOAD_H
#define FONT_LOAD_H

#include <QByteArray>

class QIODevice;
class QImage;

// Code page 437 to Unicode for the dot-and-hash text fonts, with the euro
// sign at 0x80 and the triangles U+25B6 and U+25C0 at 0x10 and 0x11.
extern const unsigned short (&cp437_euro_map)[256];

// The next line of the device, with its line end, that does not begin with
// ";"; empty at the end.
QByteArray nextLine(QIODevice *device);

// One row of a dot-and-hash glyph ("." blank, "#" ink) into the given row
// of the image; the row ends at a line end, a zero byte or the end of the
// line. Its width, or -1 when the line holds another character. Pixels
// outside the image are counted but not set.
int decodeFXTLine(QImage *image, int row, const QByteArray &line);

#endif
