// kzlpp as a child process: command line, exit codes, files and includes.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "bytes_folder.h"
#include "child_process.h"
#include "private_device.h"
#include "special_file.h"
#include "test_tmp.h"

namespace {

using TestChild::Run;

// Runs the built kzlpp binary with the given arguments, standard input and working directory; an
// empty directory leaves the working directory unchanged.
Run kzlpp(const QStringList &args, const QByteArray &input = QByteArray(), const QString &dir = QString())
{
    TestChild::Options options;
    options.input = input;
    options.workingDirectory = dir;
    return TestChild::run(QStringLiteral(VZ_BIN_DIR "/kzlpp"), args, options);
}

QByteArray usageText()
{
    // The exact text printed to standard error for bad command lines and for help; unknown options
    // and missing arguments put one line of their own before it.
    return "\n"
           "Usage: kzlpp [arguments] [<infile>]\n"
           "\n"
           "  <infile>                    Input file (default: stdin)\n"
           "  -o, --out=<file>            Output file (default: stdout)\n"
           "\n"
           "  -I <path>                   Add <path> to search path for include files\n"
           "  -R, --root <path>           Generate filename directives relative to this\n"
           "\n"
           "  -D XXX                      Define symbol XXX to 1\n"
           "  -D XXX=YYY                  Define symbol XXX to YYY\n"
           "  -U XXX                      Remove definition of symbol XXX\n"
           "\n"
           "  -s, --strip                 Strip comments from output file\n"
           "  -t, --trim                  Remove most of unnecessary whitespace\n"
           "  -C, --collapse              Collapse multiple newlines\n"
           "  -E, -Werror                 Treat warnings as errors\n"
           "  -P, --nolines               Don't generate #line directives\n"
           "\n";
}

QString tempDir()
{
    // A shared scratch folder under the test root; mkpath also succeeds when the folder already
    // exists.
    const QString dir = TestTmp::root() + QStringLiteral("/kzlpp-cli");
    QDir().mkpath(dir);
    return dir;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A placeholder for a missing file makes "not written" differ from "written empty" in
    // comparisons.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // QVERIFY only returns from this helper, so the calling test goes on even if the write failed.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The columns of a table of runs: arguments, standard input, expected
// standard output and error, exit code.
void addRunColumns()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("exitCode");
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void outputFile();
    void unopenableFiles();
    void specialFiles_data();
    void specialFiles();
    void trace();
    void includes_data();
    void includes();
    void includesKeepNoFilesOpen();
    void namesAsBytes_data();
    void namesAsBytes();
};

void TestCli::commandLine_data()
{
    // Each row names the test's input and its expected output, errors and exit code.
    addRunColumns();

    const QByteArray none;
    const QByteArray usage = usageText();
    // With no arguments kzlpp reads stdin, names it "stdin" in the line marker it puts first, and
    // exits 0.
    QTest::newRow("no arguments") << QStringList() << QByteArray("x\n") << QByteArray("#line 1 \"stdin\"\nx\n") << none << 0;
    QTest::newRow("nolines") << QStringList{"--nolines"} << QByteArray("x\n") << QByteArray("x\n") << none << 0;
    QTest::newRow("P") << QStringList{"-P", "-"} << QByteArray("x\n") << QByteArray("x\n") << none << 0;
    // "-DX" gives 1, "Y = 2" with spaces around "=" still gives 2, and "-DZ=" defines Z as empty,
    // so "X Y Z." becomes "1 2 .".
    QTest::newRow("define forms") << QStringList{"-P", "-DX", "-D", "Y = 2", "-DZ="} << QByteArray("X Y Z.\n")
                                  << QByteArray("1 2 .\n") << none << 0;
    QTest::newRow("define then undefine") << QStringList{"-P", "-DX", "-UX"} << QByteArray("X\n") << QByteArray("X\n")
                                          << none << 0;
    // A redefinition among the options warns with the "kzlpp:" prefix and no position, and even
    // with -E the exit stays 0.
    QTest::newRow("redefined by options") << QStringList{"-P", "-E", "-DX=1", "-DX=2"} << QByteArray("X\n")
                                          << QByteArray("2\n") << QByteArray("kzlpp: WARNING: X redefined\n") << 0;
    QTest::newRow("undefine unknown") << QStringList{"-P", "-U", "NOPE"} << QByteArray("x\n") << QByteArray("x\n")
                                      << QByteArray("kzlpp: WARNING: NOPE not defined\n") << 0;
    // Redefining the predefined _LUA_ is reported at stdin:1, leaves its value at 1, and with -E
    // below turns the exit code into 1.
    QTest::newRow("predefined redefined") << QStringList{"-P", "-D_LUA_=0"} << QByteArray("_LUA_\n")
                                          << QByteArray("1\n") << QByteArray("stdin:1: WARNING: _LUA_ redefined\n") << 0;
    QTest::newRow("predefined redefined with -E")
        << QStringList{"-P", "-E", "-D_LUA_=0"} << QByteArray("_LUA_\n") << QByteArray("1\n")
        << QByteArray("stdin:1: WARNING: _LUA_ redefined\n") << 1;
    // "-Werror" with one dash acts like -E: a #warning alone now fails, where the next row without
    // it exits 0.
    QTest::newRow("one-dash Werror") << QStringList{"-P", "-Werror"} << QByteArray("#warning w\n") << QByteArray("\n")
                                     << QByteArray("stdin:1: #warning w\n") << 1;
    // Each "-Werror" here is taken as an argument, never as an option: the first by "-U", the
    // second by the U inside "-PU", and the third after "--" as the input file name. So the
    // warnings stay warnings, and only the failed open gives exit 1.
    QTest::newRow("-Werror as an option argument")
        << QStringList{"-P", "-U", "-Werror", "-PU", "-Werror", "--", "-Werror"} << QByteArray() << QByteArray()
        << QByteArray("kzlpp: WARNING: -Werror not defined\nkzlpp: WARNING: -Werror not defined\n"
                      "kzlpp: Failed to open input file -Werror\n")
        << 1;
    QTest::newRow("warning alone succeeds") << QStringList{"-P"} << QByteArray("#warning w\n") << QByteArray("\n")
                                            << QByteArray("stdin:1: #warning w\n") << 0;
    // Strip removes the "-- c" comment and trim shrinks the runs of spaces, so "  a   b -- c"
    // becomes "a b " with the space before the comment kept.
    QTest::newRow("grouped short options") << QStringList{"-Pst"} << QByteArray("  a   b -- c\n")
                                           << QByteArray("a b \n") << none << 0;
    // Unambiguous prefixes of long options are accepted. Collapse drops the blank line, and strip
    // empties the comment line, which collapse then drops too.
    QTest::newRow("long option prefixes") << QStringList{"--nol", "--str", "--coll"} << QByteArray("a\n\n-- c\nb\n")
                                          << QByteArray("a\nb\n") << none << 0;
    // A byte order mark stays in front of the first line marker.
    QTest::newRow("byte order mark") << QStringList() << QByteArray("\xEF\xBB\xBFx\n")
                                     << QByteArray("\xEF\xBB\xBF#line 1 \"stdin\"\nx\n") << none << 0;
    // An #error is counted but the run goes on: its line becomes empty in the output and the exit
    // code is 1.
    QTest::newRow("counted error") << QStringList{"-P"} << QByteArray("a\n#error no\n") << QByteArray("a\n\n")
                                   << QByteArray("stdin:2: #error no\n") << 1;
    // A fatal error discards all output, unlike the counted error above.
    QTest::newRow("fatal error") << QStringList{"-P"} << QByteArray("#else\n") << QByteArray()
                                 << QByteArray("stdin:1: Mismatched #else statement\n") << 1;
    // With -v the trace goes to standard error and stops at the fatal error; there is no "-> "
    // result line as in the trace test.
    QTest::newRow("fatal error ends the trace")
        << QStringList{"-v", "-P"} << QByteArray("#if 1/0\n") << QByteArray()
        << QByteArray("    1: 0x06000001: \"1/0\"\n"
                      "Parse: 1/0\n"
                      "         0x04000003: \"1\"\n"
                      "         0x0000002F: '/'\n"
                      "         0x04000003: \"0\"\n"
                      "Expression: 1/0\n"
                      "         0x04000003: \"1\"\n"
                      "         0x0000002F: '/'\n"
                      "         0x04000003: \"0\"\n"
                      "stdin:1: Division by zero\n")
        << 1;
    // The missing #endif is reported at the line of the #if that was left open. The output of both
    // lines is still written.
    QTest::newRow("unclosed if") << QStringList{"-P"} << QByteArray("\n#if 1\n") << QByteArray("\n\n")
                                 << QByteArray("stdin:2: Missing #endif\n") << 1;
    // Of the 25 errors only the first 21 are reported before the stop message, and the stop leaves
    // no output.
    QByteArray tooMany;
    for (int i = 1; i <= 21; ++i)
        tooMany += "stdin:" + QByteArray::number(i) + ": #error e\n";
    QTest::newRow("too many errors") << QStringList{"-P"} << QByteArray("#error e\n").repeated(25) << QByteArray()
                                     << tooMany + "kzlpp: Too many errors. Stop.\n" << 1;
    // "-D" takes only "X"; "=" and "1" are then two input file names, which is a usage error.
    QTest::newRow("three-word define") << QStringList{"-D", "X", "=", "1"} << QByteArray() << QByteArray() << usage << 1;
    QTest::newRow("two input files") << QStringList{"a.lua", "b.lua"} << QByteArray() << QByteArray() << usage << 1;
    QTest::newRow("help") << QStringList{"--help"} << QByteArray() << QByteArray() << usage << 1;
    QTest::newRow("h") << QStringList{"-h"} << QByteArray() << QByteArray() << usage << 1;
    QTest::newRow("question mark") << QStringList{"-?"} << QByteArray() << QByteArray() << usage << 1;
    QTest::newRow("unknown option") << QStringList{"--bogus"} << QByteArray() << QByteArray()
                                    << QByteArray("kzlpp: unrecognized option '--bogus'\n") + usage << 1;
    QTest::newRow("missing argument") << QStringList{"-I"} << QByteArray() << QByteArray()
                                      << QByteArray("kzlpp: option requires an argument -- 'I'\n") + usage << 1;
    // "--" makes a name that starts with "@" an ordinary input file name.
    QTest::newRow("missing input") << QStringList{"--", "@nosuch.lua"} << QByteArray() << QByteArray()
                                   << QByteArray("kzlpp: Failed to open input file @nosuch.lua\n") << 1;
    // This file opens but cannot be read, which gives exit code 2, not the 1 of a failed open.
    QTest::newRow("unreadable input") << QStringList{"/proc/self/mem"} << QByteArray() << QByteArray()
                                      << QByteArray("kzlpp: Scanner input failed\n") << 2;
}

void TestCli::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, exitCode);
    const Run r = kzlpp(args, input);
    // The exit code is checked first, so a wrong outcome is reported before any difference in the
    // text.
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.err, err);
    QCOMPARE(r.out, out);
}

