// The stand-in SDK tools: what kzmake passes to each and the outputs it
// relies on, including the single "@file" argument form.
#include "bytes_folder.h"
#include "chain.h"
#include "private_device.h"
#include "requirement.h"
#include "special_file.h"
#include "test_tmp.h"

#include "report_parser.h"

#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <sys/stat.h>

// Runs the SDK tools kzmkromfs, kzlink, kzluac, kzlpp, kzlupdate and lrelease from VZ_BIN_DIR as
// separate processes, and checks their exit codes, their standard error text and the files they
// leave behind. Qt Test calls init before each test function, so every test gets a new temporary
// folder in dir. The path, write and tool helpers all resolve names inside that folder, and tool
// runs the program with the folder as its working directory. Data-driven tests pair a _data
// function that adds rows with a test that fetches them. Many failure cases check the exact
// message and also that no output file appeared.
class TestSdkStubs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void romfsDestinations_data();
    void romfsDestinations();
    void romfsErrors();
    void linker();
    void romfsOutsideImage_data();
    void romfsOutsideImage();
    void luaCompilerLineMarkers();
    void luaCompilerFailureKeepsOutput_data();
    void luaCompilerFailureKeepsOutput();
    void luaCompilerChunkName();
    void translationUpdater();
    void translationUpdaterLongText();
    void lreleaseResponseFile();
    void lreleaseFullDisk();
    void boundedReads_data();
    void boundedReads();
    void messages_data();
    void messages();
    void namesAsBytes_data();
    void namesAsBytes();

private:
    // Joins a name relative to the temporary folder; it is valid only after init has set dir.
    QString path(const QString &name) const { return dir->path() + QLatin1Char('/') + name; }
    void write(const QString &name, const QByteArray &data)
    {
        // Creates the parent folders first, so that a name such as src/lib/b.lua can be written
        // without preparing src/lib.
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // With viaResponseFile the tool gets only an @file argument. The test then checks that reading
    // arguments from a file gives the same result as passing them directly.
    Run tool(const QString &name, const QStringList &args, bool viaResponseFile = false)
    {
        QStringList passed = args;
        if (viaResponseFile) {
            QFile rsp(path(QStringLiteral("args.rsp")));
            if (rsp.open(QIODevice::WriteOnly)) {
                // Writes one argument per line in the local 8-bit encoding. An empty argument
                // becomes an empty line, which the romfsDestinations row with -D "" relies on.
                for (const QString &arg : args)
                    rsp.write(arg.toLocal8Bit() + '\n');
            }
            // Passes the full path, so the response file is found whatever the tool takes as its
            // base.
            passed = QStringList(QLatin1Char('@') + rsp.fileName());
        }
        // Relative names in args, such as base.romfs or src, resolve against the temporary folder
        // because it is the working directory.
        return runProgram(QStringLiteral(VZ_BIN_DIR "/") + name, passed, dir->path());
    }

    // Replaced in init before every test; resetting the pointer destroys the previous
    // QTemporaryDir, which by default removes its folder.
    QScopedPointer<QTemporaryDir> dir;
};

void TestSdkStubs::init()
{
    // A fresh folder per test keeps outputs such as x.romfs from one test out of another's
    // existence checks.
    dir.reset(new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("stubs"))));
    QVERIFY(dir->isValid());
}

void TestSdkStubs::romfsDestinations_data()
{
    QTest::addColumn<bool>("viaResponseFile");
    QTest::newRow("arguments") << false;
    QTest::newRow("response file") << true;
}

