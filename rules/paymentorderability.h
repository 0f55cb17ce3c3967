#pragma once

#include "dtarecordrules.h"

#include <model/debitaccountcodes.h>

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tarnwick {

class Address;
class BankHolidayCalendar;
class IBANFormatsProvider;
class Payment;
class SEPAArea;

/// Whether a stored payment can go into a payment order of its debit account: what the file of
/// the account's format (pain.001, or DTA in the record the payment would use) takes of its
/// names, addresses, message, accounts and references, with every reason it does not. The
/// completeness mark, the order step and both writers ask it, so that a payment counted as
/// ready is never refused when its file is written.
class PaymentOrderability {
public:
    /// Whose field a refusal is about.
    enum class Party { none, creditor, bank, ultimateCreditor, debitAccountHolder };
    /// The field at fault, as the payment's form names it.
    enum class Field {
        name,
        street,
        buildingNumber,
        postalCode,
        town,
        country,
        bic,
        clearingNumber,
        creditorAccount,
        message,
        reference,
        currency,
        paymentType,
        executionDate,
        endToEndID,
        amount,
        /// The debit account as a whole: its IBAN or its bank's clearing number.
        debitAccount,
    };
    enum class Reason {
        /// Not as the file needs it (a debit account without IBAN, a currency the file cannot
        /// name).
        notAccepted,
        /// Longer than the file's field (`limit` characters); it is not cut.
        tooLong,
        /// More message lines than the record keeps (`limit` lines of `width`).
        tooManyLines,
        /// The file needs the field and it is empty.
        missing,
        /// Not two letters; `detail` holds the code as stored.
        notCountryCode,
        /// A valid account the record's field cannot hold (`limit` characters).
        accountNotInRecord,
        /// No DTA record takes payments of this kind.
        noRecord,
        /// No DTA record takes this kind of payment in its currency (`detail`).
        currencyNotInRecord,
        /// A SEPA payment in another currency than the euro (`detail`).
        sepaNotInEuro,
        /// Stored as a SEPA payment (by an earlier build, or before the master data changed),
        /// but by today's rules its account or its bank lies outside the SEPA area: `detail`
        /// holds that country's code, empty where the bank is named by an address without its
        /// country, so that where it lies is unknown.
        notInSEPA,
        /// A stored end-to-end identification pain.001 does not take: longer than `limit`, or
        /// with characters outside the SWIFT set, or only blanks; neither cut nor mended.
        endToEndIDTooLong,
        /// A reference no DTA record carries (a QR reference, or a QR-IBAN's payment).
        referenceNotInDTA,
        /// The execution date has passed.
        dateInPast,
        /// The execution date is a Saturday or Sunday.
        weekendDate,
        /// The execution date is a bank holiday (`detail` holds its name's key, empty for none).
        bankHoliday,
        /// The execution date lies more than `limit` days ahead, the bank's own limit.
        beyondAllowedDays,
        /// The execution date lies more than `limit` days ahead, and the bank sets no limit of
        /// its own: further than any bank takes orders (`BankPaymentRules::executionHorizonDays`).
        beyondHorizon,
    };
    struct Refusal {
        Reason reason = Reason::missing;
        Field field = Field::name;
        Party party = Party::none;
        qsizetype limit = 0;
        /// The width of a message line, for `tooManyLines`.
        qsizetype width = 0;
        QString detail;
        friend bool operator==(const Refusal &, const Refusal &) = default;
    };
    /// What the payment is judged for: the file format of its debit account, and for DTA the
    /// record the writer chooses.
    struct Target {
        std::optional<DebitAccountFormat> format;
        std::optional<DTARecordType> record;
        friend bool operator==(const Target &, const Target &) = default;
    };

    /// Judges \a payment for an order of its own debit account. \a ibanFormats are those of the
    /// master data. A payment without debit account or file format is judged by nothing here.
    /// A payment stored as SEPA is judged again by where its account and bank lie: in \a area
    /// when given (a run over many payments reads it once), else in the master data.
    static PaymentOrderability judge(const Payment &payment,
                                     const std::shared_ptr<const IBANFormatsProvider> &ibanFormats,
                                     const SEPAArea *area = nullptr);

    /// Why the execution date of \a payment keeps it out of an order made at \a now: passed, a
    /// weekend, a bank holiday of the debit account's bank, or further ahead than
    ///  allowedDays (the bank's setting) or, when the bank has none, than the horizon every
    /// bank keeps. Nothing when it may go.  holidays, when given, are the holidays of a run
    /// over many payments.
    static std::optional<Refusal> judgeExecutionDate(const Payment &payment, const QDateTime &now,
                                                     std::optional<qint64> allowedDays,
                                                     const BankHolidayCalendar *holidays = nullptr);
    /// As above for  date in place of the payment's own execution date.
    static std::optional<Refusal> judgeExecutionDate(const QDateTime &date, const Payment &payment,
                                                     const QDateTime &now,
                                                     std::optional<qint64> allowedDays,
                                                     const BankHolidayCalendar *holidays = nullptr);
    /// Whether a payment dated \a date is late when ordered at \a now: due that very day, which
    /// the bank no longer meets on time unless the payment goes as an express payment. The
    /// order step asks the user about these payments; the CSV import warns of them.
    static bool isLate(const QDateTime &date, const QDateTime &now);
    /// The first day, from the payment's execution date or today when that has passed, that
    /// the judge above lets go; none when no day within the bank's allowed days does.
    static std::optional<QDateTime>
    nextPossibleExecutionDate(const Payment &payment, const QDateTime &now,
                              std::optional<qint64> allowedDays,
                              const BankHolidayCalendar *holidays = nullptr);
    /// As above, but from tomorrow when the execution date is today or has passed: the first
    /// day the order step takes without calling the payment late.
    static std::optional<QDateTime>
    nextTimelyExecutionDate(const Payment &payment, const QDateTime &now,
                            std::optional<qint64> allowedDays,
                            const BankHolidayCalendar *holidays = nullptr);

    const Target &target() const { return m_target; }
    const QList<Refusal> &refusals() const { return m_refusals; }
    bool isOrderable() const { return m_refusals.isEmpty(); }

private:
    Target m_target;
    QList<Refusal> m_refusals;
};

} // namespace tarnwick
