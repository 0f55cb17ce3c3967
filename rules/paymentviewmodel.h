#pragma once

#include <rules/addressviewmodel.h>

#include <model/observable/observable.h>
#include <model/storedcodes.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>

#include <QDate>
#include <QDateTime>
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

class BasePayment;
class DebitAccount;
class Payment;
class PaymentTemplate;
class Tag;

/// The editable copy of one payment or template: what the payment forms bind to, what code
/// lines and QR bills fill, and what a save writes back into the document.
///
/// Each observable property announces every assignment through its `...Changed()` event, an
/// equal value too; the setters marked "records undo" register the previous value with the
/// undo manager, again without comparing.
class PaymentViewModel final : public QObject {
    Q_OBJECT
public:
    template<class T>
    using Changes = std::shared_ptr<EventReference<ValueChange<T>>>;

    /// The edited payment or template; without an entity a new one is made on save.
    class Value {
    public:
        static Value forPayment(Payment *payment = nullptr);
        static Value forTemplate(PaymentTemplate *paymentTemplate = nullptr);

        bool isTemplate() const { return m_isTemplate; }
        Payment *payment() const { return m_payment; }
        PaymentTemplate *paymentTemplate() const { return m_template; }
        /// The payment or the template, whichever there is.
        BasePayment *entity() const;

    private:
        bool m_isTemplate = false;
        Payment *m_payment = nullptr;
        PaymentTemplate *m_template = nullptr;
    };

    /// Which optional parts of an entity `fill` loads.
    enum class TemplateFilling : int {
        creditorAddress = 1,
        bankAddress = 2,
        tagsAndMessage = 4,
        all = 7,
    };
    Q_DECLARE_FLAGS(TemplateFillingType, TemplateFilling)

    /// A model of its own, in no document: for readers that only fill it. It loads nothing
    /// and a save writes nothing.
    explicit PaymentViewModel(QObject *parent = nullptr);
    /// The model of \a value in \a context, loaded from its entity, or from the new-payment
    /// defaults for a new payment; the load runs on the context's thread.
    PaymentViewModel(const Value &value, platform::ObjectContext &context,
                     QObject *parent = nullptr);
    ~PaymentViewModel() override;

    platform::ObjectContext *context() const { return m_context; }
    const Value &value() const { return m_value; }

    platform::UndoManager *undoManager() const { return m_undoManager; }
    /// Also the undo manager of the first and second address; the third keeps none.
    void setUndoManager(platform::UndoManager *undoManager);

    DebitAccount *debitAccount() const { return m_debitAccount.value(); }
    void setDebitAccount(DebitAccount *account);
    Changes<DebitAccount *> debitAccountChanged() const { return m_debitAccount.afterChange(); }

    QString firstNumber() const { return m_firstNumber.value(); }
    /// Records undo.
    void setFirstNumber(const QString &firstNumber);
    Changes<QString> firstNumberChanged() const { return m_firstNumber.afterChange(); }
    QString secondNumber() const { return m_secondNumber.value(); }
    void setSecondNumber(const QString &secondNumber);
    Changes<QString> secondNumberChanged() const { return m_secondNumber.afterChange(); }

    platform::Decimal amount() const { return m_amount.value(); }
    /// Records undo.
    void setAmount(const platform::Decimal &amount);
    Changes<platform::Decimal> amountChanged() const { return m_amount.afterChange(); }
    QString currencyCode() const { return m_currencyCode.value(); }
    void setCurrencyCode(const QString &currencyCode);
    Changes<QString> currencyCodeChanged() const { return m_currencyCode.afterChange(); }
    QDateTime executionDate() const { return m_executionDate.value(); }
    /// Records undo.
    void setExecutionDate(const QDateTime &executionDate);
    Changes<QDateTime> executionDateChanged() const { return m_executionDate.afterChange(); }

    QString creditorCountryCode() const { return m_creditorCountryCode.value(); }
    void setCreditorCountryCode(const QString &code);
    Changes<QString> creditorCountryCodeChanged() const
    {
        return m_creditorCountryCode.afterChange();
    }
    QString countryCode() const { return m_countryCode.value(); }
    void setCountryCode(const QString &countryCode);
    Changes<QString> countryCodeChanged() const { return m_countryCode.afterChange(); }
    /// The country a bank named by \a address without one is stored with: the one the postal
    /// directory lists its town under its postal code for (`AddressViewModel::listedCountryCode`),
    /// else the empty text, which the check asks the user to fill.
    static QString bankCountryOf(const AddressViewModel *address);

