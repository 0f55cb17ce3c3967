#include "scriptingdocument.h"

#include "paymentinstructionscripting.h"

#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>

#include <QCoreApplication>
#include <QJSEngine>
#include <QThread>

#include <map>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QVariant null()
{
    return QVariant::fromValue(nullptr);
}

QVariant text(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : null();
}

QVariant decimal(const std::optional<platform::Decimal> &value)
{
    return value ? QVariant(value->toString()) : null();
}

QVariant date(const std::optional<QDateTime> &value)
{
    return value && value->isValid() ? QVariant(*value) : null();
}

QVariant specifier(Scriptable &object)
{
    const auto found = object.objectSpecifier();
    return found ? QVariant(DocumentScripting::describe(*found)) : null();
}

// Runs \a work on the main thread: at once when called there, else later.
void onMainThread(std::function<void()> work)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    if (QThread::currentThread() == application->thread())
        work();
    else
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

} // namespace

/// Copies a document's objects into plain values, on the document's thread.
class DocumentSnapshotBuilder {
public:
    explicit DocumentSnapshotBuilder(DocumentSnapshot &snapshot)
        : m_snapshot(snapshot)
    {}

    QVariant orders(const std::optional<QList<PaymentInstruction *>> &orders)
    {
        if (!orders)
            return null();
        QVariantList list;
        for (PaymentInstruction *order : *orders)
            list.append(this->order(*order));
        return list;
    }

    QVariant payments(const std::optional<QList<Payment *>> &payments)
    {
        if (!payments)
            return null();
        QVariantList list;
        for (Payment *payment : *payments)
            list.append(this->payment(*payment));
        return list;
    }

private:
    int handle(PaymentInstruction &order)
    {
        // One handle per order, however many lists hand it out.
        const auto found = m_handles.find(&order);
        if (found != m_handles.end())
            return found->second;
        const int handle = static_cast<int>(m_snapshot.m_orders.size());
        m_snapshot.m_orders.emplace_back(order);
        m_snapshot.m_databaseNames.append(databaseName(order));
        m_handles.emplace(&order, handle);
        return handle;
    }

    QVariant order(PaymentInstruction &order)
    {
        QVariantMap object;
        object.insert(u"id"_s, text(order.id()));
        object.insert(u"name"_s, text(order.name()));
        object.insert(u"creationDate"_s, date(order.creationDate()));
        object.insert(u"path"_s, text(order.path()));
        object.insert(u"sum"_s, decimal(order.sum()));
        object.insert(u"inArchive"_s, order.inArchive());
        object.insert(DocumentSnapshot::handleKey(), handle(order));
        object.insert(u"objectSpecifier"_s, specifier(order));
        object.insert(u"scriptingDebitAccount"_s, account(scriptingDebitAccount(order)));
        QVariantList childs;
        for (PaymentsGroup *group : scriptingChilds(order))
            childs.append(this->group(*group));
        object.insert(u"scriptingChilds"_s, childs);
        object.insert(u"payments"_s, payments(order.payments()));
        return object;
    }

    QVariant group(PaymentsGroup &group)
    {
        QVariantMap object;
        object.insert(u"id"_s, text(group.id()));
        object.insert(u"currency"_s, text(group.currency()));
        object.insert(u"totalAmount"_s, decimal(group.totalAmount()));
        object.insert(u"objectSpecifier"_s, specifier(group));
        object.insert(u"scriptingPayments"_s, payments(group.scriptingPayments()));
        return object;
    }

    QVariant payment(Payment &payment)
    {
        QVariantMap object;
        object.insert(u"id"_s, text(payment.id()));
        object.insert(u"title"_s, text(payment.title()));
        object.insert(u"amount"_s, decimal(payment.amount()));
        object.insert(u"currency"_s, text(payment.currency()));
        object.insert(u"executionDate"_s, date(payment.executionDate()));
        object.insert(u"message"_s, text(payment.message()));
        object.insert(u"referenceNumber"_s, text(payment.referenceNumber()));
        object.insert(u"accountingText"_s, text(payment.accountingText()));
        object.insert(u"displayAccountingText"_s, payment.displayAccountingText());
        object.insert(u"accountingCreditID"_s, text(payment.accountingCreditID()));
        object.insert(u"creditorAccountID"_s, text(payment.creditorAccountID()));
        object.insert(u"creditorAgentID"_s, text(payment.creditorAgentID()));
        object.insert(u"invoiceID"_s, text(payment.invoiceID()));
        object.insert(u"endToEndID"_s, text(payment.endToEndID()));
        object.insert(u"isActive"_s, payment.isActive());
        object.insert(u"isDone"_s, payment.isDone());
        object.insert(u"objectSpecifier"_s, specifier(payment));
        object.insert(u"scriptingCreditor"_s, address(payment.scriptingCreditor()));
        object.insert(u"scriptingBank"_s, address(payment.scriptingBank()));
        object.insert(u"scriptingDebitAccount"_s, account(payment.scriptingDebitAccount()));
        return object;
    }

    QVariant account(DebitAccount *account)
    {
        if (!account)
            return null();
        QVariantMap object;
        object.insert(u"name"_s, text(account->name()));
        object.insert(u"number"_s, text(account->number()));
        object.insert(u"currency"_s, text(account->currency()));
        object.insert(u"accountingDebitID"_s, text(account->accountingDebitID()));
        object.insert(u"objectSpecifier"_s, specifier(*account));
        object.insert(u"scriptingAddress"_s, address(account->scriptingAddress()));
        return object;
    }

