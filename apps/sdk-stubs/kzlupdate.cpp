// kzlupdate, the stand-in of the SDK's translation updater for Lua: collects
// the texts of tr("...") calls from Lua sources into Qt translation files
// (".ts", which lrelease compiles) and writes a translation report.
//
//     kzlupdate [--clearobsolete] [--xml-report <file>] [-B <base folder>]
//               [--source-language <lang>]
//               {--target-language <lang> | --ts <file>}... [<source>...]
//
// Each source file is one context, named by its path below the base folder
// (or by its file name). Texts of a named source that are gone from it become
// obsolete; contexts of sources not named stay as they are. Translations are
// kept. --clearobsolete drops the obsolete texts.

#include "stubtool.h"

#include "boundedread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const char Tool[] = "kzlupdate";
const char Usage[] =
    "kzlupdate [--clearobsolete] [--xml-report <file>] [-B <base>] [--source-language <lang>] "
    "{--target-language <lang> | --ts <file>}... [<source>...]";

// One text of a context, as read from a translation file or found in a source; messages of a
// context are matched by `source` alone, so the comment and translation follow the text.
struct Message
{
    QString source;
    QString comment;
    QString translation;
    QString type; // "", "unfinished", "obsolete" or "vanished"
    // Each place the text was found, as a file path and a 1-based line; paths read from a
    // translation file are absolute, paths from a scan are as given on the command line.
    QList<QPair<QString, int>> locations;

    // Both markers count as obsolete, so --clearobsolete drops either, and the report counts them
    // apart from the total.
    bool obsolete() const
    {
        return type == QLatin1String("obsolete") || type == QLatin1String("vanished");
    }
};

// One translation context; when a file is updated, its name is matched against the contextName()
// of each scanned source.
struct Context
{
    QString name;
    QList<Message> messages;
};

// One --ts file: its path as given, its target language, and the contexts read from it, which
// merging then changes in place.
struct TsFile
{
    QString path;
    QString language;
    QString sourceLanguage;
    QList<Context> contexts;
};

// Lua escapes of a quoted string's body.
QString unescape(const QString &body)
{
    QString out;
    for (int i = 0; i < body.size(); ++i) {
        QChar c = body.at(i);
        if (c == QLatin1Char('\\') && i + 1 < body.size()) {
            c = body.at(++i);
            switch (c.unicode()) {
            case 'n': out += QLatin1Char('\n'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'r': out += QLatin1Char('\r'); break;
            default: out += c; break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// ASCII letters, digits and underscore only; findTexts uses it so that names like "str" or "tr2"
// are not taken for tr, while "obj:tr" and "obj.tr" are.
bool isWordChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

// Skips white space (line feeds counted) from `at`; returns the new position.
int skipSpace(const QString &text, int at, int *line)
{
    // The count goes into the caller's counter instead of the return value, so findTexts can add
    // the skipped lines only when a call is really found.
    while (at < text.size() && text.at(at).isSpace()) {
        if (text.at(at) == QLatin1Char('\n'))
            ++*line;
        ++at;
    }
    return at;
}

// The quoted text at `at` (after its opening quote), up to the same quote
// not escaped, on one line; -1 when it does not end there.
int quotedEnd(const QString &text, int at, QChar quote)
{
    // Example: given a\"b" after the opening quote, the escaped quote is stepped over and the
    // index of the last quote is returned.
    for (int i = at; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == quote)
            return i;
        if (c == QLatin1Char('\n'))
            return -1;
        // A backslash before a line end also gives -1, so a text continued over lines is not
        // taken.
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= text.size() || text.at(i + 1) == QLatin1Char('\n'))
                return -1;
            ++i;
        }
    }
    return -1;
}

// Adds each text of a tr("...") or tr('...') call, with the line it is on.
// A plain scan: texts of any length, and every one after them, are found.
void findTexts(const QString &text, const QString &path, QList<Message> *messages)
{
    // `line` is the line of the character at i; newlines skipped inside a match are added only
    // after the text is recorded.
    int line = 1;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n')) {
            ++line;
            continue;
        }
        // Only a whole-word "tr" starts a candidate; anything else moves on by one character.
        if (text.at(i) != QLatin1Char('t') || i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('r')
            || (i > 0 && isWordChar(text.at(i - 1))) || (i + 2 < text.size() && isWordChar(text.at(i + 2))))
            continue;
        // Newlines between tr, the parenthesis and the quote go into `lines`; on a miss they are
        // dropped, because the loop reaches those newlines again itself.
        int lines = 0;
        int at = skipSpace(text, i + 2, &lines);
        if (at >= text.size() || text.at(at) != QLatin1Char('('))
            continue;
        at = skipSpace(text, at + 1, &lines);
        if (at >= text.size() || (text.at(at) != QLatin1Char('"') && text.at(at) != QLatin1Char('\'')))
            continue;
        const int end = quotedEnd(text, at + 1, text.at(at));
        if (end < 0)
            continue;
        const QString source = unescape(text.mid(at + 1, end - at - 1));
        // A text already in the list gets one more location instead of a second message, so each
        // text appears once per context.
        bool known = false;
        for (Message &message : *messages) {
            if (message.source == source) {
                message.locations.append(qMakePair(path, line));
                known = true;
            }
        }
        if (!known) {
            Message message;
            message.source = source;
            message.locations.append(qMakePair(path, line));
            messages->append(message);
        }
        line += lines;
        // Scanning resumes after the closing quote, so the quoted text itself is never searched
        // for tr calls.
        i = end;
    }
}

