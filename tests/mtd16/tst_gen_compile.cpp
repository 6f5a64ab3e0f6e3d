// The generated sources are accepted by their languages' tools: the C header
// by the C and C++ compilers, the C++ outputs by the C++ compiler (the lookup
// tables after declarations of their two record types), and the Lua tables
// by the Lua compiler; with a Lua interpreter, the tables also hold the keys
// that definitions with awkward comments ask for.

#include <QtTest>

#include "requirement.h"
#include "gen/generate.h"

// Runs the external tools in a temporary directory; a tool not found leaves its path empty, and
// each test checks for the tools it needs before writing any file.
class TestGenCompile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Each row names a definition fixture and says whether the C++ generators get the layout
    // options of the "app" fixture pair.
    void compiles_data();
    void compiles();
    void luaKeysLoad();

private:
    bool run(const QString &program, const QStringList &arguments, QByteArray *output);
    QString writeFile(const QString &name, const QByteArray &data);

    // Full paths found by initTestCase; empty when the program is not on the search path.
    QString m_gxx;
    QString m_luac;
    QString m_lua;
    // Every written file and every tool run use this directory, so sources include each other by
    // bare name and check.lua can dofile keys.lua.
    QTemporaryDir m_dir;
};

// The generated lookup tables use these two record types without declaring them; value is long
// long so entries such as -5 fit, and tag is unsigned so the ~0U marker of the top-level table
// fits.
static const char lutDeclarations[] =
    "struct NameLookupTable { const char *name; long long value; };\n"
    "struct TagLookupTable { unsigned tag; const NameLookupTable *table; };\n";

// A source that includes the header and uses every constant it defines, so
// that the compiler reads each value and not only the definitions.
static QByteArray usesOfDefines(const QByteArray &header, const QString &headerName)
{
    QByteArray source = "#include \"" + headerName.toUtf8() + "\"\n";
    int count = 0;
    for (const QByteArray &line : header.split('\n')) {
        // simplified collapses runs of blanks, so "#define MSK_Both_B8      0x100" splits into
        // three words, while an include guard line such as "#define MTD16_TAGS_H" gives two and is
        // skipped.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 3 && words.at(0) == "#define")
            source += "long long value" + QByteArray::number(count++) + " = " + words.at(1) + ";\n";
    }
    return source;
}

void TestGenCompile::initTestCase()
{
    // No file could be written without the directory, so the whole case fails here.
    QVERIFY(m_dir.isValid());
    m_gxx = QStandardPaths::findExecutable(QStringLiteral("g++"));
    m_luac = QStandardPaths::findExecutable(QStringLiteral("luac5.4"));
    m_lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
}

bool TestGenCompile::run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    // Merging stderr into stdout puts compiler and Lua diagnostics into the failure message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(m_dir.path());
    process.start(program, arguments);
    // Two minutes per run; a hung tool is killed and the call reports failure with "timed out" as
    // its output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        *output = "timed out";
        return false;
    }
    *output = process.readAll();
    // Success needs both a normal exit, not a crash, and exit code zero.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString TestGenCompile::writeFile(const QString &name, const QByteArray &data)
{
    QFile file(m_dir.filePath(name));
    // A short write counts as failure, and the empty path returned then makes the caller's QVERIFY
    // fail.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return QString();
    return file.fileName();
}

void TestGenCompile::compiles_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("withOptions");
    QTest::newRow("example") << "example.mtdef" << false;
    QTest::newRow("edge cases") << "edge.mtdef" << false;
    QTest::newRow("edge cases with options") << "edge.mtdef" << true;
}