void TestSdkStubs::romfsDestinations()
{
    QFETCH(bool, viaResponseFile);
    write(QStringLiteral("src/a.lua"), "a");
    write(QStringLiteral("src/lib/b.lua"), "b");
    write(QStringLiteral("src/.svn/entries"), "svn");
    write(QStringLiteral("obj/b.luo"), "compiled b");
    write(QStringLiteral("more/c.txt"), "c");
    write(QStringLiteral("single.lua"), "single");
    write(QStringLiteral("single.luo"), "compiled single");
    write(QStringLiteral("version.txt"), "1.0\n");
    // Builds base.romfs from src/lib with no -D, so its b.lua sits at /b.lua; the merge below must
    // carry that entry into out.romfs.
    QVERIFY(tool(QStringLiteral("kzmkromfs"), {"-o", "base.romfs", "--label", "base", "-i", "src/lib"}).exitCode == 0);

    // Traces through the expected map below. The first -D /usr/lib/lua puts src at /usr/lib/lua,
    // and -x .svn keeps src/.svn/entries out. -D lib/b.lua is relative, so it gives obj/b.luo the
    // path /usr/lib/lua/lib/b.lua, which replaces the "b" from src. The path
    // /usr/.././etc//version normalises to /etc/version. The relative usr/lib/translations/de.qm
    // is then appended to that, giving /etc/version/usr/lib/translations/de.qm.
    const Run r = tool(QStringLiteral("kzmkromfs"),
                       {"-vv", "-x", ".svn", "-o", "out.romfs", "--label", "root",
                        "--merge", "base.romfs",
                        "-D", "/usr/lib/lua", "-i", "src", "-D", "lib/b.lua", "-i", "obj/b.luo",
                        "-i", "more",
                        "-D", "/opt/", "-i", "single.lua", "-D", "", "-i", "single.luo",
                        "-D", "/usr/.././etc//version", "-i", "version.txt",
                        "-D", "usr/lib/translations/de.qm", "-i", "version.txt"},
                       viaResponseFile);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.err.contains("/usr/lib/lua/a.lua <- src/a.lua")); // -v names every file
    QString label;
    // Reads the written image back as a map from image path to contents, and fills label from the
    // image.
    const QMap<QString, QByteArray> files = imageFiles(path(QStringLiteral("out.romfs")), &label);
    QCOMPARE(label, QStringLiteral("root"));
    QMap<QString, QByteArray> expected;
    expected.insert(QStringLiteral("/b.lua"), "b");
    expected.insert(QStringLiteral("/usr/lib/lua/a.lua"), "a");
    expected.insert(QStringLiteral("/usr/lib/lua/lib/b.lua"), "compiled b");
    // A relative destination names the place of the next file only.
    expected.insert(QStringLiteral("/usr/lib/lua/c.txt"), "c");
    // single.luo, given after -D "", ends up under the name /opt/single.lua with its compiled
    // contents; no separate single.luo entry appears.
    expected.insert(QStringLiteral("/opt/single.lua"), "compiled single");
    expected.insert(QStringLiteral("/etc/version"), "1.0\n");
    expected.insert(QStringLiteral("/etc/version/usr/lib/translations/de.qm"), "1.0\n");
    // The whole map must match, so any extra entry fails the test, for example src/.svn/entries or
    // a second copy of b.lua.
    QCOMPARE(files, expected);

    // Standard tar reads it.
    const Run tar = runProgram(QStringLiteral("tar"), {"tf", "out.romfs"}, dir->path());
    QCOMPARE(tar.exitCode, 0);
    // tar lists the names without the leading slash.
    QVERIFY(tar.out.contains("usr/lib/lua/lib/b.lua\n"));
}

void TestSdkStubs::romfsErrors()
{
    write(QStringLiteral("bad.romfs"), QByteArray(1024, 'x'));
    write(QStringLiteral("loop/a.lua"), "a");
    // loop/self points to its own folder, so walking loop would reach loop/self/self and so on
    // without end.
    QVERIFY(QFile::link(QStringLiteral("."), path(QStringLiteral("loop/self"))));
    const struct { QStringList args; QByteArray message; } cases[] = {
        {{"-o", "x.romfs", "--merge", "bad.romfs"}, "bad.romfs is not a romfs image"},
        {{"-o", "x.romfs", "-i", "missing"}, "cannot find missing"},
        {{"-o", "x.romfs", "-i", "loop"}, "symbolic link loop at loop/self"},
        {{"-o"}, "usage: kzmkromfs"},
    };
    for (const auto &c : cases) {
        const Run r = tool(QStringLiteral("kzmkromfs"), c.args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(c.message), r.err.constData());
        // Every case uses the same output name x.romfs, so a file left behind by one case would
        // also show up in every later check.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("x.romfs"))));
    }
}

