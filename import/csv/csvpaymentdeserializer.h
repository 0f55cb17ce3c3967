#pragma once

#include <platform/expected.h>
#include <platform/store/managedobject.h>
#include <rules/amountreader.h>
#include <rules/masterdatalookups.h>
#include <rules/paymentvalidator.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
class PersistentStore;
} // namespace platform

class Address;
class DebitAccount;
class Payment;
class PaymentCheckLookups;
class Tag;

/// Turns the fields of one line of a CSV payment file into a new payment of the import store,
/// after the checks that decide whether the line can be a payment at all.
class CSVPaymentDeserializer {
public:
    /// Why a line was rejected.
    struct Error {
        /// In the order the checks run; `unreadableLine` marks the line at which reading stopped
        /// because it is no text in the file's encoding, `lineTooLong` one at which it stopped
        /// because it is longer than a CSV line may be.
        enum class Case {
            invalidFieldsCount,
            fieldTooLong,
            invalidType,
            invalidDebitAccount,
            invalidCreditorAccount,
            invalidCombination,
            invalidCurrency,
            invalidCurrencyISO,
            invalidCurrencyDomestic,
            ambiguousAmount,
            unreadableLine,
            lineTooLong,
            /// Not a line: the rejected lines the list leaves out, `moreCount` of them.
            moreLines,
        };

        Case kind = Case::invalidType;
        /// The number of fields found; only for `invalidFieldsCount`.
        qsizetype fieldsCount = 0;
        /// What the amount reader found; only for `ambiguousAmount`.
        AmountReader::Error amountReading{};
        /// The line's text the check refused, where the reason names it: the type code, the
        /// debit account's number, the currency.
        QString value = {};
        /// Only for `moreLines`.
        qint64 moreCount = 0;

        /// The reason as the error list shows it.
        QString text() const;

        friend bool operator==(const Error &, const Error &) = default;
    };

    /// The failures that keep a payment from being done, among the checks asked for.
    using Validation = std::function<PaymentValidator::Errors(
        const PaymentCheckValues &values, const PaymentValidator::Errors &checks)>;

    static constexpr qsizetype fieldsCount = 28;
    /// The longest field a line may hold, in characters: more than any payment text takes, so
    /// that a longer one is a broken file rather than something to shorten.
    static constexpr qsizetype maximumFieldLength = 4096;

    /// \a masterData is the master-data store whose bank records complete bank addresses; its
    /// context is made on the first need, on the thread the deserializer runs on. Without
    /// \a validation the payment validator judges.
    explicit CSVPaymentDeserializer(platform::ObjectContext &context,
                                    std::shared_ptr<platform::PersistentStore> masterData = {},
                                    Validation validation = {});
    ~CSVPaymentDeserializer();
    CSVPaymentDeserializer(const CSVPaymentDeserializer &) = delete;
    CSVPaymentDeserializer &operator=(const CSVPaymentDeserializer &) = delete;

    platform::ObjectContext &context() const { return *m_context; }
    /// Makes the next payments in \a context, each batch of a long file in a context of its
    /// own that goes with the batch's objects once they are saved. The payments join the
    /// stored account of their line in \a context, whose list of the payments saved before is
    /// not read for it. What the deserializer remembers of objects of an earlier context is
    /// forgotten; what it knows of the master data stays.
    void setContext(platform::ObjectContext &context);

    /// The index in the file of the line each payment made so far came from, by the payment's
    /// id. The reading calls `deserialize` once per line, in the order of the file.
    const QHash<platform::ObjectId, qint64> &paymentLines() const { return m_paymentLines; }
    /// The index in the file of the line the next `deserialize` reads: a reading that hands a
    /// share of a file to each of several deserializers starts each at its share's first line.
    void setNextLineIndex(qint64 index) { m_lineIndex = index; }

    /// The new payment, inserted into the context and not saved; the error of the first failed
    /// check, with nothing inserted.
    platform::Expected<Payment *, Error> deserialize(const QStringList &fields);

    /// Whether one of the four columns holds more than blanks.
    static bool hasAddress(const QStringList &fields, int name, int street, int postalCode,
                           int city);
    /// A new address from the columns; none when `hasAddress` is false.
    Address *makeAddress(const QStringList &fields, int name, int street, int postalCode, int city,
                         int country);
    /// "yes", "true" and "1" in any case, blanks around them ignored.
    static bool isTrue(const QString &field);

private:
    DebitAccount *debitAccount(const QString &number);
    Tag *tag(const QString &name);
    void completeBankAddress(Payment &payment);
    /// The bank of a payment abroad as the form would hold it: named by the IBAN where the line
    /// names it by nothing else, its national number in its system's form.
    static void completeForeignBank(Payment &payment, bool isBIC);
    /// The country the postal directory gives \a postalCode with \a town together, where it is
    /// Switzerland or Liechtenstein; none otherwise: on a line abroad neither a postal code
    /// alone (1010 is Lausanne's and Vienna's), nor a town alone, nor the account paid shows
    /// where the creditor or the bank lies.
    std::optional<QString> directoryCountry(const QString &postalCode, const QString &town);
    /// The country of a line at home by its postal code alone, as the domestic forms take it
    /// (`AddressViewModel::postalCodeCountry`).
    std::optional<QString> postalCodeCountry(const QString &postalCode);
    platform::ObjectContext *masterDataContext();
    const PaymentCheckLookups &checkLookups();

    platform::ObjectContext *m_context;
    std::shared_ptr<platform::PersistentStore> m_masterData;
    std::unique_ptr<platform::ObjectContext> m_masterDataContext;
    bool m_masterDataTried = false;
    std::unique_ptr<PaymentCheckLookups> m_lookups;
    Validation m_validation;
    /// The checks a stored payment passes, built once rather than for every line.
    PaymentValidator::Errors m_storedChecks = PaymentValidator::storedChecks();
    QHash<QString, DebitAccount *> m_accounts;
    /// The tags made so far, by name.
    QHash<QString, Tag *> m_tags;
    qint64 m_lineIndex = 0;
    QHash<platform::ObjectId, qint64> m_paymentLines;
    /// The address of each bank the file names, as the master data gives it; none for a bank
    /// it does not know.
    struct BankAddress {
        std::optional<QString> name;
        std::optional<QString> city;
        std::optional<QString> postalCode;
        QString street;
        std::optional<QString> buildingNo;
        QString countryCode;
    };
    QHash<qint32, std::optional<BankAddress>> m_bankAddresses;
    /// The towns of each postal code the file names, with their country.
    QHash<QString, QList<PostalTown>> m_postalTowns;
    /// The country the postal directory gives each four-digit code the file names.
    QHash<QString, std::optional<QString>> m_postalCountries;
};

/// The ISO 4217 code \a code names a currency (upper case expected).
bool isISOCurrencyCode(const QString &code);

} // namespace tarnwick
