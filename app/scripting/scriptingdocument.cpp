/*
 * Copies a document's payment orders, groups, payments, accounts and addresses into JavaScript
 * objects and publishes them to a script engine. The property readers fetch their lists from
 * DocumentScripting and pass them to orders() or paymentList(), which build each entry together
 * with everything nested in it. The values are those at the time of the read, so a later change in
 * the model does not show in an object a script already holds. The exception is `databaseName`,
 * which calls back into this class with a handle, the order's position in m_orders.
 */
#include "scriptingdocument.h"

#include "paymentinstructionscripting.h"

#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>

#include <QJSEngine>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QJSValue text(const std::optional<QString> &value)
{
    return value ? QJSValue(*value) : QJSValue(QJSValue::NullValue);
}

// Text keeps every digit, where a JavaScript number is a binary double and could round. A script
// has to convert before it adds: "1.5" + "2" joins to "1.52".
QJSValue decimal(const std::optional<platform::Decimal> &value)
{
    return value ? QJSValue(value->toString()) : QJSValue(QJSValue::NullValue);
}

// An invalid date is treated like a missing one, so a script gets null and never an invalid `Date`
// object.
QJSValue date(QJSEngine &engine, const std::optional<QDateTime> &value)
{
    return value && value->isValid() ? engine.toScriptValue(*value) : QJSValue(QJSValue::NullValue);
}

QJSValue specifier(Scriptable &object)
{
    const auto found = object.objectSpecifier();
    return found ? QJSValue(DocumentScripting::describe(*found)) : QJSValue(QJSValue::NullValue);
}

} // namespace

