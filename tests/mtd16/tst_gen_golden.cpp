// The five generators against reference outputs, byte for byte.

#include <QtTest>

#include "gen/generate.h"

using GenTest::Options;

class TestGenGolden : public QObject
{
    Q_OBJECT

private slots:
    void golden_data();
    void golden();
    void emptyRoot_data();
    void emptyRoot();
    void guardOptions_data();
    void guardOptions();
    void noEffect_data();
    void noEffect();
};

void TestGenGolden::golden_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("withOptions");
    QTest::addColumn<QString>("expected");

    const struct
    {
        const char *kind;
        const char *ending;
    } outputs[] = {
        { "header", ".h" }, { "lua", ".lua" }, { "cpp", "-enums.h" }, { "cpplut", "-lut.h" }, { "csharp", ".cs" }
    };
    for (const char *input : { "example", "edge" }) {
        for (const auto &out : outputs) {
            QTest::addRow("%s %s", input, out.kind)
                << QString::fromLatin1(input) + QStringLiteral(".mtdef") << QString::fromLatin1(out.kind) << false
                << QString::fromLatin1(input) + QString::fromLatin1(out.ending);
        }
    }
    // The C header and Lua generators ignore every layout option.
    QTest::newRow("example header, options ignored") << "example.mtdef" << "header" << true << "example.h";
    QTest::newRow("example lua, options ignored") << "example.mtdef" << "lua" << true << "example.lua";
    // Indentation, suffix, prepend and append texts.
    QTest::newRow("mode cpp with options") << "mode.mtdef" << "cpp" << true << "mode-enums.h";
    QTest::newRow("mode cpplut with options") << "mode.mtdef" << "cpplut" << true << "mode-lut.h";
    QTest::newRow("mode csharp with options") << "mode.mtdef" << "csharp" << true << "mode.cs";
}

void TestGenGolden::golden()
{
    QFETCH(QString, input);
    QFETCH(QString, kind);
    QFETCH(bool, withOptions);
    QFETCH(QString, expected);

    QString error;
    const auto tree = GenTest::parse(GenTest::readFixture(input), &error);
    QVERIFY2(tree, qPrintable(error));
    const QByteArray reference = GenTest::readFixture(expected);
    QVERIFY(!reference.isEmpty());

    Options options;
    if (withOptions)
        options = kind == QLatin1String("csharp") ? GenTest::fixtureOptions(QStringLiteral("cs"), 4)
                                                  : GenTest::fixtureOptions(QStringLiteral("app"), 2);
    const QByteArray actual = GenTest::generateForced(kind, tree.get(), options);
    QVERIFY2(actual == reference, qPrintable(GenTest::firstDifference(actual, reference)));
}

void TestGenGolden::emptyRoot_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("expected");

    QByteArray header = GenTest::readFixture(QStringLiteral("example.h"));
    header.truncate(header.indexOf("#define MSG_"));
    QTest::newRow("header") << "header" << header + "#endif\n";

    QTest::newRow("lua") << "lua" << QByteArray("\n-- Automagically generated -- do not edit\n\nmtd16.lutTag = {}\n\n");

    QByteArray cpp = GenTest::readFixture(QStringLiteral("example-enums.h"));
    cpp.truncate(cpp.indexOf("  namespace Cmd {"));
    QTest::newRow("cpp") << "cpp"
                         << cpp + "  namespace Cmd {\n    enum T {    };\n  }\n\n"
                                  "  namespace Tag {\n    enum T {    };\n  }\n\n}\n\n#endif\n";

    QTest::newRow("cpplut") << "cpplut"
                            << QByteArray("#ifndef MTD16_LOOKUP_H  /* Automagically generated -- do not edit */\n"
                                          "#define MTD16_LOOKUP_H\n\n"
                                          "namespace MTD16 {\n\n"
                                          "  static const NameLookupTable nameLookupToplevelTags[] = {\n"
                                          "    { \"ToplevelTags\", 0 }, // Name and type of the lookup table\n"
                                          "    { 0, 0 },\n"
                                          "  };\n\n"
                                          "  static const TagLookupTable tagLookup[] = {\n"
                                          "    {    ~0U, nameLookupToplevelTags                     },\n"
                                          "    { 0, 0 },\n"
                                          "  };\n\n"
                                          "}\n\n"
                                          "#endif\n");

    QTest::newRow("csharp") << "csharp" << QByteArray("public enum TagID\n{}\n");
}

