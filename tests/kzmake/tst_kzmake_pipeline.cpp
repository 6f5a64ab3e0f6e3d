// kzmake's build pipeline, run as a child process beside recording stub
// tools: the exact command lines of every step, response files, the
// up-to-date rules and rebuilds.
#include "sandbox.h"

// Each slot builds its own Sandbox, so no state passes from one test to the next. The tools log
// every call, and calls(), tools() and r.messages() read that log back after kzmake has finished.
class TestPipeline : public QObject
{
    Q_OBJECT

private slots:
    void fullBuild();
    void startupFiles_data();
    void startupFiles();
    void mergeDestinations();
    void installerResponseFile_data();
    void installerResponseFile();
    void upToDate();
    void versionFileKeptOrMended();
    void rebuildAll();
    void noFilesystem();
    void keyFileAndNames();
    void svnversion_data();
    void svnversion();
    void filesystemVerbosity();
    void projectInSubFolder();
    void otherWorkingFolder_data();
    void otherWorkingFolder();
    void singleFileInDottedFolder();

private:
    // The project of fullBuild, in a fresh sandbox.
    void writeFullProject(Sandbox &box, const QString &extraAttributes = QString());
};

namespace {

// Returns the arguments of the nth call (counting from zero) of one tool. nth only counts down on
// calls of that tool, so nth 1 for "kzlink" skips the first kzlink call whatever ran in between.
// With too few calls it returns a one-element list holding "<no call>", so a whole-list comparison
// fails with a readable value.
QStringList args(const QList<Call> &calls, const QString &tool, int nth = 0)
{
    for (const Call &call : calls) {
        if (call.tool == tool && nth-- == 0)
            return call.args;
    }
    return QStringList(QStringLiteral("<no call>"));
}

} // namespace

// Writes the project that fullBuild, upToDate, versionFileKeptOrMended and rebuildAll share. It
// has two targets, only one of them with an installer and boot loader, translations into de and
// fr, MTD16 outputs and a filesystem with a merge of each kind, some of them with processing off.
// extraAttributes is appended after the Name and Version attributes.
void TestPipeline::writeFullProject(Sandbox &box, const QString &extraAttributes)
{
    box.writeProject(QStringLiteral("Name=\"Demo\" Version=\"1.2\" ") + extraAttributes,
        QStringLiteral(
        "<Startup File=\"/usr/lib/lua/main.lua\"/>\n"
        "<Translation Enabled=\"true\" BaseDir=\"lib\"><Default>en</Default>"
        "<Language>de</Language><Language>fr</Language></Translation>\n"
        "<MTD16 Enabled=\"true\"><Lua>gen/mtd16.lua</Lua></MTD16>\n"
        "<Process>\n"
        "  <Preprocess Type=\"Kzlpp\" Enabled=\"true\" RemoveComments=\"true\" SimplifyWhitespace=\"false\">"
        "<Include>include</Include></Preprocess>\n"
        "  <Compile Type=\"Lua\" Enabled=\"true\" Strip=\"true\"/>\n"
        "</Process>\n"
        "<Target Model=\"Z7r3\" IncludeMBR=\"true\"/>\n"
        "<Target Model=\"Z7r4\" BuildInstaller=\"false\"/>\n"
        "<Filesystem Type=\"romfs\" Label=\"root\">\n"
        "  <Merge Type=\"Archive\"><Source>$SDK/kernel/lua.romfs</Source></Merge>\n"
        "  <Merge Type=\"Directory\"><Source>root</Source></Merge>\n"
        "  <Merge Type=\"Directory\"><Source>data</Source><Destination>/usr/share</Destination>"
        "<Process><Preprocess Type=\"Kzlpp\" Enabled=\"false\"/><Compile Type=\"Lua\" Enabled=\"false\"/>"
        "<Translation Enabled=\"false\"/></Process></Merge>\n"
        "  <Merge Type=\"File\"><Source>extra/x.lua</Source><Destination>/usr/lib/lua/x.lua</Destination>"
        "<Process><Compile Type=\"Lua\" Enabled=\"false\"/></Process></Merge>\n"
        "</Filesystem>"));
    // The definitions read by kzmkmtd. Its time is set below to lie after that of the two
    // generated outputs, so both start out stale.
    box.write(QStringLiteral("demo.mtdef"), "<mtd16/>\n");
    box.write(QStringLiteral("root/lib/c.lua"), "print(1)\n");
    box.write(QStringLiteral("root/notes.txt"), "notes\n");
    // A Lua file inside .svn, which the walk must skip. fullBuild expects no tool call for it, and
    // kzmkromfs gets "-x .svn".
    box.write(QStringLiteral("root/.svn/d.lua"), "hidden\n");
    box.write(QStringLiteral("extra/x.lua"), "print(2)\n");
    box.write(QStringLiteral("data/readme.txt"), "data\n");
    // The boot loader of Z7r3, whose IncludeMBR puts it into the installer image. Z7r4 has none
    // and builds no installer.
    box.write(box.sdk + QStringLiteral("/kernel/Z7r3-boot.bin"), "boot\n");
    // Both MTD16 outputs exist but are empty, so the first build decides on their times, not on
    // their absence.
    box.write(QStringLiteral("include/mtd16.lh"), "");
    box.write(QStringLiteral("gen/mtd16.lua"), "");
    // Sources and the project file well in the past; the stubs' outputs are new.
    for (const char *file : {"demo.kzp", "demo.mtdef", "root/lib/c.lua", "extra/x.lua",
                             "include/mtd16.lh", "gen/mtd16.lua"})
        box.touch(QLatin1String(file), -1000);
    // At -500 the definitions lie after the outputs at -1000, so the first build regenerates both.
    // upToDate later moves only the Lua table to -600, which makes the table alone older than the
    // definitions.
    box.touch(QStringLiteral("demo.mtdef"), -500);
}

