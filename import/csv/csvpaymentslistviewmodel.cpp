/*
 * Keeps the list of payments read from a CSV file while the user checks, edits, moves or removes
 * them, and tells at the end what was imported. Construction gathers the keys of the document's
 * payments, then `reload` fetches the import store, sorts by file line and runs `judge` on each
 * payment. `judge` writes its findings into `m_notes`, and the marks, counts, issue rows and
 * summary are read from there together with each payment's done flag. After a payment changes it
 * has to be judged again, or its notes stay as they were. The invalid count lives apart from the
 * notes, in a shared `State` that an editor's save callback can still reach.
 */
#include "csvpaymentslistviewmodel.h"

#include <model/amounttexts.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedcount.h>
#include <resources/localizedstrings.h>
#include <rules/bankholidays.h>
#include <rules/paymentorderability.h>
#include <rules/paymentviewmodel.h>

#include <QDebug>

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Absent and empty text give the same result, and spaces and case do not count: "ch93 0076" and
// "CH930076" both become "CH930076".
QString compact(const std::optional<QString> &text)
{
    return text.value_or(QString()).remove(u' ').toUpper();
}

} // namespace

// Two payments are twins when these strings are equal. A missing field still takes its place as an
// empty string, so the fields after it do not shift. The day is the local one, so payments at
// 08:00 and 17:00 of one day match.
QString csvDuplicateKey(const Payment &payment)
{
    const DebitAccount *account = payment.debitAccount();
    const std::optional<platform::Decimal> amount = payment.amount();
    const std::optional<QDateTime> date = payment.executionDate();
    // The unit separator keeps neighbouring fields apart: without it "12" and "3" would give the
    // same key as "1" and "23".
    return QStringList{account ? compact(account->number()) : QString(),
                       compact(payment.creditorAccountID()),
                       compact(payment.creditorAgentAccountID()),
                       amount ? amount->toString() : QString(), compact(payment.currency()),
                       // The day's number: the key is compared, never shown, and writing
                       // the day out cost more than the rest of the key.
                       date ? QString::number(date->toLocalTime().date().toJulianDay()) : QString(),
                       compact(payment.referenceNumber())}
        .join(QChar(0x1f));
}

// The sentence on imported payments comes even for 0, with the sums behind it when there are some.
// The remaining counts follow in the order of the table below.
QStringList CSVImportSummary::lines() const
{
    QStringList lines;
    QString imports = formatCount(u"import_csv.summary.imported"_s, imported);
    if (!amounts.isEmpty()) {
        QStringList sums;
        for (const auto &[currency, sum] : amounts)
            sums.append(currencyCodeAmountText(sum, currency));
        imports += u' ' + LocalizedStrings::formatValue(u"import_csv.summary.amounts"_s,
                                                        sums.join(u", "_s));
    }
    lines.append(imports);
    const std::pair<const char16_t *, qint64> counts[] = {
        {u"import_csv.summary.rejected", rejectedLines},
        {u"import_csv.summary.invalid", invalidPayments},
        {u"import_csv.summary.removed", removed},
        {u"import_csv.summary.duplicates_skipped", duplicatesSkipped},
        {u"import_csv.summary.duplicates_imported", duplicatesImported},
        {u"import_csv.summary.date_warnings", dateWarnings},
    };
    for (const auto &[key, count] : counts) {
        if (count > 0)
            lines.append(formatCount(QString::fromUtf16(key), count));
    }
    return lines;
}

CSVPaymentsListViewModel::CSVPaymentsListViewModel(platform::ObjectContext &context,
                                                   qint64 invalidCount, QList<CSVLineError> errors,
                                                   QHash<platform::ObjectId, qint64> paymentLines,
                                                   Judging judging)
    : m_context(context)
    , m_state(std::make_shared<State>(State{invalidCount}))
    , m_errors(std::move(errors))
    , m_paymentLines(std::move(paymentLines))
    , m_judging(std::move(judging))
{
    // The document's keys must be there before `reload`, since `judge` looks each payment up in
    // them. They are gathered only here, so a later `reload` compares with the document as it was
    // at construction.
    collectDocumentPayments();
    reload();
}

