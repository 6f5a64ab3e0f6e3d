#include "project_spec.h"
#include <QtTest>
class TestProjectSpec : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestProjectSpec)
#include "tst_project_spec.moc"
