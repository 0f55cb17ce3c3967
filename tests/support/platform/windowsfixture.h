#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarnwick::test {

/// The bytes of a database made in memory by running `statements`.
QByteArray plainDatabase(const QStringList &statements);

/// A Windows-edition file of `plain`: the salt, then the data encrypted with a key and vector
/// derived from the password bytes.
QByteArray encryptWindowsFile(const QByteArray &plain, const QByteArray &password,
                              const QByteArray &salt = QByteArray(32, '\x5a'));

/// Two clients: client 1 "Muster AG" with accounts A1 (structured holder, valid IBAN) and A2
/// (free lines, shared with client 2), client 2 "Other GmbH" with A2 and A3; an account row
/// without identifier; payments of both clients with beneficiary addresses in both styles, a
/// text amount and NULLs; the payment table has no bank address columns at all; categories
/// with repeated names.
QStringList windowsStatements();

} // namespace tarnwick::test
