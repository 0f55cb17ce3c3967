#pragma once

#include "entityroles.h"
#include "scriptingreference.h"
#include "storedcodes.h"

#include <platform/decimal.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/managedobject.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace tarnwick::platform {
class ObjectContext;
class Predicate;
} // namespace tarnwick::platform

namespace tarnwick {

class Address;
class DebitAccount;
class EntityInfo;
class PaymentsGroup;
class Tag;

/// The payment data a payment and a template share; never inserted itself.
class BasePayment : public platform::ManagedObject {
public:
    static constexpr QStringView entityName = u"BasePayment";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<platform::Decimal> amount() const;
    void setAmount(const std::optional<platform::Decimal> &value);
    std::optional<QString> currency() const;
    void setCurrency(const std::optional<QString> &value);
    std::optional<QString> creditorAccountID() const;
    void setCreditorAccountID(const std::optional<QString> &value);
    std::optional<QString> creditorAgentID() const;
    void setCreditorAgentID(const std::optional<QString> &value);
    std::optional<QString> creditorAgentAccountID() const;
    void setCreditorAgentAccountID(const std::optional<QString> &value);
    bool isCreditorAgentBIC() const;
    void setIsCreditorAgentBIC(bool value);
    std::optional<QString> referenceNumber() const;
    void setReferenceNumber(const std::optional<QString> &value);
    std::optional<QString> message() const;
    void setMessage(const std::optional<QString> &value);
    std::optional<QString> title() const;
    void setTitle(const std::optional<QString> &value);
    std::optional<QString> accountingText() const;
    void setAccountingText(const std::optional<QString> &value);
    std::optional<QString> accountingCreditID() const;
    void setAccountingCreditID(const std::optional<QString> &value);
    std::optional<QString> invoiceID() const;
    void setInvoiceID(const std::optional<QString> &value);
    std::optional<QDateTime> invoiceDate() const;
    void setInvoiceDate(const std::optional<QDateTime> &value);
    std::optional<QString> instructionForDebtorAgent() const;
    void setInstructionForDebtorAgent(const std::optional<QString> &value);
    bool isSalaryPayment() const;
    void setIsSalaryPayment(bool value);
    qint32 rawType() const;
    void setRawType(qint32 value);
    qint32 rawViewType() const;
    void setRawViewType(qint32 value);
    qint32 rawChargeBearer() const;
    void setRawChargeBearer(qint32 value);
    qint32 rawServiceLevelCode() const;
    void setRawServiceLevelCode(qint32 value);
    Address *creditorAddress() const;
    void setCreditorAddress(Address *value);
    Address *creditorAgentAddress() const;
    void setCreditorAgentAddress(Address *value);
    Address *ultimateCreditorAddress() const;
    void setUltimateCreditorAddress(Address *value);
    Address *ultimateDebtorAddress() const;
    void setUltimateDebtorAddress(Address *value);
    EntityInfo *info() const;
    void setInfo(EntityInfo *value);
    QList<Tag *> tags() const;

    using Kind = PaymentKind;
    using ChargeBearer = tarnwick::ChargeBearer;

