#include "changedatestep.h"

#include "choosedateviewcontroller.h"
#include "paymentsselection.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstructions.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <rules/defaultexecutiondate.h>

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool liesInOrder(const Payment *payment)
{
    return payment->paymentGroup() || payment->inArchive();
}

ChooseDateViewController::PaymentInfo paymentInfo(const Payment *payment)
{
    ChooseDateViewController::PaymentInfo info;
    if (const DebitAccount *account = payment->debitAccount())
        info.iid = account->iid().value_or(QString());
    info.type =
        fromRawValue<PaymentViewType>(payment->rawViewType()).value_or(PaymentViewType::orange);
    return info;
}

} // namespace

ChangeDateStep::ChangeDateStep(QWidget *window, MainPageAlertFactory::Presenter presentAlert)
    : QObject(window)
    , m_window(window)
    , m_presentAlert(std::move(presentAlert))
{}

void ChangeDateStep::changeDate(const QList<Payment *> &payments)
{
    QList<Payment *> active;
    for (Payment *payment : livePayments(payments, m_context))
        if (payment->isActive())
            active.append(payment);
    if (active.isEmpty())
        return;
    const QPointer<ChangeDateStep> step(this);
    if (std::none_of(active.cbegin(), active.cend(), liesInOrder)) {
        showSheet(active, false, [step, active](const QDateTime &date) {
            if (step)
                step->setDate(active, date);
        });
        return;
    }
    m_presentAlert(MainPageAlertFactory::editPreparedAlert(), [step, active] {
        // Written orders may be dated back, as the bank may still have them to execute.
        if (step)
            step->showSheet(active, true, [step, active](const QDateTime &date) {
                if (step)
                    step->setDateInOrders(active, date);
            });
    });
}

void ChangeDateStep::setDate(const QList<Payment *> &payments, const QDateTime &date)
{
    // The store records the new dates as one step of this turn of the event loop.
    for (Payment *payment : livePayments(payments, m_context))
        payment->setExecutionDate(date);
    if (platform::UndoManager *undo = m_context ? m_context->undoManager() : nullptr)
        undo->setActionName(LocalizedStrings::lookup(u"changing_date.title"_s));
}

void ChangeDateStep::setDateInOrders(const QList<Payment *> &payments, const QDateTime &date)
{
    if (!m_context)
        return;
    const QList<Payment *> live = livePayments(payments, m_context);
    platform::UndoManager *undo = m_context->undoManager();
    if (undo)
        undo->beginUndoGrouping();
    for (Payment *payment : live)
        payment->setExecutionDate(date);
    regroupPaymentsInInstructions(live, *m_context);
    if (undo) {
        undo->endUndoGrouping();
        undo->setActionName(LocalizedStrings::lookup(u"changing_date.title"_s));
    }
}

void ChangeDateStep::showSheet(const QList<Payment *> &payments, bool allowDateInPast,
                               std::function<void(const QDateTime &)> completion)
{
    if (m_sheet)
        m_sheet->close();
    auto *sheet = new ChooseDateViewController(m_window);
    sheet->setWindowFlags(Qt::Sheet | Qt::Window);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QList<ChooseDateViewController::PaymentInfo> infos;
    for (const Payment *payment : payments)
        infos.append(paymentInfo(payment));
    sheet->setPayments(infos);
    sheet->setAllowDateInPast(allowDateInPast);
    sheet->prepareDate(defaultExecutionDate(m_context));
    sheet->setCompletion(std::move(completion));
    sheet->setFinished([step = QPointer(this)](ChooseDateViewController::Response response) {
        // The list sorts by date, so it sorts again once the new dates are in.
        if (step && response == ChooseDateViewController::Response::continueResponse &&
            step->m_datesChanged)
            step->m_datesChanged();
    });
    m_sheet = sheet;
    sheet->show();
}

} // namespace tarnwick
