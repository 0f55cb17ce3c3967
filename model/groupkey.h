#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tarnwick {

class DateFormatter;

/// The seven things on which payments of one payment group agree, read from a payment or from
/// an existing group.
struct GroupKeyFields {
    std::optional<QString> currency;
    std::optional<QDateTime> executionDate;
    bool isSalary = false;
    bool isForeignSEPA = false;
    std::optional<QString> debitAccountNumber;
    bool isHighPriority = false;
    /// High priority and an orange-slip payment: such payments never share a group with others.
    bool isISRMark = false;
};

/// The fields joined by "_", unescaped, so a key is only ever compared as a whole:
/// "chf_2025-01-31_false_another_CH9300762011623852957_NORMAL_0".
QString groupKey(const GroupKeyFields &fields);

/// The time stamp of group and payment identifiers, "yyMMddHHmmssSS" down to hundredths. The
/// identifiers go into payment-order files, so the digits and years never follow the user's
/// locale or calendar; the time is local.
const DateFormatter &identifierDateFormatter();

/// `now`, or when an earlier call of this process already stamped that hundredth of a second
/// (or a later one), the hundredth after the last stamped: orders made back to back never share
/// the stamp of their identifiers, which the bank takes for repeated orders.
QDateTime uniqueIdentifierMoment(const QDateTime &now);

/// "BLVL-" + index + "-" + stamp of `now`.
QString groupIdentifier(int groupIndex, const QDateTime &now);
/// "CLVL-" + group index + "-" + stamp of `now` + "-" + the payment's number in its group.
QString paymentIdentifier(int groupIndex, const QDateTime &now, int paymentNumber);
/// The same with the stamp already made by `identifierDateFormatter`, for the many payments of
/// one run.
QString paymentIdentifier(int groupIndex, QStringView stamp, int paymentNumber);

} // namespace tarnwick