void TestCli::outputFile()
{
    const QString path = tempDir() + QStringLiteral("/out.lui");
    QFile::remove(path);

    // Even with -P, the #define line leaves an empty line in the output.
    Run r = kzlpp({"--out=" + path, "-P"}, "#define X 3\nX\n");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(readFile(path), QByteArray("\n3\n"));

    // A fatal error leaves the earlier result in place rather than a torso.
    r = kzlpp({"-o", path, "-P"}, "y\n#elif\n");
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("stdin:2: Mismatched #elif statement\n"));
    // The fatal run did not touch the file, which still holds the first run's result.
    QCOMPARE(readFile(path), QByteArray("\n3\n"));

    // An input file by name, and an output that replaces the old one.
    const QString in = tempDir() + QStringLiteral("/in.lua");
    writeFile(in, "z\n#error kept\n");
    // Without -P the marker names the input path as given. An #error is not fatal, so the old file
    // is replaced even though the exit code is 1.
    r = kzlpp({in, "-o", path});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QFile::encodeName(in) + ":2: #error kept\n");
    QCOMPARE(readFile(path), "#line 1 \"" + QFile::encodeName(in) + "\"\nz\n\n");
}

void TestCli::unopenableFiles()
{
    const QString bad = tempDir() + QStringLiteral("/no/such/dir/out.lui");
    Run r = kzlpp({"-o", bad}, "x\n");
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, "kzlpp: Failed to open output file " + QFile::encodeName(bad) + '\n');
    QCOMPARE(r.out, QByteArray());

    // A folder given as the input counts as a file that cannot be opened.
    r = kzlpp({tempDir()});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, "kzlpp: Failed to open input file " + QFile::encodeName(tempDir()) + '\n');

    QProcess closed;
    // The shell closes stdout with ">&-" and then execs kzlpp, which it receives as "$0", so kzlpp
    // starts with no stdout at all.
    closed.start(QStringLiteral("/bin/sh"), {"-c", "exec \"$0\" >&- </dev/null", QStringLiteral(VZ_BIN_DIR "/kzlpp")});
    QVERIFY(closed.waitForFinished(60000));
    QCOMPARE(closed.readAllStandardError(), QByteArray("kzlpp: Failed to use stdout for writing.\n"));
    QCOMPARE(closed.exitCode(), 1);

    // Last, as without root it ends the test here: an output that is full.
    const QString full = tempDir() + QStringLiteral("/full");
    QFile::remove(full);
    VZ_PRIVATE_DEVICE(full, TestDevices::Full);
    r = kzlpp({"-o", full}, "x\n");
    QCOMPARE(r.exitCode, 1);
    // Only the start of the message is fixed by this test.
    QVERIFY2(r.err.startsWith("kzlpp: Failed to write output"), r.err.constData());
    QFileInfo node(full);
    // The node must still exist and still not be a regular file, so kzlpp wrote into the device
    // and did not replace it with a file.
    QVERIFY(!node.isFile() && node.exists());
}