// Defined here rather than in the header, because `m_holidays` can only be destroyed where
// `BankHolidayCalendar` is a complete type.
CSVPaymentsListViewModel::~CSVPaymentsListViewModel() = default;

void CSVPaymentsListViewModel::collectDocumentPayments()
{
    // Without a document, or when its fetch fails, the key set stays empty and no payment is
    // marked as a duplicate.
    if (!m_judging.documentContext)
        return;
    const auto fetched = m_judging.documentContext->fetch(Payment::fetchRequest());
    if (!fetched)
        return;
    for (const platform::ManagedObject *object : *fetched) {
        // A payment in the trash is one the user gave up; one sent or waiting is not.
        const auto *payment = dynamic_cast<const Payment *>(object);
        if (payment && payment->listGroup() != SidebarGroup::trash)
            m_documentKeys.insert(csvDuplicateKey(*payment));
    }
}

QDateTime CSVPaymentsListViewModel::now() const
{
    return m_judging.now.isValid() ? m_judging.now : platform::Clock::now();
}

// Everything derived from the payments is dropped first, so a failed fetch leaves an empty list
// rather than old pointers. The invalid count, the number of removed payments and the document's
// keys are not touched.
void CSVPaymentsListViewModel::reload()
{
    m_payments.clear();
    m_notes.clear();
    // The remembered judgements do not hold the moment they were made at, so they may not outlive
    // the reload that fixed it.
    m_dateJudgements.clear();
    m_holidays = std::make_unique<BankHolidayCalendar>();
    m_allowedDays.clear();
    const auto fetched = m_context.fetch(Payment::fetchRequest());
    if (!fetched)
        return;
    for (platform::ManagedObject *object : *fetched) {
        if (auto *payment = dynamic_cast<Payment *>(object))
            m_payments.append(payment);
    }
    // In the order of the file, so that the list and the line numbers read alike. Each line is
    // looked up once, not at every comparison.
    std::vector<std::pair<qint64, Payment *>> byLine;
    byLine.reserve(std::size_t(m_payments.size()));
    for (Payment *payment : std::as_const(m_payments))
        byLine.emplace_back(lineOf(payment).value_or(-1), payment);
    std::stable_sort(byLine.begin(), byLine.end(),
                     [](const auto &left, const auto &right) { return left.first < right.first; });
    for (qsizetype i = 0; i < m_payments.size(); ++i)
        m_payments[i] = byLine[std::size_t(i)].second;
    // One moment for the whole list, so that payments of the same day are judged alike.
    const QDateTime at = now();
    for (Payment *payment : std::as_const(m_payments))
        judge(payment, at, true);
}

