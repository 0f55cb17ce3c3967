/*
 * Holds the state of one payment or template being edited and passes each change to observers and,
 * for part of the fields, to an undo manager. A setter either assigns its observable directly or
 * goes through `setUndoable`, which also registers the previous value under the same setter. The
 * address setters share `replace`, which handles ownership of the address models. Construction
 * picks the entity through `Value` and, when a context is given, loads the model before the
 * constructor returns. `clearFormData` runs through the same setters as a user's edit, so
 * observers and the undo manager see its changes too.
 */
#include "paymentviewmodel.h"

#include <model/basepayment.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>

namespace tarnwick {

PaymentViewModel::Value PaymentViewModel::Value::forPayment(Payment *payment)
{
    Value value;
    value.m_payment = payment;
    return value;
}

// The flag, not the pointer, marks a template: with a null `paymentTemplate` the value still
// stands for a template, one that has no entity yet.
PaymentViewModel::Value PaymentViewModel::Value::forTemplate(PaymentTemplate *paymentTemplate)
{
    Value value;
    value.m_isTemplate = true;
    value.m_template = paymentTemplate;
    return value;
}

// Null for a new payment or template, so callers must check before using it.
BasePayment *PaymentViewModel::Value::entity() const
{
    if (m_isTemplate)
        return m_template;
    return m_payment;
}

PaymentViewModel::PaymentViewModel(QObject *parent)
    : PaymentViewModel(platform::Clock::now(), parent)
{}

// Both public constructors end up here. The three address slots start with empty models owned by
// this one; the context stays null unless the delegating constructor sets it.
PaymentViewModel::PaymentViewModel(const QDateTime &executionDate, QObject *parent)
    : QObject(parent)
    , m_value(Value::forPayment())
    , m_executionDate(executionDate)
    , m_firstAddress(new AddressViewModel(nullptr, this))
    , m_secondAddress(new AddressViewModel(nullptr, this))
    , m_thirdHiddenAddress(new AddressViewModel(nullptr, this))
{}

PaymentViewModel::PaymentViewModel(const Value &value, platform::ObjectContext &context,
                                   QObject *parent)
    // A payment's date is loaded below: the clock, which asks the system for its time zone on
    // every reading, is read only for a template, which keeps it.
    : PaymentViewModel(value.isTemplate() ? platform::Clock::now() : QDateTime(), parent)
{
    // Context and value go in before the load, which takes no arguments and has to find them in
    // the members. Capturing `this` is sound because `performAndWait` returns only after the load
    // has run.
    m_context = &context;
    m_value = value;
    context.performAndWait([this] { loadValue(); });
}

PaymentViewModel::~PaymentViewModel()
{
    // A save in a document without tags promised its observers this notification; it goes out
    // now, while the model still exists, when the event loop did not get to it first.
    while (m_pendingTagNotifications > 0)
        postTagCreatedNotification();
}

// Addresses set later receive the manager from `setFirstAddress` and `setSecondAddress`, so it
// does not matter whether the manager or the address comes first.
void PaymentViewModel::setUndoManager(platform::UndoManager *undoManager)
{
    m_undoManager = undoManager;
    if (AddressViewModel *address = firstAddress())
        address->setUndoManager(undoManager);
    if (AddressViewModel *address = secondAddress())
        address->setUndoManager(undoManager);
}

// Takes the old value before assigning the new one, as the undo step needs it. With an amount of
// 10 set to 25, the step calls `setAmount(10)`; that call finds 25 in the field and registers it
// as the redo. Without an undo manager the field is only assigned.
template<class T, class Setter>
void PaymentViewModel::setUndoable(Observable<T> &field, const T &value, Setter setter)
{
    T previous = field.value();
    field.setValue(value);
    // Undo calls the same setter, so undoing records the redo. Nothing is compared: an equal
    // value is a step of its own too.
    if (m_undoManager) {
        // The undo manager may keep the step longer than the model lives; the `QPointer` then
        // turns it into a no-op. Calling the setter rather than the field also repeats its side
        // effects, such as the update of `ocrReferenceNumber`.
        m_undoManager->registerUndo(this, [self = QPointer<PaymentViewModel>(this), setter,
                                           previous = std::move(previous)] {
            if (self)
                (self.data()->*setter)(previous);
        });
    }
}

void PaymentViewModel::setDebitAccount(DebitAccount *account)
{
    m_debitAccount.setValue(account);
}

void PaymentViewModel::setFirstNumber(const QString &firstNumber)
{
    setUndoable(m_firstNumber, firstNumber, &PaymentViewModel::setFirstNumber);
}

void PaymentViewModel::setSecondNumber(const QString &secondNumber)
{
    m_secondNumber.setValue(secondNumber);
}

void PaymentViewModel::setAmount(const platform::Decimal &amount)
{
    setUndoable(m_amount, amount, &PaymentViewModel::setAmount);
}

void PaymentViewModel::setCurrencyCode(const QString &currencyCode)
{
    m_currencyCode.setValue(currencyCode);
}

void PaymentViewModel::setExecutionDate(const QDateTime &executionDate)
{
    setUndoable(m_executionDate, executionDate, &PaymentViewModel::setExecutionDate);
}

void PaymentViewModel::setCreditorCountryCode(const QString &code)
{
    m_creditorCountryCode.setValue(code);
}

void PaymentViewModel::setCountryCode(const QString &countryCode)
{
    m_countryCode.setValue(countryCode);
}

void PaymentViewModel::setAccountingText(const QString &accountingText)
{
    m_accountingText.setValue(accountingText);
}

void PaymentViewModel::setAccountingNumber(const QString &accountingNumber)
{
    setUndoable(m_accountingNumber, accountingNumber, &PaymentViewModel::setAccountingNumber);
}

void PaymentViewModel::setInvoiceNumber(const QString &invoiceNumber)
{
    setUndoable(m_invoiceNumber, invoiceNumber, &PaymentViewModel::setInvoiceNumber);
}

void PaymentViewModel::setInvoiceDate(std::optional<QDate> invoiceDate)
{
    m_invoiceDate.setValue(invoiceDate);
}

void PaymentViewModel::setTags(const QStringList &tags)
{
    setUndoable(m_tags, tags, &PaymentViewModel::setTags);
}

// Puts `address` into the slot and takes ownership by becoming its parent; null leaves the slot
// empty.
void PaymentViewModel::replace(Observable<AddressViewModel *> &slot, AddressViewModel *address)
{
    AddressViewModel *previous = slot.value();
    if (address)
        address->setParent(this);
    slot.setValue(address);
    // Deletion is deferred, so code still handling the change can read the old address. Setting
    // the address already in the slot must not delete it, hence the comparison.
    if (previous && previous != address)
        previous->deleteLater();
}

void PaymentViewModel::setFirstAddress(AddressViewModel *address)
{
    // The window's undo manager follows the first and second address wherever they come from.
    if (address)
        address->setUndoManager(m_undoManager);
    replace(m_firstAddress, address);
}

void PaymentViewModel::setSecondAddress(AddressViewModel *address)
{
    if (address)
        address->setUndoManager(m_undoManager);
    replace(m_secondAddress, address);
}

void PaymentViewModel::setThirdHiddenAddress(AddressViewModel *address)
{
    // The ultimate creditor has no field in any form, so its changes are never undoable.
    if (address)
        address->setUndoManager(nullptr);
    replace(m_thirdHiddenAddress, address);
}

// Undo and redo come through here as well, so `ocrReferenceNumber` follows them. Clearing with an
// empty text leaves it holding that empty text, not none.
void PaymentViewModel::setReferenceNumber(const QString &referenceNumber)
{
    setUndoable(m_referenceNumber, referenceNumber, &PaymentViewModel::setReferenceNumber);
    ocrReferenceNumber = referenceNumber;
}

void PaymentViewModel::setCreditorAgentID(const QString &creditorAgentID)
{
    setUndoable(m_creditorAgentID, creditorAgentID, &PaymentViewModel::setCreditorAgentID);
}

void PaymentViewModel::setIsSalary(bool isSalary)
{
    setUndoable(m_isSalary, isSalary, &PaymentViewModel::setIsSalary);
}

void PaymentViewModel::setIsUrgent(bool isUrgent)
{
    setUndoable(m_isUrgent, isUrgent, &PaymentViewModel::setIsUrgent);
}

void PaymentViewModel::setMessage(const QString &message)
{
    setUndoable(m_message, message, &PaymentViewModel::setMessage);
}

void PaymentViewModel::setFee(qint32 fee)
{
    setUndoable(m_fee, fee, &PaymentViewModel::setFee);
}

void PaymentViewModel::setIsCreditorAgentIDIsBIC(bool isBIC)
{
    setUndoable(m_isCreditorAgentIDIsBIC, isBIC, &PaymentViewModel::setIsCreditorAgentIDIsBIC);
}

// `m_type` changes first, so an observer of `rawType` already reads the matching `type()`.
void PaymentViewModel::setType(PaymentViewType type)
{
    m_type = type;
    setRawType(qint32(type));
}

void PaymentViewModel::setRawType(qint32 rawType)
{
    m_rawType.setValue(rawType);
}

void PaymentViewModel::setTitle(const QString &title)
{
    setUndoable(m_title, title, &PaymentViewModel::setTitle);
}

// A missing address counts as empty, and so does an amount of zero or below. Currency, reference
// number, fee and countries are not looked at: a form holding only those is still empty.
bool PaymentViewModel::isFormEmpty() const
{
    const auto hasContent = [](const AddressViewModel *address) {
        return address && address->hasContent();
    };
    return !hasContent(firstAddress()) && !hasContent(secondAddress()) &&
           !(amount() > platform::Decimal()) && firstNumber().isEmpty() &&
           creditorAgentID().isEmpty() && secondNumber().isEmpty();
}

// The address models stay in their slots and are reloaded from nothing, so no address change is
// announced. Debit account, execution date, message, tags, title, accounting and invoice data and
// the third address keep their values. With an undo manager set, each setter that records undo
// adds a step of its own.
void PaymentViewModel::clearFormData()
{
    // Switched off before the first setter, since each one announces its change at once to
    // observers that may warn the user. It ends as true whatever it was before.
    m_isAlertEnabled = false;
    setCurrencyCode(QString());
    setAmount(platform::Decimal());
    setFirstNumber(QString());
    setSecondNumber(QString());
    if (AddressViewModel *address = firstAddress())
        address->load(nullptr);
    if (AddressViewModel *address = secondAddress())
        address->load(nullptr);
    setCreditorAgentID(QString());
    setIsCreditorAgentIDIsBIC(false);
    setReferenceNumber(QString());
    setFee(0);
    setIsUrgent(false);
    setCountryCode(QString());
    setCreditorCountryCode(QString());
    m_isAlertEnabled = true;
}

} // namespace tarnwick
