#ifndef VZ_TEST_REQUIREMENT_H
#define VZ_TEST_REQUIREMENT_H

// What a test needs of the machine it runs on: a program or package,
// root's rights (network namespaces, device nodes), a display. Where it is
// missing the test is skipped on a developer's machine but fails in CI
// (CI=true), where everything must be there: a check that silently stops
// running is lost. Either way the message says what is missing and how to
// get it. A skip because a case does not apply is a plain QSKIP.

#include <QByteArray>
#include <QString>
#include <QtTest>

namespace TestNeeds {

inline bool inCI()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// What is missing, and how to get it.
struct Need
{
    QString what;
    QString how;
};

inline QByteArray message(const Need &need)
{
    QString text = QStringLiteral("missing %1: %2").arg(need.what, need.how);
    if (inCI())
        text += QStringLiteral(" (CI=true: the suite must run whole)");
    return text.toLocal8Bit();
}

// A program, font or data that scripts/setup installs.
inline Need installed(const QString &what)
{
    return {what, QStringLiteral("scripts/setup installs it")};
}

// What only the superuser may do.
inline Need root(const QString &what)
{
    return {what, QStringLiteral("run the tests as root, as CI does")};
}

} // namespace TestNeeds

// Ends the test function when `met` is false: a skip, or in CI a failure,
// naming the TestNeeds::Need.
#define VZ_REQUIRE(met, need)                                                                              \
    do {                                                                                                   \
        if (!(met)) {                                                                                      \
            const QByteArray vzNeedText = TestNeeds::message(need);                                        \
            if (TestNeeds::inCI())                                                                         \
                QFAIL(vzNeedText.constData());                                                             \
            QSKIP(vzNeedText.constData());                                                                 \
        }                                                                                                  \
    } while (false)

// A program (or font, or data) that scripts/setup installs; `what` is a
// string literal naming it.
#define VZ_REQUIRE_PROGRAM(found, what) VZ_REQUIRE((found), TestNeeds::installed(QStringLiteral(what)))

#endif
