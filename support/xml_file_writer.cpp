/*
 * Base XML writer that sets the indentation and an editor-mode comment for every file. It saves
 * through a SaveFile so that a failed write leaves the old file untouched, and it adds helpers
 * that leave out default attributes and keep carriage returns intact. saveFile opens the file,
 * runs the subclass's save, checks both the writer's errors and the file's, and commits only when
 * neither failed.
 */
#include "xml_file_writer.h"
#include "savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

bool XmlFileWriter::isXmlText(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        // Below U+0020 only tab, LF and CR are allowed.
        if (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD)
            return false;
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
        // A complete pair is passed over as one character: U+1F600 is D83D DE00 and passes, while
        // a lone D83D, or a low half on its own, fails at the isSurrogate test.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u))
            return false;
    }
    return true;
}

XmlFileWriter::XmlFileWriter()
{
    // Each element goes on its own line, indented two spaces for each level.
    setAutoFormatting(true);
    setAutoFormattingIndent(2);
}

void XmlFileWriter::writeStartDocument()
{
    QXmlStreamWriter::writeStartDocument();
    // The stream writer writes through to the device, so the comment lands
    // right after the declaration, before the root element's line break.
    if (QIODevice *out = device())
        out->write(" <!-- -*- nxml -*- -->");
}

bool XmlFileWriter::saveFile(const QString &path)
{
    saveError.clear();
    saveWarning.clear();
    SaveFile out(path);
    out.setBackup(true);
    out.setAllowEmpty(false);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        saveError = out.errorString();
        return false;
    }
    const bool saved = save(out.file());
    // The stream writer notes failed writes to its device; so does the file.
    const bool writeFailed = hasError() || out.file()->error() != QFileDevice::NoError;
    // The device is detached before the SaveFile goes out of scope, so the writer keeps no pointer
    // to that file.
    setDevice(nullptr);
    if (!saved || writeFailed) {
        // A write error gives the file's own reason; a save() that returned false without any
        // write error gives the shorter message.
        saveError = writeFailed
            ? QCoreApplication::translate("SaveFile", "Cannot write %1: %2")
                  .arg(QDir::toNativeSeparators(path), out.file()->errorString())
            : QCoreApplication::translate("SaveFile", "Cannot write %1.").arg(QDir::toNativeSeparators(path));
        // The save is cancelled here, so the file at the path stays as it was.
        out.cancel();
        return false;
    }
    if (!out.commit()) {
        saveError = out.errorString();
        return false;
    }
    saveWarning = out.warningString();
    return true;
}

void XmlFileWriter::writeAttributeIfNotEmpty(const QString &name, const QString &value)
{
    if (!value.isEmpty())
        writeAttribute(name, value);
}

void XmlFileWriter::writeAttributeIfNotDefault(const QString &name, bool value, bool defaultValue)
{
    if (value != defaultValue)
        writeAttribute(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void XmlFileWriter::writeAttributeIfNotDefault(const QString &name, int value, int defaultValue)
{
    if (value != defaultValue)
        writeAttribute(name, QString::number(value));
}

void XmlFileWriter::writeTristateAttribute(const QString &name, Tristate value)
{
    // Every positive value is written as "true", and a negative value writes nothing.
    if (value >= 0)
        writeAttribute(name, value == 0 ? QStringLiteral("false") : QStringLiteral("true"));
}

void XmlFileWriter::writeTextElementIfNotDefault(const QString &name, const DefaultString &value)
{
    if (value.differsFromDefault())
        writeExactTextElement(name, value.value);
}

void XmlFileWriter::writeTextElementIfNotEmpty(const QString &name, const QString &text)
{
    if (!text.isEmpty())
        writeExactTextElement(name, text);
}

void XmlFileWriter::writeExactTextElement(const QString &name, const QString &text)
{
    writeStartElement(name);
    writeExactCharacters(text);
    writeEndElement();
}

void XmlFileWriter::writeExactCharacters(const QString &text)
{
    // A raw carriage return would read back as a line feed.
    const QStringList parts = text.split(QLatin1Char('\r'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            writeEntityReference(QStringLiteral("#13"));
        writeCharacters(parts.at(i));
    }
}