// One build from clean. It asserts the order and exact arguments of all thirteen tool calls, the
// working folder of each, which calls go through a response file, the echoed command lines and the
// two generated files.
void TestPipeline::fullBuild()
{
    Sandbox box;
    QVERIFY(box.setUp());
    writeFullProject(box);
    const Result r = box.run(QStringList());
    QVERIFY2(r.exitCode == 0, r.err.constData());

    const QString sdk = box.sdk;
    const QList<Call> calls = box.calls();
    // Only c.lua is Lua outside .svn in root, giving kzlpp then kzluac. The data merge has every
    // step off and gets no tool, and x.lua has compiling off, so it gets kzlpp alone. kzlupdate
    // runs once per merge with translation on (root and x.lua) and lrelease once per language.
    // Then come the root image, one kzlink per target, and the installer image and link for Z7r3
    // only.
    QCOMPARE(box.tools(), strings({"kzmkmtd", "kzlpp", "kzluac", "kzlpp", "kzlupdate",
                                       "kzlupdate", "lrelease", "lrelease", "kzmkromfs", "kzlink",
                                       "kzlink", "kzmkromfs", "kzlink"}));
    // kzlupdate alone runs inside the project's translations folder, which is why its paths below
    // start with "../".
    for (const Call &call : calls) {
        QCOMPARE(call.cwd, call.tool == QLatin1String("kzlupdate")
                               ? box.project + QStringLiteral("/translations") : box.project);
    }

    // Both outputs are stale, so both are asked for, each output before the definitions file that
    // follows "--".
    QCOMPARE(calls.at(0).args, strings({"--header", "include/mtd16.lh", "--lua", "gen/mtd16.lua",
                                            "--", "demo.mtdef"}));
    // The SDK's include folder comes before the project's Include, and RemoveComments gives
    // "--strip". The object keeps the source's path below obj with a .lui ending, and --root names
    // the merge's source folder.
    QCOMPARE(calls.at(1).args, strings({"--strip", "-I", sdk + "/usr/include", "-I", "include",
                                            "--out", "obj/root/lib/c.lui", "--root", "root", "--",
                                            "root/lib/c.lua"}));
    // Strip on Compile becomes "-s". The compiler reads the preprocessed .lui and writes a .luo
    // beside it.
    QCOMPARE(calls.at(2).args, strings({"-s", "-o", "obj/root/lib/c.luo", "--",
                                            "obj/root/lib/c.lui"}));
    // The second processed merge is a single file; the unprocessed one in
    // between does not count.
    QCOMPARE(calls.at(3).args, strings({"--strip", "-I", sdk + "/usr/include", "-I", "include",
                                            "--out", "obj/root01.lui", "--root", "extra/x.lua", "--",
                                            "extra/x.lua"}));
    // Default gives the source language, and each Language adds a target language with its own .ts
    // file.
    const QStringList languages = {"--source-language", "en", "--target-language", "de", "--ts",
                                   "de.ts", "--target-language", "fr", "--ts", "fr.ts"};
    // -B is the merge source joined with the Translation BaseDir, seen from the translations
    // folder. The report goes to obj/translations.
    QCOMPARE(calls.at(4).args, strings({"--xml-report", "../obj/translations/report.xml", "-B",
                                            "../root/lib"}) + languages
                                   + QStringList("../root/lib/c.lua"));
    // The single-file merge gets the same treatment, so BaseDir is joined onto the file path
    // itself.
    QCOMPARE(calls.at(5).args, strings({"--xml-report", "../obj/translations/report.xml", "-B",
                                            "../extra/x.lua/lib"}) + languages
                                   + QStringList("../extra/x.lua"));
    // lrelease runs from the project folder, so here the .ts path carries "translations/" and the
    // .qm goes to obj/translations.
    QCOMPARE(calls.at(6).args, strings({"-silent", "-nounfinished", "-removeidentical",
                                            "translations/de.ts", "-qm", "obj/translations/de.qm"}));
    QCOMPARE(calls.at(7).args.at(3), QStringLiteral("translations/fr.ts"));

    // 44 arguments, far above the 16 that go directly. base.romfs comes first, then the merges in
    // project order. The root folder is added and its compiled object is laid over lib/c.lua,
    // while the unprocessed data folder goes in under its Destination. The compiled translations,
    // version.txt and autoexec.lua come last.
    const QStringList image = {
        "-x", ".svn", "-o", "obj/root.romfs", "--label", "root",
        "--merge", sdk + "/kernel/base.romfs", "--merge", sdk + "/kernel/lua.romfs",
        "-i", "root", "-D", "lib/c.lua", "-i", "obj/root/lib/c.luo",
        "-D", "/usr/share", "-i", "data",
        "-D", "/usr/lib/lua/x.lua", "-i", "extra/x.lua", "-D", "", "-i", "obj/root01.lui",
        "-D", "usr/lib/translations/de.qm", "-i", "obj/translations/de.qm",
        "-D", "usr/lib/translations/fr.qm", "-i", "obj/translations/fr.qm",
        "-D", "/etc/version", "-i", "obj/version.txt",
        "-D", "/etc/autoexec.lua", "-i", "obj/autoexec.lua"};
    QCOMPARE(calls.at(8).args, image);
    QVERIFY(calls.at(8).viaResponseFile);
    // The response file is made in the project's object folder under a name starting with "args.".
    QVERIFY(calls.at(8).responseFile.startsWith(box.project + QStringLiteral("/obj/args.")));
    QVERIFY(!QFileInfo::exists(calls.at(8).responseFile)); // removed after the run

    // The kernel comes from the SDK, picked by model. The output is named
    // model-Name-Version-firmware.kzf, followed by the name and version.
    QCOMPARE(calls.at(9).args, strings({"--kernel", sdk + "/kernel/Z7r3-kernel.bin", "--data",
                                            "obj/root.romfs", "--output",
                                            "firmware/Z7r3-Demo-1.2-firmware.kzf", "--name", "Demo",
                                            "--version", "1.2"}));
    // For the second target only the model changes: index 1 is the kernel and index 5 the output
    // path.
    QCOMPARE(calls.at(10).args.at(1), sdk + "/kernel/Z7r4-kernel.bin");
    QCOMPARE(calls.at(10).args.at(5), QStringLiteral("firmware/Z7r4-Demo-1.2-firmware.kzf"));
    // Only Z7r3 wants an installer; with the boot loader the list holds 16
    // arguments and goes directly.
    QCOMPARE(calls.at(11).args, strings({"-x", ".svn", "--out", "obj/installer.romfs", "--label",
                                             "root", "--merge", sdk + "/kernel/install.romfs",
                                             "--destination", "/usr/share/firmware.kzf", "--in",
                                             "firmware/Z7r3-Demo-1.2-firmware.kzf", "--destination",
                                             "/usr/share/mbr.bin", "--in",
                                             sdk + "/kernel/Z7r3-boot.bin"}));
    QVERIFY(!calls.at(11).viaResponseFile);
    // The installer link takes the installer image, an -install.kzf output and " [Installer]"
    // after the project name.
    QCOMPARE(calls.at(12).args, strings({"--kernel", sdk + "/kernel/Z7r3-kernel.bin", "--data",
                                             "obj/installer.romfs", "--output",
                                             "firmware/Z7r3-Demo-1.2-install.kzf", "--name",
                                             "Demo [Installer]", "--version", "1.2"}));

    // The command echo: the caller's arguments (20 at most), the working
    // folder of kzlupdate; the installer tools run quietly.
    const QStringList messages = r.messages();
    // The 13 calls less the two quiet installer tools leave 11 echoes in call order, so index 8 is
    // the root image's kzmkromfs.
    QCOMPARE(messages.size(), 11);
    QCOMPARE(messages.at(0), QStringLiteral("kzmkmtd --header include/mtd16.lh --lua gen/mtd16.lua -- demo.mtdef"));
    QVERIFY(messages.at(4).startsWith(QStringLiteral("(in translations) kzlupdate --xml-report ")));
    // Of the 44 image arguments, the echo shows the first 20 and then "...".
    QCOMPARE(messages.at(8), QStringLiteral("kzmkromfs ") + image.mid(0, 20).join(QLatin1Char(' '))
                                 + QStringLiteral(" ..."));

    // version.txt holds the Version attribute and a line feed.
    QCOMPARE(box.read(QStringLiteral("obj/version.txt")), QByteArray("1.2\n"));
    const QByteArray autoexec = box.read(QStringLiteral("obj/autoexec.lua"));
    // The start-up script changes into the Startup file's folder. Without Interactive it ends by
    // exiting with status 1.
    QVERIFY(autoexec.contains("os.chdir(\"/usr/lib/lua\")\n"));
    QVERIFY(autoexec.endsWith("os.exit(1)\n"));
}