// Builds the notes from scratch and replaces the old ones as a whole. A single judgement, made
// with `remembered` false, bypasses the date cache in both directions because its moment differs
// from the reload's; the holidays and allowed days are shared by both ways.
void CSVPaymentsListViewModel::judge(Payment *payment, const QDateTime &at, bool remembered)
{
    // Reasons are only sought for payments not done, so a done payment never gets failures here.
    Notes notes;
    if (!payment->isDone())
        notes.failures = CSVPaymentReasons::failures(*payment, m_judging.describeRefusal);
    // The execution date as the order step will judge it, so that nothing listed as fine is
    // refused there.
    if (const std::optional<QDateTime> date = payment->executionDate()) {
        const DebitAccount *account = payment->debitAccount();
        // A missing account or institution id becomes an empty string, which is then asked about
        // and remembered like any other id.
        const QString iid = account ? account->iid().value_or(QString()) : QString();
        // The key holds milliseconds, not the day: two payments of one day at 09:00 and 10:00 are
        // separate cases, while those at the same instant with equal id and view type share one.
        const DateCase key{date->toMSecsSinceEpoch(), iid, payment->rawViewType()};
        // The end iterator stands for "not known yet". A single judgement starts from it on
        // purpose, so the date is worked out afresh.
        auto judged = remembered ? m_dateJudgements.constFind(key) : m_dateJudgements.cend();
        if (judged == m_dateJudgements.cend()) {
            // An answer of "no limit" is stored too, and the presence of the entry is what counts,
            // so a bank without a limit is not asked again before the next reload.
            auto known = m_allowedDays.constFind(iid);
            if (known == m_allowedDays.cend())
                known = m_allowedDays.insert(iid, m_judging.allowedDays ? m_judging.allowedDays(iid)
                                                                        : std::nullopt);
            const std::optional<qint64> allowed = *known;
            const BankHolidayCalendar *holidays = m_holidays.get();
            DateJudgement judgement;
            // The day offered instead is one the order step takes without calling it late, so
            // that a payment moved there goes without a warning.
            if (const auto refusal =
                    PaymentOrderability::judgeExecutionDate(*payment, at, allowed, holidays)) {
                judgement.next =
                    PaymentOrderability::nextTimelyExecutionDate(*payment, at, allowed, holidays);
                judgement.warning =
                    CSVPaymentReasons::executionDateWarning(*refusal, *date, judgement.next);
            } else if (PaymentOrderability::isLate(*date, at)) {
                // The order step takes it, but asks about it as late: so is it warned of here.
                judgement.next =
                    PaymentOrderability::nextTimelyExecutionDate(*payment, at, allowed, holidays);
                judgement.warning =
                    CSVPaymentReasons::lateExecutionDateWarning(*date, judgement.next);
            }
            // Here the result goes straight into the notes. `judged` stays at the end, so the
            // block below is skipped; on the remembered path it points to the new entry and that
            // block does the copying.
            if (!remembered) {
                notes.dateWarning = judgement.warning;
                notes.nextDate = judgement.next;
            } else {
                judged = m_dateJudgements.insert(key, judgement);
            }
        }
        if (judged != m_dateJudgements.cend()) {
            notes.dateWarning = judged->warning;
            notes.nextDate = judged->next;
        }
    }
    // A document without payments has no twins: no key to make.
    notes.duplicate =
        !m_documentKeys.isEmpty() && m_documentKeys.contains(csvDuplicateKey(*payment));
    // Removing matters when a payment is judged again: once an edit has cured it, the old warning
    // must not stay behind.
    if (notes.isEmpty())
        m_notes.remove(payment);
    else
        m_notes.insert(payment, notes);
}

// The reference points into `m_notes` or to one shared empty value. Judging or removing a payment
// changes the hash, so the reference must not be used after that.
const CSVPaymentsListViewModel::Notes &
CSVPaymentsListViewModel::notesOf(const Payment *payment) const
{
    static const Notes none;
    const auto found = m_notes.constFind(payment);
    return found != m_notes.cend() ? *found : none;
}

// Membership is tested by pointer alone, so a payment already taken out of the list is ignored
// without being read. The invalid count is not adjusted here; that is the work of `didSave`.
void CSVPaymentsListViewModel::rejudge(Payment *payment)
{
    if (m_payments.contains(payment))
        judge(payment);
}

std::optional<qint64> CSVPaymentsListViewModel::lineOf(const Payment *payment) const
{
    const auto found = m_paymentLines.constFind(payment->objectId());
    if (found == m_paymentLines.constEnd())
        return std::nullopt;
    return *found;
}

// The done flag goes first, so a payment that is not done is invalid even when it also has a
// warning. Each payment thus has exactly one mark, and `warningCount` does not overlap with the
// invalid ones.
CSVPaymentsListViewModel::Mark CSVPaymentsListViewModel::mark(const Payment *payment) const
{
    if (!payment->isDone())
        return Mark::invalid;
    const auto found = m_notes.constFind(payment);
    return found != m_notes.cend() && (found->dateWarning || found->duplicate) ? Mark::warning
                                                                               : Mark::valid;
}