void TestGenGolden::emptyRoot()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, expected);

    MTD16::Item root;
    root.type = MTD16::Root;
    const QByteArray actual = GenTest::generate(kind, &root);
    QVERIFY2(actual == expected, qPrintable(GenTest::firstDifference(actual, expected)));
}

// Either of the prepend and append texts replaces both parts of the include
// guard; the suffix alone keeps the guard and names only the entries.
void TestGenGolden::guardOptions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("prepend");
    QTest::addColumn<QString>("append");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<QByteArray>("entry");

    QTest::newRow("cpp append only") << "cpp" << "" << "// tail\n" << ""
                                     << QByteArray("namespace MTD16 {\n\n  namespace Type {\n")
                                     << QByteArray("\n  };\n\n}\n// tail\n")
                                     << QByteArray("      Off                                              = 0,");
    QTest::newRow("cpp prepend only") << "cpp" << "// head\n" << "" << ""
                                      << QByteArray("// head\nnamespace MTD16 {\n") << QByteArray("\n}\n")
                                      << QByteArray("      Mode                                             = 0x1002,");
    QTest::newRow("cpp suffix only") << "cpp" << "" << "" << "Id"
                                     << QByteArray("#ifndef MTD16_ENUMS_H") << QByteArray("\n}\n\n#endif\n")
                                     << QByteArray("  namespace Mode {\n    enum T {\n      OffId ");
    QTest::newRow("cpplut append only") << "cpplut" << "" << "// tail\n" << ""
                                        << QByteArray("namespace MTD16 {\n\n  static const")
                                        << QByteArray("  };\n\n}\n\n// tail\n")
                                        << QByteArray("    { \"Off\",                                           0 },");
    QTest::newRow("cpplut suffix only") << "cpplut" << "" << "" << "Id"
                                        << QByteArray("#ifndef MTD16_LOOKUP_H") << QByteArray("}\n\n#endif\n")
                                        << QByteArray("  static const NameLookupTable nameLookupMode[] = {\n"
                                                      "    { \"Mode\", 1 }, // Name and type of the lookup table\n"
                                                      "    { \"OffId\", ");
    QTest::newRow("csharp suffix only") << "csharp" << "" << "" << "Id" << QByteArray("public enum TagID\n{")
                                        << QByteArray("\n}\n") << QByteArray("public enum ModeEnums\n{\n  OffId ");
}

void TestGenGolden::guardOptions()
{
    QFETCH(QString, kind);
    QFETCH(QString, prepend);
    QFETCH(QString, append);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    QFETCH(QByteArray, entry);

    const auto tree = GenTest::parse(GenTest::readFixture(QStringLiteral("mode.mtdef")));
    QVERIFY(tree);
    Options options;
    options.prependText = prepend;
    options.appendText = append;
    options.suffix = suffix;
    const QByteArray actual = GenTest::generate(kind, tree.get(), options);
    QVERIFY2(actual.startsWith(start), actual.constData());
    QVERIFY2(actual.endsWith(end), actual.constData());
    QVERIFY2(actual.contains(entry), actual.constData());
}

// The secure flag and all comments of tags, values and bits leave every
// output unchanged.
void TestGenGolden::noEffect_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : { "header", "lua", "cpp", "cpplut", "csharp" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestGenGolden::noEffect()
{
    QFETCH(QString, kind);
    const auto plain = GenTest::parse(GenTest::readFixture(QStringLiteral("example.mtdef")));
    QVERIFY(plain);
    QByteArray marked = GenTest::readFixture(QStringLiteral("example.mtdef"));
    marked.replace("<tag name=\"Mode\" id=\"0x1002\">", "<tag name=\"Mode\" id=\"0x1002\" secure=\"true\" comment=\"*/ x\">");
    marked.replace("<enum name=\"On\" id=\"1\"/>", "<enum name=\"On\" id=\"1\" comment=\"-- ]]\"/>");
    marked.replace("<bit name=\"Error\" id=\"3\"/>", "<bit name=\"Error\" id=\"3\" comment=\"// \"/>");
    marked.replace("<tag name=\"Event\" id=\"0xF005\"/>", "<!-- note -->\n  <tag name=\"Event\" id=\"0xF005\" secure=\"1\"/>");
    const auto commented = GenTest::parse(marked);
    QVERIFY(commented);
    QCOMPARE(GenTest::generate(kind, commented.get()), GenTest::generate(kind, plain.get()));
}

QTEST_GUILESS_MAIN(TestGenGolden)
#include "tst_gen_golden.moc"