// Each row gives the project-level XML, the Startup element, the Translation element and a piece
// that autoexec.lua must contain.
void TestPipeline::startupFiles_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("startup");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QByteArray>("expected");

    // Strict on the project's own Compile turns nil indexing off. A relative Startup path makes
    // the script change into ".", and BaseDir yields the tr._translation_base_dir line.
    QTest::newRow("interactive, strict, base folder")
        << "<Process><Compile Type=\"Lua\" Strict=\"true\"/></Process>"
        << "<Startup File=\"main.lua\" Interactive=\"true\"/>"
        << "<Translation BaseDir=\"/usr/lib/lua\"/>"
        << QByteArray("  table._set_allow_nil_index(false)\nend\n\n"
                      "tr._translation_base_dir = \"/usr/lib/lua\"\n\n"
                      "os.chdir(\".\")\nlocal code, res, err\ncode, err = loadfile(\"main.lua\")\n");
    // Strict at filesystem level only does not count.
    QTest::newRow("standard, file under /")
        << "<Filesystem Type=\"romfs\"><Process><Compile Type=\"Lua\" Strict=\"true\"/></Process></Filesystem>"
        << "<Startup File=\"/main.lua\"/>"
        << ""
        << QByteArray("  table._set_allow_nil_index(true)\nend\n\n\nos.chdir(\"/\")\n");
    // Each &quot; in the XML becomes a real quote. The script escapes quotes and backslashes, so
    // x\" turns into "x\\\"", and /a")os.exit(0)--/m.lua stays inside one Lua string instead of
    // ending it.
    QTest::newRow("quotes are escaped")
        << ""
        << "<Startup File=\"/a&quot;)os.exit(0)--/m.lua\"/>"
        << "<Translation BaseDir=\"x\\&quot;\"/>"
        << QByteArray("tr._translation_base_dir = \"x\\\\\\\"\"\n\n"
                      "os.chdir(\"/a\\\")os.exit(0)--\")\nlocal code, res, err\n"
                      "code, err = loadfile(\"/a\\\")os.exit(0)--/m.lua\")\n");
}