void TestCli::trace()
{
    // With -v each token of each source line is printed with its line number, its hex code and its
    // text, and each condition with its parse, its expression and its result.
    const Run r = kzlpp({"-v", "-P"}, "#if 1\n#endif\nx\n");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("\n\nx\n"));
    QCOMPARE(r.err, QByteArray("    1: 0x06000001: \"1\"\n"
                               "Parse: 1\n"
                               "         0x04000003: \"1\"\n"
                               "Expression: 1\n"
                               "         0x04000003: \"1\"\n"
                               "-> 1\n"
                               "       0x0000000A\n"
                               "    2: 0x06000008: \"\"\n"
                               "       0x0000000A\n"
                               "    3: 0x04000010: \"x\"\n"
                               "       0x0000000A\n"));

    // Both passes of an expansion, with the argument table of the first.
    const Run m = kzlpp({"--verbose", "-P"}, "#define F(x) x+x\nF(1)\n");
    // The function-like macro shows two passes. The first prints the body with its argument table
    // "[x = 1]" and, indented, the parse of each argument use. The second rescans the result
    // "1+1".
    QCOMPARE(m.out, QByteArray("\n1+1\n"));
    QCOMPARE(m.err, QByteArray("    1: 0x06000009: \"F(x) x+x\"\n"
                               "       0x0000000A\n"
                               "    2: 0x04000010: \"F\"\n"
                               "       0x00000028: '('\n"
                               "       0x04000003: \"1\"\n"
                               "       0x00000029: ')'\n"
                               "Parse: x+x [x = 1]\n"
                               "         0x04000010: \"x\"\n"
                               "  Parse: 1\n"
                               "           0x04000003: \"1\"\n"
                               "         0x0000002B: '+'\n"
                               "         0x04000010: \"x\"\n"
                               "  Parse: 1\n"
                               "           0x04000003: \"1\"\n"
                               "Parse: 1+1\n"
                               "         0x04000003: \"1\"\n"
                               "         0x0000002B: '+'\n"
                               "         0x04000003: \"1\"\n"
                               "       0x0000000A\n"));
}