// True for a late date as well as a refused one, and also for payments not done;
// `dateWarningCount` adds that condition itself.
bool CSVPaymentsListViewModel::hasDateWarning(const Payment *payment) const
{
    const auto found = m_notes.constFind(payment);
    return found != m_notes.constEnd() && found->dateWarning.has_value();
}

QStringList CSVPaymentsListViewModel::notes(const Payment *payment) const
{
    const Notes &notes = notesOf(payment);
    QStringList texts;
    // The flag is read now, not when the notes were made: failures noted earlier vanish as soon as
    // the payment is done.
    if (!payment->isDone())
        texts.append(notes.failures);
    if (notes.dateWarning)
        texts.append(*notes.dateWarning);
    if (notes.duplicate)
        texts.append(LocalizedStrings::lookup(u"import_csv.issue.duplicate"_s));
    return texts;
}

qint64 CSVPaymentsListViewModel::validCount() const
{
    // With 10 payments, 3 invalid and 1 warned this gives 6. The invalid count is kept separately
    // while the others come from the list, so the result is held at 0 should they disagree.
    return qMax<qint64>(0, totalCount() - invalidPaymentsCount() - warningCount());
}

qint64 CSVPaymentsListViewModel::warningCount() const
{
    // A payment with both a date warning and a twin counts once here but in each of the two counts
    // below, so those may add up to more than this one.
    return std::count_if(m_payments.cbegin(), m_payments.cend(),
                         [this](const Payment *payment) { return mark(payment) == Mark::warning; });
}

qint64 CSVPaymentsListViewModel::dateWarningCount() const
{
    return std::count_if(m_payments.cbegin(), m_payments.cend(), [this](const Payment *payment) {
        return payment->isDone() && hasDateWarning(payment);
    });
}

qint64 CSVPaymentsListViewModel::duplicateCount() const
{
    return std::count_if(m_payments.cbegin(), m_payments.cend(), [this](const Payment *payment) {
        return payment->isDone() && notesOf(payment).duplicate;
    });
}

// One payment can give several rows: one for each failure, one for its date and one for its twin.
// Payments not done list their warnings too, though the warning counts leave them out. Only
// rejected and invalid rows carry the line's text, which is empty when none was set for that line.
QList<CSVLineIssue> CSVPaymentsListViewModel::issues() const
{
    using Kind = CSVLineIssue::Kind;
    QList<CSVLineIssue> issues;
    for (const CSVLineError &entry : m_errors)
        issues.append(
            {Kind::rejected, entry.line, entry.error.text(), m_lineTexts.value(entry.line)});
    for (const Payment *payment : m_payments) {
        const qint64 line = lineOf(payment).value_or(-1);
        const Notes &notes = notesOf(payment);
        if (!payment->isDone()) {
            // An incomplete payment stays behind: its line is kept with the refused ones.
            const QString source = m_lineTexts.value(line);
            for (const QString &failure : notes.failures)
                issues.append({Kind::invalid, line, failure, source});
            // Nothing says why: a payment still marked as not done, though it now passes.
            if (notes.failures.isEmpty())
                issues.append({Kind::invalid, line,
                               LocalizedStrings::lookup(u"import_csv.issue.incomplete"_s), source});
        }
        if (notes.dateWarning)
            issues.append({Kind::executionDate, line, *notes.dateWarning});
        if (notes.duplicate)
            issues.append(
                {Kind::duplicate, line, LocalizedStrings::lookup(u"import_csv.issue.duplicate"_s)});
    }
    // By line, and a row about no one line (the count of refusals not listed) last.
    std::stable_sort(
        issues.begin(), issues.end(), [](const CSVLineIssue &left, const CSVLineIssue &right) {
            // Negative lines are compared as the largest number: 3, -1, 0 become 0, 3, -1. Rows of
            // the same line keep the order they were added in.
            const qint64 noLine = std::numeric_limits<qint64>::max();
            return (left.line < 0 ? noLine : left.line) < (right.line < 0 ? noLine : right.line);
        });
    return issues;
}