    QString accountingText() const { return m_accountingText.value(); }
    void setAccountingText(const QString &accountingText);
    Changes<QString> accountingTextChanged() const { return m_accountingText.afterChange(); }
    QString accountingNumber() const { return m_accountingNumber.value(); }
    /// Records undo.
    void setAccountingNumber(const QString &accountingNumber);
    Changes<QString> accountingNumberChanged() const { return m_accountingNumber.afterChange(); }
    QString invoiceNumber() const { return m_invoiceNumber.value(); }
    /// Records undo.
    void setInvoiceNumber(const QString &invoiceNumber);
    Changes<QString> invoiceNumberChanged() const { return m_invoiceNumber.afterChange(); }
    std::optional<QDate> invoiceDate() const { return m_invoiceDate.value(); }
    void setInvoiceDate(std::optional<QDate> invoiceDate);
    Changes<std::optional<QDate>> invoiceDateChanged() const { return m_invoiceDate.afterChange(); }
    QStringList tags() const { return m_tags.value(); }
    /// Records undo.
    void setTags(const QStringList &tags);
    Changes<QStringList> tagsChanged() const { return m_tags.afterChange(); }

    AddressViewModel *firstAddress() const { return m_firstAddress.value(); }
    AddressViewModel *secondAddress() const { return m_secondAddress.value(); }
    AddressViewModel *thirdHiddenAddress() const { return m_thirdHiddenAddress.value(); }
    /// The model takes \a address over; the one it replaces goes when control returns to the
    /// event loop. Not undoable.
    void setFirstAddress(AddressViewModel *address);
    void setSecondAddress(AddressViewModel *address);
    void setThirdHiddenAddress(AddressViewModel *address);
    Changes<AddressViewModel *> firstAddressChanged() const { return m_firstAddress.afterChange(); }
    Changes<AddressViewModel *> secondAddressChanged() const
    {
        return m_secondAddress.afterChange();
    }
    Changes<AddressViewModel *> thirdHiddenAddressChanged() const
    {
        return m_thirdHiddenAddress.afterChange();
    }

    QString referenceNumber() const { return m_referenceNumber.value(); }
    /// Records undo; also becomes `ocrReferenceNumber`.
    void setReferenceNumber(const QString &referenceNumber);
    Changes<QString> referenceNumberChanged() const { return m_referenceNumber.afterChange(); }
    /// The last reference number set, none before the first; written directly by whoever must
    /// not touch the setters.
    std::optional<QString> ocrReferenceNumber;
    QString creditorAgentID() const { return m_creditorAgentID.value(); }
    /// Records undo.
    void setCreditorAgentID(const QString &creditorAgentID);
    Changes<QString> creditorAgentIDChanged() const { return m_creditorAgentID.afterChange(); }

    bool isSalary() const { return m_isSalary.value(); }
    /// Records undo.
    void setIsSalary(bool isSalary);
    Changes<bool> isSalaryChanged() const { return m_isSalary.afterChange(); }
    bool isUrgent() const { return m_isUrgent.value(); }
    /// Records undo.
    void setIsUrgent(bool isUrgent);
    Changes<bool> isUrgentChanged() const { return m_isUrgent.afterChange(); }
    QString message() const { return m_message.value(); }
    /// Records undo.
    void setMessage(const QString &message);
    Changes<QString> messageChanged() const { return m_message.afterChange(); }
    /// Who bears the charges, a `ChargeBearer` raw value (0 none).
    qint32 fee() const { return m_fee.value(); }
    /// Records undo.
    void setFee(qint32 fee);
    Changes<qint32> feeChanged() const { return m_fee.afterChange(); }
    bool isCreditorAgentIDIsBIC() const { return m_isCreditorAgentIDIsBIC.value(); }
    /// Records undo.
    void setIsCreditorAgentIDIsBIC(bool isBIC);
    Changes<bool> isCreditorAgentIDIsBICChanged() const
    {
        return m_isCreditorAgentIDIsBIC.afterChange();
    }