void TestSdkStubs::romfsOutsideImage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    // From / a single .. already climbs above the root.
    QTest::newRow("absolute destination") << strings({"-D", "/../../etc/", "-i", "f"})
                                          << "kzmkromfs: /../../etc/ leads outside the image\n";
    // /usr then .. twice: the first .. returns to /, the second climbs above it.
    QTest::newRow("up and down again") << strings({"-D", "/usr/../../etc/passwd", "-i", "f"})
                                       << "kzmkromfs: /usr/../../etc/passwd leads outside the image\n";
    // As kzmake passes a project's <Destination>../../../etc</Destination>.
    QTest::newRow("relative destination") << strings({"-D", "/usr/lib", "-D", "../../../etc", "-i", "f"})
                                          << "kzmkromfs: ../../../etc leads outside the image\n";
    // evil.romfs is built by romfsOutsideImage itself, with an entry named ../evil.
    QTest::newRow("merged image") << strings({"--merge", "evil.romfs"})
                                  << "kzmkromfs: /../evil in evil.romfs leads outside the image\n";
}

// Image paths stay below "/": one that climbs above is refused, and no
// image is written.
void TestSdkStubs::romfsOutsideImage()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    write(QStringLiteral("f"), "f");
    // An image with an entry named "../evil", as another tool could make it
    // (our own writer refuses such a name): the name put in by hand.
    Romfs::Entry plain;
    plain.path = QStringLiteral("/xxxxxx");
    plain.data = "evil";
    QByteArray evil;
    QString error;
    // Encodes a valid image with a placeholder name of known bytes, so the name can be found and
    // overwritten afterwards.
    QVERIFY(Romfs::encode(QStringLiteral("root"), {plain}, &evil, &error));
    const int at = evil.indexOf("xxxxxx");
    QVERIFY(at >= 0);
    // Overwrites the same count of bytes it removes, so the header and every later block keep
    // their offsets.
    evil.replace(at, 7, "../evil");
    // The header's checksum covers the name.
    const int header = at - (at % 512);
    // The checksum field is 8 bytes at offset 148 of the header, and the sum is taken with that
    // field filled with spaces.
    evil.replace(header + 148, 8, "        ");
    unsigned sum = 0;
    for (int i = header; i < header + 512; ++i)
        sum += uchar(evil.at(i));
    // Writes the sum as six octal digits followed by NUL and space, which fills the 8-byte field
    // exactly.
    evil.replace(header + 148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0' + ' ');
    write(QStringLiteral("evil.romfs"), evil);

    // Every row also writes to x.romfs, and the existence check below shows that refusing a path
    // happens before any output is created.
    const Run r = tool(QStringLiteral("kzmkromfs"), strings({"-o", "x.romfs"}) + args);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromLocal8Bit(r.err), message);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("x.romfs"))));
}

void TestSdkStubs::linker()
{
    write(QStringLiteral("k.bin"), "kernel");
    write(QStringLiteral("d.romfs"), "data");
    write(QStringLiteral("key.pem"), "secret");
    // Without -C the image is unsigned: flags is 0 and the digest is a plain SHA-256 of the kernel
    // bytes followed by the data bytes.
    Run r = tool(QStringLiteral("kzlink"), {"--kernel", "k.bin", "--data", "d.romfs", "--output",
                                            "out/a.kzf", "--name", "Demo", "--version", "1.0#12"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    LinkedImage image = splitImage(readAll(path(QStringLiteral("out/a.kzf"))));
    QCOMPARE(image.magic, QByteArray("KZF1"));
    QCOMPARE(image.flags, 0u);
    QCOMPARE(image.name, QByteArray("Demo"));
    QCOMPARE(image.version, QByteArray("1.0#12"));
    QCOMPARE(image.kernel, QByteArray("kernel"));
    QCOMPARE(image.data, QByteArray("data"));
    QCOMPARE(image.digest, QCryptographicHash::hash("kerneldata", QCryptographicHash::Sha256));

    // Passed through a response file. With -C the flags become 1 and the digest is an HMAC-SHA256
    // keyed with the contents of key.pem.
    r = tool(QStringLiteral("kzlink"), {"--kernel", "k.bin", "--data", "d.romfs", "--output", "b.kzf",
                                        "-C", "key.pem"}, true);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    image = splitImage(readAll(path(QStringLiteral("b.kzf"))));
    QCOMPARE(image.flags, 1u);
    QCOMPARE(image.digest, QMessageAuthenticationCode::hash("kerneldata", "secret", QCryptographicHash::Sha256));

    // A name longer than its field is cut at a character, never inside one.
    const QString longName = QString(63, QLatin1Char('a')) + QChar(0xe9);
    r = tool(QStringLiteral("kzlink"), {"--kernel", "k.bin", "--data", "d.romfs", "--output",
                                        "long.kzf", "--name", longName});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(splitImage(readAll(path(QStringLiteral("long.kzf")))).name, QByteArray(63, 'a'));

    // A missing kernel fails before c.kzf is created.
    r = tool(QStringLiteral("kzlink"), {"--kernel", "none.bin", "--data", "d.romfs", "--output", "c.kzf"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.startsWith("kzlink: cannot read none.bin"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("c.kzf"))));
}

void TestSdkStubs::luaCompilerLineMarkers()
{
    // As kzlpp writes it: markers name the file and line of what follows.
    write(QStringLiteral("m.lui"), "#line 1 \"main.lua\"\nlocal a = 1\n#line 4 \"inc/x.lh\"\nlocal b = 2\nx = = 3\n");
    Run r = tool(QStringLiteral("kzluac"), {"-o", "m.luo", "--", "m.lui"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith("kzluac: inc/x.lh:5:"), r.err.constData());
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("m.luo"))));

    write(QStringLiteral("m.lui"), "#line 1 \"main.lua\"\nlocal a = 1\nprint(a)\n");
    // Uses -s and a response file. A successful object starts with the Lua binary chunk signature
    // ESC "Lua".
    r = tool(QStringLiteral("kzluac"), {"-s", "-o", "m.luo", "--", "m.lui"}, true);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(readAll(path(QStringLiteral("m.luo"))).startsWith("\x1bLua"));
}

