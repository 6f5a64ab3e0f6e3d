// kzreset's command line parsed into its value, without running anything:
// each option and its forms, what goes together and what not, bare words,
// --random, and the file names that Qt would change.
#include "reset_options.h"

#include <QtTest>

#include <vector>

namespace {

// The arguments as the program gets them, its name first.
struct Argv
{
    // The program name goes first, as argv[0] would be, so the given arguments start at index one.
    explicit Argv(const QList<QByteArray> &args) : words(QList<QByteArray>{"kzreset"} + args)
    {
        // Taken by non-const reference so that data() yields writable char pointers into each
        // word; those pointers stay valid only while words is neither changed nor destroyed.
        for (QByteArray &word : words)
            pointers.push_back(word.data());
        // argv ends with a null pointer after its last word; argc() leaves it out of the count, so
        // "kzreset --force" gives 2.
        pointers.push_back(nullptr);
    }
    int argc() const { return int(pointers.size()) - 1; }

    QList<QByteArray> words;
    std::vector<char *> pointers;
};

// What the target dumps as when no device, host or MAC is given, leaving the state file's entries
// to be used, as the target column notes.
const QString NoTarget = QStringLiteral("-1");
// The TCP text a host target gets when no --text is given, as the host rows expect.
const QString DefaultText = QStringLiteral("RTS=1 PAUSE=10 RTS=0");

} // namespace

class TestResetOptions : public QObject
{
    Q_OBJECT

private slots:
    void targets_data();
    void targets();
    void flags_data();
    void flags();
    void refused_data();
    void refused();
};

void TestResetOptions::targets_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QString>("target"); // its dump; "-1": none, the state file's entries
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("stateFile"); // null: the current folder's

    // A null QString; targets() checks nullness apart, so a null state file and an empty one count
    // as different results.
    const QString none;
    // A device alone gets RTS as its pin.
    QTest::newRow("device") << QList<QByteArray>{"--device=/dev/ttyS0"} << "Serial(/dev/ttyS0,RTS)" << none << none;
    // "-pdtr" carries its value in the same word, and the pin is kept in the letter case given.
    QTest::newRow("device and pin, short") << QList<QByteArray>{"-d", "/dev/ttyS1", "-pdtr"} << "Serial(/dev/ttyS1,dtr)"
                                           << none << none;
    // A host alone gets port 23456 and the default text.
    QTest::newRow("host") << QList<QByteArray>{"--host=10.0.0.7"} << "TCP(10.0.0.7:23456," + DefaultText + ")" << none
                          << none;
    // Unique prefixes of long options ("--ho", "--po") are accepted in both the spaced and the "="
    // form; "--p" alone is ambiguous and refused in refused_data.
    QTest::newRow("host, port and text, abbreviated")
        << QList<QByteArray>{"--ho", "127.0.0.1", "--po=1", "-t", "reboot now"} << "TCP(127.0.0.1:1,reboot now)"
        << none << none;
    // Repeated options overwrite: host a then b gives b, port 2 then 3 gives 3.
    QTest::newRow("last value counts") << QList<QByteArray>{"-h", "a", "--host", "b", "-P", "2", "--port=3"}
                                       << "TCP(b:3," + DefaultText + ")" << none << none;
    QTest::newRow("mac and source") << QList<QByteArray>{"--mac=00:11:22:33:44:55", "-s", "192.0.2.1"}
                                    << "MAC(00:11:22:33:44:55)" << "192.0.2.1" << none;
    // A bare word shaped as a MAC becomes the target; options after it are still read, and the
    // further bare word "extra" is no error.
    QTest::newRow("bare MAC, options after it") << QList<QByteArray>{"00:11:22:33:44:55", "-q", "extra"}
                                                << "MAC(00:11:22:33:44:55)" << none << none;
    // Two groups already count as a MAC.
    QTest::newRow("bare short MAC") << QList<QByteArray>{"44:55"} << "MAC(44:55)" << none << none;
    // With --mac given, the bare "demo.kzn" is not taken as the state file.
    QTest::newRow("--mac before a bare word") << QList<QByteArray>{"--mac=1:2", "demo.kzn"} << "MAC(1:2)" << none
                                              << none;
    QTest::newRow("no target") << QList<QByteArray>() << NoTarget << none << none;
    // Pin, text and port alone select no target and are not refused.
    QTest::newRow("target details without a target") << QList<QByteArray>{"--pin=DTR", "--text=x", "-P", "1"}
                                                     << NoTarget << none << none;
    // "-F" is the force flag, not a file option; the bare word ending in .kzn becomes the state
    // file.
    QTest::newRow("bare state file") << QList<QByteArray>{"-F", "demo.kzn"} << NoTarget << none << "demo.kzn";
    // The .kzn ending is matched in any letter case, and the extra word "x" is no error.
    QTest::newRow("bare state file in capitals") << QList<QByteArray>{"DEMO.KZN", "x"} << NoTarget << none
                                                 << "DEMO.KZN";
    // Name bytes are decoded as UTF-8 for both state files and devices.
    QTest::newRow("UTF-8 state file name") << QList<QByteArray>{"\xc3\xb6.kzn"} << NoTarget << none
                                           << QString::fromUtf8("\xc3\xb6.kzn");
    QTest::newRow("UTF-8 device name") << QList<QByteArray>{"--device=/dev/\xc3\xb6"}
                                       << QString::fromUtf8("Serial(/dev/\xc3\xb6,RTS)") << none << none;
}