// The function is evaluated once and then called for each order. A plain setProperty() could only
// store a fixed value; defineProperty ties the key to a getter and a setter, and the closure
// remembers the order's handle. String(value) converts whatever a script assigns, so the number 12
// arrives as "12".
ScriptingDocument::ScriptingDocument(QJSEngine &engine, DocumentScripting &scripting,
                                     QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_scripting(scripting)
{
    // The one writable key: reading and writing go back to the order itself.
    m_databaseNameAccessor = engine.evaluate(
        u"(function (target, document, handle) {"
        " Object.defineProperty(target, 'databaseName', { enumerable: true,"
        " get: function () { return document.databaseNameOf(handle); },"
        " set: function (value) { document.setDatabaseNameOf(handle, String(value)); } }); })"_s);
}

// The handle comes back from script code, so it is checked against both ends of the list: after
// three orders, 0 to 2 are looked up while -1 and 3 give nullptr. The cast also gives nullptr when
// the weak reference no longer has an object, so callers must test the result.
PaymentInstruction *ScriptingDocument::orderOf(int handle) const
{
    if (handle < 0 || static_cast<std::size_t>(handle) >= m_orders.size())
        return nullptr;
    return dynamic_cast<PaymentInstruction *>(
        m_orders.at(static_cast<std::size_t>(handle)).object());
}

QString ScriptingDocument::databaseNameOf(int handle) const
{
    const PaymentInstruction *order = orderOf(handle);
    return order ? databaseName(*order) : QString();
}

// Assigning to an order that is gone does nothing, and the script gets no error. The method can be
// const because the name is stored through the order, not in this object.
void ScriptingDocument::setDatabaseNameOf(int handle, const QString &name) const
{
    if (const PaymentInstruction *order = orderOf(handle))
        setDatabaseName(*order, name);
}

// The engine is made the parent, so it deletes the object at its own end and the garbage collector
// leaves it alone while it has that parent. \a scripting is kept by reference and must stay alive
// as long as scripts can reach `document`.
void ScriptingDocument::install(QJSEngine &engine, DocumentScripting &scripting)
{
    auto *document = new ScriptingDocument(engine, scripting, &engine);
    engine.globalObject().setProperty(u"document"_s, engine.newQObject(document));
}

// Each call builds new objects and new handles, so an order read twice gives two different script
// objects, both reaching the same order through `databaseName`.
QJSValue ScriptingDocument::payInstructions() const
{
    return orders(m_scripting.payInstructions());
}

QJSValue ScriptingDocument::payments() const
{
    return paymentList(m_scripting.payments());
}

QJSValue ScriptingDocument::selectedPayInstructions() const
{
    return orders(m_scripting.selectedPayInstructions());
}

QJSValue ScriptingDocument::selectedPayments() const
{
    return paymentList(m_scripting.selectedPayments());
}

void ScriptingDocument::displayPaymentsWindow() const
{
    m_scripting.handleDisplayCommand(u"display payments window"_s);
}

void ScriptingDocument::displayPaymentInstructionsWindow() const
{
    m_scripting.handleDisplayCommand(u"display payment instructions window"_s);
}

// No list at all becomes null, while an empty list becomes an array of length 0, so a script can
// tell the two apart. The pointers in the list are dereferenced unchecked and must not be null.
QJSValue ScriptingDocument::orders(const std::optional<QList<PaymentInstruction *>> &orders) const
{
    if (!orders)
        return QJSValue(QJSValue::NullValue);
    QJSValue list = m_engine.newArray(static_cast<uint>(orders->size()));
    for (qsizetype i = 0; i < orders->size(); ++i)
        list.setProperty(static_cast<quint32>(i), order(*orders->at(i)));
    return list;
}

QJSValue ScriptingDocument::paymentList(const std::optional<QList<Payment *>> &payments) const
{
    if (!payments)
        return QJSValue(QJSValue::NullValue);
    QJSValue list = m_engine.newArray(static_cast<uint>(payments->size()));
    for (qsizetype i = 0; i < payments->size(); ++i)
        list.setProperty(static_cast<quint32>(i), payment(*payments->at(i)));
    return list;
}

// Besides building the object this records the order in m_orders. Entries are only ever appended,
// because removing one would shift the positions that earlier objects use as handles.
QJSValue ScriptingDocument::order(PaymentInstruction &order) const
{
    QJSValue object = m_engine.newObject();
    object.setProperty(u"id"_s, text(order.id()));
    object.setProperty(u"name"_s, text(order.name()));
    object.setProperty(u"creationDate"_s, date(m_engine, order.creationDate()));
    object.setProperty(u"path"_s, text(order.path()));
    object.setProperty(u"sum"_s, decimal(order.sum()));
    object.setProperty(u"inArchive"_s, order.inArchive());
    // The order is stored first, as its handle is the index of the last entry: with two orders
    // already handed out the size becomes 3 and the handle 2.
    m_orders.emplace_back(order);
    // newQObject() takes a non-const pointer, while the property readers that lead here are const;
    // hence the cast, and hence m_orders being mutable.
    m_databaseNameAccessor.call({object, m_engine.newQObject(const_cast<ScriptingDocument *>(this)),
                                 static_cast<int>(m_orders.size() - 1)});
    object.setProperty(u"objectSpecifier"_s, specifier(order));
    object.setProperty(u"scriptingDebitAccount"_s, account(scriptingDebitAccount(order)));
    const QList<PaymentsGroup *> groups = scriptingChilds(order);
    QJSValue childs = m_engine.newArray(static_cast<uint>(groups.size()));
    for (qsizetype i = 0; i < groups.size(); ++i)
        childs.setProperty(static_cast<quint32>(i), group(*groups.at(i)));
    object.setProperty(u"scriptingChilds"_s, childs);
    // These payment objects are built apart from those inside the groups, so a payment found in
    // both places is two script objects.
    object.setProperty(u"payments"_s, paymentList(order.payments()));
    return object;
}

QJSValue ScriptingDocument::group(PaymentsGroup &group) const
{
    QJSValue object = m_engine.newObject();
    object.setProperty(u"id"_s, text(group.id()));
    object.setProperty(u"currency"_s, text(group.currency()));
    object.setProperty(u"totalAmount"_s, decimal(group.totalAmount()));
    object.setProperty(u"objectSpecifier"_s, specifier(group));
    object.setProperty(u"scriptingPayments"_s, paymentList(group.scriptingPayments()));
    return object;
}

// The object holds no link back to its order or group. That keeps the nesting finite: order,
// group, payment, account, address.
QJSValue ScriptingDocument::payment(Payment &payment) const
{
    QJSValue object = m_engine.newObject();
    object.setProperty(u"id"_s, text(payment.id()));
    object.setProperty(u"title"_s, text(payment.title()));
    object.setProperty(u"amount"_s, decimal(payment.amount()));
    object.setProperty(u"currency"_s, text(payment.currency()));
    object.setProperty(u"executionDate"_s, date(m_engine, payment.executionDate()));
    object.setProperty(u"message"_s, text(payment.message()));
    object.setProperty(u"referenceNumber"_s, text(payment.referenceNumber()));
    object.setProperty(u"accountingText"_s, text(payment.accountingText()));
    object.setProperty(u"displayAccountingText"_s, payment.displayAccountingText());
    object.setProperty(u"accountingCreditID"_s, text(payment.accountingCreditID()));
    object.setProperty(u"creditorAccountID"_s, text(payment.creditorAccountID()));
    object.setProperty(u"creditorAgentID"_s, text(payment.creditorAgentID()));
    object.setProperty(u"invoiceID"_s, text(payment.invoiceID()));
    object.setProperty(u"endToEndID"_s, text(payment.endToEndID()));
    object.setProperty(u"isActive"_s, payment.isActive());
    object.setProperty(u"isDone"_s, payment.isDone());
    object.setProperty(u"objectSpecifier"_s, specifier(payment));
    object.setProperty(u"scriptingCreditor"_s, address(payment.scriptingCreditor()));
    object.setProperty(u"scriptingBank"_s, address(payment.scriptingBank()));
    object.setProperty(u"scriptingDebitAccount"_s, account(payment.scriptingDebitAccount()));
    return object;
}

// Accounts and addresses come as pointers because they may be missing. A script then finds null
// under the key and has to check it before reading a field.
QJSValue ScriptingDocument::account(DebitAccount *account) const
{
    if (!account)
        return QJSValue(QJSValue::NullValue);
    QJSValue object = m_engine.newObject();
    object.setProperty(u"name"_s, text(account->name()));
    object.setProperty(u"number"_s, text(account->number()));
    object.setProperty(u"currency"_s, text(account->currency()));
    object.setProperty(u"accountingDebitID"_s, text(account->accountingDebitID()));
    object.setProperty(u"objectSpecifier"_s, specifier(*account));
    object.setProperty(u"scriptingAddress"_s, address(account->scriptingAddress()));
    return object;
}

QJSValue ScriptingDocument::address(Address *address) const
{
    if (!address)
        return QJSValue(QJSValue::NullValue);
    QJSValue object = m_engine.newObject();
    object.setProperty(u"name"_s, text(address->name()));
    object.setProperty(u"street"_s, text(address->street()));
    object.setProperty(u"buildingNo"_s, text(address->buildingNo()));
    object.setProperty(u"postalCode"_s, text(address->postalCode()));
    object.setProperty(u"city"_s, text(address->city()));
    object.setProperty(u"countryCode"_s, text(address->countryCode()));
    object.setProperty(u"objectSpecifier"_s, specifier(*address));
    return object;
}

} // namespace tarnwick
