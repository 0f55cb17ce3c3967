#pragma once

#include <platform/expected.h>
#include <rules/debitaccountibanvalidator.h>
#include <rules/paymentorderability.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace tarnwick {

class IBANFormatsProvider;
class Payment;
class PaymentCheckLookups;
class PaymentInstruction;
class PaymentVerdicts;

/// Writes a payment order's file in the format of its debit account: a pain.001 document for
/// ISO 20022 accounts, a DTA file in ISO Latin-1 for DTA accounts. A file appears whole or not
/// at all: a truncated one would still look like a payment file.
class InstructionFileWriter {
public:
    /// Why no file was written: a payment breaks a rule of the banks, the writer of the format
    /// refused the order (with its error code), or the file could not be written. `reason` is
    /// the system's text for a file that could not be written, and for a payment the words that
    /// say more than its code does (the decimals its currency has).
    struct Error {
        enum class Kind { iso20022, dta, file, noFormat, payment, validation, orderability };
        Kind kind = Kind::file;
        /// The writer's error code; for `payment` the `PaymentFileCheck::Error`, for
        /// `validation` the `PaymentValidator::Error`.
        int code = 0;
        QString reason;
        /// The payment at fault as the user knows it, its creditor and amount; empty when the
        /// order as a whole is at fault.
        QString payment;
        /// For `orderability`: the field of the payment the file does not take, and why.
        std::optional<PaymentOrderability::Refusal> refusal;
        friend bool operator==(const Error &, const Error &) = default;
    };

    /// With the master data's IBAN formats unless \a ibanFormats is given.
    explicit InstructionFileWriter(std::shared_ptr<const IBANFormatsProvider> ibanFormats = {});

    /// Whether the debit account of \a order has a file format this writer knows.
    static bool writesFiles(const PaymentInstruction &order);

    /// Writes \a order to \a path, replacing what is there (an order without file format is an
    /// error); the writers store the identifiers they generate into the order. Every payment is
    /// judged as `refusal` judges it first, and the first refused one named; a payment
    /// \a verdicts vouch for, as nothing has changed since it was judged, is not judged again.
    platform::Expected<void, Error> write(PaymentInstruction &order, const QString &path,
                                          const PaymentVerdicts *verdicts = nullptr) const;

    /// Why \a payment may not go into an order of its debit account: the first check of the
    /// payment validator it fails, judged as when it was saved, the first field the account's
    /// file does not take (`PaymentOrderability`), the first rule of the banks it breaks, or
    /// what the DTA record refuses of it; nothing when it may.
    std::optional<Error> refusal(Payment &payment) const;
    /// As above, with the master-data answers of one run over many payments: make them with
    /// `makeLookups()` before the run and drop them after it.
    std::optional<Error> refusal(Payment &payment, const PaymentCheckLookups &lookups) const;
    /// Master-data answers for one run of `refusal`, over this writer's IBAN formats.
    std::unique_ptr<PaymentCheckLookups> makeLookups() const;
    /// How long the checks wait for a bank's look-up before they count it as failed; by
    /// default `DebitAccountIBANValidator::defaultAnswerLimit`.
    void setBankLookUpLimit(std::chrono::milliseconds limit) { m_bankLookUpLimit = limit; }

    /// The payments of \a order whose accounting text its DTA file holds only the start of,
    /// each named as the alerts name payments, with the part the file holds; none for an order
    /// that writes pain.001, which holds no accounting text.
    QStringList shortenedAccountingTexts(const PaymentInstruction &order) const;

    /// How the alerts name \a payment: its creditor and amount.
    static QString paymentName(const Payment &payment);
    /// Names payments as `paymentName` does, with the alerts' wording looked up once for many.
    class PaymentNamer {
    public:
        PaymentNamer();
        QString operator()(const Payment &payment) const;

    private:
        QString m_pattern;
    };

private:
    std::shared_ptr<const IBANFormatsProvider> m_ibanFormats;
    std::chrono::milliseconds m_bankLookUpLimit = DebitAccountIBANValidator::defaultAnswerLimit;
};

} // namespace tarnwick
