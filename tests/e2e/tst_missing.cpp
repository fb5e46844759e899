// Stands in for an end-to-end test that could not be built on this machine, for want of a
// library it needs (QUILLMERE_MISSING says which): it reports a skip, and under CI=true a
// failure, where the test would otherwise vanish from the run unseen.
#include "processes.h"

#include <QtTest>

class TestNotBuilt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { E2E_REQUIRE_TOOL(false, QStringLiteral(QUILLMERE_MISSING)); }
    void notBuilt() {}
};

QTEST_GUILESS_MAIN(TestNotBuilt)
#include "tst_missing.moc"
