// Giving payments a new execution date, printing them, and saving the list's columns as
// presets, from the main window.

#include "choosedateviewcontroller.h"
#include "mainpagewindowcontroller.h"
#include "paymentslistviewcontroller.h"
#include "print/printpages.h"
#include "printer.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstructions.h>
#include <model/tablelayout.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <rules/defaultexecutiondate.h>
#include <ui/windowdocument.h>

#include <QFileInfo>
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

void MainPageWindowController::changeDate(const QList<Payment *> &payments)
{
    QList<Payment *> active;
    for (Payment *payment : livePayments(payments))
        if (payment->isActive())
            active.append(payment);
    if (active.isEmpty())
        return;
    const QPointer<MainPageWindowController> window(this);
    if (std::none_of(active.cbegin(), active.cend(), liesInOrder)) {
        // The store records the new dates as one step of this turn of the event loop.
        showChangeDateSheet(active, false, [window, active](const QDateTime &date) {
            if (!window)
                return;
            for (Payment *payment : window->livePayments(active))
                payment->setExecutionDate(date);
            if (platform::UndoManager *undo =
                    window->m_context ? window->m_context->undoManager() : nullptr)
                undo->setActionName(LocalizedStrings::lookup(u"changing_date.title"_s));
        });
        return;
    }
    m_presentAlert(MainPageAlertFactory::editPreparedAlert(), [window, active] {
        if (!window)
            return;
        // Written orders may be dated back, as the bank may still have them to execute.
        window->showChangeDateSheet(active, true, [window, active](const QDateTime &date) {
            if (!window || !window->m_context)
                return;
            const QList<Payment *> live = window->livePayments(active);
            platform::UndoManager *undo = window->m_context->undoManager();
            if (undo)
                undo->beginUndoGrouping();
            for (Payment *payment : live)
                payment->setExecutionDate(date);
            regroupPaymentsInInstructions(live, *window->m_context);
            if (undo) {
                undo->endUndoGrouping();
                undo->setActionName(LocalizedStrings::lookup(u"changing_date.title"_s));
            }
        });
    });
}

ChooseDateViewController *
MainPageWindowController::showChangeDateSheet(const QList<Payment *> &payments,
                                              bool allowDateInPast,
                                              std::function<void(const QDateTime &)> completion)
{
    if (m_changeDateSheet)
        m_changeDateSheet->close();
    auto *sheet = new ChooseDateViewController(this);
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
    const QPointer<MainPageWindowController> window(this);
    sheet->setFinished([window](ChooseDateViewController::Response response) {
        // The list sorts by date, so it sorts again once the new dates are in.
        if (window && response == ChooseDateViewController::Response::continueResponse)
            window->m_listController->updateFilter();
    });
    m_changeDateSheet = sheet;
    sheet->show();
    return sheet;
}

void MainPageWindowController::print()
{
    QList<Payment *> payments = m_listController->selectedPayments();
    if (payments.isEmpty())
        payments = m_listController->arrangedPayments();
    print(payments);
}

void MainPageWindowController::print(const QList<Payment *> &payments)
{
    const QList<Payment *> live = livePayments(payments);
    if (live.isEmpty())
        return;
    const WindowDocument *owner = document();
    const QString databaseName = owner && !owner->filePath().isEmpty()
                                     ? QFileInfo(owner->filePath()).completeBaseName()
                                     : QString();
    const auto printed =
        m_printer->print(u"PaymentsTemplate"_s, u"PaymentsPrintInfo"_s,
                         [&live, &databaseName](const QString &templateFile) {
                             return renderPaymentsPage(templateFile, live, databaseName);
                         });
    if (!printed) {
        AlertDescription alert;
        alert.messageText = LocalizedStrings::lookup(u"errors.unexpected"_s);
        alert.informativeText = printed.error().detail;
        alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
        m_presentAlert(alert, {});
    }
}

void MainPageWindowController::savePreset()
{
    TableLayout *applied = m_listController->lastAppliedLayout();
    if (!applied || applied->isDefault() || applied->isDeleted()) {
        saveAlternatePreset();
        return;
    }
    updateLayout(*applied, *m_listController, m_groupsController->selectedItem());
}

CreateLayoutPresetViewController *MainPageWindowController::saveAlternatePreset()
{
    if (!m_context)
        return nullptr;
    if (m_createPresetSheet)
        m_createPresetSheet->dismiss();
    auto *sheet = new CreateLayoutPresetViewController(this);
    sheet->setWindowFlags(Qt::Sheet | Qt::Window);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setContext(m_context);
    sheet->setList(m_listController);
    sheet->setSelectedItem(m_groupsController->selectedItem());
    m_createPresetSheet = sheet;
    sheet->show();
    return sheet;
}

} // namespace tarnwick