void TestCli::specialFiles_data()
{
    addRunColumns();
    const QByteArray none;
    // Only "zero.lua" is made on demand by the test; "pipe.lua" and "pipes/c.lua" exist for every
    // row.
    QTest::newRow("pipe as input") << QStringList{ "pipe.lua" } << none << none
                                   << QByteArray("kzlpp: Failed to open input file pipe.lua\n") << 1;
    QTest::newRow("device as input") << QStringList{ "zero.lua" } << none << none
                                     << QByteArray("kzlpp: Failed to open input file zero.lua\n") << 1;
    // "pipes" is searched first and holds c.lua as a pipe; it is passed over and "files/c.lua" is
    // used instead, giving "c", the empty include line and "m".
    QTest::newRow("pipe on the include path")
        << QStringList{ "-P", "-I", "pipes", "-I", "files", "main.lua" } << none << QByteArray("c\n\nm\n") << none << 0;
}

// A pipe nobody writes to or a device named as the input is refused at
// once, and a pipe on the include path is passed over like a file that
// cannot be read; the run never waits for a writer.
void TestCli::specialFiles()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, exitCode);
    // Each row gets its own folder, used as the working directory, so the relative names in the
    // arguments resolve inside it.
    QTemporaryDir dir(TestTmp::folderTemplate(QStringLiteral("special")));
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("pipes")) && QDir(dir.path()).mkpath(QStringLiteral("files")));
    for (const char *name : { "pipe.lua", "pipes/c.lua" })
        VZ_SPECIAL_FILE(dir.filePath(QLatin1String(name)), SpecialFiles::Pipe);
    writeFile(dir.filePath(QStringLiteral("files/c.lua")), "c\n");
    writeFile(dir.filePath(QStringLiteral("main.lua")), "#include \"c.lua\"\nm\n");
    if (args.contains(QStringLiteral("zero.lua")))
        VZ_SPECIAL_FILE(dir.filePath(QStringLiteral("zero.lua")), SpecialFiles::Endless);
    const Run r = kzlpp(args, input, dir.path());
    QCOMPARE(r.err, err);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.out, out);
}