void TestResetOptions::targets()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QString, target);
    QFETCH(QString, source);
    QFETCH(QString, stateFile);

    Argv argv(args);
    // A copy of the pointer array, compared after parsing to show that the parser reorders none of
    // argv's entries.
    const std::vector<char *> given = argv.pointers;
    const ResetOptions options = parseResetOptions(argv.argc(), argv.pointers.data());
    QVERIFY(!options.usage);
    QCOMPARE(options.error, QString());
    QCOMPARE(options.target.dump(), target);
    QCOMPARE(options.target.source, source);
    QCOMPARE(options.stateFile, stateFile);
    // QCOMPARE treats a null and an empty QString as equal, so nullness is compared separately.
    QCOMPARE(options.stateFile.isNull(), stateFile.isNull());
    // The caller's arguments stay in their order.
    QVERIFY(argv.pointers == given);
}

void TestResetOptions::flags_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<int>("verbosity");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("randomMin"); // 0: no --random
    QTest::addColumn<int>("randomMax");

    // Verbosity starts at 1, force off, no random range.
    QTest::newRow("defaults") << QList<QByteArray>() << 1 << false << 0 << 0;
    // Each -v or --verbose adds one: 1 + 1 + 1 = 3.
    QTest::newRow("-v twice") << QList<QByteArray>{"-v", "--verbose"} << 3 << false << 0 << 0;
    // -q sets verbosity to 0 rather than subtracting, so order matters: -q then -v gives 0 + 1 =
    // 1, while -v then -q gives 0.
    QTest::newRow("-q then -v") << QList<QByteArray>{"-q", "-v"} << 1 << false << 0 << 0;
    QTest::newRow("-v then -q") << QList<QByteArray>{"-v", "--quiet"} << 0 << false << 0 << 0;
    // Short flags group in one word: q sets 0, F sets force, v brings it back to 1.
    QTest::newRow("grouped") << QList<QByteArray>{"-qFv"} << 1 << true << 0 << 0;
    QTest::newRow("force") << QList<QByteArray>{"--force"} << 1 << true << 0 << 0;
    // Equal bounds are allowed.
    QTest::newRow("random 5-5") << QList<QByteArray>{"--random=5-5"} << 1 << false << 5 << 5;
    // The value may be the next word, and text after each number is ignored: "2x-9 s" gives 2 and
    // 9.
    QTest::newRow("random, next word, trailing text") << QList<QByteArray>{"--random", "2x-9 s"} << 1 << false << 2
                                                      << 9;
}

void TestResetOptions::flags()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(int, verbosity);
    QFETCH(bool, force);
    QFETCH(int, randomMin);
    QFETCH(int, randomMax);

    Argv argv(args);
    const ResetOptions options = parseResetOptions(argv.argc(), argv.pointers.data());
    QVERIFY(!options.usage);
    QCOMPARE(options.verbosity, verbosity);
    QCOMPARE(options.force, force);
    // random is expected set exactly when a positive minimum is.
    QCOMPARE(options.random, randomMin > 0);
    QCOMPARE(options.randomMin, randomMin);
    QCOMPARE(options.randomMax, randomMax);
}

