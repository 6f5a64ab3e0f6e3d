// Fuzz target: any bytes through the XML reader base, driven the way the
// file readers drive it (typed attributes, element text, skipping).
#include "xml_file_parser.h"

#include <QBuffer>
#include <QByteArray>
#include <cstddef>
#include <cstdint>

static void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

// A recursive-descent reader of an arbitrary tree: element names pick the
// operation, so the corpus can aim at each one.
static bool readElement(XmlFileParser &parser, int level)
{
    parser.tristateAttribute("Enabled");
    parser.intAttribute("Verbose", -1);
    parser.boolAttribute("Flag", false);
    if (parser.hasError())
        return false;
    const QStringRef name = parser.name();
    if (name == QLatin1String("text")) {
        parser.readCharacters();
        return !parser.hasError();
    }
    if (name == QLatin1String("skip"))
        return parser.skipElement();
    if (name == QLatin1String("unknown") || level > 50)
        return parser.ignoreElement();
    for (;;) {
        switch (parser.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!readElement(parser, level + 1))
                return false;
            break;
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::Characters:
            break;
        default:
            return parser.raiseError(QStringLiteral("unexpected token"));
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    XmlFileParser parser;
    parser.setDevice(&buffer);
    if (parser.readNext() == QXmlStreamReader::StartDocument)
        parser.readNext();
    if (parser.tokenType() == QXmlStreamReader::StartElement) {
        if (parser.name() == QLatin1String("root"))
            parser.expectStartElement("root");
        readElement(parser, 0);
    }
    parser.expectNextEndElement("root");
    (void)parser.errorString();
    parser.setDevice(nullptr);
    return 0;
}