void TestCli::includes_data()
{
    addRunColumns();

    const QByteArray none;
    const QString fixtures = QStringLiteral(VZ_TEST_DATA_DIR "/fixtures");
    // "inc1" comes first, so main.lua gets inc1's a.lua, whose nested c.lua is found only in inc2.
    // After each include a marker resumes the including file at its next line, and the warning
    // names c.lua by the relative path it was found under.
    QTest::newRow("markers and search order")
        << QStringList{"-I", "inc1", "-I", "inc2", "main.lua"} << none
        << QByteArray("#line 1 \"main.lua\"\nm1\n"
                      "#line 1 \"inc1/a.lua\"\na1\n"
                      "#line 1 \"inc2/c.lua\"\nc1\n\n"
                      "#line 2 \"inc1/a.lua\"\n\na3\n"
                      "#line 2 \"main.lua\"\n\nm3\n"
                      "#line 1 \"inc2/b.lua\"\nb1\n\n"
                      "#line 4 \"main.lua\"\n\nm5\n\n")
        << QByteArray("inc2/c.lua:2: #warning from c\n") << 0;
    // With "inc2/" searched first, inc2's own a.lua ("wrong a") wins. Files under the root are
    // shown relative to it with a leading "/", while main.lua, outside the root, keeps its name.
    QTest::newRow("reversed search order and root")
        << QStringList{"-I", "inc2/", "-I", "inc1", "--root", fixtures + "/inc2", "main.lua"} << none
        << QByteArray("#line 1 \"main.lua\"\nm1\n"
                      "#line 1 \"/a.lua\"\nwrong a\n"
                      "#line 2 \"main.lua\"\n\nm3\n"
                      "#line 1 \"/b.lua\"\nb1\n\n"
                      "#line 4 \"main.lua\"\n\nm5\n\n")
        << QByteArray() << 0;
    // A root with a trailing slash still gives names such as "inc2/c.lua". __FILE__ at the top
    // level stays "stdin", and -s leaves the comments out.
    QTest::newRow("root with trailing slash")
        << QStringList{"-P", "-I", "inc1", "-I", "inc2", "-R", fixtures + "/", "-s"}
        << QByteArray("#include \"inc1/a.lua\"\n__FILE__\n") << QByteArray("a1\nc1\n\n\na3\n\n\"stdin\"\n")
        << QByteArray("inc2/c.lua:2: #warning from c\n") << 0;
    // The continued directive still gives its own empty line after the include's marker, so
    // __LINE__ on the next line is 3.
    QTest::newRow("include directive over two lines")
        << QStringList{"-I", "inc2"} << QByteArray("#include \\\n \"c.lua\"\nz __LINE__\n")
        << QByteArray("#line 1 \"stdin\"\n\n#line 1 \"inc2/c.lua\"\nc1\n\n#line 2 \"stdin\"\n\nz 3\n")
        << QByteArray("inc2/c.lua:2: #warning from c\n") << 0;
    // The missing file is reported at the including file and line; its output is not compared, as
    // only rows that exit 0 are.
    QTest::newRow("not found")
        << QStringList{"-P", "-I", "inc1", "main.lua"} << none << none
        << QByteArray("inc1/a.lua:2: Failed to open input file c.lua\n") << 1;
    // Including itself without end stops at the nesting limit, reported at the include line in
    // self.lua.
    QTest::newRow("endless self include")
        << QStringList{"-P", "-I", ".", "self.lua"} << none << none
        << QByteArray("self.lua:2: Nesting depth busted\n") << 1;
}

