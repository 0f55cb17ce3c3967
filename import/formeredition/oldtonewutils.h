#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace yorvel {
class BKRecord;
class Payment;
} // namespace yorvel

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class BasePayment;
class HasInformation;

/// Shared steps of the conversions of former-edition records.
class OldToNewUtils {
public:
    OldToNewUtils() = delete;

    /// The nine former date placeholders, as (regular expression, wildcard) pairs.
    static const QList<std::pair<QString, QString>> &accountingTextPatterns();

    /// Writes `text` with its former date placeholders replaced by the program's date wildcards
    /// into `entity`; a missing text writes the empty text.
    static void convertAccountingText(const std::optional<QString> &text, BasePayment &entity);

    /// Fills the creditor side of `payment` from the former-edition payment `old`.
    static void fillPaymentData(BasePayment &payment, const yorvel::Payment &old,
                                platform::ObjectContext &context);

    /// The account id of the old debit account that `payment` names; none without one.
    static std::optional<QString> debitAccountId(const yorvel::Payment &payment);

    /// `text` without its space characters (U+0020 only); none stays none.
    static std::optional<QString> withoutSpaces(const std::optional<QString> &text);
};

/// Carries the creation and modification date and user of `old` over to the information of
/// `entity`; a missing old value is copied as missing. Nothing happens without an information.
void copyInformation(HasInformation &entity, const yorvel::BKRecord &old);

} // namespace tarnwick
