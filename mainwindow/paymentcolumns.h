#pragma once

#include <model/storedcodes.h>

#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

class Payment;

/// One of the twelve identified columns of the payments table: its stored identifier, the keys
/// of its header and header-menu titles, its width and visibility in the default layout, and
/// the key it sorts by (empty when it cannot sort).
struct PaymentColumn {
    TableLayoutColumnID id;
    QString headerKey;
    QString popupKey;
    int defaultWidth = 0;
    bool shownByDefault = false;
    QString sortKey;
};

/// The identified columns in the order of `TableLayoutColumnID`.
const QList<PaymentColumn> &paymentColumns();
/// The column whose stored identifier is \a identifier (case-sensitive); none for another text.
std::optional<PaymentColumn> paymentColumn(const QString &identifier);
/// The text of the header-menu item of a column identifier; empty for any other text.
QString popupTitle(const QString &columnIdentifier);
/// Whether a stored sort key is one the list can sort by: the key of a column.
bool isKnownSortKey(const QString &key);

/// What a cell of \a column shows for \a payment; empty for every missing value.
QString columnText(const Payment &payment, TableLayoutColumnID column);
/// The creditor's name, empty without address or name.
QString displayCreditorName(const Payment &payment);
/// The message on one line: every line feed becomes a space.
QString displayMessage(const Payment &payment);
/// The texts of the payment's tags in code-point order, joined with ", ".
QString displayTags(const Payment &payment);

/// False for a new payment without execution date or with one before today.
bool isExecutionDateValid(const Payment &payment);
/// False for a new payment without a debit account or with an inactive one.
bool isDebitAccountValid(const Payment &payment);
/// The name of the status image of a payment: sent ones are archived, trash ones have none,
/// new ones are ready or invalid.
QString statusImageName(const Payment &payment);

} // namespace tarnwick
