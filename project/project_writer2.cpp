/*
 * Writes a ProjectSpec as a format-2 project XML document. check runs first on every save and
 * refuses a spec that has no name, holds text that XML cannot store, or has a merge of unknown
 * type. Its message goes into error, which errorString prefers over the base writer's. save then
 * writes the Project element and its attributes, followed by Startup, Translation, MTD16, the
 * project's Process, the targets and the filesystems with their merges, and leaves out elements
 * whose settings are all unset. writeProcess serves all three process levels.
 */
#include "project_writer2.h"

#include "constants.h"

#include <QCoreApplication>
#include <QIODevice>

namespace {

// Gives the element text for each known merge type and null for any other value, such as the -1 of
// a new MergeSpec. check relies on that null to reject such merges.
const char *mergeTypeName(MergeSpec::MergeType type)
{
    switch (type) {
    case MergeSpec::File: return "File";
    case MergeSpec::Directory: return "Directory";
    case MergeSpec::Archive: return "Archive";
    }
    return nullptr;
}

} // namespace

ProjectWriter2::ProjectWriter2(const ProjectSpec &description)
    : spec(&description)
{
}

bool ProjectWriter2::saveFile(const QString &path)
{
    // Validates before anything is handed to the base writer, so a failed check reports its own
    // message.
    if (!check())
        return false;
    return XmlFileWriter::saveFile(path);
}

QString ProjectWriter2::errorString() const
{
    // A message from check takes precedence. Without one, the base writer's own error text is
    // reported.
    return error.isEmpty() ? XmlFileWriter::errorString() : error;
}

// what names the setting in the message, such as "Merge Source", so the user can find the value
// that failed.
bool ProjectWriter2::checkText(const QString &what, const QString &text)
{
    if (XmlFileWriter::isXmlText(text))
        return true;
    error = tr("Cannot save the project: %1 holds a character that a project file cannot store.")
                .arg(what);
    return false;
}

bool ProjectWriter2::check()
{
    // Clears any earlier message, so errorString does not report a stale one after a passing
    // check.
    error.clear();
    if (spec->name.isEmpty()) {
        error = tr("Cannot save a project without a name.");
        return false;
    }

    // Each entry refers to the spec's own string rather than a copy, so the table is only valid
    // while spec is. The labels go into the message untranslated.
    const struct { const char *what; const QString &text; } texts[] = {
        { "Name", spec->name },
        { "Version", spec->version },
        { "ProjectDirectory", spec->projectDirectory },
        { "OutputDirectory", spec->outputDirectory },
        { "ObjectDirectory", spec->objectDirectory },
        { "SDK", spec->sdk },
        { "KeyFile", spec->keyFile },
        { "TagMap", spec->tagMap },
        { "StateFile", spec->stateFileName },
        { "Startup File", spec->startupFile },
        { "Translation BaseDir", spec->translationBaseDir },
        { "Translation Default", spec->translationDefault },
        { "MTD16 Source", spec->mtd16Source },
        { "MTD16 Header", spec->mtd16Header.value },
        { "MTD16 Lua", spec->mtd16Lua.value },
    };
    for (const auto &entry : texts) {
        if (!checkText(QLatin1String(entry.what), entry.text))
            return false;
    }
    for (const QString &language : spec->translationLanguages) {
        if (!checkText(QStringLiteral("Translation Language"), language))
            return false;
    }
    for (const TargetSpec &target : spec->targets) {
        if (!checkText(QStringLiteral("Target Model"), target.model))
            return false;
    }

    // Process levels are gathered during the walk and their includes are checked after it. Label,
    // type and merge text problems are therefore reported before include problems.
    QList<const ProcessSpec *> levels;
    levels << &spec->process;
    for (int f = 0; f < spec->filesystems.size(); ++f) {
        const FilesystemSpec &filesystem = spec->filesystems.at(f);
        levels << &filesystem.process;
        if (!checkText(QStringLiteral("Filesystem Label"), filesystem.label))
            return false;
        for (int m = 0; m < filesystem.merges.size(); ++m) {
            const MergeSpec &merge = filesystem.merges.at(m);
            levels << &merge.process;
            // The numbers in the message count from 1. For example, the second merge of the first
            // filesystem with type -1 gives "merge 2 of filesystem 1: its type -1 is unknown".
            if (!mergeTypeName(merge.type)) {
                error = tr("Cannot save merge %1 of filesystem %2: its type %3 is unknown.")
                            .arg(m + 1).arg(f + 1).arg(int(merge.type));
                return false;
            }
            if (!checkText(QStringLiteral("Merge Source"), merge.source)
                || !checkText(QStringLiteral("Merge Destination"), merge.destination))
                return false;
        }
    }
    for (const ProcessSpec *level : qAsConst(levels)) {
        for (const QString &include : level->includes) {
            if (!checkText(QStringLiteral("Preprocess Include"), include))
                return false;
        }
    }
    return true;
}

