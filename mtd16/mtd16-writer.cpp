/*
 * Turns a tree of Item entries into bytes and delivers them to memory, to standard output or to a
 * file. The public write and encode calls clear errorText, pick a destination and go through run,
 * which points device at it, resets the short-write flag, calls the subclass's writeDefinitions
 * and then sets device back to null. WriterXml first refuses any tree whose names or comments XML
 * cannot carry, then walks the tree recursively with a QXmlStreamWriter, using level for
 * indentation. itemLabel and describeItem build the item names that error messages use.
 */
#include "mtd16-writer.h"

#include "savefile.h"
#include "xml_file_writer.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamWriter>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace MTD16 {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The reason a write to `file` failed. After a short write (a disk that
// fills up) the file keeps no reason of its own; writing the rest once more
// fails at once and with the system's reason.
QString writeError(QFileDevice &file)
{
    file.flush();
    return file.errorString();
}

} // namespace

bool isXmlText(const QString &text)
{
    return XmlFileWriter::isXmlText(text);
}

const Item *findNonXmlText(const Item *item)
{
    // The item is checked before its children, so the result is the first offender in file order.
    if (!isXmlText(item->name) || !isXmlText(item->comment))
        return item;
    for (const Item *c : item->children) {
        if (const Item *found = findNonXmlText(c))
            return found;
    }
    return nullptr;
}

namespace {

// An entry by its name, else its code, else its row among its siblings.
QString itemLabel(const Item *item)
{
    // A name that fails isXmlText is passed over, so the label falls back to the code or the row.
    if (!item->name.isEmpty() && isXmlText(item->name))
        return QStringLiteral("\"%1\"").arg(item->name);
    if (item->hasId)
        return item->formatId();
    // The row is shown counting from one: row() of 0 gives "at row 1".
    return QStringLiteral("at row %1").arg(item->row() + 1);
}

} // namespace

QString describeItem(const Item *item)
{
    // Indexed by the item's type value; Root and any value outside 0..5 all give "the
    // definitions".
    static const char *const kinds[] = { "the definitions", "tag", "enum list", "enum", "bit list", "bit" };
    const int type = int(item->type);
    if (type == Root || type < 0 || type > 5)
        return QLatin1String(kinds[0]);
    // Comment entries are called "comment" whatever their type; the loop then names only the
    // nearest Tag ancestor and stops there.
    QString text = QLatin1String(item->isComment() ? "comment" : kinds[type]) + QLatin1Char(' ') + itemLabel(item);
    for (const Item *p = item->parent; p; p = p->parent) {
        if (p->type == Tag) {
            text += QStringLiteral(" of tag ") + itemLabel(p);
            break;
        }
    }
    return text;
}

namespace {

// Why the tree cannot be written as XML; empty when it can.
QString nonXmlReason(const Item *top)
{
    const Item *item = findNonXmlText(top);
    if (!item)
        return QString();
    // A comment entry's whole text is its comment, so describeItem alone names it; otherwise a
    // good name means the comment failed, e.g. a tag "Colour" with a bad comment gives "the
    // comment of tag "Colour" holds characters that XML cannot carry".
    const QString where = item->isComment() && item->type != Root
        ? describeItem(item)
        : QStringLiteral("%1 of %2").arg(QLatin1String(isXmlText(item->name) ? "comment" : "name"), describeItem(item));
    return QStringLiteral("the %1 holds characters that XML cannot carry").arg(where);
}

} // namespace

// ---------------------------------------------------------------- Writer

Writer::Writer() = default;

Writer::~Writer() = default;

QString Writer::formatError() const
{
    return errorText;
}

void Writer::setIndent(int first, int second)
{
    // Negative counts clamp to no indent.
    firstIndent = QString(qMax(first, 0), QLatin1Char(' '));
    secondIndent = QString(qMax(second, 0), QLatin1Char(' '));
}

void Writer::write(const QString &s)
{
    if (!device)
        return;
    const QByteArray bytes = s.toUtf8();
    // A short or failed write only sets the flag; writing goes on and run reports the failure at
    // the end.
    if (device->write(bytes) != bytes.size())
        m_writeFailed = true;
}

bool Writer::run(const Item *top, QIODevice *out)
{
    if (!top) {
        errorText = QStringLiteral("no definitions");
        return false;
    }
    device = out;
    m_writeFailed = false;
    // A subclass that returns true after a short write still fails here.
    const bool ok = writeDefinitions(top) && !m_writeFailed;
    // Outside run, write(text) finds no device and does nothing.
    device = nullptr;
    return ok;
}