bool scanSource(const QString &path, QList<Message> *messages, QString *error)
{
    QByteArray data;
    if (!Tools::readBounded(path, StubTool::MaxSourceSize, QStringLiteral("a Lua source"), &data, error))
        return false;
    // The source is decoded as UTF-8, and each location gets `path` exactly as it was given.
    findTexts(QString::fromUtf8(data), path, messages);
    return true;
}

bool readTs(TsFile *ts, QString *error)
{
    // A translation file that does not exist yet reads as empty, so the first run creates it from
    // the scanned texts.
    if (!QFile::exists(ts->path))
        return true;
    QByteArray data;
    if (!Tools::readBounded(ts->path, StubTool::MaxTranslationSize, QStringLiteral("a translation file"), &data,
                            error))
        return false;
    // Places are kept as the files they name, to be written again from the
    // translation file's folder.
    const QDir folder = QFileInfo(ts->path).absoluteDir();
    QXmlStreamReader xml(data);
    Context *context = nullptr;
    Message message;
    bool inMessage = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef name = xml.name();
            if (name == QLatin1String("TS")) {
                // Only the first TS element's attribute is taken; main replaces it afterwards when
                // --source-language is given.
                if (ts->sourceLanguage.isEmpty())
                    ts->sourceLanguage = xml.attributes().value(QLatin1String("sourcelanguage")).toString();
            } else if (name == QLatin1String("context")) {
                ts->contexts.append(Context());
                context = &ts->contexts.last();
            } else if (name == QLatin1String("name") && context && !inMessage) {
                context->name = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                message = Message();
                inMessage = true;
            } else if (name == QLatin1String("location") && inMessage) {
                const QXmlStreamAttributes attributes = xml.attributes();
                // The file name is made absolute against the translation file's folder, and
                // encodeTs makes it relative to that folder again, so places survive a round trip.
                message.locations.append(
                    qMakePair(folder.absoluteFilePath(attributes.value(QLatin1String("filename")).toString()),
                              attributes.value(QLatin1String("line")).toInt()));
            } else if (name == QLatin1String("source") && inMessage) {
                message.source = xml.readElementText();
            } else if (name == QLatin1String("comment") && inMessage) {
                message.comment = xml.readElementText();
            } else if (name == QLatin1String("translation") && inMessage) {
                // The type attribute carries the state: empty for finished, otherwise unfinished,
                // obsolete or vanished.
                message.type = xml.attributes().value(QLatin1String("type")).toString();
                message.translation = xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message") && context) {
            // A message is stored only at its closing tag, and only once a context has been
            // opened; a message outside any context is dropped.
            context->messages.append(message);
            inMessage = false;
        }
    }
    // A parse error names the file and the XML line, and main stops at that file.
    if (xml.hasError()) {
        *error = QStringLiteral("%1:%2: %3").arg(ts->path).arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    return true;
}