// Builds a project with only the row's elements and no target, then looks for the row's piece in
// the generated script.
void TestPipeline::startupFiles()
{
    QFETCH(QString, project);
    QFETCH(QString, startup);
    QFETCH(QString, translation);
    QFETCH(QByteArray, expected);

    Sandbox box;
    QVERIFY(box.setUp());
    // With the version "1.2#?", version.txt must take the attribute exactly as written, "#" and
    // "?" included.
    box.writeProject(QStringLiteral("Name=\"N\" Version=\"1.2#?\""), project + startup + translation);
    const Result r = box.run(QStringList());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QByteArray script = box.read(QStringLiteral("obj/autoexec.lua"));
    QVERIFY2(script.contains(expected), script.constData());
    QCOMPARE(box.read(QStringLiteral("obj/version.txt")), QByteArray("1.2#?\n"));
}

// Archive merges with and without a Destination. -D is emitted only when the destination differs
// from the previous merge's, starting from "/". Trace: a stays at "/" with no -D, b switches to
// /usr/lib/lua, c shares it, and d goes back to "/".
void TestPipeline::mergeDestinations()
{
    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"io\""), QStringLiteral(
        "<Filesystem Type=\"romfs\" IncludeBase=\"false\">"
        "<Merge Type=\"Archive\"><Source>a.romfs</Source></Merge>"
        "<Merge Type=\"Archive\"><Source>b.romfs</Source><Destination>/usr/lib/lua</Destination></Merge>"
        "<Merge Type=\"Archive\"><Source>c.romfs</Source><Destination>/usr/lib/lua</Destination></Merge>"
        "<Merge Type=\"Archive\"><Source>d.romfs</Source></Merge>"
        "</Filesystem>"));
    const Result r = box.run(QStringList());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // IncludeBase false leaves base.romfs out, and without a Startup element there is no autoexec
    // entry.
    QCOMPARE(args(box.calls(), QStringLiteral("kzmkromfs")),
             strings({"-x", ".svn", "-o", "obj/root.romfs", "--label", "root",
                          "--merge", "a.romfs", "-D", "/usr/lib/lua", "--merge", "b.romfs",
                          "--merge", "c.romfs", "-D", "/", "--merge", "d.romfs",
                          "-D", "/etc/version", "-i", "obj/version.txt"}));
    // 22 arguments, above 16, so the image goes through a response file.
    QVERIFY(box.calls().first().viaResponseFile);
}