void TestSdkStubs::translationUpdater()
{
    write(QStringLiteral("root/lib/a.lua"), "print(tr(\"Hello\"))\nprint(tr('It''s'), tr(\"x\\\"y\"))\n");
    write(QStringLiteral("translations/de.ts"),
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
          "<TS version=\"2.1\" language=\"de\" sourcelanguage=\"en\"><context><name>a.lua</name>"
          "<message><source>Hello</source><translation>Hallo</translation></message>"
          "<message><source>Gone</source><translation>Weg</translation></message>"
          "</context><context><name>other.lua</name>"
          "<message><source>Kept</source><translation>Behalten</translation></message>"
          "</context></TS>\n");
    const QString ts = path(QStringLiteral("translations"));
    // Runs in the translations folder, so ../obj/report.xml and ../root/lib are relative to it.
    // The obj folder does not exist beforehand, so the tool must create it for the report.
    Run r = runProgram(QStringLiteral(VZ_BIN_DIR "/kzlupdate"),
                       {"--xml-report", "../obj/report.xml", "-B", "../root/lib", "--source-language",
                        "en", "--target-language", "de", "--ts", "de.ts", "../root/lib/a.lua"}, ts);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QByteArray updated = readAll(path(QStringLiteral("translations/de.ts")));
    QVERIFY(updated.contains("<translation>Hallo</translation>"));
    // Gone no longer appears in a.lua, so its translation is kept but marked vanished. Kept
    // belongs to other.lua, which was not scanned, so it stays as it was.
    QVERIFY(updated.contains("<translation type=\"vanished\">Weg</translation>"));
    QVERIFY(updated.contains("<translation>Behalten</translation>"));
    // Every text keeps the line it stands on.
    QCOMPARE(updated.count("<location filename=\"../root/lib/a.lua\" line=\"1\"/>"), 1);
    QCOMPARE(updated.count("<location filename=\"../root/lib/a.lua\" line=\"2\"/>"), 2);
    // Either form of escaping the quote inside the text is accepted.
    QVERIFY(updated.contains("<source>x&quot;y</source>") || updated.contains("<source>x\"y</source>"));

    TranslationReportParser report;
    QVERIFY2(report.parse(path(QStringLiteral("obj/report.xml"))), qPrintable(report.errorString()));
    QCOMPARE(report.reports.size(), 1);
    QCOMPARE(report.reports.at(0).fileName, QStringLiteral("de.ts"));
    QCOMPARE(report.reports.at(0).sourceLanguage, QStringLiteral("en"));
    QCOMPARE(report.reports.at(0).language, QStringLiteral("de"));
    QCOMPARE(report.reports.at(0).total, 4u); // Hello, It, x"y, Kept
    // The two texts that are new in a.lua, It and x"y, have no translation yet.
    QCOMPARE(report.reports.at(0).unfinished, 2u);
    QCOMPARE(report.reports.at(0).obsolete, 1u);

    // A second run with no sources and --clearobsolete drops the vanished entry and rewrites the
    // report.
    r = runProgram(QStringLiteral(VZ_BIN_DIR "/kzlupdate"),
                   {"--clearobsolete", "--xml-report", "../obj/report.xml", "--ts", "de.ts"}, ts);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(!readAll(path(QStringLiteral("translations/de.ts"))).contains("Weg"));
    QVERIFY(report.parse(path(QStringLiteral("obj/report.xml"))));
    QCOMPARE(report.reports.at(0).obsolete, 0u);
}