// The new messages of one context merged into the old ones.
void mergeContext(Context *context, const QList<Message> &found)
{
    // The new list holds the found texts first, in scan order, then the old texts that were not
    // found.
    QList<Message> merged;
    for (const Message &text : found) {
        Message message = text;
        // A text new to the context starts unfinished, with no translation.
        message.type = QStringLiteral("unfinished");
        for (const Message &old : qAsConst(context->messages)) {
            if (old.source == text.source) {
                message.comment = old.comment;
                message.translation = old.translation;
                // A matching old message hands over its comment and translation, and counts as
                // finished only when the translation is non-empty and not marked unfinished.
                // Example: an old "Save" translated "Speichern" and marked vanished becomes
                // finished when found again, while an old "Quit" with no translation becomes
                // unfinished.
                message.type = old.translation.isEmpty() || old.type == QLatin1String("unfinished")
                    ? QStringLiteral("unfinished") : QString();
                break;
            }
        }
        merged.append(message);
    }
    // Every old text not among the found ones is kept as vanished with its translation, and it
    // loses its places.
    for (const Message &old : qAsConst(context->messages)) {
        bool kept = false;
        for (const Message &message : qAsConst(merged))
            kept = kept || message.source == old.source;
        if (!kept) {
            Message gone = old;
            gone.type = QStringLiteral("vanished");
            gone.locations.clear();
            merged.append(gone);
        }
    }
    context->messages = merged;
}

