// What a test needs of the machine: where it is missing the test is skipped
// on a developer's machine and fails in CI (CI=true), where a skip would
// hide a check that has stopped running. The program runs itself as a child
// whose test functions meet missing needs, and reads the outcome as ctest
// would: the exit code and QtTest's verdict line.
#include "child_process.h"
#include "requirement.h"

#include <QCoreApplication>
#include <QtTest>

namespace {

// Set in the child: run the functions that meet missing needs.
const char ProbeVariable[] = "VZ_REQUIREMENT_PROBE";

} // namespace

// The child's test functions.
class MissingNeeds : public QObject
{
    Q_OBJECT

private slots:
    void root() { VZ_REQUIRE(false, TestNeeds::root(QStringLiteral("a right the probe lacks"))); }
    void program() { VZ_REQUIRE_PROGRAM(false, "no-such-program"); }
    void met()
    {
        VZ_REQUIRE(true, TestNeeds::root(QStringLiteral("a right the probe has")));
        VZ_REQUIRE_PROGRAM(true, "a program that is there");
    }
};

class TestRequirement : public QObject
{
    Q_OBJECT

private slots:
    void outcome_data();
    void outcome();
};

void TestRequirement::outcome_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("ci");      // the value of CI; "-": not set
    QTest::addColumn<QString>("verdict"); // QtTest's word for the function's end
    QTest::addColumn<QString>("text");

    const QString rootText = QStringLiteral("missing a right the probe lacks: run the tests as root, as CI does");
    const QString programText = QStringLiteral("missing no-such-program: scripts/setup installs it");
    const QString inCI = QStringLiteral(" (CI=true: the suite must run whole)");

    QTest::newRow("root, CI") << "root" << "true" << "FAIL!" << rootText + inCI;
    QTest::newRow("program, CI") << "program" << "true" << "FAIL!" << programText + inCI;
    QTest::newRow("root, no CI") << "root" << "-" << "SKIP" << rootText;
    QTest::newRow("program, no CI") << "program" << "-" << "SKIP" << programText;
    QTest::newRow("program, CI=false") << "program" << "false" << "SKIP" << programText;
    QTest::newRow("met, CI") << "met" << "true" << "PASS" << "";
}

void TestRequirement::outcome()
{
    QFETCH(QString, function);
    QFETCH(QString, ci);
    QFETCH(QString, verdict);
    QFETCH(QString, text);

    TestChild::Options options;
    options.environment.insert(QLatin1String(ProbeVariable), QStringLiteral("1"));
    // An unset variable cannot be passed as an addition: the empty value
    // stands for it, as inCI() reads both alike.
    options.environment.insert(QStringLiteral("CI"), ci == QLatin1String("-") ? QString() : ci);
    const TestChild::Run run = TestChild::run(QCoreApplication::applicationFilePath(), { function }, options);
    const QString out = QString::fromLocal8Bit(run.out);

    // ctest reads a failure from the exit code alone.
    QCOMPARE(run.exitCode, verdict == QLatin1String("FAIL!") ? 1 : 0);
    const QString line = QStringLiteral("%1 : MissingNeeds::%2()").arg(verdict, -6, QLatin1Char(' ')).arg(function);
    QVERIFY2(out.contains(line + (text.isEmpty() ? QString() : QLatin1Char(' ') + text)), qPrintable(out));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(ProbeVariable)) {
        MissingNeeds probe;
        return QTest::qExec(&probe, argc, argv);
    }
    TestRequirement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_requirement.moc"