void TestSdkStubs::lreleaseResponseFile()
{
    write(QStringLiteral("de.ts"),
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
          "<TS version=\"2.1\" language=\"de\"><context><name>a.lua</name>"
          "<message><source>Hello</source><translation>Hallo</translation></message>"
          "</context></TS>\n");
    // All the options, including the -qm target, come only from the response file.
    const Run r = tool(QStringLiteral("lrelease"), {"-silent", "-nounfinished", "-removeidentical",
                                                    "de.ts", "-qm", "de.qm"}, true);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Only more than 16 bytes are required, which shows that a .qm was written from de.ts.
    QVERIFY(readAll(path(QStringLiteral("de.qm"))).size() > 16);
}

void TestSdkStubs::luaCompilerFailureKeepsOutput_data()
{
    QTest::addColumn<bool>("device");
    QTest::newRow("previous object") << false;
    QTest::newRow("device named as output") << true;
}

// A source that does not compile leaves what -o names as it was: the
// previous good object, or a device that is no file of ours.
void TestSdkStubs::luaCompilerFailureKeepsOutput()
{
    QFETCH(bool, device);
    const QString output = path(QStringLiteral("m.luo"));
    // The device row makes m.luo a node that is not a regular file, and it must still be one after
    // the failed run.
    if (device)
        VZ_PRIVATE_DEVICE(output, TestDevices::Null);
    else
        write(QStringLiteral("m.luo"), "previous object");
    write(QStringLiteral("m.lui"), "#line 1 \"main.lua\"\nx = = 1\n");
    const Run r = tool(QStringLiteral("kzluac"), {"-o", "m.luo", "--", "m.lui"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith("kzluac: main.lua:1:"), r.err.constData());
    if (device) {
        const QFileInfo node(output);
        QVERIFY(node.exists() && !node.isFile());
    } else {
        QCOMPARE(readAll(output), QByteArray("previous object"));
    }
    // Nothing of the compiler's work is left beside the output.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
             strings({"m.lui", "m.luo"}));
}

// The compiled chunk is named after the source, as kzlpp's line markers
// give it, so that one source always gives the same bytes.
void TestSdkStubs::luaCompilerChunkName()
{
    const QByteArray source = "#line 1 \"lib/main.lua\"\nlocal a = 1\nprint(a)\n";
    // The same source in two folders: identical objects show that the folder of the .lui does not
    // go into the output.
    write(QStringLiteral("one/m.lui"), source);
    write(QStringLiteral("two/m.lui"), source);
    QCOMPARE(tool(QStringLiteral("kzluac"), {"-o", "one/m.luo", "--", "one/m.lui"}).exitCode, 0);
    QCOMPARE(tool(QStringLiteral("kzluac"), {"-o", "two/m.luo", "--", "two/m.lui"}).exitCode, 0);
    const QByteArray object = readAll(path(QStringLiteral("one/m.luo")));
    QVERIFY(object.startsWith("\x1bLua"));
    QCOMPARE(readAll(path(QStringLiteral("two/m.luo"))), object);
    // On failure the object is printed in hex, so the chunk name can be looked for.
    QVERIFY2(object.contains("lib/main.lua"), object.toHex().constData());

    // Lua names the source in its messages.
    VZ_REQUIRE_PROGRAM(QFileInfo::exists(QStringLiteral("/usr/bin/lua5.4")), "lua5.4");
    write(QStringLiteral("e.lui"), "#line 1 \"lib/fail.lua\"\nerror(\"x\")\n");
    QCOMPARE(tool(QStringLiteral("kzluac"), {"-o", "e.luo", "--", "e.lui"}).exitCode, 0);
    const Run lua = runProgram(QStringLiteral("/usr/bin/lua5.4"), {"e.luo"}, dir->path());
    // The runtime error message starts with the chunk name taken from the #line marker, not with
    // e.lui.
    QVERIFY2(lua.err.contains("lib/fail.lua:"), lua.err.constData());
}

