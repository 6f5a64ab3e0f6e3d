#ifndef VZ_XML_FILE_WRITER_H
#define VZ_XML_FILE_WRITER_H

#include "defaultstring.h"
#include "tristate.h"

#include <QXmlStreamWriter>

class QIODevice;

// Base of the XML file writers: fixes the look of every XML file the system
// writes and saves safely, so that a failed save never destroys the last good
// file. A subclass implements save() and is used as a local object.
class XmlFileWriter : public QXmlStreamWriter
{
public:
    XmlFileWriter();

    // Whether XML 1.0 can carry the text: no control characters but tab,
    // line feed and carriage return, no U+FFFE or U+FFFF, no half of a
    // surrogate pair (not even as a character reference).
    static bool isXmlText(const QString &text);

    // Writes the whole document to the device: setDevice, writeStartDocument,
    // the document, writeEndDocument. Returns true on success.
    virtual bool save(QIODevice *device) = 0;

    // The XML declaration followed, on the same line, by the editor-mode comment.
    void writeStartDocument();

    // Saves through path + ".tmp" and keeps the previous file as path + ".bak".
    // Any failed write, sync or rename gives false and leaves the file at the
    // path as it was; errorString() then tells why.
    bool saveFile(const QString &path);
    QString errorString() const { return saveError; }
    // After a save that put the file in place: why the previous version
    // could not be kept as path + ".bak". Empty when it was, or on failure.
    QString warningString() const { return saveWarning; }

    void writeAttributeIfNotEmpty(const QString &name, const QString &value);
    void writeAttributeIfNotDefault(const QString &name, bool value, bool defaultValue);
    void writeAttributeIfNotDefault(const QString &name, int value, int defaultValue);
    // Left out when not set; "false" for 0, "true" for any other value.
    void writeTristateAttribute(const QString &name, Tristate value);
    // The string's own value, only when it is set and differs from the default.
    void writeTextElementIfNotDefault(const QString &name, const DefaultString &value);
    void writeTextElementIfNotEmpty(const QString &name, const QString &text);
    // A text element whose carriage returns are written as character
    // references, so that the text reads back unchanged.
    void writeExactTextElement(const QString &name, const QString &text);
    // Character data written so that it reads back unchanged (see above).
    void writeExactCharacters(const QString &text);

private:
    QString saveError;
    QString saveWarning;
};

#endif
