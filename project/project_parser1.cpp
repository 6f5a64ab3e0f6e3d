/*
 * Reads a format-1 project file through Qt's SAX reader, filling a ProjectSpec as elements arrive.
 * parseProjectFile points spec at the caller's description, runs the reader with this object as
 * content handler and clears its state afterwards. startElement walks a fixed nesting of
 * VantrelProject, Project, then Filesystem with Merge, or Target, keeping the level in state;
 * endElement moves back up and hands the FilesystemSpec, MergeSpec or TargetSpec gathered at that
 * level to its parent. A handler that returns false stops the reader, and fail keeps the message
 * for errorString.
 */
#include "project_parser1.h"

#include "constants.h"
#include "regularfile.h"
#include "xml_file_parser.h"

#include <QFile>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace {

// Each value names the element the reader is inside; Idle holds before the document starts and
// after its root has closed.
enum State {
    Idle = -1,
    InDocument = 0,
    InRoot = 1,
    InProject = 2,
    InFilesystem = 3,
    InMerge = 4,
    InTarget = 5,
};

QString textAttribute(const QXmlAttributes &attributes, const char *name)
{
    return attributes.value(QLatin1String(name));
}

bool hasAttribute(const QXmlAttributes &attributes, const char *name)
{
    return attributes.index(QLatin1String(name)) >= 0;
}

// Absent or not a base-10 number gives the default; no error.
int intAttribute(const QXmlAttributes &attributes, const char *name, int defaultValue)
{
    if (!hasAttribute(attributes, name))
        return defaultValue;
    bool ok = false;
    // Example: "12" gives 12, while "12abc" or an empty value gives the default.
    const int value = textAttribute(attributes, name).toInt(&ok, 10);
    return ok ? value : defaultValue;
}

} // namespace

ProjectParser1::ProjectParser1()
    : formatRecognised(false)
    , spec(nullptr)
    , state(Idle)
{
    // Starts from the same cleared state that each parse leaves behind.
    resetParser();
}

ProjectParser1::~ProjectParser1() = default;

bool ProjectParser1::parseProjectFile(const QString &fileName, ProjectSpec *description)
{
    // Runs before spec is set, since the reset also nulls spec.
    resetParser();
    spec = description;
    error.clear();
    formatRecognised = false;
    // Only this field is set here; the rest of the caller's description keeps its values until
    // elements overwrite them or append to them.
    spec->projectFile = fileName;

    bool ok = false;
    QFile file(fileName);
    QString reason;
    // A file that this helper does not open is not parsed, and the general message below applies.
    if (Tools::openRegularFile(&file, XmlFileParser::MaxFileSize, &reason)) {
        QXmlInputSource source(&file);
        QXmlSimpleReader reader;
        reader.setContentHandler(this);
        // false asks for the whole file in one call rather than an incremental parse.
        ok = reader.parse(&source, false);
    }

    // Drops the pointer to the caller's description and any half-built parts, so nothing of this
    // parse carries into the next.
    resetParser();
    // A message set through fail wins; reader errors such as malformed XML do not pass through
    // fail and get the general message.
    if (!ok && error.isEmpty())
        error = QStringLiteral("I'm sorry, but I can't find a valid project in that file.");
    return ok;
}

QString ProjectParser1::errorString() const
{
    return error;
}

bool ProjectParser1::fail(const QString &message)
{
    error = message;
    return false;
}

void ProjectParser1::resetParser()
{
    spec = nullptr;
    state = Idle;
    filesystem = FilesystemSpec();
    merge = MergeSpec();
    target = TargetSpec();
}

bool ProjectParser1::startDocument()
{
    state = InDocument;
    return true;
}

bool ProjectParser1::checkNameSpace(const QString &uri)
{
    // Every element is checked, so a child in another namespace also stops the parse, and a wrong
    // root namespace fails before formatRecognised is set.
    if (uri == QLatin1String(Vz::ProjectNamespace1))
        return true;
    return fail(QStringLiteral("Namespace \"%1\" not supported.").arg(uri));
}