QByteArray encodeTs(const TsFile &ts, const QString &folder)
{
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE TS>"));
    xml.writeStartElement(QStringLiteral("TS"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.1"));
    // The language attribute is left out when empty, but sourcelanguage is always written, even
    // when empty.
    if (!ts.language.isEmpty())
        xml.writeAttribute(QStringLiteral("language"), ts.language);
    xml.writeAttribute(QStringLiteral("sourcelanguage"), ts.sourceLanguage);
    for (const Context &context : ts.contexts) {
        // A context with no messages is left out, for example one whose texts were all cleared, or
        // a source without tr calls.
        if (context.messages.isEmpty())
            continue;
        xml.writeStartElement(QStringLiteral("context"));
        xml.writeTextElement(QStringLiteral("name"), context.name);
        for (const Message &message : context.messages) {
            xml.writeStartElement(QStringLiteral("message"));
            for (const auto &location : message.locations) {
                xml.writeEmptyElement(QStringLiteral("location"));
                // Absolute paths read from the file and paths from the scan, which resolve against
                // the working directory, both become relative to `folder`.
                xml.writeAttribute(QStringLiteral("filename"),
                                   QDir(folder).relativeFilePath(QFileInfo(location.first).absoluteFilePath()));
                xml.writeAttribute(QStringLiteral("line"), QString::number(location.second));
            }
            xml.writeTextElement(QStringLiteral("source"), message.source);
            if (!message.comment.isEmpty())
                xml.writeTextElement(QStringLiteral("comment"), message.comment);
            // A translation element is written for every message, empty for a new text, with the
            // type attribute only when one is set.
            xml.writeStartElement(QStringLiteral("translation"));
            if (!message.type.isEmpty())
                xml.writeAttribute(QStringLiteral("type"), message.type);
            xml.writeCharacters(message.translation);
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

QByteArray encodeReport(const QList<TsFile> &files, const QString &sourceLanguage)
{
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE TSREPORT>"));
    xml.writeStartElement(QStringLiteral("TSREPORT"));
    xml.writeAttribute(QStringLiteral("sourcelanguage"), sourceLanguage);
    for (const TsFile &ts : files) {
        // Obsolete and vanished messages count only as obsolete, and total counts the rest, of
        // which unfinished is a part. Example: one finished, one unfinished and one vanished
        // message give total 2, unfinished 1 and obsolete 1.
        unsigned total = 0, unfinished = 0, obsolete = 0;
        for (const Context &context : ts.contexts) {
            for (const Message &message : context.messages) {
                if (message.obsolete()) {
                    ++obsolete;
                    continue;
                }
                ++total;
                if (message.type == QLatin1String("unfinished"))
                    ++unfinished;
            }
        }
        xml.writeStartElement(QStringLiteral("source"));
        xml.writeAttribute(QStringLiteral("filename"), ts.path);
        xml.writeAttribute(QStringLiteral("language"), ts.language);
        xml.writeAttribute(QStringLiteral("sourcelanguage"), ts.sourceLanguage);
        xml.writeEmptyElement(QStringLiteral("stats"));
        xml.writeAttribute(QStringLiteral("total"), QString::number(total));
        xml.writeAttribute(QStringLiteral("unfinished"), QString::number(unfinished));
        xml.writeAttribute(QStringLiteral("obsolete"), QString::number(obsolete));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

QString contextName(const QString &source, const QString &base)
{
    // With a base, the context is the path below it: base /p and /p/ui/main.lua give ui/main.lua.
    // A source outside the base, such as /q/x.lua, falls back to x.lua, as does every source when
    // there is no base.
    if (!base.isEmpty()) {
        const QString relative = QDir(base).relativeFilePath(QFileInfo(source).absoluteFilePath());
        if (!relative.startsWith(QLatin1String("..")))
            return relative;
    }
    return QFileInfo(source).fileName();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args;
    if (!StubTool::arguments(Tool, argc, argv, &args))
        return 1;
    QString error;

    // Arguments are read in one pass; an option missing its value falls through to the dash test
    // and ends in the usage message.
    bool clearObsolete = false;
    QString report, base, sourceLanguage, targetLanguage;
    QList<TsFile> files;
    QStringList sources;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--clearobsolete")) {
            clearObsolete = true;
        } else if (arg == QLatin1String("--xml-report") && hasValue) {
            report = args.at(++i);
        } else if (arg == QLatin1String("-B") && hasValue) {
            base = args.at(++i);
        } else if (arg == QLatin1String("--source-language") && hasValue) {
            sourceLanguage = args.at(++i);
        } else if (arg == QLatin1String("--target-language") && hasValue) {
            targetLanguage = args.at(++i);
        } else if (arg == QLatin1String("--ts") && hasValue) {
            TsFile ts;
            ts.path = args.at(++i);
            // A --target-language applies only to the next --ts and is then cleared. Without one,
            // the language is the file name without its last suffix, so app_de.ts gives app_de.
            ts.language = targetLanguage.isEmpty()
                ? QFileInfo(ts.path).completeBaseName() : targetLanguage;
            targetLanguage.clear();
            files.append(ts);
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return StubTool::usage(Tool, Usage);
        } else {
            sources.append(arg);
        }
    }

    // Texts are kept per context name, in name order; two sources with the same context name leave
    // only the later one's texts.
    QMap<QString, QList<Message>> found;
    for (const QString &source : qAsConst(sources)) {
        QList<Message> messages;
        if (!scanSource(source, &messages, &error))
            return StubTool::fail(Tool, error);
        found.insert(contextName(source, base), messages);
    }

    // Each translation file is read, merged and written before the next; a failure stops the run,
    // and files already written stay as they are.
    for (TsFile &ts : files) {
        if (!readTs(&ts, &error))
            return StubTool::fail(Tool, error);
        // The command line's source language overrides the one read from the file.
        if (!sourceLanguage.isEmpty())
            ts.sourceLanguage = sourceLanguage;
        // Only the contexts of scanned sources are merged, and every other context of the file
        // stays as it was. A context that is missing is first added empty, so all of its found
        // texts start unfinished.
        for (auto it = found.constBegin(); it != found.constEnd(); ++it) {
            Context *context = nullptr;
            for (Context &existing : ts.contexts) {
                if (existing.name == it.key())
                    context = &existing;
            }
            if (!context) {
                ts.contexts.append(Context{it.key(), {}});
                context = &ts.contexts.last();
            }
            mergeContext(context, it.value());
        }
        if (clearObsolete) {
            for (Context &context : ts.contexts) {
                // Removal runs backwards, so the indexes still to be visited do not shift.
                for (int m = context.messages.size() - 1; m >= 0; --m) {
                    if (context.messages.at(m).obsolete())
                        context.messages.removeAt(m);
                }
            }
        }
        const QString folder = QFileInfo(ts.path).absolutePath();
        if (!StubTool::writeFile(Tool, ts.path, encodeTs(ts, folder)))
            return 1;
    }

    if (!report.isEmpty()) {
        QDir().mkpath(QFileInfo(report).absolutePath());
        // The report's source language is the command line's; without one it is the first
        // translation file's after merging, otherwise empty.
        const QString reportLanguage = sourceLanguage.isEmpty() && !files.isEmpty()
            ? files.first().sourceLanguage : sourceLanguage;
        if (!StubTool::writeFile(Tool, report, encodeReport(files, reportLanguage)))
            return 1;
    }
    return 0;
}
