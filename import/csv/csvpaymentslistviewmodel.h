#pragma once

#include "csvlineissue.h"
#include "csvpaymentreasons.h"
#include "csvpaymentsreading.h"

#include <platform/decimal.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tarnwick {

namespace platform {
class ManagedObject;
class ObjectContext;
} // namespace platform

class BankHolidayCalendar;
class Payment;
class PaymentViewModel;

/// What a CSV import did, told when it ends.
struct CSVImportSummary {
    /// Payments copied into the document.
    qint64 imported = 0;
    /// Their sums, one per currency, in the order the currencies first came.
    QList<std::pair<QString, platform::Decimal>> amounts;
    /// Lines that did not become payments.
    qint64 rejectedLines = 0;
    /// Payments the bank would refuse, left out.
    qint64 invalidPayments = 0;
    /// Payments the user took out of the list.
    qint64 removed = 0;
    /// Imported payments whose execution date the order step refuses.
    qint64 dateWarnings = 0;
    /// Payments the document held already: imported all the same, or left out.
    qint64 duplicatesImported = 0;
    qint64 duplicatesSkipped = 0;
    /// The refused lines and the warnings, by line.
    QList<CSVLineIssue> issues;

    /// One sentence a line, the counts that are not 0 only (the imported one always).
    QStringList lines() const;
};

/// How the payments read from a CSV file are judged beyond the completeness the reading gave
/// them.
struct CSVPaymentsJudging {
    /// The moment the execution dates are judged at; the clock's when invalid.
    QDateTime now;
    /// How many days ahead the bank with that institution id takes an execution date; none sets
    /// no limit.
    std::function<std::optional<qint64>(const QString &iid)> allowedDays;
    /// How the order step words a refusal of the payment file.
    CSVPaymentReasons::RefusalDescription describeRefusal;
    /// The document the payments go into, for payments it holds already.
    platform::ObjectContext *documentContext = nullptr;
};

/// The payments read from a CSV file, before they reach the document: totals, removal, editing
/// of one payment, what is wrong with each line and the payments that continue to the document.
class CSVPaymentsListViewModel {
public:
    using Judging = CSVPaymentsJudging;

    /// The row's mark.
    enum class Mark { valid, warning, invalid };

    /// \a context is the main-thread context of the import store; \a invalidCount and
    /// \a errors are the results of reading the file, \a paymentLines the line of each payment.
    CSVPaymentsListViewModel(platform::ObjectContext &context, qint64 invalidCount,
                             QList<CSVLineError> errors,
                             QHash<platform::ObjectId, qint64> paymentLines = {},
                             Judging judging = {});
    ~CSVPaymentsListViewModel();

    /// The payments of the import store, in the order of their lines.
    const QList<Payment *> &payments() const { return m_payments; }
    /// Fetches the payments again and judges them anew.
    void reload();

    qint64 totalCount() const { return m_payments.size(); }
    qint64 invalidPaymentsCount() const { return m_state->invalidCount; }
    /// Complete payments without warning: payments minus invalid ones and warned ones, never
    /// below 0.
    qint64 validCount() const;
    /// Complete payments with a warning about their date or a twin in the document.
    qint64 warningCount() const;
    qint64 dateWarningCount() const;
    qint64 duplicateCount() const;
    const QList<CSVLineError> &errors() const { return m_errors; }

    /// The line of \a payment in the file, from 0; none for one the file did not make.
    std::optional<qint64> lineOf(const Payment *payment) const;
    Mark mark(const Payment *payment) const;
    /// Whether the order step refuses the execution date of \a payment.
    bool hasDateWarning(const Payment *payment) const;
    /// Everything the list says about \a payment, one reason a line.
    QStringList notes(const Payment *payment) const;
    /// Judges \a payment again, after it was edited.
    void rejudge(Payment *payment);

    /// The text of the lines that did not become complete payments, by line, so that the
    /// refused ones can be saved as the file had them.
    void setRefusedLineTexts(QHash<qint64, QString> texts) { m_lineTexts = std::move(texts); }

    /// The rejected lines and what is wrong with each payment, by line.
    QList<CSVLineIssue> issues() const;

    /// "Total 10 payments, 6 valid, 1 with warning, 3 invalid".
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

    /// Moves every payment whose execution date the order step refuses to the next day it
    /// takes, keeping the time of day; gives how many moved.
    qint64 moveToNextPossibleDates();

    /// The payments that go on to the document: the done ones, in list order; without those
    /// the document holds already when \a withoutDuplicates.
    QList<Payment *> paymentsToImport(bool withoutDuplicates = false) const;

    /// What the import did once \a imported are in the document.
    CSVImportSummary summary(const QList<Payment *> &imported) const;

private:
    struct State {
        qint64 invalidCount = 0;
    };
    struct Notes {
        QStringList failures;
        std::optional<QString> dateWarning;
        std::optional<QDateTime> nextDate;
        bool duplicate = false;

        bool isEmpty() const
        {
            return failures.isEmpty() && !dateWarning && !nextDate && !duplicate;
        }
    };
    /// What the judgement of an execution date depends on besides the moment of judging.
    struct DateCase {
        qint64 date = 0;
        QString iid;
        qint32 viewType = 0;

        friend bool operator==(const DateCase &, const DateCase &) = default;
        friend size_t qHash(const DateCase &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.date, key.iid, key.viewType);
        }
    };
    struct DateJudgement {
        std::optional<QString> warning;
        std::optional<QDateTime> next;
    };

    /// Judges \a payment at \a at; \a remembered takes and keeps the date's judgement among
    /// those of the reload, all made at the same moment.
    void judge(Payment *payment, const QDateTime &at, bool remembered);
    void judge(Payment *payment) { judge(payment, now(), false); }
    /// The notes of \a payment, empty ones when it has none.
    const Notes &notesOf(const Payment *payment) const;
    QDateTime now() const;
    void collectDocumentPayments();

    platform::ObjectContext &m_context;
    std::shared_ptr<State> m_state;
    QList<CSVLineError> m_errors;
    QHash<platform::ObjectId, qint64> m_paymentLines;
    QHash<qint64, QString> m_lineTexts;
    Judging m_judging;
    /// The master data's holidays, read once per reload rather than once per payment.
    std::unique_ptr<BankHolidayCalendar> m_holidays;
    /// The allowed days of each bank asked about since the last reload.
    QHash<QString, std::optional<qint64>> m_allowedDays;
    QSet<QString> m_documentKeys;
    QList<Payment *> m_payments;
    /// Only payments with something to say: most of a long file's have nothing.
    QHash<const Payment *, Notes> m_notes;
    /// The execution dates judged in the last reload: a file's payments share a few days.
    QHash<DateCase, DateJudgement> m_dateJudgements;
    qint64 m_removed = 0;
};

/// What makes two payments the same payment twice: debit account, creditor account, amount,
/// currency, execution day and reference.
QString csvDuplicateKey(const Payment &payment);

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