QString CSVPaymentsListViewModel::statusText() const
{
    QString text = LocalizedStrings::lookup(u"total_status_bar.totals"_s) + u' ' +
                   formatCount(u"payments-totalsbar"_s, totalCount()) + u", "_s +
                   LocalizedStrings::formatInt(u"valid"_s, validCount());
    if (const qint64 warned = warningCount(); warned > 0)
        text +=
            u", "_s + LocalizedStrings::formatInt(u"import_csv.payment_list.warnings"_s, warned);
    return text + u", "_s + LocalizedStrings::formatInt(u"invalid"_s, invalidPaymentsCount());
}

QString CSVPaymentsListViewModel::invalidLinesText() const
{
    return formatCount(u"import_csv.payment_list.invalid_lines"_s, m_errors.size());
}

std::optional<CSVPaymentsListViewModel::Edit>
CSVPaymentsListViewModel::editSelectedPayment(const QList<qsizetype> &selectedRows)
{
    // Only the first row is used, even if more are selected; a row outside the list gives no
    // editor.
    if (selectedRows.isEmpty())
        return std::nullopt;
    const qsizetype row = selectedRows.first();
    if (row < 0 || row >= m_payments.size())
        return std::nullopt;
    Payment *payment = m_payments.at(row);
    if (payment->rawType() == qint32(PaymentKind::bankCheque))
        return std::nullopt;
    // Read before the editor exists, because afterwards the flag may tell the state after the
    // edit.
    const bool wasInvalid = !payment->isDone();
    Edit edit;
    edit.model =
        std::make_unique<PaymentViewModel>(PaymentViewModel::Value::forPayment(payment), m_context);
    // The weak pointer lets the callback run after the list is gone, when it does nothing. `saved`
    // keeps a second save in the same editor from lowering the count again. The notes are not
    // renewed here; `rejudge` does that.
    edit.didSave = [state = std::weak_ptr<State>(m_state), wasInvalid, saved = false]() mutable {
        const auto alive = state.lock();
        if (!alive || !wasInvalid || saved)
            return;
        saved = true;
        --alive->invalidCount;
    };
    return edit;
}

void CSVPaymentsListViewModel::removeSelectedPayments(const QList<qsizetype> &selectedRows)
{
    // Rows are turned into payments before anything is removed, since each removal shifts the rows
    // behind it: of A, B, C with rows 1 and 2 selected, row 2 would no longer exist once B is
    // gone. Repeated rows and rows outside the list are dropped.
    QList<Payment *> taken;
    for (qsizetype row : selectedRows) {
        if (row >= 0 && row < m_payments.size() && !taken.contains(m_payments.at(row)))
            taken.append(m_payments.at(row));
    }
    if (taken.isEmpty())
        return;
    // List and notes let go of the pointers before the objects are deleted, so no later count or
    // lookup reads a deleted payment.
    for (Payment *payment : taken) {
        m_payments.removeOne(payment);
        m_notes.remove(payment);
    }
    m_removed += taken.size();
    m_context.performAndWait([this, &taken] {
        for (Payment *payment : taken) {
            // The flag has to be read before the object is deleted.
            if (!payment->isDone())
                --m_state->invalidCount;
            m_context.deleteObject(payment);
        }
        if (const auto saved = m_context.save(); !saved)
            qWarning() << "The import store was not saved after a removal:" << saved.error().detail;
    });
}

