// kzmkmtd run as a child process: usage errors, reader messages, outputs to
// files and standard output, option forms, and failed reads and writes.

#include <QtTest>

#include "bytes_folder.h"
#include "private_device.h"
#include "special_file.h"

#include <sys/stat.h>

// Each slot starts the built kzmkmtd as a child process inside a temporary folder. It then checks
// the exit code, standard error, standard output and the files the run leaves behind. A slot named
// with "_data" supplies the rows for the slot of the same name.
class TestKzmkmtd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void usage_data();
    void usage();
    void missingInput();
    void readerError();
    void warningsKeepSuccess();
    void outputs_data();
    void outputs();
    void layoutOptions_data();
    void layoutOptions();
    void standardOutput();
    void unreadableTextFile_data();
    void unreadableTextFile();
    void failedWrite_data();
    void failedWrite();
    void failedStandardOutput();
    void trace_data();
    void trace();
    void traceRows();
    void dump_data();
    void dump();
    void emptyIndent();
    void indentTooLarge_data();
    void indentTooLarge();
    void namesAsBytes_data();
    void namesAsBytes();

private:
    // The outcome of one child run. exitCode stays -1 when the child timed out or did not exit
    // normally, so a crash can never pass as a status of 0 or 1.
    struct Result
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    // When stdoutFile is not empty, the child's standard output goes to that file and out stays
    // empty.
    Result run(const QStringList &arguments, const QString &stdoutFile = QString());
    // Relative names given to the child resolve to the same place, because run sets this folder as
    // the child's working directory.
    QString tmp(const QString &name) const { return m_dir.filePath(name); }
    // Reference inputs and expected outputs are read from the source tree, so the comparisons
    // check every byte of each generated file.
    static QString gen(const QString &name) { return QStringLiteral(VZ_SOURCE_DIR "/tests/mtd16/gen/") + name; }
    static QByteArray readFile(const QString &path);
    bool writeFile(const QString &name, const QByteArray &data);

    QString m_program;
    QTemporaryDir m_dir;
    QString m_pipe;   // a named pipe nobody writes to
    QString m_zero;   // an endless device, made by the first row that needs it
    // The exact usage text. usage() requires standard error to end with it.
    QByteArray m_usage;
};

void TestKzmkmtd::initTestCase()
{
    m_program = QStringLiteral(VZ_BIN_DIR "/kzmkmtd");
    // Stops at once and shows the path if the program is missing, instead of letting every later
    // test fail with an exit code of -1.
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
    QVERIFY(m_dir.isValid());
    m_pipe = tmp(QStringLiteral("pipe.txt"));
    VZ_SPECIAL_FILE(m_pipe, SpecialFiles::Pipe);
    // Only the path is chosen here. unreadableTextFile creates the device the first time a row
    // uses it.
    m_zero = tmp(QStringLiteral("zero.txt"));
    m_usage = "\n"
              "Usage: kzmkmtd [<options>] <inputfile>\n"
              "\n"
              "    -T,--trace=<n>          Enable tracing level <n>\n"
              "    -H,--header=<filename>  Write C-Style header\n"
              "    -L,--lua=<filename>     Write Lua-Style code\n"
              "    --c++-header=<filename> Write C++-Style header\n"
              "    --c++-lut=<filename>    Write C++-Style lookup table\n"
              "    -#,--csharp=<filename>  Write C#-Style code\n"
              "    --prepend=<filename>    (C++,C#) Prefix output with contents from file\n"
              "    --append=<filename>     (C++,C#) Add contents from file to end of output\n"
              "    --suffix=<text>         (C++,C#) Append text at end of each identifier\n"
              "\n";
}

TestKzmkmtd::Result TestKzmkmtd::run(const QStringList &arguments, const QString &stdoutFile)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(m_program, arguments);
    Result result;
    // A child still running after 60 seconds is killed and an empty Result with exitCode -1 is
    // returned, so a hang fails its comparisons instead of stalling the whole test.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // After a crash exitCode is left at -1 rather than taking the value the process reports.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

QByteArray TestKzmkmtd::readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as the text "<missing>" rather than as nothing, so it
    // never matches an empty output file.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

