/*
 * Reads a format-2 project file with a pull reader by recursive descent: each readX function is
 * entered on the start tag of its element and returns after that element's end tag, so its caller
 * can go on with the next sibling. parseProjectFile opens the file, resets the caller's
 * description and points spec at it while parse runs, and every reader writes straight into spec.
 * Unknown elements are skipped through ignoreElement, while a bad attribute value or an unexpected
 * token stops the parse with raiseError. formatRecognised tells the loader whether a failure
 * belongs to this format.
 */
#include "project_parser2.h"

#include "constants.h"


ProjectParser2::ProjectParser2()
    : spec(nullptr)
    , formatRecognised(false)
{
}

bool ProjectParser2::parseProjectFile(const QString &fileName, ProjectSpec *description)
{
    // Cleared first, so a file that cannot be opened does not count as this format.
    formatRecognised = false;
    if (!openFile(fileName))
        return false;

    // The description is reset only after the open succeeds, so a failed open leaves it untouched.
    spec = description;
    *spec = ProjectSpec();
    spec->projectFile = fileName;

    const bool ok = parse();
    // The pointer is dropped before returning, so that no later call writes into the caller's
    // description.
    spec = nullptr;
    closeFile();
    return ok;
}

// ---------------------------------------------------------------------------
// Helpers

ProjectParser2::Step ProjectParser2::nextChild()
{
    // Child on a start tag, End on the end tag of the element being read, Failed on any other
    // token.
    const TokenType token = readNext();
    if (token == EndElement)
        return End;
    if (token != StartElement) {
        raiseError(QStringLiteral("Element expected."));
        return Failed;
    }
    return Child;
}

QString ProjectParser2::text(const char *attribute) const
{
    // A missing attribute and an empty one both give a string for which isEmpty is true.
    return attributes().value(QLatin1String(attribute)).toString();
}

bool ProjectParser2::readText(QString *out)
{
    *out = readCharacters();
    // Success is taken from the reader's error state, which readCharacters and the attribute
    // readers set.
    return !hasError();
}

// The attribute readers store what they read, also after an error; the
// caller stops at the first false, so that its message is the one shown.
bool ProjectParser2::readTristate(const char *attribute, Tristate *out)
{
    *out = tristateAttribute(attribute);
    return !hasError();
}

bool ProjectParser2::readInt(const char *attribute, int *out)
{
    *out = intAttribute(attribute, -1);
    return !hasError();
}

// ---------------------------------------------------------------------------
// Document and Project

bool ProjectParser2::parse()
{
    // The checks go from general to specific: not XML, another root, then the right root in
    // another namespace. Only past all three is the format recognised, so a format-1 file, which
    // has the same root under its own namespace, falls back to the old reader.
    if (readNext() != StartDocument)
        return raiseError(QStringLiteral("This doesn't look like an XML file."));
    if (readNext() != StartElement || name() != QLatin1String("VantrelProject"))
        return raiseError(QStringLiteral("This doesn't look like a Vantrel Project file."));
    if (namespaceUri() != QLatin1String(Vz::ProjectNamespace2))
        return raiseError(QStringLiteral("Namespace \"%1\" not supported.")
                              .arg(namespaceUri().toString()));
    formatRecognised = true;

    // Project must be the first element inside the root.
    readNext();
    if (!expectStartElement("Project"))
        return false;
    if (!readProjectAttributes())
        return false;
    // Name is the only attribute this format requires.
    if (spec->name.isEmpty())
        return raiseError(QStringLiteral("Project name missing or empty."));

    for (;;) {
        switch (nextChild()) {
        case Failed:
            return false;
        // End here closes Project; the root's end tag and then the end of the document must follow
        // directly.
        case End:
            if (!expectNextEndElement("VantrelProject"))
                return false;
            if (readNext() != EndDocument)
                return raiseError(QStringLiteral("End of document expected"));
            // !hasError() rather than true, so an error raised along the way never counts as
            // success.
            return !hasError();
        case Child:
            break;
        }

        bool ok;
        // Children may come in any order and may repeat; each Target or Filesystem adds an entry,
        // while a repeated Startup overwrites the earlier one.
        const QStringRef element = name();
        if (element == QLatin1String("Startup"))
            ok = readStartup();
        else if (element == QLatin1String("Target"))
            ok = readTarget();
        else if (element == QLatin1String("Filesystem"))
            ok = readFilesystem();
        else if (element == QLatin1String("Process"))
            ok = readProcessSpec(&spec->process);
        else if (element == QLatin1String("Translation"))
            ok = readTranslation();
        else if (element == QLatin1String("MTD16"))
            ok = readMTD16();
        else
            ok = ignoreElement();
        if (!ok)
            return false;
    }
}

