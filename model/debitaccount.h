#pragma once

#include "entityroles.h"
#include "objectspecifier.h"

#include <accounts/debitaccountcodes.h>

#include <platform/decimal.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/managedobject.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tarnwick {

class Address;
class EntityInfo;
class OldVersionDebitData;
class Payment;
class PaymentInstruction;
class PaymentTemplate;

/// An account payments are debited from, with the settings of its payment-order files.
class DebitAccount : public platform::ManagedObject,
                     public HasInformation,
                     public Activatable,
                     public Scriptable {
public:
    static constexpr QStringView scriptingClass = u"debit account";
    static constexpr QStringView entityName = u"DebitAccount";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<QString> name() const;
    void setName(const std::optional<QString> &value);
    std::optional<QString> number() const;
    void setNumber(const std::optional<QString> &value);
    std::optional<QString> currency() const;
    void setCurrency(const std::optional<QString> &value);
    qint32 rawFormat() const;
    void setRawFormat(qint32 value);
    std::optional<QString> fileTemplate() const;
    void setFileTemplate(const std::optional<QString> &value);
    std::optional<QString> storageLocation() const;
    void setStorageLocation(const std::optional<QString> &value);
    std::optional<QString> feeAccountNumber() const;
    void setFeeAccountNumber(const std::optional<QString> &value);
    qint32 rawDebitAdvice() const;
    void setRawDebitAdvice(qint32 value);
    std::optional<QString> accountingDebitID() const;
    void setAccountingDebitID(const std::optional<QString> &value);
    std::optional<QString> ebankingURL() const;
    void setEbankingURL(const std::optional<QString> &value);
    std::optional<QString> ebankingBrowser() const;
    void setEbankingBrowser(const std::optional<QString> &value);
    bool isActive() const override;
    void setIsActive(bool value) override;
    bool isDefault() const;
    void setIsDefault(bool value);
    bool isDone() const;
    void setIsDone(bool value);
    Address *address() const;
    void setAddress(Address *value);
    EntityInfo *info() const override;
    void setInfo(EntityInfo *value) override;
    OldVersionDebitData *oldVersionData() const;
    void setOldVersionData(OldVersionDebitData *value);
    QList<Payment *> payments() const;
    QList<PaymentTemplate *> paymentTemplates() const;
    QList<PaymentInstruction *> paymentInstructions() const;

    using Format = DebitAccountFormat;
    using DebitAdvice = DebitAccountDebitAdvice;

    std::optional<Format> format() const;
    std::optional<DebitAdvice> debitAdvice() const;
};

} // namespace tarnwick