bool TestKzmkmtd::writeFile(const QString &name, const QByteArray &data)
{
    QFile file(tmp(name));
    // True only when the file opened and every byte was written. Callers wrap the call in QVERIFY.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

void TestKzmkmtd::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Every row must end with the usage text and exit status 1. The rows cover no input, two
    // inputs, an unknown option, an option missing its value, an explicit help request even with a
    // valid input, a prefix that fits both C++ options, and options with no input.
    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("two inputs") << QStringList { gen("example.mtdef"), gen("mode.mtdef") };
    QTest::newRow("unknown option") << QStringList { "-x", gen("example.mtdef") };
    QTest::newRow("trace without value") << QStringList { gen("example.mtdef"), "--trace" };
    QTest::newRow("-?") << QStringList { "-?" };
    QTest::newRow("--help") << QStringList { "--help", gen("example.mtdef") };
    QTest::newRow("dump without value") << QStringList { gen("example.mtdef"), "--dump" };
    QTest::newRow("ambiguous abbreviation") << QStringList { "--c++=x", gen("example.mtdef") };
    QTest::newRow("only options") << QStringList { "--header=x.h" };
}

void TestKzmkmtd::usage()
{
    QFETCH(QStringList, arguments);
    const Result r = run(arguments);
    QCOMPARE(r.exitCode, 1);
    // The option parser's own diagnostic may come first.
    QVERIFY2(r.err.endsWith(m_usage), r.err.constData());
    // Usage goes only to standard error, so standard output must stay empty.
    QVERIFY(r.out.isEmpty());
}

void TestKzmkmtd::missingInput()
{
    // The requested header must not exist afterwards: when the input cannot be opened, nothing is
    // written.
    const Result r = run({ QStringLiteral("--header=out.h"), QStringLiteral("missing.mtdef") });
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("kzmkmtd: Error: Failed to open input file\n"));
    QVERIFY(!QFile::exists(tmp("out.h")));
}

void TestKzmkmtd::readerError()
{
    QVERIFY(writeFile("bad.mtdef", "<?xml version=\"1.0\"?>\n<mtd16>\n  <tag name=\"A\" id=\"12abc\"/>\n</mtd16>\n"));
    const Result r = run({ QStringLiteral("--header"), QStringLiteral("out.h"), QStringLiteral("bad.mtdef") });
    QCOMPARE(r.exitCode, 1);
    // Two message lines and the final newline split into three parts, the last of them empty. A
    // third message line would make four parts and fail the check.
    const QList<QByteArray> lines = r.err.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith("kzmkmtd: Error: bad.mtdef, Line 3, Column ") && lines.at(0).endsWith(":"),
             r.err.constData());
    QCOMPARE(lines.at(1), QByteArray("kzmkmtd:   (StartElement) Invalid ID"));
    QVERIFY(lines.at(2).isEmpty());
    QVERIFY(!QFile::exists(tmp("out.h")));
}

// Duplicates only warn: every output is written and the exit status is 0.
void TestKzmkmtd::warningsKeepSuccess()
{
    QVERIFY(writeFile("dup.mtdef", "<?xml version=\"1.0\"?>\n<mtd16>\n  <tag name=\"A\" id=\"0x1001\"/>\n"
                                   "  <tag name=\"B\" id=\"0x1001\"/>\n</mtd16>\n"));
    const Result r = run({ QStringLiteral("--header=dup.h"), QStringLiteral("--lua=dup.lua"),
                           QStringLiteral("dup.mtdef") });
    QCOMPARE(r.exitCode, 0);
    const QList<QByteArray> lines = r.err.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith("kzmkmtd: Warning: dup.mtdef, Line 4, Column "), r.err.constData());
    QCOMPARE(lines.at(1), QByteArray("kzmkmtd:   Double tag code 0x1001"));
    QVERIFY(readFile(tmp("dup.h")).contains("#define TAG_A "));
    QVERIFY(!readFile(tmp("dup.h")).contains("TAG_B"));
    QVERIFY(readFile(tmp("dup.lua")).contains("  A "));
}