void TestResetOptions::refused_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<bool>("usage");
    QTest::addColumn<bool>("help");
    QTest::addColumn<QString>("error");

    const QString none;
    // The option parser names these two on standard error itself.
    QTest::newRow("unknown option") << QList<QByteArray>{"--bogus"} << true << false << none;
    // --pin is the last word, so it has no argument.
    QTest::newRow("missing argument") << QList<QByteArray>{"--host=x", "--pin"} << true << false << none;
    // --help wins over a valid target given before it.
    QTest::newRow("--help") << QList<QByteArray>{"--host=x", "--help"} << true << true << none;
    // "--he" is a unique prefix of --help and counts as it.
    QTest::newRow("abbreviated --he") << QList<QByteArray>{"--he"} << true << true << none;
    // "?" inside a short-option group asks for help too.
    QTest::newRow("-?") << QList<QByteArray>{"-v?"} << true << true << none;
    QTest::newRow("-? within a group, after a long option") << QList<QByteArray>{"--force", "-?v"} << true << true
                                                             << none;
    // Reading stops at the unknown option, so the later -? never sets help.
    QTest::newRow("-? after an unknown option") << QList<QByteArray>{"--bogus", "-?"} << true << false << none;
    // "--p" prefixes more than one long option.
    QTest::newRow("ambiguous abbreviation") << QList<QByteArray>{"--p=1"} << true << false << none;
    // A serial target takes no bare MAC, host, port, text, source or state file.
    QTest::newRow("device with a bare MAC") << QList<QByteArray>{"--device=/dev/ttyS0", "00:11:22:33:44:55"} << true
                                            << false << none;
    QTest::newRow("device with host") << QList<QByteArray>{"-d", "/dev/ttyS0", "-h", "x"} << true << false << none;
    QTest::newRow("device with port") << QList<QByteArray>{"-d", "/dev/ttyS0", "-P", "1"} << true << false << none;
    QTest::newRow("device with text") << QList<QByteArray>{"--device=/dev/ttyS0", "--text=x"} << true << false << none;
    QTest::newRow("device with source") << QList<QByteArray>{"--device=/dev/ttyS0", "-s", "192.0.2.1"} << true
                                        << false << none;
    QTest::newRow("device with a state file") << QList<QByteArray>{"--device=/dev/ttyS0", "two.kzn"} << true << false
                                              << none;
    // A host target takes no state file, source or pin.
    QTest::newRow("host with a state file") << QList<QByteArray>{"--host=x", "two.kzn"} << true << false << none;
    // A MAC target takes no port, pin, host or text, whether given with --mac or bare.
    QTest::newRow("mac with port") << QList<QByteArray>{"--mac=00:11:22:33:44:55", "--port=1"} << true << false
                                   << none;
    QTest::newRow("bare MAC with pin") << QList<QByteArray>{"00:11:22:33:44:55", "--pin=DTR"} << true << false << none;
    QTest::newRow("mac with host") << QList<QByteArray>{"-m", "1:2", "-h", "x"} << true << false << none;
    QTest::newRow("mac with text") << QList<QByteArray>{"-m", "1:2", "-t", "x"} << true << false << none;
    QTest::newRow("host with source") << QList<QByteArray>{"--host=x", "--source=192.0.2.1"} << true << false << none;
    QTest::newRow("host with pin") << QList<QByteArray>{"--host=x", "-p", "RTS"} << true << false << none;
    // The minimum must be above zero and no larger than the maximum, and a range needs both
    // numbers.
    QTest::newRow("random 0-5") << QList<QByteArray>{"--random=0-5"} << true << false << none;
    QTest::newRow("random 7-5") << QList<QByteArray>{"--random=7-5"} << true << false << none;
    QTest::newRow("random 5") << QList<QByteArray>{"--random=5"} << true << false << none;
    // A bound beyond int is refused.
    QTest::newRow("random too large") << QList<QByteArray>{"--random=1-99999999999"} << true << false << none;
    // These are 2^32 + 1 and 2^32 + 2; cut to 32 bits they would be the valid range 1-2, and the
    // row shows they are refused instead.
    QTest::newRow("random wrapping to positive") << QList<QByteArray>{"--random=4294967297-4294967298"} << true
                                                 << false << none;
    // A bad --random ends the reading: a later unknown option goes unread.
    QTest::newRow("random before an unknown option") << QList<QByteArray>{"--random=0-1", "--bogus"} << true << false
                                                     << none;

    const QString invalid = QStringLiteral(": this name is not valid UTF-8 and cannot be used");
    // A name that is not UTF-8 yields an error message, not the usage text; the bad byte is shown
    // escaped as \xFF before the fixed suffix.
    QTest::newRow("device name not UTF-8") << QList<QByteArray>{"--device", "t\xff"} << false << false
                                           << "t\\xFF" + invalid;
    // The bare word is known as a state file by its ending even though it cannot be decoded.
    QTest::newRow("state file name not UTF-8") << QList<QByteArray>{"-q", "s\xff.kzn"} << false << false
                                               << "s\\xFF.kzn" + invalid;
    // The usage text comes first; a MAC is no file.
    QTest::newRow("name not UTF-8 beside a conflict") << QList<QByteArray>{"--device=t\xff", "--host=x"} << true
                                                      << false << none;
}

void TestResetOptions::refused()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(bool, usage);
    QFETCH(bool, help);
    QFETCH(QString, error);

    Argv argv(args);
    const ResetOptions options = parseResetOptions(argv.argc(), argv.pointers.data());
    // usage, help and error are each compared, so a row shows which of the three paths a refusal
    // takes.
    QCOMPARE(options.usage, usage);
    QCOMPARE(options.help, help);
    QCOMPARE(options.error, error);
}

QTEST_GUILESS_MAIN(TestResetOptions)
#include "tst_reset_options.moc"
