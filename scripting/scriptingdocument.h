#pragma once

#include "documentscripting.h"

#include <QJSValue>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <mutex>
#include <vector>

class QJSEngine;

namespace tarnwick {

class Address;
class DebitAccount;
class PaymentsGroup;

/// What export scripts read of a document, copied on the main thread so that a script can run
/// on a thread of its own. The lists hold plain values (texts, numbers, dates, null); what a
/// script may change or ask for goes back to the main thread.
class DocumentSnapshot {
public:
    /// Copies the four lists of \a scripting, on the thread of its document.
    static std::shared_ptr<DocumentSnapshot> take(DocumentScripting &scripting);

    QVariant payInstructions;
    QVariant payments;
    QVariant selectedPayInstructions;
    QVariant selectedPayments;

    /// The name the script sees for the order of \a handle; "" for an unknown handle.
    QString databaseName(int handle) const;
    /// Keeps the name for the script and hands it to the order on the main thread.
    void setDatabaseName(int handle, const QString &name);
    /// Runs a display command of the document's windows on the main thread.
    void display(const QString &commandName) const;

    /// The key under which an order's map carries its handle until it becomes a script object.
    static QString handleKey();

private:
    mutable std::mutex m_mutex;
    std::vector<WeakObjectReference> m_orders;
    QStringList m_databaseNames;
    DocumentScriptingHooks m_hooks;

    friend class DocumentSnapshotBuilder;
};

/// A document as export scripts see it, the global `document` of a script run. Payment orders,
/// groups, payments, accounts and addresses come as plain objects under their scripting keys:
/// amounts as exact decimal text, dates as `Date`, absent values as null, and `objectSpecifier`
/// as text. The face reads a snapshot and lives on the script's thread.
class ScriptingDocument final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue payInstructions READ payInstructions CONSTANT)
    Q_PROPERTY(QJSValue payments READ payments CONSTANT)
    Q_PROPERTY(QJSValue selectedPayInstructions READ selectedPayInstructions CONSTANT)
    Q_PROPERTY(QJSValue selectedPayments READ selectedPayments CONSTANT)
public:
    ScriptingDocument(QJSEngine &engine, std::shared_ptr<DocumentSnapshot> snapshot,
                      QObject *parent = nullptr);

    /// Sets the global `document` of \a engine to a snapshot of \a scripting's document taken
    /// now; the face lives until the engine is gone.
    static void install(QJSEngine &engine, DocumentScripting &scripting);
    static void install(QJSEngine &engine, std::shared_ptr<DocumentSnapshot> snapshot);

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
    QJSValue orders(const QVariant &orders) const;

    QJSEngine &m_engine;
    std::shared_ptr<DocumentSnapshot> m_snapshot;
    QJSValue m_databaseNameAccessor;
};

} // namespace tarnwick
