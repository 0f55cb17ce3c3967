#pragma once

#include "csvpaymentsreading.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

namespace platform {
class ManagedObject;
class ObjectContext;
} // namespace platform

class Payment;
class PaymentViewModel;

/// The payments read from a CSV file, before they reach the document: totals, removal, editing
/// of one payment and the payments that continue to the document.
class CSVPaymentsListViewModel {
public:
    /// \a context is the main-thread context of the import store; \a invalidCount and
    /// \a errors are the results of reading the file.
    CSVPaymentsListViewModel(platform::ObjectContext &context, qint64 invalidCount,
                             QList<CSVLineError> errors);
    ~CSVPaymentsListViewModel();

    /// The payments of the import store, in the list's order.
    const QList<Payment *> &payments() const { return m_payments; }
    /// Fetches the payments again.
    void reload();

    qint64 totalCount() const { return m_payments.size(); }
    qint64 invalidPaymentsCount() const { return m_state->invalidCount; }
    /// Payments minus invalid ones, never below 0.
    qint64 validCount() const;
    const QList<CSVLineError> &errors() const { return m_errors; }

    /// "Total 10 payments, 7 valid, 3 invalid".
    QString statusText() const;
    /// The text under the list: how many lines were rejected.
    QString invalidLinesText() const;

    /// Remove needs a selected row, edit exactly one.
    static bool canRemove(const QList<qsizetype> &selectedRows) { return !selectedRows.isEmpty(); }
    static bool canEdit(const QList<qsizetype> &selectedRows) { return selectedRows.size() == 1; }

    /// The editor's model for the first selected payment, and what its save must run
    /// afterwards; none when nothing is selected or the payment is a bank cheque.
    struct Edit {
        std::unique_ptr<PaymentViewModel> model;
        /// Lowers the invalid count once when the payment was invalid before the edit.
        std::function<void()> didSave;
    };
    std::optional<Edit> editSelectedPayment(const QList<qsizetype> &selectedRows);

    /// Deletes the selected payments from the import store and saves it.
    void removeSelectedPayments(const QList<qsizetype> &selectedRows);

    /// The payments that go on to the document: the done ones, in list order.
    QList<Payment *> paymentsToImport() const;

private:
    struct State {
        qint64 invalidCount = 0;
    };

    platform::ObjectContext &m_context;
    std::shared_ptr<State> m_state;
    QList<CSVLineError> m_errors;
    QList<Payment *> m_payments;
};

/// The icon of a row: "ArchivedPayment" for a done payment, "Invalid" for one that is not;
/// none for an object that is no payment.
std::optional<QString> csvPaymentIconName(const platform::ManagedObject *object);

/// The localized-string keys of the CSV options screen, by control.
struct CSVOptionsText {
    QString control;
    QString key;
};
const QList<CSVOptionsText> &csvOptionsTexts();

} // namespace tarnwick