bool ProjectParser2::readProjectAttributes()
{
    // The first bad value stops the read, so that its message is the one shown.
    spec->name = text("Name");
    spec->version = text("Version");
    if (!readTristate("Svnversion", &spec->svnversion))
        return false;
    spec->projectDirectory = text("ProjectDirectory");
    if (!readInt("Verbose", &spec->verbose))
        return false;
    spec->outputDirectory = text("OutputDirectory");
    spec->objectDirectory = text("ObjectDirectory");
    // EncryptInstaller belongs to this format only; the format-1 reader never sets it.
    if (!readTristate("BuildInstaller", &spec->buildInstaller)
        || !readTristate("EncryptInstaller", &spec->encryptInstaller)
        || !readTristate("IncludeMBR", &spec->includeMbr))
        return false;
    spec->setSdk(text("SDK"));
    spec->keyFile = text("KeyFile");
    spec->tagMap = text("TagMap");
    spec->stateFileName = text("StateFile");
    return true;
}

// ---------------------------------------------------------------------------
// Children of Project

bool ProjectParser2::readStartup()
{
    spec->startupFile = text("File");
    // Startup is read as an empty element, closed directly through expectNextEndElement.
    return readTristate("Interactive", &spec->startupInteractive)
        && expectNextEndElement("Startup");
}

bool ProjectParser2::readTranslation()
{
    if (!readTristate("Enabled", &spec->translationFlag))
        return false;
    spec->translationBaseDir = text("BaseDir");

    for (;;) {
        const Step step = nextChild();
        // Failed returns false and End returns true; either way the loop ends.
        if (step != Child)
            return step == End;
        const QStringRef element = name();
        if (element == QLatin1String("Language")) {
            QString language;
            if (!readText(&language))
                return false;
            // Languages keep their document order; for Default, the last one given wins.
            spec->translationLanguages.append(language);
        } else if (element == QLatin1String("Default")) {
            if (!readText(&spec->translationDefault))
                return false;
        } else if (!ignoreElement()) {
            return false;
        }
    }
}

bool ProjectParser2::readMTD16()
{
    if (!readTristate("Enabled", &spec->mtd16Flag))
        return false;

    for (;;) {
        const Step step = nextChild();
        if (step != Child)
            return step == End;
        const QStringRef element = name();
        QString value;
        if (element == QLatin1String("Source")) {
            if (!readText(&value))
                return false;
            spec->setMtd16DefinitionFile(value);
        } else if (element == QLatin1String("Header") || element == QLatin1String("Lua")) {
            // Header and Lua share one path through a reference to the matching field.
            DefaultString &target = element == QLatin1String("Header") ? spec->mtd16Header
                                                                       : spec->mtd16Lua;
            if (!readText(&value))
                return false;
            // A value equal to the field's default is kept as an empty QString, so a file that
            // spells out the default text reads back as no value of its own.
            target.value = value == target.defaultValue ? QString() : value;
        } else if (!ignoreElement()) {
            return false;
        }
    }
}

bool ProjectParser2::readTarget()
{
    // Only an element with no attributes at all is refused here; Model itself may still come out
    // empty.
    if (attributes().isEmpty())
        return raiseError(QStringLiteral("\"Model\" attribute missing or empty in <Target> element."));

    TargetSpec target;
    target.model = text("Model");
    if (!readTristate("BuildInstaller", &target.buildInstaller)
        || !readTristate("IncludeMBR", &target.includeMbr)
        || !readInt("Verbose", &target.verbose))
        return false;
    // Appended before the end tag is checked; if that check fails, readTarget returns false and
    // the whole parse fails.
    spec->targets.append(target);
    return expectNextEndElement("Target");
}

