#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tarnwick {

/// The structured billing information of a QR bill in the "//S1" syntax of the Swiss invoice
/// standard: after the prefix, pairs of a numeric tag and its value, each preceded by "/". A
/// value writes "/" and "\" as "\/" and "\\".
///
/// Invoices are written by many programs and not all of them keep every rule (tag order, one
/// tag once), so reading keeps every pair it can make out rather than refusing the text: a
/// payment loses at most the values it cannot read.
class SwicoBillingInformation {
public:
    /// The tags a payment takes its values from.
    enum class Tag {
        invoiceNumber = 10,
        invoiceDate = 11,
        customerReference = 20,
        uidNumber = 30,
        vatDates = 31,
        vatDetails = 32,
        vatImportTax = 33,
        conditions = 40,
    };

    /// The pairs of \a text, which must begin with "//S1" exactly; nothing when it does not.
    static std::optional<SwicoBillingInformation> fromText(const QString &text);

    /// The value of the first pair with \a tag, its escapes resolved; "" without one.
    QString value(Tag tag) const;
    /// The invoice date (tag 11, "YYMMDD"); nothing when it is missing or no date.
    std::optional<QDate> invoiceDate() const;

    /// Every pair in the order of the text, tags as written.
    QList<std::pair<QString, QString>> fields;

    friend bool operator==(const SwicoBillingInformation &,
                           const SwicoBillingInformation &) = default;
};

} // namespace tarnwick