bool ProjectWriter2::save(QIODevice *device)
{
    // check also runs here because save may be called with a device directly. It also guarantees
    // that mergeTypeName below never returns null.
    if (!check())
        return false;

    setDevice(device);
    writeStartDocument();
    writeStartElement(QStringLiteral("VantrelProject"));
    // The format-2 namespace is what lets the reader recognise this file as its format.
    writeAttribute(QStringLiteral("xmlns"), QLatin1String(Vz::ProjectNamespace2));

    writeStartElement(QStringLiteral("Project"));
    writeAttribute(QStringLiteral("Name"), spec->name);
    writeAttributeIfNotEmpty(QStringLiteral("Version"), spec->version);
    writeTristateAttribute(QStringLiteral("Svnversion"), spec->svnversion);
    writeAttributeIfNotEmpty(QStringLiteral("ProjectDirectory"), spec->projectDirectory);
    // -1 means unset, so Verbose appears only when a value was given.
    writeAttributeIfNotDefault(QStringLiteral("Verbose"), spec->verbose, -1);
    writeAttributeIfNotEmpty(QStringLiteral("OutputDirectory"), spec->outputDirectory);
    writeAttributeIfNotEmpty(QStringLiteral("ObjectDirectory"), spec->objectDirectory);
    writeTristateAttribute(QStringLiteral("BuildInstaller"), spec->buildInstaller);
    writeTristateAttribute(QStringLiteral("EncryptInstaller"), spec->encryptInstaller);
    writeTristateAttribute(QStringLiteral("IncludeMBR"), spec->includeMbr);
    writeAttributeIfNotEmpty(QStringLiteral("SDK"), spec->sdk);
    writeAttributeIfNotEmpty(QStringLiteral("KeyFile"), spec->keyFile);
    writeAttributeIfNotEmpty(QStringLiteral("TagMap"), spec->tagMap);
    writeAttributeIfNotEmpty(QStringLiteral("StateFile"), spec->stateFileName);

    // Startup is written only when it holds something: a file, or an interactive flag of 0 or
    // more.
    if (!spec->startupFile.isEmpty() || spec->startupInteractive >= 0) {
        writeStartElement(QStringLiteral("Startup"));
        writeAttributeIfNotEmpty(QStringLiteral("File"), spec->startupFile);
        writeTristateAttribute(QStringLiteral("Interactive"), spec->startupInteractive);
        writeEndElement();
    }

    if (!spec->translationLanguages.isEmpty() || spec->translationFlag >= 0
        || !spec->translationBaseDir.isEmpty() || !spec->translationDefault.isEmpty()) {
        writeStartElement(QStringLiteral("Translation"));
        writeTristateAttribute(QStringLiteral("Enabled"), spec->translationFlag);
        writeAttributeIfNotEmpty(QStringLiteral("BaseDir"), spec->translationBaseDir);
        // Default and each language are separate child elements, and the languages keep their list
        // order.
        if (!spec->translationDefault.isEmpty())
            writeExactTextElement(QStringLiteral("Default"), spec->translationDefault);
        for (const QString &language : spec->translationLanguages)
            writeExactTextElement(QStringLiteral("Language"), language);
        writeEndElement();
    }

    // Header and Lua appear only when they differ from their defaults. Source appears only when it
    // is not the default definition file, which setMtd16DefinitionFile stores as empty.
    if (!spec->mtd16Source.isEmpty() || spec->mtd16Header.differsFromDefault()
        || spec->mtd16Lua.differsFromDefault()
        || spec->mtd16Flag >= 0) {
        writeStartElement(QStringLiteral("MTD16"));
        writeTristateAttribute(QStringLiteral("Enabled"), spec->mtd16Flag);
        if (!spec->mtd16Source.isEmpty())
            writeExactTextElement(QStringLiteral("Source"), spec->mtd16Source);
        if (spec->mtd16Header.differsFromDefault())
            writeExactTextElement(QStringLiteral("Header"), spec->mtd16Header.value);
        if (spec->mtd16Lua.differsFromDefault())
            writeExactTextElement(QStringLiteral("Lua"), spec->mtd16Lua.value);
        writeEndElement();
    }

    // Project-level processing is written before the targets and filesystems.
    writeProcess(spec->process);

    for (const TargetSpec &target : spec->targets) {
        writeStartElement(QStringLiteral("Target"));
        writeAttribute(QStringLiteral("Model"), target.model);
        writeTristateAttribute(QStringLiteral("BuildInstaller"), target.buildInstaller);
        writeTristateAttribute(QStringLiteral("IncludeMBR"), target.includeMbr);
        writeAttributeIfNotDefault(QStringLiteral("Verbose"), target.verbose, -1);
        writeEndElement();
    }

    for (const FilesystemSpec &filesystem : spec->filesystems) {
        writeStartElement(QStringLiteral("Filesystem"));
        // Every filesystem is written as romfs, whatever its type field holds.
        writeAttribute(QStringLiteral("Type"), QStringLiteral("romfs"));
        writeAttributeIfNotEmpty(QStringLiteral("Label"), filesystem.label);
        writeTristateAttribute(QStringLiteral("IncludeBase"), filesystem.includeBase);
        writeAttributeIfNotDefault(QStringLiteral("Verbose"), filesystem.verbose, -1);
        writeProcess(filesystem.process);
        for (const MergeSpec &merge : filesystem.merges) {
            writeStartElement(QStringLiteral("Merge"));
            writeAttribute(QStringLiteral("Type"), QLatin1String(mergeTypeName(merge.type)));
            // Source is always written, even when empty. Destination is written only when set, and
            // after the merge's Process element.
            writeExactTextElement(QStringLiteral("Source"), merge.source);
            writeProcess(merge.process);
            if (!merge.destination.isEmpty())
                writeExactTextElement(QStringLiteral("Destination"), merge.destination);
            writeEndElement();
        }
        writeEndElement();
    }

    writeEndElement(); // Project
    writeEndElement(); // VantrelProject
    writeEndDocument();
    // Reports errors of the underlying stream writer, since the element calls above are not
    // checked one by one.
    return !hasError();
}