void TestGenCompile::compiles()
{
    QFETCH(QString, input);
    QFETCH(bool, withOptions);
    VZ_REQUIRE_PROGRAM(!m_gxx.isEmpty() && !m_luac.isEmpty(), "g++ or luac5.4");

    QString error;
    const auto tree = GenTest::parse(GenTest::readFixture(input), &error);
    QVERIFY2(tree, qPrintable(error));
    // Default Options leave the C++ generators at their defaults; the header and Lua generators
    // get no options in any row.
    const GenTest::Options options =
        withOptions ? GenTest::fixtureOptions(QStringLiteral("app"), 2) : GenTest::Options();
    // "edge cases with options" becomes "edge-cases-with-options", so each row writes its own
    // files.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    // -fsyntax-only checks without producing output, and -Werror turns any warning into a failure.
    const QStringList strict = { QStringLiteral("-fsyntax-only"), QStringLiteral("-Wall"), QStringLiteral("-Wextra"),
                                 QStringLiteral("-Werror") };
    QByteArray output;

    const QByteArray headerText = GenTest::generate(QStringLiteral("header"), tree.get());
    const QString header = writeFile(tag + QStringLiteral(".h"), headerText);
    const QString user = writeFile(tag + QStringLiteral("-use.c"), usesOfDefines(headerText, tag + QStringLiteral(".h")));
    QVERIFY(!header.isEmpty() && !user.isEmpty());
    // The same user file is checked as C99 with -pedantic and then as C++17.
    QVERIFY2(run(m_gxx, strict + QStringList { "-x", "c", "-std=c99", "-pedantic", user }, &output), output);
    QVERIFY2(run(m_gxx, strict + QStringList { "-x", "c++", "-std=c++17", user }, &output), output);

    const QString cpp = writeFile(tag + QStringLiteral("-enums.h"),
                                  GenTest::generate(QStringLiteral("cpp"), tree.get(), options));
    QVERIFY(!cpp.isEmpty());
    QVERIFY2(run(m_gxx, strict + QStringList { "-x", "c++", "-std=c++17", cpp }, &output), output);

    const QString lut = writeFile(tag + QStringLiteral("-lut.cpp"),
                                  lutDeclarations + GenTest::generate(QStringLiteral("cpplut"), tree.get(), options));
    QVERIFY(!lut.isEmpty());
    // No -x is given, so the .cpp extension selects C++.
    QVERIFY2(run(m_gxx, strict + QStringList { "-std=c++17", lut }, &output), output);

    const QString lua = writeFile(tag + QStringLiteral(".lua"), GenTest::generate(QStringLiteral("lua"), tree.get()));
    QVERIFY(!lua.isEmpty());
    // -p only parses the file; no bytecode is written.
    QVERIFY2(run(m_luac, { QStringLiteral("-p"), lua }, &output), output);
}

// Unnamed values keyed by comments full of quotes, brackets and "--", and a
// tag named like a Lua keyword, load as the keys they stand for; zero-filled
// values keep their value.
void TestGenCompile::luaKeysLoad()
{
    VZ_REQUIRE_PROGRAM(!m_lua.isEmpty(), "lua5.4");
    const auto tree = GenTest::parse(GenTest::readFixture(QStringLiteral("edge.mtdef")));
    QVERIFY(tree);
    const QString lua = writeFile(QStringLiteral("keys.lua"), GenTest::generate(QStringLiteral("lua"), tree.get()));
    // The script starts from an empty mtd16 table that keys.lua fills; it expects lutend to hold
    // exactly four keys, nil, Three and the two comment-keyed values, and Beyond to be absent from
    // lutBitWide.
    const QString check = writeFile(QStringLiteral("check.lua"),
                                    "mtd16 = {}\n"
                                    "dofile('keys.lua')\n"
                                    "assert(mtd16.lutend['\"it\\'s \"quoted\" ]] -- [[ \\\\ */ // end\"'] == 1)\n"
                                    "assert(mtd16.lutend['\"line\\nbreak\"'] == 2)\n"
                                    "assert(mtd16.lutend['nil'] == 0 and mtd16.lutend.Three == 3)\n"
                                    "assert(mtd16.lutTag['end'] == 0x1004 and mtd16.lutdefault['true'] == 1)\n"
                                    "assert(mtd16.lutBitWide.Top == -2147483648 and mtd16.lutBitWide.Beyond == nil)\n"
                                    "assert(mtd16.lutPadded.Ten == 10 and mtd16.lutPadded.Minus == -5)\n"
                                    "local n = 0\n"
                                    "for _ in pairs(mtd16.lutend) do n = n + 1 end\n"
                                    "assert(n == 4)\n");
    QVERIFY(!lua.isEmpty() && !check.isEmpty());
    QByteArray output;
    // A failed assert makes lua exit with a nonzero code, so run returns false with the Lua error
    // as output.
    QVERIFY2(run(m_lua, { check }, &output), output);
}

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(TestGenCompile)
#include "tst_gen_compile.moc"