    QVariant address(Address *address)
    {
        if (!address)
            return null();
        QVariantMap object;
        object.insert(u"name"_s, text(address->name()));
        object.insert(u"street"_s, text(address->street()));
        object.insert(u"buildingNo"_s, text(address->buildingNo()));
        object.insert(u"postalCode"_s, text(address->postalCode()));
        object.insert(u"city"_s, text(address->city()));
        object.insert(u"countryCode"_s, text(address->countryCode()));
        object.insert(u"objectSpecifier"_s, specifier(*address));
        return object;
    }

    DocumentSnapshot &m_snapshot;
    std::map<PaymentInstruction *, int> m_handles;
};

std::shared_ptr<DocumentSnapshot> DocumentSnapshot::take(DocumentScripting &scripting)
{
    auto snapshot = std::make_shared<DocumentSnapshot>();
    DocumentSnapshotBuilder builder(*snapshot);
    snapshot->payInstructions = builder.orders(scripting.payInstructions());
    snapshot->payments = builder.payments(scripting.payments());
    snapshot->selectedPayInstructions = builder.orders(scripting.selectedPayInstructions());
    snapshot->selectedPayments = builder.payments(scripting.selectedPayments());
    snapshot->m_hooks = scripting.hooks();
    return snapshot;
}

QString DocumentSnapshot::handleKey()
{
    return u"\u0001databaseNameHandle"_s;
}

QString DocumentSnapshot::databaseName(int handle) const
{
    const std::lock_guard lock(m_mutex);
    return m_databaseNames.value(handle);
}

void DocumentSnapshot::setDatabaseName(int handle, const QString &name)
{
    std::optional<WeakObjectReference> order;
    {
        const std::lock_guard lock(m_mutex);
        if (handle < 0 || handle >= m_databaseNames.size())
            return;
        m_databaseNames[handle] = name;
        order = m_orders.at(static_cast<std::size_t>(handle));
    }
    onMainThread([order = *order, name] {
        if (auto *found = dynamic_cast<PaymentInstruction *>(order.object()))
            tarnwick::setDatabaseName(*found, name);
    });
}

void DocumentSnapshot::display(const QString &commandName) const
{
    onMainThread([hooks = m_hooks, commandName] {
        DocumentScripting(nullptr, {}, hooks).handleDisplayCommand(commandName);
    });
}

ScriptingDocument::ScriptingDocument(QJSEngine &engine, std::shared_ptr<DocumentSnapshot> snapshot,
                                     QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_snapshot(std::move(snapshot))
{
    // The one writable key: reading and writing go back to the order itself.
    m_databaseNameAccessor = engine.evaluate(
        u"(function (target, document, handle) {"
        " Object.defineProperty(target, 'databaseName', { enumerable: true,"
        " get: function () { return document.databaseNameOf(handle); },"
        " set: function (value) { document.setDatabaseNameOf(handle, String(value)); } }); })"_s);
}

QString ScriptingDocument::databaseNameOf(int handle) const
{
    return m_snapshot->databaseName(handle);
}

void ScriptingDocument::setDatabaseNameOf(int handle, const QString &name) const
{
    m_snapshot->setDatabaseName(handle, name);
}

void ScriptingDocument::install(QJSEngine &engine, DocumentScripting &scripting)
{
    install(engine, DocumentSnapshot::take(scripting));
}

void ScriptingDocument::install(QJSEngine &engine, std::shared_ptr<DocumentSnapshot> snapshot)
{
    auto *document = new ScriptingDocument(engine, std::move(snapshot), &engine);
    engine.globalObject().setProperty(u"document"_s, engine.newQObject(document));
}

QJSValue ScriptingDocument::payInstructions() const
{
    return orders(m_snapshot->payInstructions);
}

QJSValue ScriptingDocument::payments() const
{
    return m_engine.toScriptValue(m_snapshot->payments);
}

QJSValue ScriptingDocument::selectedPayInstructions() const
{
    return orders(m_snapshot->selectedPayInstructions);
}

QJSValue ScriptingDocument::selectedPayments() const
{
    return m_engine.toScriptValue(m_snapshot->selectedPayments);
}

void ScriptingDocument::displayPaymentsWindow() const
{
    m_snapshot->display(u"display payments window"_s);
}

void ScriptingDocument::displayPaymentInstructionsWindow() const
{
    m_snapshot->display(u"display payment instructions window"_s);
}

QJSValue ScriptingDocument::orders(const QVariant &orders) const
{
    if (orders.metaType().id() != QMetaType::QVariantList)
        return QJSValue(QJSValue::NullValue);
    const QVariantList list = orders.toList();
    QJSValue array = m_engine.newArray(static_cast<uint>(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        QVariantMap fields = list.at(i).toMap();
        const int handle = fields.take(DocumentSnapshot::handleKey()).toInt();
        QJSValue object = m_engine.toScriptValue(fields);
        m_databaseNameAccessor.call(
            {object, m_engine.newQObject(const_cast<ScriptingDocument *>(this)), handle});
        array.setProperty(static_cast<quint32>(i), object);
    }
    return array;
}

} // namespace tarnwick