bool ProjectParser2::readFilesystem()
{
    FilesystemSpec filesystem;
    // Romfs is the only type, so an absent Type attribute is taken as romfs.
    filesystem.type = FilesystemSpec::Romfs;
    const QString type = text("Type");
    if (!type.isEmpty() && type != QLatin1String("romfs"))
        return raiseError(QStringLiteral("\"Type\" attribute value \"%1\" invalid.").arg(type));
    filesystem.label = text("Label");
    if (!readTristate("IncludeBase", &filesystem.includeBase)
        || !readInt("Verbose", &filesystem.verbose))
        return false;

    for (;;) {
        const Step step = nextChild();
        if (step == Failed)
            return false;
        if (step == End) {
            // The filesystem is added only after all its Merge and Process children, with its
            // merges in document order.
            spec->filesystems.append(filesystem);
            return true;
        }
        const QStringRef element = name();
        bool ok;
        if (element == QLatin1String("Merge"))
            ok = readMerge(&filesystem);
        else if (element == QLatin1String("Process"))
            ok = readProcessSpec(&filesystem.process);
        else
            ok = ignoreElement();
        if (!ok)
            return false;
    }
}

bool ProjectParser2::readMerge(FilesystemSpec *filesystem)
{
    MergeSpec merge;
    const QString type = text("Type");
    // Type is required here with the exact case shown. Source and destination come from child
    // elements, not from text and attributes as in format 1.
    if (type == QLatin1String("Archive"))
        merge.type = MergeSpec::Archive;
    else if (type == QLatin1String("Directory"))
        merge.type = MergeSpec::Directory;
    else if (type == QLatin1String("File"))
        merge.type = MergeSpec::File;
    else
        return raiseError(QStringLiteral("\"Type\" attribute value \"%1\" missing or invalid.")
                              .arg(type));

    for (;;) {
        const Step step = nextChild();
        if (step == Failed)
            return false;
        if (step == End) {
            filesystem->merges.append(merge);
            return true;
        }
        const QStringRef element = name();
        bool ok;
        if (element == QLatin1String("Source"))
            ok = readText(&merge.source);
        else if (element == QLatin1String("Destination"))
            ok = readText(&merge.destination);
        else if (element == QLatin1String("Process"))
            ok = readProcessSpec(&merge.process);
        else
            ok = ignoreElement();
        if (!ok)
            return false;
    }
}

// ---------------------------------------------------------------------------
// Processing levels

bool ProjectParser2::readProcessSpec(ProcessSpec *level)
{
    // Shared by the project, each filesystem and each merge, each passing its own ProcessSpec.
    for (;;) {
        const Step step = nextChild();
        if (step != Child)
            return step == End;
        const QStringRef element = name();
        bool ok;
        if (element == QLatin1String("Preprocess")) {
            ok = readPreprocess(level);
        } else if (element == QLatin1String("Compile")) {
            ok = readCompile(level);
        } else if (element == QLatin1String("Translation")) {
            // Translation inside Process is an empty element that only sets translationFlag for
            // this level.
            ok = readTristate("Enabled", &level->translationFlag)
                && expectNextEndElement("Translation");
        } else {
            ok = ignoreElement();
        }
        if (!ok)
            return false;
    }
}

bool ProjectParser2::readPreprocess(ProcessSpec *level)
{
    const QString type = text("Type");
    // Only this one preprocessor type is accepted, spelled exactly; an absent Type is refused as
    // well.
    if (type != QLatin1String("Kzlpp"))
        return raiseError(QStringLiteral("Preprocessing type \"%1\" not supported").arg(type));
    if (!readTristate("Enabled", &level->preprocessFlag)
        || !readTristate("RemoveComments", &level->removeCommentsFlag)
        || !readTristate("SimplifyWhitespace", &level->simplifyWhitespaceFlag))
        return false;

    for (;;) {
        const Step step = nextChild();
        if (step != Child)
            return step == End;
        if (name() == QLatin1String("Include")) {
            QString include;
            if (!readText(&include))
                return false;
            // Include paths are appended after any the level already has.
            level->includes.append(include);
        } else if (!ignoreElement()) {
            return false;
        }
    }
}

bool ProjectParser2::readCompile(ProcessSpec *level)
{
    const QString type = text("Type");
    // Lua is the only compilation type; as with Preprocess, a missing Type is an error.
    if (type != QLatin1String("Lua"))
        return raiseError(QStringLiteral("Compilation type \"%1\" not supported").arg(type));
    // The && chain stops at the first bad flag and leaves the later ones unread; Compile must then
    // close with no children.
    return readTristate("Enabled", &level->compileFlag)
        && readTristate("Strip", &level->stripFlag)
        && readTristate("Strict", &level->strictFlag)
        && expectNextEndElement("Compile");
}
