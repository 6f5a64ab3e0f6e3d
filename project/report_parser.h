#ifndef REPORT_PARSER_H
#define REPORT_PARSER_H

#include "xml_file_parser.h"

#include <QList>
#include <QString>

// The translation state of one translation source file.
struct TranslationReport
{
    QString fileName;
    QString sourceLanguage;
    QString language;
    unsigned int total = 0;
    unsigned int unfinished = 0;
    unsigned int obsolete = 0;
};

// Reads the translation report that the translation updater writes.
class TranslationReportParser : public XmlFileParser
{
public:
    TranslationReportParser();

    bool parse(const QString &path);

    QString sourceLanguage;
    QList<TranslationReport> reports;

private:
    bool readSource();
    bool readStats(TranslationReport *record);
};

#endif // REPORT_PARSER_H
