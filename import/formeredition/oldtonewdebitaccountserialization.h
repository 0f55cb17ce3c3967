#pragma once

#include <rules/debitaccountvalidator.h>

#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace yorvel {
class DebitAccount;
}

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class DebitAccount;

/// Turns a debit account of a former-edition document into a debit account of the document
/// store that remembers the old account's identity, and checks it.
class OldToNewDebitAccountSerialization {
public:
    using Result = std::pair<DebitAccount *, DebitAccountValidator::Errors>;

    OldToNewDebitAccountSerialization(platform::ObjectContext &context,
                                      std::shared_ptr<const DebitAccountValidator> validator);

    /// The new account, inserted into the context, with the problems its check found; nothing
    /// is saved.
    Result convert(const yorvel::DebitAccount &old) const;

    /// The file-name template made from a former export prefix: its date placeholders become
    /// wildcards, and only its file name remains, with the extension "xml".
    static QString fileTemplate(const std::optional<QString> &exportPrefix);

private:
    platform::ObjectContext &m_context;
    std::shared_ptr<const DebitAccountValidator> m_validator;
};

} // namespace tarnwick
