#include "csvpaymentslistviewmodel.h"

#include <model/basepayment.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedcount.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>

#include <QDebug>

using namespace Qt::StringLiterals;

namespace tarnwick {

CSVPaymentsListViewModel::CSVPaymentsListViewModel(platform::ObjectContext &context,
                                                   qint64 invalidCount, QList<CSVLineError> errors)
    : m_context(context)
    , m_state(std::make_shared<State>(State{invalidCount}))
    , m_errors(std::move(errors))
{
    reload();
}

CSVPaymentsListViewModel::~CSVPaymentsListViewModel() = default;

void CSVPaymentsListViewModel::reload()
{
    m_payments.clear();
    const auto fetched = m_context.fetch(Payment::fetchRequest());
    if (!fetched)
        return;
    for (platform::ManagedObject *object : *fetched) {
        if (auto *payment = dynamic_cast<Payment *>(object))
            m_payments.append(payment);
    }
}

qint64 CSVPaymentsListViewModel::validCount() const
{
    return qMax<qint64>(0, totalCount() - invalidPaymentsCount());
}

QString CSVPaymentsListViewModel::statusText() const
{
    return LocalizedStrings::lookup(u"total_status_bar.totals"_s) + u' ' +
           formatCount(u"payments-totalsbar"_s, totalCount()) + u", "_s +
           LocalizedStrings::formatInt(u"valid"_s, validCount()) + u", "_s +
           LocalizedStrings::formatInt(u"invalid"_s, invalidPaymentsCount());
}

QString CSVPaymentsListViewModel::invalidLinesText() const
{
    return formatCount(u"import_csv.payment_list.invalid_lines"_s, m_errors.size());
}

std::optional<CSVPaymentsListViewModel::Edit>
CSVPaymentsListViewModel::editSelectedPayment(const QList<qsizetype> &selectedRows)
{
    if (selectedRows.isEmpty())
        return std::nullopt;
    const qsizetype row = selectedRows.first();
    if (row < 0 || row >= m_payments.size())
        return std::nullopt;
    Payment *payment = m_payments.at(row);
    if (payment->rawType() == qint32(PaymentKind::bankCheque))
        return std::nullopt;
    const bool wasInvalid = !payment->isDone();
    Edit edit;
    edit.model =
        std::make_unique<PaymentViewModel>(PaymentViewModel::Value::forPayment(payment), m_context);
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
    QList<Payment *> taken;
    for (qsizetype row : selectedRows) {
        if (row >= 0 && row < m_payments.size() && !taken.contains(m_payments.at(row)))
            taken.append(m_payments.at(row));
    }
    if (taken.isEmpty())
        return;
    m_context.performAndWait([this, &taken] {
        for (Payment *payment : taken) {
            if (!payment->isDone())
                --m_state->invalidCount;
            m_context.deleteObject(payment);
        }
        if (const auto saved = m_context.save(); !saved)
            qWarning() << "The import store was not saved after a removal:" << saved.error().detail;
    });
    for (Payment *payment : taken)
        m_payments.removeOne(payment);
}

QList<Payment *> CSVPaymentsListViewModel::paymentsToImport() const
{
    QList<Payment *> done;
    for (Payment *payment : m_payments) {
        if (payment->isDone())
            done.append(payment);
    }
    return done;
}

std::optional<QString> csvPaymentIconName(const platform::ManagedObject *object)
{
    const auto *payment = dynamic_cast<const Payment *>(object);
    if (!payment)
        return std::nullopt;
    return payment->isDone() ? u"ArchivedPayment"_s : u"Invalid"_s;
}

const QList<CSVOptionsText> &csvOptionsTexts()
{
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