bool ProjectParser1::startElement(const QString &namespaceURI, const QString &,
                                  const QString &qName, const QXmlAttributes &attributes)
{
    if (!checkNameSpace(namespaceURI))
        return false;

    // Each state accepts only its listed children; any other element, including one below Merge or
    // Target, reaches the failure at the end.
    switch (state) {
    case InDocument:
        if (qName == QLatin1String("VantrelProject")) {
            // Set as soon as the root matches, so later errors are reported as errors of this
            // format rather than as an unknown file.
            formatRecognised = true;
            state = InRoot;
            return true;
        }
        break;
    case InRoot:
        if (qName == QLatin1String("Project")) {
            if (!enterProject(attributes))
                return false;
            state = InProject;
            return true;
        }
        break;
    case InProject:
        if (qName == QLatin1String("Filesystem")) {
            if (!enterFilesystem(attributes))
                return false;
            state = InFilesystem;
            return true;
        }
        if (qName == QLatin1String("Target")) {
            if (!enterTarget(attributes))
                return false;
            state = InTarget;
            return true;
        }
        break;
    case InFilesystem:
        if (qName == QLatin1String("Merge")) {
            if (!enterMerge(attributes))
                return false;
            state = InMerge;
            return true;
        }
        break;
    default:
        break;
    }
    return fail(QStringLiteral("Unexpected \"%1\" element").arg(qName));
}

bool ProjectParser1::endElement(const QString &, const QString &, const QString &)
{
    // Element names are not checked here: the state says what closes. Each gathered part is
    // appended to its parent and its buffer reset for the next sibling.
    switch (state) {
    case InMerge:
        filesystem.merges.append(merge);
        merge = MergeSpec();
        state = InFilesystem;
        break;
    case InFilesystem:
        spec->filesystems.append(filesystem);
        filesystem.clear();
        state = InProject;
        break;
    case InTarget:
        spec->targets.append(target);
        target = TargetSpec();
        state = InProject;
        break;
    case InProject:
        state = InRoot;
        break;
    default:
        // Closing the root, or any element in a state not listed above, returns to Idle.
        state = Idle;
        break;
    }
    return true;
}

bool ProjectParser1::characters(const QString &text)
{
    if (state == InMerge) {
        charactersMerge(text);
        return true;
    }
    // Whitespace between elements is allowed; any other text outside a Merge fails.
    if (!text.simplified().isEmpty())
        return fail(QStringLiteral("Characters not expected."));
    return true;
}

void ProjectParser1::charactersMerge(const QString &text)
{
    // The Merge element's text gives its source, while its type and destination come from
    // attributes.
    merge.source = text;
}

bool ProjectParser1::decodeTristate(const QXmlAttributes &attributes, const QString &name,
                                    Tristate *out)
{
    // Absent gives -1; the words are compared in lower case, so "Yes" gives 1 and "OFF" fails,
    // naming the lower-cased value.
    const int index = attributes.index(name);
    if (index < 0) {
        *out = -1;
        return true;
    }
    const QString value = attributes.value(index).toLower();
    if (value == QLatin1String("true") || value == QLatin1String("yes")
        || value == QLatin1String("1")) {
        *out = 1;
        return true;
    }
    if (value == QLatin1String("false") || value == QLatin1String("no")
        || value == QLatin1String("0")) {
        *out = 0;
        return true;
    }
    return fail(QStringLiteral("Expected a \"%1\" boolean value, but got \"%2\"").arg(name, value));
}

