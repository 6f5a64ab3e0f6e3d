#ifndef VZ_TEST_REQUIRED_PROGRAM_H
#define VZ_TEST_REQUIRED_PROGRAM_H

// A program that a test needs (a compiler, Lua). Where it is missing the
// test is skipped on a developer's machine, but fails in CI (CI=true), where
// scripts/setup installs it: a check that silently stops running is lost.

#include <QtTest>

namespace TestChild {

inline bool inCI()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace TestChild

// Ends the test function when `found` is false; `what` names the programs.
#define VZ_REQUIRE_PROGRAM(found, what)                                                                    \
    do {                                                                                                   \
        if (!(found)) {                                                                                    \
            if (TestChild::inCI())                                                                         \
                QFAIL(what " is missing (scripts/setup installs it)");                                     \
            QSKIP(what " is not installed");                                                               \
        }                                                                                                  \
    } while (false)

#endif
