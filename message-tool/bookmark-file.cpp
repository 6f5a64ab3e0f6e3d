/*
 * Reads and writes bookmark lists as XML whose root mtdbm holds bookmark and separator elements.
 * BookmarkParser clears the list and then builds one QAction per element from its text, tooltip,
 * message (stored as the action's data), Base64 PNG icon and portable-text shortcut. Unknown
 * content raises warnings and is skipped, and any error empties the list again. BookmarkWriter
 * first checks that each action's strings can be carried by XML and then writes the document; the
 * file variant builds the document in memory, hands it to SaveFile with a backup, and turns a
 * failed commit step into a message that names the paths involved.
 */
#include "bookmark-file.h"

#include "bookmark-list.h"
#include "icon-image.h"
#include "savefile.h"
#include "xml_file_writer.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QXmlStreamWriter>

namespace {

// A shortcut in portable text; strokes that name no key are left out, so
// that what is read is what a later save writes.
QKeySequence readShortcut(const QString &text)
{
    const QKeySequence parsed = QKeySequence::fromString(text, QKeySequence::PortableText);
    int keys[4] = { 0, 0, 0, 0 };
    int n = 0;
    // Kept strokes are packed to the front and unused slots stay 0. Strokes [Ctrl+A, unknown, B]
    // give QKeySequence(Ctrl+A, B, 0, 0). The mask strips modifiers, so Ctrl+unknown is dropped as
    // well.
    for (int i = 0; i < parsed.count(); ++i) {
        const int key = parsed[uint(i)];
        if (key != 0 && (key & ~Qt::KeyboardModifierMask) != Qt::Key_unknown)
            keys[n++] = key;
    }
    return QKeySequence(keys[0], keys[1], keys[2], keys[3]);
}

// The icon as PNG in Base64: the picture at the first size the icon offers.
QString iconText(const QIcon &icon)
{
    // An icon without sizes or pixmap, or one that fails to encode as PNG, gives an empty string;
    // the writer then leaves out the icon element.
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.isEmpty())
        return QString();
    const QPixmap pixmap = icon.pixmap(sizes.first(), QIcon::Normal, QIcon::Off);
    if (pixmap.isNull())
        return QString();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!pixmap.toImage().save(&buffer, "PNG"))
        return QString();
    return QString::fromLatin1(png.toBase64());
}