// The option forms the GNU parser allows, kzmake's form among them, all
// write the reference outputs.
void TestKzmkmtd::outputs_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString in = gen("example.mtdef");
    QTest::newRow("with =") << QStringList { "--header=o.h", "--lua=o.lua", "--c++-header=o-enums.h",
                                             "--c++-lut=o-lut.h", "--csharp=o.cs", in };
    QTest::newRow("separate values") << QStringList { "--header", "o.h", "--lua", "o.lua", "--c++-header", "o-enums.h",
                                                      "--c++-lut", "o-lut.h", "--csharp", "o.cs", in };
    // Options may follow the input, and "-v" given twice must still leave standard error empty, as
    // outputs() checks.
    QTest::newRow("short options") << QStringList { "-Ho.h", "-L", "o.lua", in, "-#o.cs", "--c++-header=o-enums.h",
                                                    "--c++-lut", "o-lut.h", "-v", "-v" };
    // Unique prefixes such as "--l" and "--cs" select their options, unlike the prefix "--c++"
    // that usage_data expects to be refused.
    QTest::newRow("abbreviations") << QStringList { "--head=o.h", "--l=o.lua", "--c++-h=o-enums.h", "--c++-l=o-lut.h",
                                                    "--cs", "o.cs", in };
}

void TestKzmkmtd::outputs()
{
    QFETCH(QStringList, arguments);
    const Result r = run(arguments);
    QCOMPARE(r.exitCode, 0);
    // Any warning or trace text on standard error fails this check, because the reference files
    // come from a run that prints nothing.
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(readFile(tmp("o.h")), readFile(gen("example.h")));
    QCOMPARE(readFile(tmp("o.lua")), readFile(gen("example.lua")));
    QCOMPARE(readFile(tmp("o-enums.h")), readFile(gen("example-enums.h")));
    QCOMPARE(readFile(tmp("o-lut.h")), readFile(gen("example-lut.h")));
    QCOMPARE(readFile(tmp("o.cs")), readFile(gen("example.cs")));
}

void TestKzmkmtd::layoutOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected");
    const QString in = gen("mode.mtdef");
    const QString app = QStringLiteral("--prepend=") + gen("prepend-app.txt");
    const QString appEnd = QStringLiteral("--append=") + gen("append-app.txt");
    // The "=" form and the separate-value form of indent, suffix, prepend and append must produce
    // the same reference files of mode.mtdef. The C# row passes one indentation count only.
    QTest::newRow("c++ header") << QStringList { "--indent=2,4", "--suffix=Id", app, appEnd, "--c++-header=l.h", in }
                                << "l.h" << "mode-enums.h";
    QTest::newRow("c++ lookup") << QStringList { "--indent", "2,4", "--suffix", "Id", "--prepend", gen("prepend-app.txt"),
                                                 "--append", gen("append-app.txt"), "--c++-lut", "l.h", in }
                                << "l.h" << "mode-lut.h";
    QTest::newRow("c#") << QStringList { "--indent=4", "--suffix=Id", "--prepend=" + gen("prepend-cs.txt"),
                                         "--append=" + gen("append-cs.txt"), "-#l.cs", in }
                        << "l.cs" << "mode.cs";
    // This row uses example.mtdef and must match example.h byte for byte, so none of these options
    // may change the C header.
    QTest::newRow("c header ignores them") << QStringList { "--indent=4", "--suffix=Id", app, appEnd, "-Hl.h",
                                                            gen("example.mtdef") }
                                           << "l.h" << "example.h";
}

void TestKzmkmtd::layoutOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    const Result r = run(arguments);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readFile(tmp(output)), readFile(gen(expected)));
}

void TestKzmkmtd::standardOutput()
{
    // "-" sends both outputs to standard output. The header text must come before the Lua text
    // even though --lua comes first on the command line.
    const Result r = run({ QStringLiteral("--lua=-"), QStringLiteral("--header=-"), gen("example.mtdef") });
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, readFile(gen("example.h")) + readFile(gen("example.lua")));
}