// verbose is the target's Verbose. viaFile says whether the installer's kzmkromfs used a response
// file, and echoes is the expected echo count for each image tool name.
void TestPipeline::installerResponseFile_data()
{
    QTest::addColumn<QString>("verbose");
    QTest::addColumn<bool>("viaFile");
    QTest::addColumn<int>("echoes");

    // Installer verbosity is the target's minus one with a filesystem.
    QTest::newRow("16 arguments") << "2" << false << 1;
    // Target Verbose 3 gives the installer verbosity 2, which puts one "-v" before the 16
    // arguments. The 17 that result exceed the limit and go through a file, while Verbose 2 gives
    // verbosity 1 and no letter.
    QTest::newRow("17 arguments") << "3" << true << 1;
}

// The build runs with -q and project Verbose 0, while the target's Verbose sets the installer
// tools' verbosity.
void TestPipeline::installerResponseFile()
{
    QFETCH(QString, verbose);
    QFETCH(bool, viaFile);
    QFETCH(int, echoes);

    Sandbox box;
    QVERIFY(box.setUp());
    // IncludeMBR needs this boot loader, which brings the installer's arguments to exactly 16.
    box.write(box.sdk + QStringLiteral("/kernel/M-boot.bin"), "boot");
    box.writeProject(QStringLiteral("Name=\"N\" IncludeMBR=\"true\" Verbose=\"0\""),
                     QStringLiteral("<Target Model=\"M\" Verbose=\"%1\"/><Filesystem Type=\"romfs\"/>")
                         .arg(verbose));
    const Result r = box.run({QStringLiteral("-q")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QList<Call> calls = box.calls();
    QCOMPARE(box.tools(), strings({"kzmkromfs", "kzlink", "kzmkromfs", "kzlink"}));
    QCOMPARE(calls.at(2).viaResponseFile, viaFile);
    // 16 arguments on their own, or 17 with the verbosity letter first.
    QCOMPARE(calls.at(2).args.size(), viaFile ? 17 : 16);
    QCOMPARE(calls.at(2).args.first(), viaFile ? QStringLiteral("-v") : QStringLiteral("-x"));
    // The root image and the firmware link run with the quiet build verbosity.
    QCOMPARE(r.messages().filter(QStringLiteral("kzmkromfs")).size(), echoes);
    QCOMPARE(r.messages().filter(QStringLiteral("kzlink")).size(), echoes);
}

// Rebuilds the full project again and again, changing one time before each run, and checks which
// tools run. The two images and three links run every time.
void TestPipeline::upToDate()
{
    Sandbox box;
    QVERIFY(box.setUp());
    writeFullProject(box);
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    const QStringList imageTools = {"kzmkromfs", "kzlink", "kzlink", "kzmkromfs", "kzlink"};

    // Nothing changed: only the images are made again.
    box.clearLog();
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    QCOMPARE(box.tools(), imageTools);

    // One source newer than its objects: its two tools, the translation
    // updater for its merge, and the compiler of the updated translations.
    box.touch(QStringLiteral("obj/root/lib/c.lui"), -2000);
    box.touch(QStringLiteral("obj/root/lib/c.luo"), -2000);
    box.clearLog();
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    // The new c.lua object makes the root merge's translations update and both languages compile
    // again. x.lua's merge is left alone.
    QCOMPARE(box.tools(), strings({"kzlpp", "kzluac", "kzlupdate", "lrelease", "lrelease"})
                              + imageTools);
    // The first call is the preprocessor for the one stale source.
    QCOMPARE(box.calls().at(0).args.last(), QStringLiteral("root/lib/c.lua"));

    // Equal times count as up to date.
    for (const char *file : {"root/lib/c.lua", "obj/root/lib/c.lui", "obj/root/lib/c.luo"})
        box.touch(QLatin1String(file), -300);
    box.clearLog();
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    QCOMPARE(box.tools(), imageTools);

    // A compiled translation older than its source.
    box.touch(QStringLiteral("obj/translations/fr.qm"), -2000);
    box.clearLog();
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    QCOMPARE(box.tools(), QStringList("lrelease") + imageTools);
    // Index 3 of lrelease's arguments is the .ts file it compiles.
    QCOMPARE(box.calls().at(0).args.at(3), QStringLiteral("translations/fr.ts"));

    // The Lua table older than the definitions, the header not.
    box.touch(QStringLiteral("gen/mtd16.lua"), -600);
    box.clearLog();
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    QCOMPARE(box.calls().at(0).tool, QStringLiteral("kzmkmtd"));
    QCOMPARE(box.calls().at(0).args, strings({"--lua", "gen/mtd16.lua", "--", "demo.mtdef"}));
    QCOMPARE(box.tools().mid(1), imageTools);

    // A changed project file makes every Lua object out of date.
    box.touch(QStringLiteral("demo.kzp"), 0);
    box.clearLog();
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    QCOMPARE(box.tools(), strings({"kzlpp", "kzluac", "kzlpp", "kzlupdate", "kzlupdate",
                                       "lrelease", "lrelease"}) + imageTools);
}

// version.txt is compared by its content. An equal text leaves the file and its time alone, and a
// different text of the same size is still written over, so the size alone does not decide.
void TestPipeline::versionFileKeptOrMended()
{
    Sandbox box;
    QVERIFY(box.setUp());
    writeFullProject(box);
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    const QString version = box.project + QStringLiteral("/obj/version.txt");

    // The same text is not written (and synced) again: the file keeps its time.
    box.touch(QStringLiteral("obj/version.txt"), -3000);
    // Taken after moving the time back, so any rewrite shows as a later time.
    const QDateTime before = QFileInfo(version).lastModified();
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    QCOMPARE(QFileInfo(version).lastModified(), before);

    // Another text of the same length is written over.
    box.write(QStringLiteral("obj/version.txt"), "1.1\n");
    box.touch(QStringLiteral("obj/version.txt"), -3000);
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    QCOMPARE(box.read(QStringLiteral("obj/version.txt")), QByteArray("1.2\n"));
    QVERIFY(QFileInfo(version).lastModified() > before);
}

// --all reruns every tool of the first build in the same order, although every output is current.
void TestPipeline::rebuildAll()
{
    Sandbox box;
    QVERIFY(box.setUp());
    writeFullProject(box);
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    const QStringList first = box.tools();
    box.clearLog();
    const Result r = box.run({QStringLiteral("--all")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(box.tools(), first);
    // Six arguments: --header, --lua, their two paths, "--" and the definitions.
    QCOMPARE(box.calls().at(0).args.size(), 6); // both MTD16 outputs again
}

// A project with a target but no Filesystem: the listed tools are the only ones that run, with no
// image, link or installer step.
void TestPipeline::noFilesystem()
{
    Sandbox box;
    QVERIFY(box.setUp());
    // MTD16 without a Lua element still runs kzmkmtd, and Translation without Enabled still lists
    // de.
    box.writeProject(QStringLiteral("Name=\"N\" Version=\"1\""), QStringLiteral(
        "<Startup File=\"/m.lua\"/>"
        "<Translation><Language>de</Language></Translation>"
        "<MTD16 Enabled=\"true\"/>"
        "<Target Model=\"M\" BuildInstaller=\"false\"/>"));
    box.write(QStringLiteral("demo.mtdef"), "<mtd16/>");
    const Result r = box.run(QStringList());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Translations off: no updater, no folders made, yet the language is
    // compiled and the start-up files are written.
    QCOMPARE(box.tools(), strings({"kzmkmtd", "lrelease"}));
    QVERIFY(!box.exists(QStringLiteral("translations")));
    QVERIFY(box.exists(QStringLiteral("obj/autoexec.lua")));
    QVERIFY(box.exists(QStringLiteral("obj/installer.romfs")) == false);
}

// With the Name "a/b:c", the firmware file name drops "/" and ":" while --name keeps them. The
// empty Version leaves out both the version part of the file name and --version.
void TestPipeline::keyFileAndNames()
{
    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"a/b:c\" Version=\"\" KeyFile=\"keys/k.pem\""),
                     QStringLiteral("<Target Model=\"M\"/><Filesystem Type=\"romfs\"/>"));
    box.write(QStringLiteral("keys/k.pem"), "key");
    QCOMPARE(box.run(QStringList()).exitCode, 0);
    const QList<Call> calls = box.calls();
    QCOMPARE(box.tools(), strings({"kzmkromfs", "kzlink", "kzmkromfs", "kzlink"}));
    // mid(4) skips --kernel and --data with their values. The KeyFile is passed as -C just before
    // --name.
    QCOMPARE(calls.at(1).args.mid(4), strings({"--output", "firmware/M-abc-firmware.kzf", "-C",
                                                   "keys/k.pem", "--name", "a/b:c"}));
    // No EncryptInstaller: the installer is linked without the key.
    QCOMPARE(calls.at(3).args.mid(4), strings({"--output", "firmware/M-abc-install.kzf", "--name",
                                                   "a/b:c [Installer]"}));
}

// script runs in the svnversion placed on PATH. version is the expected version in kzlink and
// version.txt, image the firmware file name, and warning an expected message or empty.
void TestPipeline::svnversion_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("warning");

    // Leading spaces are dropped and the revision follows "#". In the file name the ":" is
    // removed, so 1200:1234M becomes 12001234M.
    QTest::newRow("revision") << QByteArray("printf '  1200:1234M\\n'") << "1.0#1200:1234M"
                              << "M-N-1.0#12001234M-firmware.kzf" << "";
    // Unversioned output or a failing run puts "#?" in the version but no suffix in the file name.
    QTest::newRow("unversioned") << QByteArray("echo 'UNVERSIONED directory'") << "1.0#?"
                                 << "M-N-1.0-firmware.kzf" << "Warning: Unversioned directory.";
    QTest::newRow("only errors") << QByteArray("echo 'no such thing' >&2; exit 1") << "1.0#?"
                                 << "M-N-1.0-firmware.kzf" << "Warning: svnversion failed to run.";
    // The revision ends at a NUL byte, which drops the M after it. The next row shows that
    // "unversioned" after a NUL still counts.
    QTest::newRow("revision ends at a NUL") << QByteArray("printf '1234\\000M\\n'") << "1.0#1234"
                                            << "M-N-1.0#1234-firmware.kzf" << "";
    QTest::newRow("unversioned after a NUL") << QByteArray("printf '1234\\000 unversioned\\n'")
                                             << "1.0#?" << "M-N-1.0-firmware.kzf"
                                             << "Warning: Unversioned directory.";
}

// Puts an svnversion script first on PATH. It logs its argument count and first argument to the
// log path plus ".svn", then runs the row's script.
void TestPipeline::svnversion()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, version);
    QFETCH(QString, image);
    QFETCH(QString, warning);

    Sandbox box;
    QVERIFY(box.setUp());
    const QString path = box.root + QStringLiteral("/path");
    box.write(path + QStringLiteral("/svnversion"),
              "#!/bin/sh\nprintf '%s\\n' \"$#:$1\" > \"$KZSTUB_LOG.svn\"\n" + script + "\n");
    // Owner read and execute only, so the shell can run it.
    QFile::setPermissions(path + QStringLiteral("/svnversion"),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    box.writeProject(QStringLiteral("Name=\"N\" Version=\"1.0\" Svnversion=\"true\""),
                     QStringLiteral("<Target Model=\"M\" BuildInstaller=\"false\"/><Filesystem Type=\"romfs\"/>"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), path + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    const Result r = box.run(QStringList(), env);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // One argument: the project folder, empty for a project in the working folder.
    QCOMPARE(QFile(box.log + QStringLiteral(".svn")).exists(), true);
    QFile called(box.log + QStringLiteral(".svn"));
    QVERIFY(called.open(QIODevice::ReadOnly));
    // "1:" comes from $# being 1 and $1 being empty.
    QCOMPARE(called.readAll(), QByteArray("1:\n"));

    // The first kzlink call, where index 5 is the output and the last value is the version.
    const QStringList link = args(box.calls(), QStringLiteral("kzlink"));
    QCOMPARE(link.at(5), QStringLiteral("firmware/") + image);
    QCOMPARE(link.last(), version);
    QCOMPARE(box.read(QStringLiteral("obj/version.txt")), version.toUtf8() + '\n');
    if (!warning.isEmpty())
        QVERIFY(r.messages().contains(warning));
}

// Filesystem Verbose 3 reaches the root image as "-vv", one letter less than the verbosity, and an
// empty Label is accepted.
void TestPipeline::filesystemVerbosity()
{
    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"N\""), QStringLiteral(
        "<Target Model=\"M\" BuildInstaller=\"false\"/>"
        "<Filesystem Type=\"romfs\" Label=\"\" Verbose=\"3\"/>"));
    const Result r = box.run(QStringList());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(args(box.calls(), QStringLiteral("kzmkromfs")).first(), QStringLiteral("-vv"));
    // The firmware link keeps the build verbosity: echoed, no letters.
    QCOMPARE(r.messages().filter(QStringLiteral("kzlink")).size(), 1);
}

