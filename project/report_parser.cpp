/*
 * Reads a translation report document into one TranslationReport per source element, after
 * checking the document's header. parse opens the file and requires the start of the document, the
 * TSREPORT doctype and a TSREPORT root element, and keeps the root's source language. It hands
 * each source child to readSource, which reads a stats child through readStats and skips every
 * other child. Every path after a successful open ends in closeFile.
 */
#include "report_parser.h"


TranslationReportParser::TranslationReportParser() = default;

bool TranslationReportParser::parse(const QString &path)
{
    // Cleared first so nothing from an earlier parse survives; after a failure, reports still
    // holds the sources read before it.
    reports.clear();
    sourceLanguage.clear();
    if (!openFile(path)) {
        // The caller names the file; the message is the system's reason.
        return raiseError(openFailureReason());
    }

    bool ok = false;
    if (readNext() != StartDocument) {
        raiseError(QStringLiteral("This doesn't look like an XML file."));
    } else if (readNext() != DTD
               || text().toString().simplified() != QLatin1String("<!DOCTYPE TSREPORT>")) {
        raiseError(QStringLiteral("This doesn't look like a translation report file."));
    } else if (readNext() != StartElement || name() != QLatin1String("TSREPORT")) {
        raiseError(QStringLiteral("This doesn't look like a translation report file."));
    } else {
        sourceLanguage = attributes().value(QLatin1String("sourcelanguage")).toString();
        for (;;) {
            const TokenType token = readNext();
            if (token == EndElement) {
                if (readNext() != EndDocument)
                    raiseError(QStringLiteral("End of document expected"));
                // ok is true only when the root closed and no error was raised, including by the
                // end-of-document check just above.
                ok = !hasError();
                break;
            }
            if (token != StartElement) {
                raiseError(QStringLiteral("Element expected."));
                break;
            }
            if (name() == QLatin1String("source") ? !readSource() : !ignoreElement())
                break;
        }
    }
    closeFile();
    return ok;
}

bool TranslationReportParser::readSource()
{
    TranslationReport record;
    const QXmlStreamAttributes attrs = attributes();
    record.fileName = attrs.value(QLatin1String("filename")).toString();
    // A source's own sourcelanguage attribute wins whenever it is present, even when empty; for
    // example, a root with "en" and a source without the attribute gives "en".
    record.sourceLanguage = attrs.hasAttribute(QLatin1String("sourcelanguage"))
        ? attrs.value(QLatin1String("sourcelanguage")).toString()
        : sourceLanguage;
    record.language = attrs.value(QLatin1String("language")).toString();

    for (;;) {
        const TokenType token = readNext();
        if (token == EndElement) {
            // Appended only at the source's end tag, so a source that fails midway adds no record.
            reports.append(record);
            return true;
        }
        if (token != StartElement)
            return raiseError(QStringLiteral("Element expected."));
        if (name() == QLatin1String("stats")) {
            if (!readStats(&record))
                return false;
        } else if (!ignoreElement()) {
            return false;
        }
    }
}

bool TranslationReportParser::readStats(TranslationReport *record)
{
    const QXmlStreamAttributes attrs = attributes();
    // A missing or non-numeric count reads as 0.
    record->total = attrs.value(QLatin1String("total")).toUInt(nullptr, 10);
    record->unfinished = attrs.value(QLatin1String("unfinished")).toUInt(nullptr, 10);
    record->obsolete = attrs.value(QLatin1String("obsolete")).toUInt(nullptr, 10);
    // stats must be empty: any text or child before its end tag is an error.
    if (readNext() != EndElement || name() != QLatin1String("stats"))
        return raiseError(QStringLiteral("End of <stats> element expected."));
    return true;
}