void TestKzmkmtd::unreadableTextFile_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("message");
    for (const char *option : { "--prepend", "--append" }) {
        // The same paths serve both options. Each row expects exactly one message line naming the
        // path it could not open.
        const QString missing = tmp("no-such-file.txt");
        QTest::addRow("%s missing", option) << option << missing << "Failed to open " + missing.toLocal8Bit() + "\n";
        QTest::addRow("%s folder", option) << option << m_dir.path()
                                           << "Failed to open " + m_dir.path().toLocal8Bit() + "\n";
        // A device or a pipe is refused unread: it could never end, or wait
        // for a writer for ever.
        QTest::addRow("%s endless", option) << option << m_zero << "Failed to open " + m_zero.toLocal8Bit() + "\n";
        QTest::addRow("%s pipe", option) << option << m_pipe << "Failed to open " + m_pipe.toLocal8Bit() + "\n";
    }
}

// A prepend or append file that cannot be read stops the run before any
// output is written.
void TestKzmkmtd::unreadableTextFile()
{
    QFETCH(QString, option);
    QFETCH(QString, path);
    QFETCH(QByteArray, message);
    // The endless device is made only when a row needs it and it does not exist yet, so the two
    // rows that use it share one device.
    if (path == m_zero && !QFileInfo::exists(path))
        VZ_SPECIAL_FILE(path, SpecialFiles::Endless);
    // Two outputs of different kinds are requested, so the checks show that neither is written
    // once the text file fails.
    const Result r = run({ option + QLatin1Char('=') + path, QStringLiteral("--header=t.h"),
                           QStringLiteral("--csharp=t.cs"), gen("example.mtdef") });
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, message);
    QVERIFY(!QFile::exists(tmp("t.h")));
    QVERIFY(!QFile::exists(tmp("t.cs")));
}

// The first failed output stops the run: earlier outputs stay, later ones
// are not written, and the exit status is 1.
void TestKzmkmtd::failedWrite_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("missing folder") << "missing/out.lua";
    QTest::newRow("folder in the way") << "folder";
}

void TestKzmkmtd::failedWrite()
{
    QFETCH(QString, target);
    // mkpath also succeeds when the folder already exists, so every row may call it. The "folder
    // in the way" row needs the folder as its Lua target.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    // Outputs left by an earlier row are removed, so the checks below see only this run's files.
    QFile::remove(tmp("w.h"));
    QFile::remove(tmp("w.cs"));
    const Result r = run({ QStringLiteral("--header=w.h"), QStringLiteral("--lua=") + target,
                           QStringLiteral("--csharp=w.cs"), gen("example.mtdef") });
    QCOMPARE(r.exitCode, 1);
    // The message must be a single line that names the target and ends with ".\n". The words after
    // "Fail" are left open.
    QVERIFY2(r.err.startsWith("kzmkmtd: Fail") && r.err.contains(target.toLocal8Bit()) && r.err.endsWith(".\n")
                 && r.err.count('\n') == 1,
             r.err.constData());
    // The header, requested before Lua, is complete. C#, requested after it, must not exist.
    QCOMPARE(readFile(tmp("w.h")), readFile(gen("example.h")));
    QVERIFY(!QFile::exists(tmp("w.cs")));
    // A folder used as the target must survive the failed write.
    QVERIFY(QFileInfo(tmp("folder")).isDir());
}

void TestKzmkmtd::failedStandardOutput()
{
    // The header goes to standard output, which run points at tmp("full"). The run must end with a
    // kzmkmtd message and must never reach f.cs.
    VZ_PRIVATE_DEVICE(tmp("full"), TestDevices::Full);
    const Result r = run({ QStringLiteral("--header=-"), QStringLiteral("--csharp=f.cs"), gen("example.mtdef") },
                         tmp("full"));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith("kzmkmtd: "), r.err.constData());
    QVERIFY(!QFile::exists(tmp("f.cs")));
}

void TestKzmkmtd::trace_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("traced");
    // "-T0" and the non-numeric "-Tabc" both leave tracing off with exit status 0. A separate
    // value and the long form both turn it on.
    QTest::newRow("-T0") << QStringList { "-T0" } << false;
    QTest::newRow("-Tabc") << QStringList { "-Tabc" } << false;
    QTest::newRow("-T 2") << QStringList { "-T", "2" } << true;
    QTest::newRow("--trace=1") << QStringList { "--trace=1" } << true;
}