void TestCli::includes()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, exitCode);
    const Run r = kzlpp(args, input, QStringLiteral(VZ_TEST_DATA_DIR "/fixtures"));
    QCOMPARE(r.err, err);
    QCOMPARE(r.exitCode, exitCode);
    // A failed run's partial output is not part of the expectation.
    if (exitCode == 0)
        QCOMPARE(r.out, out);
}

void TestCli::includesKeepNoFilesOpen()
{
    // An endless include chain must end in the depth limit, not in running
    // out of file handles.
    QProcess p;
    p.setWorkingDirectory(QStringLiteral(VZ_TEST_DATA_DIR "/fixtures"));
    // Sixteen file handles are fewer than the nesting limit would need if each include level kept
    // its file open.
    p.start(QStringLiteral("/bin/sh"), {"-c", "ulimit -n 16 && exec \"$0\" -P -I . self.lua",
                                        QStringLiteral(VZ_BIN_DIR "/kzlpp")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.readAllStandardError(), QByteArray("self.lua:2: Nesting depth busted\n"));
    QCOMPARE(p.exitCode(), 1);
}

void TestCli::namesAsBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    // For example, "C" gives a run under the C locale.
    QTest::addColumn<QString>("locale"); // LC_ALL; empty: the test's own
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QList<QByteArray>>("made"); // the files the run adds

    const auto refused = [](const QByteArray &shown) {
        return "kzlpp: " + shown + ": this name is not valid UTF-8 and cannot be used\n";
    };
    // The refused name shows its invalid byte escaped as "\xFF", and nothing is created.
    QTest::newRow("output") << QList<QByteArray>{"-P", "a.lua", "-o", "o\xff.lua"} << QString() << 1
                            << refused("o\\xFF.lua") << QList<QByteArray>();
    QTest::newRow("output, C locale") << QList<QByteArray>{"-P", "a.lua", "--out=o\xfe.lua"} << "C" << 1
                                      << refused("o\\xFE.lua") << QList<QByteArray>();
    QTest::newRow("input") << QList<QByteArray>{"-P", "i\xff.lua", "-o", "out.lua"} << QString() << 1
                           << refused("i\\xFF.lua") << QList<QByteArray>();
    QTest::newRow("include folder") << QList<QByteArray>{"-P", "-I", "inc\xff", "a.lua"} << QString() << 1
                                    << refused("inc\\xFF") << QList<QByteArray>();
    // A name from an #include directive is refused in the same way, but with the including file
    // and line in front.
    QTest::newRow("include directive") << QList<QByteArray>{"-P", "inc.lua", "-o", "out.lua"} << QString() << 1
                                       << QByteArray("inc.lua:1: i\\xFF.lua: this name is not valid UTF-8 and "
                                                     "cannot be used\n")
                                       << QList<QByteArray>();
    // Links are followed by their bytes: Qt would turn these targets into
    // the decoy's name.
    QTest::newRow("output through a link") << QList<QByteArray>{"-P", "a.lua", "-o", "link.lua"} << QString() << 1
                                           << QByteArray("kzlpp: Failed to open output file link.lua\n")
                                           << QList<QByteArray>();
    // new.lua points to a name that does not exist and is not UTF-8; the open fails and no file
    // appears at that name.
    QTest::newRow("output through a link to nothing") << QList<QByteArray>{"-P", "a.lua", "--out=new.lua"}
                                                      << QString() << 1
                                                      << QByteArray("kzlpp: Failed to open output file new.lua\n")
                                                      << QList<QByteArray>();
    // Valid UTF-8 names go through: only ü.lua is added, holding ö.lua's content.
    QTest::newRow("UTF-8 names") << QList<QByteArray>{"-P", "\xc3\xb6.lua", "-o", "\xc3\xbc.lua"} << QString() << 0
                                 << QByteArray() << QList<QByteArray>{"\xc3\xbc.lua"};
}