// Texts of any length are found, and every one after them; the places of
// texts in files not read this time are kept.
void TestSdkStubs::translationUpdaterLongText()
{
    // A 30000-character text in a single literal, followed by a second call whose text must also
    // be found.
    const QByteArray longText(30000, 'w');
    write(QStringLiteral("root/a.lua"), "print(tr(\"" + longText + "\"))\nprint(tr(\"After\"))\n");
    write(QStringLiteral("translations/de.ts"),
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
          "<TS version=\"2.1\" language=\"de\" sourcelanguage=\"en\"><context><name>b.lua</name>"
          "<message><location filename=\"../root/b.lua\" line=\"7\"/>"
          "<source>Kept</source><translation>Behalten</translation></message>"
          "</context></TS>\n");
    const Run r = runProgram(QStringLiteral(VZ_BIN_DIR "/kzlupdate"),
                             {"-B", "../root", "--target-language", "de", "--ts", "de.ts", "../root/a.lua"},
                             path(QStringLiteral("translations")));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QByteArray updated = readAll(path(QStringLiteral("translations/de.ts")));
    QVERIFY(updated.contains("<source>" + longText + "</source>"));
    QVERIFY(updated.contains("<source>After</source>"));
    QVERIFY2(updated.contains("<location filename=\"../root/b.lua\" line=\"7\"/>"), updated.constData());
}

// Qt's compiler says it succeeded when a full disk cut its output short; the
// stand-in takes only a complete file, and keeps the previous one.
void TestSdkStubs::lreleaseFullDisk()
{
    QByteArray ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                    "<TS version=\"2.1\" language=\"de\"><context><name>a.lua</name>";
    // 200 messages, so that the compiled .qm is larger than the 1024-byte limit; the size check at
    // the end confirms it.
    for (int i = 0; i < 200; ++i)
        ts += "<message><source>Text " + QByteArray::number(i) + "</source><translation>Text "
              + QByteArray::number(i) + " auf Deutsch</translation></message>";
    ts += "</context></TS>\n";
    write(QStringLiteral("de.ts"), ts);
    write(QStringLiteral("de.qm"), "previous");
    QProcessEnvironment env;
    // Temporary files go to the test folder, where the listing below would show any that were left
    // behind.
    env.insert(QStringLiteral("TMPDIR"), dir->path());
    // A file size limit of 1 KiB (2 blocks of 512 bytes), as a full disk:
    // writes past it fail instead of ending the program.
    const Run r = runProgram(QStringLiteral("/bin/sh"),
                             {"-c", "trap '' XFSZ; ulimit -f 2; exec \"$0\" -silent de.ts -qm de.qm",
                              QStringLiteral(VZ_BIN_DIR "/lrelease")},
                             dir->path(), env);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.err.isEmpty());
    QCOMPARE(readAll(path(QStringLiteral("de.qm"))), QByteArray("previous"));
    // Only the two inputs remain: no partial de.qm replaced the old one, and no temporary file was
    // left.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             strings({"de.qm", "de.ts"}));

    // Without the limit the same file compiles.
    QCOMPARE(tool(QStringLiteral("lrelease"), {"-silent", "de.ts", "-qm", "de.qm"}).exitCode, 0);
    // More than 1024 bytes, so the limited run could not have written it whole.
    QVERIFY(readAll(path(QStringLiteral("de.qm"))).size() > 1024);
}