    PaymentViewType type() const { return m_type; }
    /// Sets `rawType` too, which is what observers watch.
    void setType(PaymentViewType type);
    /// The raw value of `type`; setting it leaves `type` alone.
    qint32 rawType() const { return m_rawType.value(); }
    void setRawType(qint32 rawType);
    Changes<qint32> rawTypeChanged() const { return m_rawType.afterChange(); }

    QString title() const { return m_title.value(); }
    /// Records undo.
    void setTitle(const QString &title);
    Changes<QString> titleChanged() const { return m_title.afterChange(); }

    /// False while `fill` or `clearFormData` runs: observers that would warn the user stay silent.
    bool isAlertEnabled() const { return m_isAlertEnabled; }

    /// Nothing of a payment type's own data is filled in: no address content, no positive
    /// amount, no account numbers, no bank.
    bool isFormEmpty() const;
    /// Empties the data that belongs to one payment type, through the setters.
    void clearFormData();

    /// Overwrites the model from \a entity as far as it has data and \a fillingType asks.
    void fill(const BasePayment &entity, TemplateFillingType fillingType);
    /// Writes the model into its payment or template, a new one when it has none. Leaves the
    /// document's context unsaved.
    void save();
    /// What a template saved beside a payment keeps of the payment's own data.
    enum class TemplateMessage { dropped, kept };
    /// Writes the model into \a paymentTemplate (a new one when null), with reference, message,
    /// amount and invoice data only when \a includingPaymentData (the message also when
    /// \a templateMessage says so), and judges its validity.
    void saveTemplate(PaymentTemplate *paymentTemplate, bool includingPaymentData,
                      TemplateMessage templateMessage = TemplateMessage::dropped);

private:
    PaymentViewModel(const QDateTime &executionDate, QObject *parent);

    template<class T, class Setter>
    void setUndoable(Observable<T> &field, const T &value, Setter setter);
    void replace(Observable<AddressViewModel *> &slot, AddressViewModel *address);

    void loadValue();
    void fillAddresses(const BasePayment &entity, TemplateFillingType fillingType);
    void savePayment();
    /// Writes what payments and templates share; without an entity only the tags are resolved.
    void writeFields(BasePayment *entity);
    void writeAddresses(BasePayment &entity);
    void writeTags(BasePayment *entity);
    PaymentKind storedKind(const BasePayment &entity);
    void scheduleTagCreatedNotification();
    void postTagCreatedNotification();

    QPointer<platform::ObjectContext> m_context;
    Value m_value;
    QPointer<platform::UndoManager> m_undoManager;
    Observable<DebitAccount *> m_debitAccount{nullptr};
    Observable<QString> m_firstNumber;
    Observable<QString> m_secondNumber;
    Observable<platform::Decimal> m_amount;
    Observable<QString> m_currencyCode;
    Observable<QDateTime> m_executionDate;
    Observable<QString> m_creditorCountryCode;
    Observable<QString> m_countryCode;
    Observable<QString> m_accountingText;
    Observable<QString> m_accountingNumber;
    Observable<QString> m_invoiceNumber;
    Observable<std::optional<QDate>> m_invoiceDate;
    Observable<QStringList> m_tags;
    Observable<AddressViewModel *> m_firstAddress{nullptr};
    Observable<AddressViewModel *> m_secondAddress{nullptr};
    Observable<AddressViewModel *> m_thirdHiddenAddress{nullptr};
    Observable<QString> m_referenceNumber;
    Observable<QString> m_creditorAgentID;
    Observable<bool> m_isSalary{false};
    Observable<bool> m_isUrgent{false};
    Observable<QString> m_message;
    Observable<qint32> m_fee{0};
    Observable<bool> m_isCreditorAgentIDIsBIC{false};
    PaymentViewType m_type = PaymentViewType::orange;
    Observable<qint32> m_rawType{0};
    Observable<QString> m_title;
    bool m_isAlertEnabled = true;
    int m_pendingTagNotifications = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PaymentViewModel::TemplateFillingType)

/// Notifications of the default centre about saved payments and templates.
namespace paymentNotifications {
inline const QString didCreateNew = QStringLiteral("PaymentDidCreatedNew");
inline const QString didCreateTemplate = QStringLiteral("PaymentDidCreatedTemplate");
inline const QString didEndEditingFirstNumber = QStringLiteral("PaymentDidEndEditingFirstNumber");
inline const QString didCreateTag = QStringLiteral("DidTagCreateNotification");
} // namespace paymentNotifications

} // namespace tarnwick