// Every path is given relative to the folder kzmake runs in, so each gains the p/ prefix, and from
// p/translations it goes two levels up.
void TestPipeline::projectInSubFolder()
{
    // Run from above the project: the translation updater, in the project's
    // translations folder, still gets paths that name the right files.
    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"N\""), QStringLiteral(
        "<Translation Enabled=\"true\" BaseDir=\"/lib\"><Language>de</Language></Translation>"
        "<Filesystem Type=\"romfs\"><Merge Type=\"Directory\"><Source>root</Source></Merge></Filesystem>"));
    box.write(QStringLiteral("root/a.lua"), "print(1)\n");
    // Runs in the sandbox root with the project given as p/demo.kzp.
    const Result r = box.run({QStringLiteral("p/demo.kzp")}, QProcessEnvironment(), box.root);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QList<Call> calls = box.calls();
    QCOMPARE(box.tools().mid(0, 5), strings({"kzlpp", "kzluac", "kzlupdate", "lrelease", "kzmkromfs"}));
    QCOMPARE(calls.at(0).args.mid(4), strings({"--out", "p/obj/root/a.lui", "--root", "p/root", "--",
                                               "p/root/a.lua"}));
    QCOMPARE(calls.at(2).cwd, box.project + QStringLiteral("/translations"));
    // With no Default the source language is "C". BaseDir "/lib" is still joined onto the merge
    // source.
    QCOMPARE(calls.at(2).args, strings({"--xml-report", "../../p/obj/translations/report.xml", "-B",
                                        "../../p/root/lib", "--source-language", "C",
                                        "--target-language", "de", "--ts", "de.ts",
                                        "../../p/root/a.lua"}));
    // lrelease runs in the caller's folder, so its .ts path carries the p/ prefix.
    QCOMPARE(calls.at(3).args.at(3), QStringLiteral("p/translations/de.ts"));
}