bool ProjectParser1::enterProject(const QXmlAttributes &attributes)
{
    // Each value is stored as soon as it is read, as the format always did.
    spec->name = textAttribute(attributes, "Name");
    spec->version = textAttribute(attributes, "Version");
    if (!decodeTristate(attributes, QStringLiteral("Svnversion"), &spec->svnversion))
        return false;
    spec->projectDirectory = textAttribute(attributes, "ProjectDirectory");
    spec->verbose = intAttribute(attributes, "Verbose", -1);
    spec->outputDirectory = textAttribute(attributes, "OutputDirectory");
    spec->objectDirectory = textAttribute(attributes, "ObjectDirectory");
    if (!decodeTristate(attributes, QStringLiteral("BuildInstaller"), &spec->buildInstaller))
        return false;
    if (!decodeTristate(attributes, QStringLiteral("IncludeMBR"), &spec->includeMbr))
        return false;
    spec->setSdk(textAttribute(attributes, "SDK"));
    spec->keyFile = textAttribute(attributes, "KeyFile");
    spec->tagMap = textAttribute(attributes, "TagMap");
    spec->stateFileName = textAttribute(attributes, "StateFile");
    // CompileLua is still decoded, so an invalid value fails the load, though the two lines below
    // replace the result.
    if (!decodeTristate(attributes, QStringLiteral("CompileLua"), &spec->process.compileFlag))
        return false;

    // Format 1 never preprocesses, and compiles only where a filesystem or
    // merge asks for it.
    spec->process.compileFlag = 0;
    spec->process.preprocessFlag = 0;
    return true;
}

bool ProjectParser1::enterFilesystem(const QXmlAttributes &attributes)
{
    FilesystemSpec fresh;
    // Type may be left out; when given it must be exactly "romfs".
    if (hasAttribute(attributes, "Type")) {
        const QString type = textAttribute(attributes, "Type");
        if (type != QLatin1String("romfs"))
            return fail(QStringLiteral("\"Type\" attribute value \"%1\" invalid.").arg(type));
    }
    fresh.label = textAttribute(attributes, "Label");
    if (!decodeTristate(attributes, QStringLiteral("IncludeBase"), &fresh.includeBase))
        return false;
    if (!decodeTristate(attributes, QStringLiteral("CompileLua"), &fresh.process.compileFlag))
        return false;
    fresh.verbose = intAttribute(attributes, "Verbose", -1);
    // Values are gathered in a fresh spec and copied to the buffer only once all of them are
    // valid.
    filesystem = fresh;
    return true;
}

bool ProjectParser1::enterMerge(const QXmlAttributes &attributes)
{
    MergeSpec fresh;
    // Unlike Filesystem, a Merge must name its type, with the exact case shown.
    if (!hasAttribute(attributes, "Type"))
        return fail(QStringLiteral("\"Type\" attribute missing in \"Merge\" element."));
    const QString type = textAttribute(attributes, "Type");
    if (type == QLatin1String("Archive"))
        fresh.type = MergeSpec::Archive;
    else if (type == QLatin1String("Directory"))
        fresh.type = MergeSpec::Directory;
    else if (type == QLatin1String("File"))
        fresh.type = MergeSpec::File;
    else
        return fail(QStringLiteral("\"Type\" attribute value \"%1\" invalid.").arg(type));
    fresh.destination = textAttribute(attributes, "Destination");
    if (!decodeTristate(attributes, QStringLiteral("CompileLua"), &fresh.process.compileFlag))
        return false;
    merge = fresh;
    return true;
}

bool ProjectParser1::enterTarget(const QXmlAttributes &attributes)
{
    TargetSpec fresh;
    // Model must be present, though an empty value passes.
    if (!hasAttribute(attributes, "Model"))
        return fail(QStringLiteral("\"Model\" attribute missing in \"Target\" element."));
    fresh.model = textAttribute(attributes, "Model");
    if (!decodeTristate(attributes, QStringLiteral("BuildInstaller"), &fresh.buildInstaller))
        return false;
    if (!decodeTristate(attributes, QStringLiteral("IncludeMBR"), &fresh.includeMbr))
        return false;
    fresh.verbose = intAttribute(attributes, "Verbose", -1);
    target = fresh;
    return true;
}

QT_WARNING_POP
