#pragma once

#include <statements/camt053reader.h>

#include <QJsonObject>

namespace tarnwick::test {

/// What a read gave, as JSON: every statement, balance, entry and transaction, and the error.
///
/// Texts that were not read (empty) and empty lists are left out, so that the output shows what
/// the document held and nothing else.
QJsonObject camt053Json(const Camt053Reader::Result &result);

} // namespace tarnwick::test