void TestKzmkmtd::trace()
{
    QFETCH(QStringList, options);
    QFETCH(bool, traced);
    const Result r = run(options + QStringList { gen("mode.mtdef") });
    QCOMPARE(r.exitCode, 0);
    // The trace line for the Mode tag serves as the marker, and its presence must match traced
    // exactly.
    QCOMPARE(r.err.contains("Tag: Mode = 0x1002"), traced);
}

// The trace shows a comment or blank-line entry at its row in its list;
// an element is shown before it joins its list, at row 0.
void TestKzmkmtd::traceRows()
{
    // The enum list holds Off, a comment, a blank line and On, in that order.
    QVERIFY(writeFile(QStringLiteral("rows.mtdef"),
                      "<?xml version=\"1.0\"?>\n<mtd16>\n<tag name=\"Mode\" id=\"0x1002\">\n<enums>\n"
                      "<enum name=\"Off\" id=\"0\"/>\n<!-- spare -->\n\n<enum name=\"On\" id=\"1\"/>\n"
                      "</enums>\n</tag>\n</mtd16>\n"));
    const Result r = run({ QStringLiteral("-T1"), tmp(QStringLiteral("rows.mtdef")) });
    QCOMPARE(r.exitCode, 0);
    QByteArrayList entries;
    for (const QByteArray &line : r.err.split('\n')) {
        // Keeps only trace entries, which are the indented lines that show a value.
        if (line.startsWith("  ") && line.contains(" = 0x"))
            entries << line;
    }
    // Off shows 0 because it is traced before being added. The comment and the blank entry, which
    // come after Off in the list, show 1 and 2. On is again traced before it joins, so it shows 0
    // rather than 3.
    QCOMPARE(entries, QByteArrayList({ "  0 Tag: Mode = 0x1002", "  0 Enum: Off = 0x0000", "  1 Enum:  = 0x0000",
                                       "  2 Enum:  = 0x0000", "  0 Enum: On = 0x0001" }));
}

void TestKzmkmtd::dump_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--dump=1") << QStringList { "--dump=1", gen("mode.mtdef") };
    // The value "x" is not a number, yet the dump is still printed, unlike "-Tabc" for tracing.
    QTest::newRow("--dump value") << QStringList { "--dump", "x", gen("mode.mtdef") };
}

void TestKzmkmtd::dump()
{
    QFETCH(QStringList, arguments);
    const Result r = run(arguments);
    QCOMPARE(r.exitCode, 0);
    // The dump nests each level two more spaces in and gives each entry its row. Nothing else may
    // appear on standard error.
    QCOMPARE(r.err, QByteArray("  0 Root\n"
                               "    0 Tag: Mode = 0x1002\n"
                               "      0 Enums\n"
                               "        0 Enum: Off = 0x0000\n"
                               "        1 Enum: On = 0x0001\n"));
}

// An empty --indent value sets both indentations to nothing.
void TestKzmkmtd::emptyIndent()
{
    const Result r = run({ QStringLiteral("--indent="), QStringLiteral("--c++-header=e.h"), gen("mode.mtdef") });
    QCOMPARE(r.exitCode, 0);
    const QByteArray out = readFile(tmp("e.h"));
    // Even with the empty value, the expected text has "namespace Type" two spaces in and the enum
    // name four spaces in.
    QVERIFY2(out.contains("\nnamespace MTD16 {\n\n  namespace Type {\n"), out.constData());
    // leftJustified(50) pads "Off" with 47 spaces to 50 characters before " = 0,".
    QVERIFY2(out.contains("\n    " + QByteArray("Off").leftJustified(50) + " = 0,\n"), out.constData());
}

void TestKzmkmtd::indentTooLarge_data()
{
    QTest::addColumn<QString>("indent");
    // 2000000000 still fits a signed 32-bit count, 4294967295 does not, and the last row puts
    // 2147483648, one past the signed maximum, in the second count alone.
    QTest::newRow("two thousand million") << "2000000000";
    QTest::newRow("past a signed number") << "4294967295";
    QTest::newRow("the second count") << "2,2147483648";
}