// cwd is a folder below the sandbox root (empty for the root itself), and prefix is how the
// project folder p is reached from there.
void TestPipeline::otherWorkingFolder_data()
{
    QTest::addColumn<QString>("cwd");    // below the sandbox
    QTest::addColumn<QString>("prefix"); // of the project's paths as passed
    QTest::newRow("project folder") << "p" << "";
    QTest::newRow("folder above") << "" << "p/";
    // From the sibling q, p is "../p/". q holds a header and table of its own at the paths the
    // project uses.
    QTest::newRow("another project's folder") << "q" << "../p/";
}

// The definitions' outputs and the include folders are the project's,
// wherever kzmake is started: another folder's files stay untouched.
void TestPipeline::otherWorkingFolder()
{
    QFETCH(QString, cwd);
    QFETCH(QString, prefix);
    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"N\""), QStringLiteral(
        "<MTD16 Enabled=\"true\"/>"
        "<Process><Preprocess Type=\"Kzlpp\" Enabled=\"true\"><Include>include</Include></Preprocess></Process>"
        "<Filesystem Type=\"romfs\"><Merge Type=\"Directory\"><Source>root</Source></Merge></Filesystem>"));
    box.write(QStringLiteral("demo.mtdef"), "<mtd16/>\n");
    box.write(QStringLiteral("root/a.lua"), "print(1)\n");
    // These files sit at the default output paths but inside q, and they must come out unchanged.
    const QString other = box.root + QStringLiteral("/q");
    box.write(other + QStringLiteral("/include/mtd16.lh"), "q's header");
    box.write(other + QStringLiteral("/root/usr/lib/lua/mtd16.lua"), "q's table");

    // An empty cwd means the sandbox root itself.
    const QString from = cwd.isEmpty() ? box.root : box.root + QLatin1Char('/') + cwd;
    const Result r = box.run({prefix + QStringLiteral("demo.kzp")}, QProcessEnvironment(), from);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Without a Lua element the table goes to root/usr/lib/lua/mtd16.lua. Both outputs and the
    // definitions carry the prefix.
    QCOMPARE(args(box.calls(), QStringLiteral("kzmkmtd")),
             strings({"--header", prefix + "include/mtd16.lh", "--lua", prefix + "root/usr/lib/lua/mtd16.lua",
                      "--", prefix + "demo.mtdef"}));
    const QStringList kzlpp = args(box.calls(), QStringLiteral("kzlpp"));
    // The last -I is the project's Include, which comes after the SDK's.
    QCOMPARE(kzlpp.at(kzlpp.lastIndexOf(QStringLiteral("-I")) + 1), prefix + QStringLiteral("include"));
    QCOMPARE(box.read(other + QStringLiteral("/include/mtd16.lh")), QByteArray("q's header"));
    QCOMPARE(box.read(other + QStringLiteral("/root/usr/lib/lua/mtd16.lua")), QByteArray("q's table"));
    QVERIFY(box.exists(QStringLiteral("include/mtd16.lh")));
}

