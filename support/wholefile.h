#ifndef VZ_WHOLEFILE_H
#define VZ_WHOLEFILE_H

#include <QFile>

// A file whose writes are whole or fail with the system's reason. A plain
// QFile reports a write that stops part-way (a full disk, a size limit) as a
// shorter count without a reason, and one that goes past its buffer not even
// as an error, so a caller that does not compare counts keeps a cut file.
class WholeFile : public QFile
{
public:
    using QFile::QFile;

    // Whether a write failed since the file was opened: a later write that
    // succeeds does not make the file whole again.
    bool broken() const { return failed; }

    // Flushes the buffer. QFile's flush keeps no reason when it stops
    // part-way; a second try either writes the rest or fails with it.
    bool flushWhole() { return flush() || flush(); }

    // Closing ends what broken() tells (every open follows a close).
    void close() override;

protected:
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool failed = false;
};

#endif
