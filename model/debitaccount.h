#pragma once

#include "entityroles.h"
#include "scriptingreference.h"

#include <model/debitaccountcodes.h>

#include <platform/decimal.h>
#include <platform/expected.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/managedobject.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace tarnwick::platform {
class ObjectContext;
} // namespace tarnwick::platform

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

    /// Why there is no name for the next payment-order file.
    enum class ExportFileError {
        /// The account has no storage folder.
        emptyFolder,
        /// The account has no file-name template.
        emptyTemplate,
        /// The expanded template names a place outside the storage folder.
        leavesFolder,
        /// The file could not be created (only when creating it).
        cannotCreate,
    };

    /// A new account with an empty address, a creation stamp and the user's Desktop (or "") as
    /// its storage folder; everything else is the caller's.
    static DebitAccount *create(platform::ObjectContext &context);

    /// The bank's clearing number cut out of `number`; none without number or for a short one.
    std::optional<QString> iid() const;
    /// `number` grouped for display; "" without number.
    QString displayNumber() const;
    /// Where the next payment-order file of this account goes: the storage folder with the
    /// expanded template as name, the format's extension when the template gives none, and a
    /// counter ("-1", "-2", …) while a file of that name exists. The name is not reserved: a
    /// writer creates the file exclusively and asks again when another took it first.
    platform::Expected<QUrl, ExportFileError> nextExportFileURL() const;

    /// The address as scripts see it, placed as this account's property "scriptingAddress";
    /// none without address.
    Address *scriptingAddress();

    /// Whether the account's bank is the postal bank (clearing number 9000); false without a
    /// clearing number, for an unknown bank and when the master data cannot be read. Runs on
    /// the thread of \a masterData.
    bool isPostFinanceAccount(platform::ObjectContext &masterData) const;
};

} // namespace tarnwick