    /// The kind `rawType` names; none for a number no kind has.
    std::optional<Kind> kind() const;
    /// The relationship holds an address with a name, or with a postal code or town.
    bool isCreditorAddressNotNil() const;
    bool isCreditorAgentAddressNotNil() const;
    bool isUltimateAddressNotNil() const;
    /// The identifiers without their space characters (U+0020 only).
    std::optional<QString> clearCreditorAccountID() const;
    std::optional<QString> clearCreditorAgentID() const;
    std::optional<QString> clearCreditorAgentAccountID() const;
    Address *displayCreditorAddress() const;
    /// For an orange slip in favour of another beneficiary, the slip's participant number.
    std::optional<QString> displayCreditorID() const;
    /// The title, else the creditor's name, else the creditor account.
    QString displayTitle() const;
};

/// A payment the user means to execute.
class Payment : public BasePayment,
                public HasInformation,
                public Searchable,
                public Activatable,
                public Scriptable {
public:
    static constexpr QStringView scriptingClass = u"payment";
    static constexpr QStringView entityName = u"Payment";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<QDateTime> executionDate() const;
    void setExecutionDate(const std::optional<QDateTime> &value);
    bool isActive() const override;
    void setIsActive(bool value) override;
    bool isDone() const;
    void setIsDone(bool value);
    bool inArchive() const;
    void setInArchive(bool value);
    std::optional<QString> id() const;
    void setId(const std::optional<QString> &value);
    std::optional<QString> endToEndID() const;
    void setEndToEndID(const std::optional<QString> &value);
    qint32 formCode() const;
    void setFormCode(qint32 value);
    qint32 rawLegacyType() const;
    void setRawLegacyType(qint32 value);
    std::optional<QString> senderCurrencyISO() const;
    void setSenderCurrencyISO(const std::optional<QString> &value);
    std::optional<QString> taxAccountID() const;
    void setTaxAccountID(const std::optional<QString> &value);
    std::optional<QString> searchString() const override;
    void setSearchString(const std::optional<QString> &value);
    std::optional<QString> searchDateString() const;
    void setSearchDateString(const std::optional<QString> &value);
    DebitAccount *debitAccount() const;
    void setDebitAccount(DebitAccount *value);
    PaymentsGroup *paymentGroup() const;
    void setPaymentGroup(PaymentsGroup *value);

    /// Says whether a copy is complete.
    using DoneCheck = std::function<bool(Payment &payment)>;
    /// The execution date a copy takes when it does not keep its original's, in the context
    /// it is copied into.
    using DateRule = std::function<QDateTime(platform::ObjectContext *context)>;
    /// What copies into another document look up there again and again: its debit accounts by
    /// number and its tags by text, each looked up once. Made for one run of copies into one
    /// context and dropped after it; the run changes no account number or tag text meanwhile.
    struct CopyTargets {
        QHash<QString, DebitAccount *> accounts;
        QHash<QString, QList<Tag *>> tags;
        /// The moment and user of the copies' creation data, taken at the run's first copy.
        QDateTime created;
        QString creator;
    };

    /// A new payment with its creation data, nothing else set.
    static Payment *insertNew(platform::ObjectContext &context);
    /// A copy in `into` (this payment's own context when null), active, not archived, in no
    /// group and without order identifiers; none when there is no context to copy into. The
    /// payment rules supply the date and the check (`copyPayment`). \a targets, when given,
    /// keeps the accounts and tags of `into` found for the copies of one run.
    Payment *copy(bool keepingExecutionDate, platform::ObjectContext *into, const DoneCheck &isDone,
                  const DateRule &defaultExecutionDate, CopyTargets *targets = nullptr);

    EntityInfo *info() const override;
    void setInfo(EntityInfo *value) override;
    void generateSearchString() override;
    void generateSearchString(SharedSearchTexts &shared) override;

    /// The accounting text with its date variables expanded for the execution date (now when
    /// there is none); empty without accounting text.
    QString displayAccountingText() const;
    QString relativeAccountingText() const;
    /// The amount (0 when absent) with the currency's ISO code, grouped as the locale groups.
    QString displayAmount() const;
    /// The amount (0 when absent) in the locale's accounting form, no grouping, no symbol.
    QString amountText() const;
    /// "name, postal code town", plus " country" for international payments.
    QString displayCreditor() const;
    /// "invoice number / invoice date", or whichever of them there is.
    QString invoiceInfo() const;
    QString invoiceNo() const;

    /// The key of the payment group the payment belongs in.
    QString groupKey(bool express) const;
    /// The payments of one group of the payments sidebar.
    static platform::Predicate predicate(SidebarGroup group);
    SidebarGroup listGroup() const;

    /// The payment's account, set up to be named as its property "scriptingDebitAccount";
    /// none without context, account or when the fetch fails.
    DebitAccount *scriptingDebitAccount();
    /// The creditor's address, named as the property "scriptingCreditor".
    Address *scriptingCreditor();
    /// The creditor's bank, named as the property "scriptingBank".
    Address *scriptingBank();
};

/// A saved template from which payments are filled.
class PaymentTemplate : public BasePayment, public HasInformation {
public:
    static constexpr QStringView entityName = u"PaymentTemplate";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    bool isValid() const;
    void setIsValid(bool value);
    std::optional<QString> ocrReferenceNumber() const;
    void setOcrReferenceNumber(const std::optional<QString> &value);
    DebitAccount *debitAccount() const;
    void setDebitAccount(DebitAccount *value);

    static PaymentTemplate *insertNew(platform::ObjectContext &context);

    EntityInfo *info() const override;
    void setInfo(EntityInfo *value) override;
};

} // namespace tarnwick