// A name that is no text in the locale's encoding is refused before
// anything is written: Qt would turn it into another name (that of the
// decoy here), and two such names into one.
void TestCli::namesAsBytes()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QString, locale);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QFETCH(QList<QByteArray>, made);

    BytesFolder dir;
    QVERIFY(dir.isValid());
    dir.write("a.lua", "a\n");
    dir.write("i\xff.lua", "i\n");
    dir.write("i\xef\xbf\xbd.lua", "decoy\n");
    dir.write("inc.lua", "#include \"i\xff.lua\"\n");
    dir.write("\xc3\xb6.lua", "\xc3\xb6\n");
    const QByteArray folder = QFile::encodeName(dir.path());
    // Link targets are passed as raw bytes, so the links point at exactly these non-UTF-8 names.
    QCOMPARE(::symlink("i\xff.lua", folder + "/link.lua"), 0);
    QCOMPARE(::symlink("n\xff.lua", folder + "/new.lua"), 0);
    // The folder's names before the run; afterwards they must be these plus exactly the names in
    // "made".
    const QList<QByteArray> before = dir.names();

    const Run r = dir.run(QStringLiteral(VZ_BIN_DIR "/kzlpp"), args, locale);
    QCOMPARE(r.err, err);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(dir.names(), BytesFolder::with(before, made));
    for (const QByteArray &name : made)
        QCOMPARE(readFile(dir.path() + QLatin1Char('/') + QFile::decodeName(name)), QByteArray("\xc3\xb6\n"));
    // Neither the non-UTF-8 input nor the decoy may have been overwritten by any row.
    QCOMPARE(TestFiles::readAt(folder + "/i\xff.lua"), QByteArray("i\n"));
    QCOMPARE(TestFiles::readAt(folder + "/i\xef\xbf\xbd.lua"), QByteArray("decoy\n"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_kzlpp_cli.moc"