QByteArray Writer::encode(const Item *top)
{
    errorText.clear();
    QByteArray data;
    QBuffer buffer(&data);
    // Text mode turns line feeds into the platform's line ends, as the file and standard output
    // paths do.
    buffer.open(QIODevice::WriteOnly | QIODevice::Text);
    const bool ok = run(top, &buffer);
    buffer.close();
    // On failure the caller gets an empty array, with any reason in errorText.
    return ok ? data : QByteArray();
}

bool Writer::write(const Item *top, const QString &fileName)
{
    errorText.clear();
    // "-" always means standard output, so a file literally named "-" cannot be written through
    // this call.
    if (fileName == QLatin1String("-"))
        return writeStandardOutput(top);
    return writeFile(top, fileName);
}

bool Writer::writeStandardOutput(const Item *top)
{
    // Empties the C stdio buffer first so anything printed earlier through stdout comes out before
    // the tree.
    std::fflush(stdout);
    QFile out;
    // DontCloseHandle leaves descriptor 1 open when out is destroyed.
    if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::DontCloseHandle)) {
        errorText = QStringLiteral("Failed to open output file -.");
        return false;
    }
    const bool ok = run(top, &out);
    if (!ok || out.error() != QFileDevice::NoError || !out.flush()) {
        // The device's own reason is preferred when the device reports an error or the subclass
        // gave none; otherwise the subclass's text is used.
        const QString why = out.error() != QFileDevice::NoError || errorText.isEmpty() ? writeError(out) : errorText;
        errorText = QStringLiteral("Failed to write to standard output: %1.").arg(why);
        return false;
    }
    // Pipes and terminals cannot be synced; only a regular file is.
    if (::fsync(STDOUT_FILENO) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        errorText = QStringLiteral("Failed to write to standard output: %1.").arg(systemError(errno));
        return false;
    }
    return true;
}

// The file is saved whole or not at all (see SaveFile): a device or pipe is
// written in place, anything else replaced only by a complete new file.
bool Writer::writeFile(const Item *top, const QString &fileName)
{
    SaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        errorText = QLatin1String("Failed to open output file ") + fileName + QLatin1Char('.');
        return false;
    }
    const bool ok = run(top, out.file());
    // The device error is checked before ok, so the system's reason wins over the subclass's.
    if (out.file()->error() != QFileDevice::NoError) {
        errorText = QStringLiteral("Failed to write output file %1: %2.").arg(fileName, writeError(*out.file()));
        return false;
    }
    if (!ok) {
        // The subclass may have told why.
        errorText = errorText.isEmpty()
            ? QLatin1String("Failed to write output file ") + fileName + QLatin1Char('.')
            : QStringLiteral("Failed to write output file %1: %2.").arg(fileName, errorText);
        return false;
    }
    // commit can fail at the rename or at an earlier step; failedStep picks "replace" or "write"
    // for the message.
    if (!out.commit()) {
        errorText = (out.failedStep() == SaveFile::RenameStep ? QStringLiteral("Failed to replace output file %1: %2.")
                                                               : QStringLiteral("Failed to write output file %1: %2."))
                        .arg(fileName, out.failureReason());
        return false;
    }
    return true;
}

// ------------------------------------------------------------- WriterXml

WriterXml::WriterXml() = default;

WriterXml::~WriterXml() = default;

bool WriterXml::writeDefinitions(const Item *top)
{
    // Refuse before writing anything, so no output is cut short.
    const QString reason = nonXmlReason(top);
    if (!reason.isEmpty()) {
        errorText = reason;
        return false;
    }
    // A new stream writer per run, reset at the end, so no state carries over from one run to the
    // next.
    xml = std::make_unique<QXmlStreamWriter>(device);
    xml->setAutoFormatting(false);
    xml->setCodec("UTF-8");
    // Level 1 puts the top element at column zero, since writeIndent adds 2 * (level - 1) spaces.
    level = 1;
    xml->writeStartDocument(QStringLiteral("1.0"));
    // The mode line is sent straight to the device with Writer::write rather than through xml.
    write(QStringLiteral(" <!-- -*- nxml -*- -->"));
    // Only the root's comment becomes the doctype; writeItemAttributes leaves it out of the root's
    // attributes.
    if (top->type == Root && !top->comment.isEmpty())
        xml->writeDTD(top->comment);
    writeItem(top);
    xml->writeCharacters(QStringLiteral("\n"));
    // hasError covers write failures that the stream writer sees; short writes through
    // Writer::write are caught by run.
    const bool failed = xml->hasError();
    xml.reset();
    return !failed;
}