void ProjectWriter2::writeProcess(const ProcessSpec &level)
{
    // Each group is written only if one of its settings is set, and includes alone are enough for
    // Preprocess. For example, a level with all flags -1 and one include writes a Process element
    // holding only Preprocess with that Include.
    const bool preprocess = level.preprocessFlag >= 0 || level.simplifyWhitespaceFlag >= 0
        || level.removeCommentsFlag >= 0 || !level.includes.isEmpty();
    const bool compile = level.compileFlag >= 0 || level.stripFlag >= 0 || level.strictFlag >= 0;
    const bool translation = level.translationFlag >= 0;
    // A level with nothing set leaves no Process element in the file.
    if (!preprocess && !compile && !translation)
        return;

    writeStartElement(QStringLiteral("Process"));
    if (preprocess) {
        writeStartElement(QStringLiteral("Preprocess"));
        // Type is always Kzlpp for Preprocess, as it is always Lua for Compile.
        writeAttribute(QStringLiteral("Type"), QStringLiteral("Kzlpp"));
        writeTristateAttribute(QStringLiteral("Enabled"), level.preprocessFlag);
        writeTristateAttribute(QStringLiteral("RemoveComments"), level.removeCommentsFlag);
        writeTristateAttribute(QStringLiteral("SimplifyWhitespace"), level.simplifyWhitespaceFlag);
        for (const QString &include : level.includes)
            writeExactTextElement(QStringLiteral("Include"), include);
        writeEndElement();
    }
    if (compile) {
        writeStartElement(QStringLiteral("Compile"));
        writeAttribute(QStringLiteral("Type"), QStringLiteral("Lua"));
        writeTristateAttribute(QStringLiteral("Enabled"), level.compileFlag);
        writeTristateAttribute(QStringLiteral("Strip"), level.stripFlag);
        writeTristateAttribute(QStringLiteral("Strict"), level.strictFlag);
        writeEndElement();
    }
    if (translation) {
        writeStartElement(QStringLiteral("Translation"));
        writeTristateAttribute(QStringLiteral("Enabled"), level.translationFlag);
        writeEndElement();
    }
    writeEndElement();
}
