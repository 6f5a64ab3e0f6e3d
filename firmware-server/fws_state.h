#ifndef FWS_STATE_H
#define FWS_STATE_H

#include <QByteArray>
#include <QMetaType>

// A device's configuration image: a buffer of exactly 4096 bytes and the
// number of bytes in use. The registry store works on its buffer.
class FWSClientRegistry
{
public:
    enum { Size = 4096 };

    FWSClientRegistry();
    FWSClientRegistry(const FWSClientRegistry &other);
    FWSClientRegistry &operator=(const FWSClientRegistry &other);
    ~FWSClientRegistry();

    // Takes the first 4096 bytes at most; the used length becomes their
    // number, bytes beyond stay as they were.
    FWSClientRegistry &operator=(const QByteArray &bytes);
    // Equal used lengths and equal used bytes.
    bool operator==(const FWSClientRegistry &other) const;
    bool operator!=(const FWSClientRegistry &other) const { return !(*this == other); }

    unsigned char *buffer() { return buf; }
    const unsigned char *buffer() const { return buf; }
    unsigned usedLength() const { return used; }
    void setUsedLength(unsigned n);

    // Adds the default entries that a device image must hold; values the
    // image already has are kept.
    void initConfig();

private:
    unsigned char *buf;
    unsigned used = 0;
};

Q_DECLARE_METATYPE(FWSClientRegistry)

#endif