// With ObjectDirectory "o.d" and a single-file merge, the objects are o.d/root.lui and
// o.d/root.luo.
void TestPipeline::singleFileInDottedFolder()
{
    // A single Lua file's objects are named after its object root: a dot in
    // a folder above must not be taken for the start of an extension.
    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"N\" ObjectDirectory=\"o.d\""), QStringLiteral(
        "<Filesystem Type=\"romfs\"><Merge Type=\"File\"><Source>x.lua</Source>"
        "<Destination>/usr/lib/lua/x.lua</Destination></Merge></Filesystem>"));
    box.write(QStringLiteral("x.lua"), "print(1)\n");
    const Result r = box.run(QStringList());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QStringList kzlpp = args(box.calls(), QStringLiteral("kzlpp"));
    QCOMPARE(kzlpp.at(kzlpp.indexOf(QStringLiteral("--out")) + 1), QStringLiteral("o.d/root.lui"));
    QCOMPARE(args(box.calls(), QStringLiteral("kzluac")),
             strings({"-o", "o.d/root.luo", "--", "o.d/root.lui"}));
    const QStringList image = args(box.calls(), QStringLiteral("kzmkromfs"));
    // Six values starting from the "-i" before x.lua: the source file, then the compiled object
    // with an empty destination.
    QCOMPARE(image.mid(image.indexOf(QStringLiteral("x.lua")) - 1, 6),
             strings({"-i", "x.lua", "-D", "", "-i", "o.d/root.luo"}));
}

QTEST_GUILESS_MAIN(TestPipeline)
#include "tst_kzmake_pipeline.moc"