void TestSdkStubs::boundedReads_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args"); // "big": above every limit; "zero": an endless device; "pipe": no writer
    QTest::addColumn<QString>("message");

    // 67108864 bytes is 64 MiB, the limit for sources, translation files, kernels and response
    // files. Keys are limited to 65536 bytes and merged images to 268435456 (256 MiB).
    const QString source = QStringLiteral("big is too large for a Lua source (more than 67108864 bytes)");
    QTest::newRow("kzluac source") << "kzluac" << strings({"-o", "x.luo", "--", "big"}) << "kzluac: " + source;
    QTest::newRow("kzlpp source") << "kzlpp" << strings({"-o", "x.lui", "--", "big"}) << "kzlpp: " + source;
    QTest::newRow("kzlupdate source") << "kzlupdate" << strings({"--ts", "x.ts", "big"}) << "kzlupdate: " + source;
    QTest::newRow("kzlupdate translations") << "kzlupdate" << strings({"--ts", "big"})
                                            << "kzlupdate: big is too large for a translation file "
                                               "(more than 67108864 bytes)";
    QTest::newRow("kzlink key") << "kzlink"
                                << strings({"--kernel", "k", "--data", "d", "--output", "x.kzf", "-C", "big"})
                                << "kzlink: big is too large for a key file (more than 65536 bytes)";
    QTest::newRow("kzlink kernel") << "kzlink" << strings({"--kernel", "big", "--data", "d", "--output", "x.kzf"})
                                   << "kzlink: big is too large for a kernel (more than 67108864 bytes)";
    QTest::newRow("kzmkromfs merged image") << "kzmkromfs" << strings({"-o", "x.romfs", "--merge", "big"})
                                            << "kzmkromfs: big is too large for an image (more than 268435456 bytes)";
    // The @big argument itself names the oversized file.
    QTest::newRow("response file") << "kzmkromfs" << strings({"@big"})
                                   << "kzmkromfs: big is too large for a response file (more than 67108864 bytes)";

    // A device or a pipe is not read at all: it could never end, or wait
    // for a writer for ever.
    for (const char *special : { "zero", "pipe" }) {
        const QString name = QLatin1String(special);
        QTest::addRow("kzluac source, %s", special) << "kzluac" << strings({"-o", "x.luo", "--", name})
                                                    << "kzluac: cannot read " + name + ": not a regular file";
        QTest::addRow("kzlpp source, %s", special) << "kzlpp" << strings({"-o", "x.lui", "--", name})
                                                   << "kzlpp: Failed to open input file " + name;
        QTest::addRow("kzlink key, %s", special)
            << "kzlink" << strings({"--kernel", "k", "--data", "d", "--output", "x.kzf", "-C", name})
            << "kzlink: cannot read " + name + ": not a regular file";
        QTest::addRow("response file, %s", special) << "kzmkromfs" << strings({"@" + name})
                                                    << "kzmkromfs: cannot read " + name + ": not a regular file";
    }
}

// An input above its limit, without end or without a writer stops the tool
// at once with a message naming the file, and no output is made.
void TestSdkStubs::boundedReads()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // The endless file is set up only for rows that name it, either plainly or as @zero. pipe and
    // big are made for every row.
    if (args.contains(QStringLiteral("zero")) || args.contains(QStringLiteral("@zero")))
        VZ_SPECIAL_FILE(path(QStringLiteral("zero")), SpecialFiles::Endless);
    VZ_SPECIAL_FILE(path(QStringLiteral("pipe")), SpecialFiles::Pipe);
    // 256 MiB plus one byte, 268435457 in all, is above the largest limit, so every row that uses
    // big exceeds its own limit.
    VZ_SPECIAL_FILE(path(QStringLiteral("big")), SpecialFiles::Oversized, (qint64(256) << 20) + 1);
    write(QStringLiteral("k"), "kernel");
    write(QStringLiteral("d"), "data");
    // Runs directly rather than through tool, because some args are already response-file
    // arguments.
    const Run r = runProgram(QStringLiteral(VZ_BIN_DIR "/") + tool, args, dir->path());
    QVERIFY2(r.exitCode != 0, r.err.constData());
    // The whole of standard error must be the single message followed by a newline.
    QCOMPARE(QString::fromLocal8Bit(r.err), message + QLatin1Char('\n'));
    // Covers the output name of every row, whichever tool ran.
    for (const char *output : {"x.luo", "x.lui", "x.ts", "x.kzf", "x.romfs"})
        QVERIFY2(!QFileInfo::exists(path(QLatin1String(output))), output);
}

void TestSdkStubs::messages_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("kzluac output folder missing")
        << "kzluac" << strings({"-o", "no/such/m.luo", "--", "m.lui"})
        << "kzluac: Cannot open no/such/m.luo for writing: No such file or directory";
    QTest::newRow("kzluac source missing")
        << "kzluac" << strings({"-o", "m.luo", "--", "none.lui"})
        << "kzluac: cannot read none.lui: No such file or directory";
}

// Each message names the file it is about.
void TestSdkStubs::messages()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    write(QStringLiteral("m.lui"), "#line 1 \"m.lua\"\nprint(1)\n");
    const Run r = runProgram(QStringLiteral(VZ_BIN_DIR "/") + tool, args, dir->path());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(QString::fromLocal8Bit(r.err), message + QLatin1Char('\n'));
}