void WriterXml::writeIndent()
{
    // For example level 3 gives a line feed and four spaces.
    xml->writeCharacters(QLatin1Char('\n') + QString(2 * qMax(level - 1, 0), QLatin1Char(' ')));
}

bool WriterXml::writeItem(const Item *item)
{
    static const char *const elements[] = { "mtd16", "tag", "enums", "enum", "bits", "bit" };
    // Comment entries become XML comments on their own line, and newline entries a bare line feed,
    // so blank lines come back out.
    if (item->isComment()) {
        writeIndent();
        xml->writeComment(encodeComment(item->comment));
        return true;
    }
    if (item->isNewline()) {
        xml->writeCharacters(QStringLiteral("\n"));
        return true;
    }
    // A type outside the table writes nothing and returns false, so it does not count as a written
    // child for the parent's closing indent.
    if (int(item->type) < 0 || int(item->type) > 5)
        return false;
    writeIndent();
    xml->writeStartElement(QLatin1String(elements[item->type]));
    writeItemAttributes(item);
    // When no child is written the end tag follows on the same line; otherwise it goes on its own
    // indented line.
    bool wroteChild = false;
    ++level;
    for (const Item *c : item->children)
        wroteChild |= writeItem(c);
    --level;
    if (wroteChild)
        writeIndent();
    xml->writeEndElement();
    return true;
}

void WriterXml::writeItemAttributes(const Item *item)
{
    // The letter is looked up by the mode's value; values outside Signed..Binary add no letter.
    static const char modeLetters[] = " duxoy";
    if (!item->name.isEmpty())
        xml->writeAttribute(QStringLiteral("name"), item->name);
    if (item->hasId)
        xml->writeAttribute(QStringLiteral("id"), idText(item));
    if (item->type != Root && !item->comment.isEmpty())
        xml->writeAttribute(QStringLiteral("comment"), item->comment);
    if (item->secure)
        xml->writeAttribute(QStringLiteral("secure"), QStringLiteral("true"));
    // Uses the stored field, not the displayMode() method that idText calls.
    const DisplayMode &mode = item->ItemData::displayMode;
    QString display = mode.digits > 0 ? QString::number(mode.digits) : QString();
    if (mode.mode >= DisplayMode::Signed && mode.mode <= DisplayMode::Binary)
        display += QLatin1Char(modeLetters[mode.mode]);
    // A digit count without a mode is kept too, so it reads back the same.
    if (!display.isEmpty())
        xml->writeAttribute(QStringLiteral("display"), display);
}

QString WriterXml::idText(const Item *item)
{
    // Tag ids always take formatId's form, whatever the display mode.
    if (item->type == Tag)
        return item->formatId();
    DisplayMode mode = item->displayMode();
    switch (mode.mode) {
    case DisplayMode::Hex:
    case DisplayMode::Octal:
    case DisplayMode::Binary:
        // Zeros after the prefix read back unchanged.
        return formatNumber(item->id, mode);
    case DisplayMode::Unsigned:
        // Fill is dropped because a leading zero reads back as octal: id 10 with 3 digits would
        // give "010", which reads back as 8.
        mode.digits = 0;
        return formatNumber(item->id, mode);
    default:
        // Decimal without fill: a leading zero would read as octal.
        return QString::number(qint64(item->id));
    }
}

QString WriterXml::encodeComment(const QString &comment)
{
    // Encoding is needed when the text holds "--" or ends in '-', which XML comments forbid, or
    // starts with a backslash, which would look encoded; "a--b" becomes "\a-\-\b".
    const bool plain = !comment.contains(QLatin1String("--")) && !comment.endsWith(QLatin1Char('-'))
        && !comment.startsWith(QLatin1Char('\\'));
    if (plain)
        return comment;
    QString out(QLatin1Char('\\'));
    out.reserve(comment.size() * 2 + 1);
    for (QChar c : comment) {
        out += c;
        if (c == QLatin1Char('\\') || c == QLatin1Char('-'))
            out += QLatin1Char('\\');
    }
    return out;
}

} // namespace MTD16