// Takes late dates as well as refused ones, and payments not done too, so the result can exceed
// `dateWarningCount`. A payment without a next possible day keeps its date and its warning.
qint64 CSVPaymentsListViewModel::moveToNextPossibleDates()
{
    qint64 moved = 0;
    for (Payment *payment : std::as_const(m_payments)) {
        const Notes &notes = notesOf(payment);
        if (!notes.dateWarning || !notes.nextDate || !payment->executionDate())
            continue;
        // The day changes; the hour the line gave stays. Judging anew replaces the notes.
        const QDateTime before = payment->executionDate()->toLocalTime();
        // Copied out before `judge` runs, as that call replaces the entry `notes` refers to. A
        // payment of 14.06.2025 09:30 with 16.06.2025 as its next day becomes 16.06.2025 09:30.
        const QDate day = notes.nextDate->date();
        payment->setExecutionDate(QDateTime(day, before.time()));
        ++moved;
        judge(payment);
    }
    // One save covers all moves; a failure is logged, and the payments in memory keep their new
    // dates.
    if (moved > 0 && m_context.hasChanges()) {
        if (const auto saved = m_context.save(); !saved)
            qWarning() << "The import store was not saved after moving dates:"
                       << saved.error().detail;
    }
    return moved;
}

QList<Payment *> CSVPaymentsListViewModel::paymentsToImport(bool withoutDuplicates) const
{
    QList<Payment *> done;
    for (Payment *payment : m_payments) {
        if (payment->isDone() && !(withoutDuplicates && notesOf(payment).duplicate))
            done.append(payment);
    }
    return done;
}

// `imported` must hold payments of this list, as from `paymentsToImport`: the notes are found by
// pointer, so copies made in the document would show no warnings or twins.
CSVImportSummary CSVPaymentsListViewModel::summary(const QList<Payment *> &imported) const
{
    CSVImportSummary summary;
    summary.imported = imported.size();
    for (const Payment *payment : imported) {
        const QString currency = payment->currency().value_or(QString()).toUpper();
        const platform::Decimal amount = payment->amount().value_or(platform::Decimal());
        // A linear search keeps the currencies in the order they first came: CHF 10, EUR 5 and CHF
        // 2 give CHF 12, then EUR 5. Payments without a currency are summed under an empty code.
        const auto same =
            std::find_if(summary.amounts.begin(), summary.amounts.end(),
                         [&currency](const auto &sum) { return sum.first == currency; });
        if (same == summary.amounts.end())
            summary.amounts.append({currency, amount});
        else
            same->second += amount;
        const Notes &notes = notesOf(payment);
        if (notes.dateWarning)
            ++summary.dateWarnings;
        if (notes.duplicate)
            ++summary.duplicatesImported;
    }
    summary.rejectedLines = m_errors.size();
    summary.invalidPayments =
        std::count_if(m_payments.cbegin(), m_payments.cend(),
                      [](const Payment *payment) { return !payment->isDone(); });
    summary.removed = m_removed;
    // What is left of the done duplicates after the imported ones: of 3 with 1 imported, 2 were
    // skipped. This holds as long as `imported` contains done payments only.
    summary.duplicatesSkipped = duplicateCount() - summary.duplicatesImported;
    summary.issues = issues();
    return summary;
}

std::optional<QString> csvPaymentIconName(const platform::ManagedObject *object)
{
    // A null pointer fails the cast like an object of another type, and both give no icon.
    const auto *payment = dynamic_cast<const Payment *>(object);
    if (!payment)
        return std::nullopt;
    return payment->isDone() ? u"ArchivedPayment"_s : u"Invalid"_s;
}

const QList<CSVOptionsText> &csvOptionsTexts()
{
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<CSVOptionsText> texts = {
        {u"csvImportLabel"_s, u"import_csv.options.file"_s},
        {u"encodingLabel"_s, u"import_csv.options.encoding"_s},
        {u"delimiterTypeLabel"_s, u"import_csv.options.delimiter_type"_s},
        {u"afterImportingLabel"_s, u"import_csv.options.after_importing"_s},
        {u"doNothingButton"_s, u"import_csv.options.after_importing.do_nothing"_s},
        {u"moveToButton"_s, u"import_csv.options.after_importing.move_to"_s},
        {u"removeButton"_s, u"import_csv.options.after_importing.delete"_s},
        {u"templateCheckboxButton"_s, u"import_csv.options.templates_checkbox"_s},
        {u"continue"_s, u"general.button.continue"_s},
        {u"cancel"_s, u"general.button.cancel"_s},
    };
    return texts;
}

} // namespace tarnwick