void TestSdkStubs::namesAsBytes_data()
{
    QTest::addColumn<QString>("tool");
    // The args and lines columns are raw bytes, so names that are not UTF-8 reach the tool
    // unchanged.
    QTest::addColumn<QList<QByteArray>>("args"); // "@rsp": a response file holding `lines`
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("err"); // empty: the run succeeds
    QTest::addColumn<QList<QByteArray>>("made");

    const auto refused = [](const char *tool, const QByteArray &shown) {
        // The refused byte is shown escaped as \xFF, so the message itself stays valid text.
        return QByteArray(tool) + ": " + shown + ": this name is not valid UTF-8 and cannot be used\n";
    };
    const QList<QByteArray> none;
    QTest::newRow("output") << "kzluac" << QList<QByteArray>{"-o", "o\xff.luo", "a.lua"} << none
                            << refused("kzluac", "o\\xFF.luo") << none;
    QTest::newRow("input") << "kzlink" << QList<QByteArray>{"--kernel", "k\xff", "--data", "a.lua", "--output", "x.kzf"}
                           << none << refused("kzlink", "k\\xFF") << none;
    QTest::newRow("response file line") << "kzmkromfs" << QList<QByteArray>{"@rsp"}
                                        << QList<QByteArray>{"-o", "x.romfs", "-i", "k\xff"}
                                        << refused("kzmkromfs", "k\\xFF") << none;
    QTest::newRow("response file name") << "lrelease" << QList<QByteArray>{"@r\xff"} << none
                                        << refused("lrelease", "r\\xFF") << none;
    // Passed over, the file would be missing from the image unseen.
    QTest::newRow("file in a packed folder") << "kzmkromfs" << QList<QByteArray>{"-o", "x.romfs", "-i", "src"} << none
                                             << refused("kzmkromfs", "src/y\\xFF.txt") << none;
    // The valid UTF-8 names must succeed and produce exactly one new file, the image.
    QTest::newRow("UTF-8 names") << "kzmkromfs" << QList<QByteArray>{"@rsp"}
                                 << QList<QByteArray>{"-o", "\xc3\xb6.romfs", "-D", "/\xc3\xbc", "-i", "\xc3\xb6"}
                                 << QByteArray() << QList<QByteArray>{"\xc3\xb6.romfs"};
}

// A name that is no text in the locale's encoding, on the command line, in
// a response file or in a packed folder, stops the tool before it writes:
// Qt would turn it into another name (that of a decoy here).
void TestSdkStubs::namesAsBytes()
{
    QFETCH(QString, tool);
    QFETCH(QList<QByteArray>, args);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, err);
    QFETCH(QList<QByteArray>, made);

    // Works with byte names, which QString paths cannot hold.
    BytesFolder folder;
    QVERIFY(folder.isValid());
    folder.write("a.lua", "print(1)\n");
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("src")));
    folder.write("src/a.txt", "a");
    folder.write("src/y\xff.txt", "y");
    // Written for every row, so every file a mistaken name could reach already exists.
    for (const char *name : {"k\xff", "k\xef\xbf\xbd", "\xc3\xb6"})
        folder.write(name, "kernel");
    // rsp exists only for rows that give lines.
    if (!lines.isEmpty())
        folder.write("rsp", lines.join('\n') + '\n');
    folder.write("r\xef\xbf\xbd", "-silent\n");
    // Taken before the run, so that the comparison below can show that nothing but the expected
    // outputs was added.
    const QList<QByteArray> before = folder.names();

    const Run r = folder.run(QStringLiteral(VZ_BIN_DIR "/") + tool, args);
    QCOMPARE(r.err, err);
    // An empty err column means the run must succeed with exit code 0; any message means exit code
    // 1.
    QCOMPARE(r.exitCode, err.isEmpty() ? 0 : 1);
    QCOMPARE(folder.names(), BytesFolder::with(before, made));
    // The image named with U+00F6 must hold exactly one entry, /U+00FC, so both UTF-8 names passed
    // through unchanged.
    if (!made.isEmpty())
        QCOMPARE(imageFiles(folder.path() + QStringLiteral("/\u00f6.romfs")).keys(),
                 QStringList(QStringLiteral("/\u00fc")));
}

// Builds a test main that needs no GUI. The .moc include that follows is required because Q_OBJECT
// is used in this .cpp file.
QTEST_GUILESS_MAIN(TestSdkStubs)
#include "tst_sdk_stubs.moc"
