#pragma once

#include "documentscripting.h"

#include <QJSValue>
#include <QObject>

#include <vector>

class QJSEngine;

namespace tarnwick {

class Address;
class DebitAccount;
class PaymentsGroup;

/// A document as export scripts see it, the global `document` of a script run. Payment orders,
/// groups, payments, accounts and addresses come as plain objects under their scripting keys:
/// amounts as exact decimal text, dates as `Date`, absent values as null, and `objectSpecifier`
/// as text.
class ScriptingDocument final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue payInstructions READ payInstructions CONSTANT)
    Q_PROPERTY(QJSValue payments READ payments CONSTANT)
    Q_PROPERTY(QJSValue selectedPayInstructions READ selectedPayInstructions CONSTANT)
    Q_PROPERTY(QJSValue selectedPayments READ selectedPayments CONSTANT)
public:
    ScriptingDocument(QJSEngine &engine, DocumentScripting &scripting, QObject *parent = nullptr);

    /// Sets the global `document` of \a engine to \a scripting's document; the face lives
    /// until the engine is gone.
    static void install(QJSEngine &engine, DocumentScripting &scripting);

    QJSValue payInstructions() const;
    QJSValue payments() const;
    QJSValue selectedPayInstructions() const;
    QJSValue selectedPayments() const;

    Q_INVOKABLE void displayPaymentsWindow() const;
    Q_INVOKABLE void displayPaymentInstructionsWindow() const;

    /// The `databaseName` of the payment order handed out as \a handle; "" once it is gone.
    Q_INVOKABLE QString databaseNameOf(int handle) const;
    Q_INVOKABLE void setDatabaseNameOf(int handle, const QString &name) const;

private:
    QJSValue order(PaymentInstruction &order) const;
    QJSValue group(PaymentsGroup &group) const;
    QJSValue payment(Payment &payment) const;
    QJSValue account(DebitAccount *account) const;
    QJSValue address(Address *address) const;
    QJSValue orders(const std::optional<QList<PaymentInstruction *>> &orders) const;
    QJSValue paymentList(const std::optional<QList<Payment *>> &payments) const;

    PaymentInstruction *orderOf(int handle) const;

    QJSEngine &m_engine;
    DocumentScripting &m_scripting;
    // The payment orders handed out, held weakly; a script names them by position.
    mutable std::vector<WeakObjectReference> m_orders;
    QJSValue m_databaseNameAccessor;
};

} // namespace tarnwick
