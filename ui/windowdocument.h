#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class DocumentWindowController;
class Payment;
class QRBill;

/// What a document's window asks of the document it belongs to: its file and data, the other
/// windows of the document, and the windows it opens on the user's behalf. The open document
/// (`Document`) implements it; the windows know no more of it than this.
class WindowDocument : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~WindowDocument() override;

    virtual QString filePath() const = 0;
    virtual bool isClosed() const = 0;
    virtual platform::ObjectContext *managedObjectContext() const = 0;
    /// Whether the document was opened read-only (another program has it open for changes):
    /// its windows offer nothing that would change it.
    bool isReadOnly() const;
    /// Why the document is open read-only, true as things stand: another program has it open for
    /// changes, or that program has closed it since and the document opens for changes here once
    /// it is closed and opened again. A document may know other reasons.
    virtual QString readOnlyReason() const;
    /// Writes pending changes into the document's file now; true when they are written or there
    /// were none. A failed write has told the user.
    virtual bool saveChanges() = 0;
    /// Whether the document may close as the window that closes it does; false keeps the window
    /// open. A document that holds changes it cannot write for now asks the user first.
    virtual bool canClose() { return true; }

    /// The document's windows in the order they were added.
    virtual QList<DocumentWindowController *> windowControllers() const = 0;
    /// Takes \a window: it goes when it closes or with the document.
    virtual void addWindowController(DocumentWindowController *window) = 0;

    virtual void showPayments() = 0;
    virtual void showPaymentInstructions() = 0;
    /// The window of a new payment; none without an active debit account.
    virtual DocumentWindowController *showNewPaymentWindow() = 0;
    /// The window of \a payment (a new one for none); none for a bank cheque.
    virtual DocumentWindowController *showPaymentDetails(Payment *payment) = 0;
    /// A new payment filled from a QR bill; its window, if one opened.
    virtual DocumentWindowController *showNewPayment(const QRBill &bill) = 0;

Q_SIGNALS:
    /// The document has closed; its windows close with it.
    void closed();
    /// `readOnlyReason()` says something else now.
    void readOnlyReasonChanged();

protected:
    /// Whether the program that kept the document from opening for changes here still has it
    /// open for changes.
    void setHeldElsewhere(bool held);

private:
    bool m_heldElsewhere = true;
};

} // namespace tarnwick
