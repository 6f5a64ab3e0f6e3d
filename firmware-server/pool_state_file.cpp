/*
 * Reads the parts of a pool state file that both readers parse the same way. readRoot checks the
 * start of the document and the root element's name and namespace. readReset turns a Reset
 * element's attributes, chosen by its Mode, into a ResetSpec. The ResetRead it returns tells the
 * caller whether it must still skip to the element's end tag.
 */
#include "pool_state_file.h"

#include "constants.h"
#include "mac.h"
#include "reset.h"
#include "xml_file_parser.h"

bool PoolStateFile::readRoot(XmlFileParser &reader)
{
    if (reader.readNext() != QXmlStreamReader::StartDocument)
        return reader.raiseError(tr("This doesn't look like an XML file."));
    // The token right after the start of the document must be the root's start tag.
    if (reader.readNext() != QXmlStreamReader::StartElement
        || reader.name() != QLatin1String("VantrelFirmwareServer")
        || reader.namespaceUri() != QLatin1String(Vz::PoolStateNamespace))
        return reader.raiseError(tr("This doesn't look like a state file."));
    return true;
}

PoolStateFile::ResetRead PoolStateFile::readReset(XmlFileParser &reader, const Mac &mac, ResetSpec *spec)
{
    const QXmlStreamAttributes attrs = reader.attributes();
    const auto text = [&attrs](const char *name) { return attrs.value(QLatin1String(name)).toString(); };
    *spec = ResetSpec();
    spec->pin = text("Value");
    const QString mode = text("Mode");
    if (mode == QLatin1String("MAC")) {
        spec->mode = ResetSpec::MAC;
        spec->location = text("Location");
        // A MAC entry without a Location targets the device's own MAC.
        if (spec->location.isEmpty())
            spec->location = mac.toString();
        return Inside;
    }
    if (mode == QLatin1String("Serial")) {
        spec->mode = ResetSpec::Serial;
        spec->location = text("Location");
        spec->pin = text("Pin");
        return Inside;
    }
    if (mode == QLatin1String("TCP")) {
        spec->mode = ResetSpec::TCP;
        spec->location = text("Location");
        // The text line is the element's text; an empty element keeps Value.
        const QXmlStreamReader::TokenType type = reader.readNext();
        // An empty element such as <Reset Mode="TCP"/> ends here and keeps Value as the pin.
        if (type == QXmlStreamReader::EndElement)
            return AtEnd;
        if (type != QXmlStreamReader::Characters) {
            // An error the reader already holds keeps its own message.
            if (!reader.hasError())
                reader.raiseError(tr("Characters expected"));
            return Failed;
        }
        spec->pin = reader.text().toString().trimmed();
        return Inside;
    }
    // A missing Mode and an unknown Mode both fail, each with its own message.
    if (mode.isEmpty())
        reader.raiseError(tr("Reset mode not given"));
    else
        reader.raiseError(tr("Reset mode %1 not valid").arg(mode));
    return Failed;
}
