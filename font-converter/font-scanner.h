#ifndef FONT_SCANNER_H
#define FONT_SCANNER_H

#include <QChar>
#include <QList>
#include <QObject>

#include <climits>

class Font;
class Glyph;
class QTimer;

// An ink bounding box in glyph coordinates, edges included. The empty box
// has its left and top at the largest int and its right and bottom at the
// smallest; width and height mean something only for a box with ink.
class Bounds
{
public:
    Bounds() { reset(); }

    void reset()
    {
        left = top = INT_MAX;
        right = bottom = INT_MIN;
    }
    void merge(int x, int y)
    {
        left = qMin(left, x);
        right = qMax(right, x);
        top = qMin(top, y);
        bottom = qMax(bottom, y);
    }
    void merge(const Bounds &other)
    {
        if (other.isEmpty())
            return;
        merge(other.left, other.top);
        merge(other.right, other.bottom);
    }
    bool isEmpty() const { return left > right || top > bottom; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }

    int left;
    int right;
    int top;
    int bottom;
};

// The ink box of a glyph; empty for a glyph without image or ink.
void scanGlyph(const Glyph &glyph, Bounds &box);

// Measures the font in the background, one glyph per turn of the event loop
// in two passes: the first sets each glyph's bearings and finds the core
// rectangle and the width extremes, the second lists the characters at the
// extremes. Any edit restarts it through scanFont.
class FontScanner : public QObject
{
    Q_OBJECT

public:
    explicit FontScanner(Font *font, QObject *parent = nullptr);

    // Processes events other than user input until the scan is complete.
    void waitScan();

public slots:
    void scanFont();

signals:
    void scanStarted();
    void scanDone();

private slots:
    void nextGlyph();

private:
    void firstPass(Glyph &glyph);
    void secondPass(const Glyph &glyph);

    Font *font;
    QTimer *timer;
    Bounds inkUnion;
    int index = 0;
    QList<QChar> characters;
    int pass = 0;
    int tallest = 0;
};

#endif
