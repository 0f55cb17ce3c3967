#pragma once

#include "cbfreader.h"

#include <rules/debitaccountvalidator.h>

#include <QStringList>

#include <utility>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class DebitAccount;

/// Turns the records of the ZRB account table ("qblast.dbf") into debit accounts, each with the
/// ZRB account number kept as its old identifier for the payments that refer to it.
class ZRBDebitAccountSerialization {
public:
    /// The columns, in the order they are read.
    enum class Keys { number, bc, city, zip, currency, name, address1, address2, address3 };
    static const QStringList &keyNames();

    using Answer = std::pair<DebitAccount *, DebitAccountValidator::Errors>;

    ZRBDebitAccountSerialization(platform::ObjectContext &context,
                                 const DebitAccountValidator &validator);

    /// A new account made from \a row, and what the validator finds missing in it. The record
    /// with number 0 makes the default account.
    Answer debitAccount(const CBFReader::Row &row, int recordNumber);

private:
    platform::ObjectContext &m_context;
    const DebitAccountValidator &m_validator;
};

} // namespace tarnwick
