#pragma once

#include <QByteArray>
#include <QString>

namespace tarnwick::test {

/// Runs "xmllint --noout --schema" with the Swiss pain.001 schema of the public test data on
/// `data` and fails the test with xmllint's report when the file does not validate. Skips the
/// test, with the reason, when xmllint or the schema is not there; call it last.
void expectValidPain001(const QByteArray &data);

/// Checks that "NbOfTxs" and "CtrlSum" of the group header count and add up the transactions
/// of `data`, as the bank does; `expectValidPain001` does it first.
void expectConsistentPain001(const QByteArray &data);
/// Why the schema check cannot run here; empty when it can.
QString pain001SchemaCheckUnavailable();

} // namespace tarnwick::test