// An indentation that would fill memory with blanks is refused, also one
// that would wrap to a negative number.
void TestKzmkmtd::indentTooLarge()
{
    QFETCH(QString, indent);
    const Result r = run({ QStringLiteral("--indent=") + indent, QStringLiteral("--c++-header=i.h"),
                           gen("mode.mtdef") });
    QCOMPARE(r.exitCode, 1);
    // The message repeats the whole value as given, for example "2,2147483648", and the output
    // file must not be created.
    QCOMPARE(r.err, "kzmkmtd: Indentation too large: " + indent.toLatin1() + "\n");
    QVERIFY(!QFile::exists(tmp("i.h")));
}

void TestKzmkmtd::namesAsBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QString>("locale"); // LC_ALL; empty: the test's own
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QList<QByteArray>>("made"); // the files the run adds

    // Builds the expected message. The shown name writes each invalid byte as a backslash, "x" and
    // two upper-case hex digits, as in "h\\xFF.h".
    const auto refused = [](const QByteArray &shown) {
        return "kzmkmtd: " + shown + ": this name is not valid UTF-8 and cannot be used\n";
    };
    // Only the first bad name is reported: "l\xfe.lua" never appears in the message, and no file
    // is created.
    QTest::newRow("outputs") << QList<QByteArray>{"-H", "h\xff.h", "-L", "l\xfe.lua", "d.mtdef"} << QString() << 1
                             << refused("h\\xFF.h") << QList<QByteArray>();
    // LC_ALL set to C gives the same refusal.
    QTest::newRow("outputs, C locale") << QList<QByteArray>{"--c++-lut=c\xff.h", "--csharp", "s\xfe.cs", "d.mtdef"}
                                       << "C" << 1 << refused("c\\xFF.h") << QList<QByteArray>();
    QTest::newRow("prepend file") << QList<QByteArray>{"--prepend=p\xff.txt", "--c++-header=e.h", "d.mtdef"}
                                  << QString() << 1 << refused("p\\xFF.txt") << QList<QByteArray>();
    // A bad input name is refused even though a file with exactly those bytes exists in the
    // folder.
    QTest::newRow("input") << QList<QByteArray>{"-H", "x.h", "d\xff.mtdef"} << QString() << 1
                           << refused("d\\xFF.mtdef") << QList<QByteArray>();
    // An input name and an output name that are valid UTF-8 are accepted, and only the header is
    // added to the folder.
    QTest::newRow("UTF-8 names") << QList<QByteArray>{"-H", "\xc3\xb6.h", "\xc3\xb6.mtdef"} << QString() << 0
                                 << QByteArray() << QList<QByteArray>{"\xc3\xb6.h"};
}

// A name that is no text in the locale's encoding is refused before
// anything is read or written: Qt would turn it into another name (that of
// a decoy here), and two such names into one.
void TestKzmkmtd::namesAsBytes()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, locale);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QFETCH(QList<QByteArray>, made);

    BytesFolder dir;
    QVERIFY(dir.isValid());
    const QByteArray definitions = readFile(gen("example.mtdef"));
    // Every input that a refused name could be mistaken for holds the same definitions. A run that
    // read the wrong file would then succeed, and the exit code and the folder listing would catch
    // it.
    for (const char *name : {"d.mtdef", "d\xff.mtdef", "d\xef\xbf\xbd.mtdef", "\xc3\xb6.mtdef"})
        dir.write(name, definitions);
    dir.write("p\xff.txt", "// prepended\n");
    // A second prepend file with different text sits beside the refused name, so reading it
    // instead would show up as an added output.
    dir.write("p\xef\xbf\xbd.txt", "// decoy\n");
    // The listing taken before the run lets the check below require that exactly the files in made
    // were added.
    const QList<QByteArray> before = dir.names();

    const TestChild::Run r = dir.run(m_program, arguments, locale);
    QCOMPARE(r.err, err);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(dir.names(), BytesFolder::with(before, made));
    for (const QByteArray &name : made)
        QCOMPARE(readFile(dir.path() + QLatin1Char('/') + QFile::decodeName(name)), readFile(gen("example.h")));
}

QTEST_GUILESS_MAIN(TestKzmkmtd)
#include "tst_kzmkmtd.moc"