// A carriage return in element text would come back as a line feed, since
// readers normalise line ends: it is written as a character reference.
void writeTextElement(QXmlStreamWriter &xml, const QString &name, const QString &text)
{
    xml.writeStartElement(name);
    int from = 0;
    // Each carriage return splits the text. "a\rb" writes "a", then the reference &#13;, then "b".
    for (int cr = text.indexOf(QLatin1Char('\r')); cr >= 0; cr = text.indexOf(QLatin1Char('\r'), from)) {
        xml.writeCharacters(text.mid(from, cr - from));
        xml.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    xml.writeCharacters(text.mid(from));
    xml.writeEndElement();
}

bool fitsXml(const QAction *action)
{
    // XML 1.0 cannot carry every character a user may type.
    return XmlFileWriter::isXmlText(action->text()) && XmlFileWriter::isXmlText(action->toolTip())
        && XmlFileWriter::isXmlText(action->data().toString())
        && XmlFileWriter::isXmlText(action->shortcut().toString(QKeySequence::PortableText));
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

BookmarkParser::BookmarkParser(BookmarkList *list)
    : m_list(list)
{
}

BookmarkParser::~BookmarkParser() = default;

bool BookmarkParser::parser()
{
    // The list is cleared first, so nothing from an earlier read survives. Comments and whitespace
    // are skipped, so the first two tokens must be the document start and the mtdbm root.
    m_list->clear();
    if (readNext(SkipCommentsAndSpace) != StartDocument) {
        raiseError(tr("This doesn't look like an XML file."));
        return false;
    }
    if (readNext(SkipCommentsAndSpace) != StartElement || name() != QLatin1String("mtdbm")) {
        raiseError(tr("This doesn't look like a bookmark file."));
        return false;
    }
    bool reading = true;
    // Reads the root's direct children until the root's end tag. An unknown element raises only a
    // warning and is skipped, so reading goes on.
    while (reading && !hasError()) {
        switch (readNext(SkipCommentsAndSpace)) {
        case EndElement:
            reading = false;
            break;
        case StartElement:
            if (name() == QLatin1String("bookmark")) {
                parseBookmark();
            } else if (name() == QLatin1String("separator")) {
                parseSeparator();
            } else {
                raiseUnexpectedElementWarning(QStringLiteral("<bookmark>"));
                skipElement();
            }
            break;
        case Characters:
            raiseUnexpectedCharactersWarning();
            break;
        case EndDocument:
            raiseUnexpectedEndError();
            reading = false;
            break;
        default:
            // A malformed document keeps the reader's own error.
            if (!hasError())
                raiseStartElementExpectedError();
            reading = false;
            break;
        }
    }
    if (!hasError())
        return true;
    // On any error the list is emptied again, so a caller never keeps a partly read list.
    m_list->clear();
    return false;
}

bool BookmarkParser::otherContent(QXmlStreamReader::TokenType token)
{
    // Tells a child's reading loop whether to continue: yes after skipping an unknown element (as
    // far as skipElement succeeds) or stray text; no at the child's own end tag or on an error.
    switch (token) {
    case EndElement:
        return false;
    case StartElement:
        raiseUnexpectedElementWarning(QString());
        return skipElement();
    case Characters:
        raiseUnexpectedCharactersWarning();
        return true;
    case EndDocument:
        raiseUnexpectedEndError();
        return false;
    default:
        if (!hasError())
            raiseStartElementExpectedError();
        return false;
    }
}

void BookmarkParser::parseSeparator()
{
    auto *action = new QAction(nullptr);
    action->setSeparator(true);
    m_list->addAction(action);
    // Whatever a separator element contains is read up to its end tag and ignored.
    while (!hasError() && otherContent(readNext(SkipCommentsAndSpace))) {
    }
}

void BookmarkParser::parseBookmark()
{
    auto *action = new QAction(nullptr);
    const QString objectName = attributes().value(QLatin1String("name")).toString();
    action->setObjectName(objectName);
    // The action stays a separator unless a non-empty text element is read. Without a name
    // attribute, the object name follows the text.
    action->setSeparator(true);
    while (!hasError()) {
        const TokenType token = readNext(SkipCommentsAndSpace);
        if (token == StartElement && name() == QLatin1String("text")) {
            const QString text = readCharacters();
            action->setText(text);
            if (objectName.isEmpty())
                action->setObjectName(text);
            action->setSeparator(text.isEmpty());
        } else if (token == StartElement && name() == QLatin1String("tooltip")) {
            action->setToolTip(readCharacters());
        } else if (token == StartElement && name() == QLatin1String("message")) {
            action->setData(readCharacters());
        } else if (token == StartElement && name() == QLatin1String("icon")) {
            readIcon(action);
        } else if (token == StartElement && name() == QLatin1String("shortcut")) {
            action->setShortcut(readShortcut(readCharacters()));
        } else if (!otherContent(token)) {
            break;
        }
    }
    // The action is added even when reading stopped on an error; parser() then clears the whole
    // list.
    m_list->addAction(action);
}

void BookmarkParser::readIcon(QAction *action)
{
    const QString content = readCharacters();
    // An empty icon element leaves the action without an icon and raises no warning; undecodable
    // data raises only a warning, so the bookmark is kept.
    if (content.isEmpty())
        return;
    QByteArray bytes = QByteArray::fromBase64(content.toLatin1());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QImage image = IconImage::read(&buffer);
    if (image.isNull())
        raiseWarning(tr("Invalid icon data"));
    else
        action->setIcon(QIcon(QPixmap::fromImage(image)));
}

bool BookmarkWriter::write(const BookmarkList *list, QIODevice *device)
{
    // Every action is checked before any output, so nothing is written for a list that cannot be
    // stored.
    for (int i = 0; i < list->count(); ++i) {
        if (!fitsXml(list->action(i))) {
            m_errorString = tr("Bookmark %1 holds a character that a bookmark file cannot hold.").arg(i + 1);
            return false;
        }
    }
    QXmlStreamWriter xml(device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument(QStringLiteral("1.0"));
    // This comment goes straight to the device rather than through the XML writer, so its write
    // result is checked on its own.
    const QByteArray mode(" <!-- -*- nxml -*- -->");
    const bool wroteMode = device->write(mode) == mode.size();
    xml.writeStartElement(QStringLiteral("mtdbm"));
    for (int i = 0; i < list->count(); ++i) {
        const QAction *action = list->action(i);
        const QString text = action->text();
        const QString toolTip = action->toolTip();
        const QString message = action->data().toString();
        const QString icon = iconText(action->icon());
        const QString shortcut = action->shortcut().toString(QKeySequence::PortableText);
        // A bookmark with no text, tooltip, message or icon is written as an empty separator
        // element, and any shortcut it has is not written.
        if (text.isEmpty() && toolTip.isEmpty() && message.isEmpty() && icon.isEmpty()) {
            xml.writeEmptyElement(QStringLiteral("separator"));
            continue;
        }
        xml.writeStartElement(QStringLiteral("bookmark"));
        if (!text.isEmpty())
            writeTextElement(xml, QStringLiteral("text"), text);
        // A tooltip equal to the text is left out; reading the file back then gives a bookmark
        // with no tooltip of its own.
        if (!toolTip.isEmpty() && toolTip != text)
            writeTextElement(xml, QStringLiteral("tooltip"), toolTip);
        if (!message.isEmpty())
            writeTextElement(xml, QStringLiteral("message"), message);
        // Base64 contains no carriage return, so the plain writer call is enough here.
        if (!icon.isEmpty())
            xml.writeTextElement(QStringLiteral("icon"), icon);
        if (!shortcut.isEmpty())
            writeTextElement(xml, QStringLiteral("shortcut"), shortcut);
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    if (!wroteMode || xml.hasError()) {
        m_errorString = device->errorString();
        return false;
    }
    m_errorString.clear();
    return true;
}

bool BookmarkWriter::write(const BookmarkList *list, const QString &fileName)
{
    // The document is made in memory first: what cannot be written fails
    // before the file is touched.
    QByteArray document;
    QBuffer buffer(&document);
    buffer.open(QIODevice::WriteOnly);
    if (!write(list, &buffer))
        return false;
    // The warning is cleared only once the document is complete, so a list that fails to serialise
    // leaves the previous warning in place.
    m_warningString.clear();
    SaveFile file(fileName);
    file.setBackup(true);
    file.setWaitForReader(false);
    // Unbuffered, so that a short write meets the system's reason at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !file.writeAll(document)) {
        m_errorString = file.errorString();
        return false;
    }
    if (file.commit()) {
        m_errorString.clear();
        m_warningString = file.warningString();
        return true;
    }
    // The failed commit step picks a message that names its paths with native separators.
    switch (file.failedStep()) {
    case SaveFile::RemoveBackupStep:
        m_errorString = tr("Could not delete old backup %1: %2").arg(native(file.backupPath()), file.failureReason());
        break;
    case SaveFile::BackupStep:
        m_errorString = tr("Could not rename %1 to %2: %3")
                            .arg(native(fileName), native(file.backupPath()), file.failureReason());
        break;
    case SaveFile::RenameStep:
        m_errorString = tr("Could not rename %1 to %2: %3")
                            .arg(native(file.temporaryPath()), native(fileName), file.failureReason());
        break;
    default:
        m_errorString = file.errorString();
        break;
    }
    return false;
}
