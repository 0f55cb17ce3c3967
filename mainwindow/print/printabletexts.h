#pragma once

#include <QString>

namespace tarnwick {

class Payment;

// The forms in which the printed lists show a payment's identifiers: as the user reads them on
// an invoice, in groups, so that a long number can be compared and can wrap in its column.

/// An IBAN (two letters, two check digits, then letters and digits) in groups of four; any other
/// account (a postal account, a foreign account number) as it is stored.
QString printableAccount(const QString &account);
/// A reference of digits only (QR or orange-slip reference) in blocks of five counted from the
/// right; a creditor reference ("RF…") in groups of four; any other reference as it is stored.
QString printableReference(const QString &reference);
/// What the list prints under the payment's title: the creditor's name when the title is not
/// already that name, street and number, postal code and town, and the country of an
/// international payment; parts that are missing are left out.
QString printableCreditorDetails(const Payment &payment);

} // namespace tarnwick
