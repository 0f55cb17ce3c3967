// What the payment-orders window does with orders and their payments: reveal, remove, open,
// e-banking and the export script.

#include "mainpagealertfactory.h"
#include "paymentinstructionswindowcontroller.h"
#include "print/printpages.h"
#include "printer.h"

#include <accounts/ebankingbrowser.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentinstructions.h>
#include <model/paymentsgroup.h>
#include <model/wildcardtoken.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <scripting/script.h>
#include <scripting/scriptingapplication.h>
#include <scripting/scriptrun.h>
#include <ui/windowdocument.h>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

AlertDescription okAlert(const QString &message, const QString &details)
{
    AlertDescription alert;
    alert.messageText = message;
    alert.informativeText = details;
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    return alert;
}

} // namespace

void PaymentInstructionsWindowController::showInFinder()
{
    const QList<PaymentInstruction *> orders = selectedInstructions();
    if (orders.size() == 1)
        m_revealFile(orders.constFirst()->path().value_or(QString()));
}

void PaymentInstructionsWindowController::remove()
{
    const qsizetype rows = m_listController->selectedNodes().size();
    const QList<PaymentInstruction *> orders = selectedInstructions();
    if (orders.size() == rows) {
        confirmRemoval(orders);
        return;
    }
    const QList<Payment *> payments = selectedPaymentItems();
    if (payments.size() == rows)
        removePayments(payments);
}

void PaymentInstructionsWindowController::confirmRemoval(const QList<PaymentInstruction *> &orders)
{
    if (orders.isEmpty() || !m_context || m_context->store().isReadOnly())
        return;
    AlertDescription alert;
    alert.messageText = LocalizedStrings::lookup(u"payment_instructions.remove.alert"_s);
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s),
                     LocalizedStrings::lookup(u"general.button.cancel"_s)};
    QList<platform::ObjectId> ids;
    for (const PaymentInstruction *order : orders)
        ids.append(order->objectId());
    m_presentAlert(alert, [window = QPointer(this), ids] {
        if (!window || !window->m_context)
            return;
        platform::ObjectContext &context = *window->m_context;
        for (const platform::ObjectId &id : ids) {
            const auto found = context.existingObject(id);
            auto *order = found ? dynamic_cast<PaymentInstruction *>(*found) : nullptr;
            if (!order || order->isDeleted())
                continue;
            for (Payment *payment : order->payments()) {
                payment->setDebitAccount(order->debitAccount());
                payment->setIsActive(false);
                payment->setId(std::nullopt);
                payment->setEndToEndID(std::nullopt);
            }
            // The groups go with the order: left behind, they would keep its payments
            // looking prepared instead of in the trash.
            for (PaymentsGroup *group : order->childs())
                context.deleteObject(group);
            context.deleteObject(order);
        }
    });
}

void PaymentInstructionsWindowController::removePayments(const QList<Payment *> &payments)
{
    if (payments.isEmpty() || !m_context || m_context->store().isReadOnly())
        return;
    QList<platform::ObjectId> ids;
    for (const Payment *payment : payments)
        ids.append(payment->objectId());
    m_presentAlert(MainPageAlertFactory::deletePreparedAlert(payments.size() >= 2),
                   [window = QPointer(this), ids] {
                       if (!window || !window->m_context)
                           return;
                       platform::ObjectContext &context = *window->m_context;
                       QList<Payment *> live;
                       for (const platform::ObjectId &id : ids) {
                           const auto found = context.existingObject(id);
                           if (auto *payment = found ? dynamic_cast<Payment *>(*found) : nullptr;
                               payment && !payment->isDeleted())
                               live.append(payment);
                       }
                       platform::UndoManager *undo = context.undoManager();
                       if (undo) {
                           undo->setActionName(LocalizedStrings::lookup(
                               u"general.menu.payments.delete.undo_title"_s));
                           undo->beginUndoGrouping();
                       }
                       movePaymentsToTrash(live, context);
                       if (undo) {
                           undo->endUndoGrouping();
                           undo->setActionName(LocalizedStrings::lookup(
                               u"general.menu.payments.delete.undo_title"_s));
                       }
                   });
}

void PaymentInstructionsWindowController::viewPayment(const QModelIndex &clicked)
{
    Payment *payment = nullptr;
    if (isSelected(clicked)) {
        const QList<Payment *> selected = selectedPaymentItems();
        if (selected.isEmpty())
            return;
        payment = selected.constFirst();
    } else if (const std::optional<Node> node = m_listController->node(clicked);
               node && node->kind == Node::Kind::payment) {
        payment = node->payment;
    }
    if (!payment)
        return;
    m_presentAlert(MainPageAlertFactory::editPreparedAlert(),
                   [window = QPointer(this), id = payment->objectId()] {
                       // The details open once the sheet is gone.
                       QTimer::singleShot(0, window, [window, id] {
                           if (!window || !window->m_context || !window->m_opener)
                               return;
                           const auto found = window->m_context->existingObject(id);
                           if (auto *live = found ? dynamic_cast<Payment *>(*found) : nullptr;
                               live && !live->isDeleted())
                               window->m_opener(live);
                       });
                   });
}

void PaymentInstructionsWindowController::openEBanking()
{
    const QList<PaymentInstruction *> orders = selectedInstructions();
    if (orders.size() != 1)
        return;
    const DebitAccount *account = orders.constFirst()->debitAccount();
    // The address and the browser come from the document, which may have been imported: only
    // web addresses are opened, and the browser is started as a program, never by a shell.
    const QUrl url(account ? account->ebankingURL().value_or(QString()).trimmed() : QString());
    const bool isWeb = url.isValid() && !url.host().isEmpty() &&
                       (url.scheme() == u"https"_s || url.scheme() == u"http"_s);
    if (!isWeb) {
        m_presentAlert(okAlert(LocalizedStrings::lookup(
                                   u"payment_instructions.ebanking.undefined_alert.title"_s),
                               LocalizedStrings::lookup(
                                   u"payment_instructions.ebanking.undefined_alert.details"_s)),
                       {});
        return;
    }
    const QString browser =
        EbankingBrowser::programFor(account->ebankingBrowser().value_or(QString()));
    if (!m_openURL(url, browser))
        m_presentAlert(okAlert(LocalizedStrings::lookup(u"errors.unexpected"_s), url.toString()),
                       {});
}

platform::Expected<QString, mintrel::TemplateError>
PaymentInstructionsWindowController::renderInstructionPages(
    const QString &templateFile, const QList<PaymentInstruction *> &orders,
    const QString &databaseName)
{
    // The template's style sheet gives the separator its page break.
    static const QString separator = u"\n<div class=\"pagebreak\"> </div>\n"_s;
    QString pages;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const auto page = renderPaymentInstructionPage(templateFile, *orders.at(i), databaseName);
        if (!page)
            return platform::Unexpected(page.error());
        if (i > 0)
            pages += separator;
        pages += *page;
    }
    return pages;
}

void PaymentInstructionsWindowController::print(const QList<PaymentInstruction *> &orders)
{
    const WindowDocument *owner = document();
    const QString databaseName =
        owner ? QFileInfo(owner->filePath()).completeBaseName() : QString();
    const auto printed =
        m_printer->print(u"PaymentInstructionTemplate"_s, u"PaymentInstructionPrintInfo"_s,
                         [&orders, &databaseName](const QString &templateFile) {
                             return renderInstructionPages(templateFile, orders, databaseName);
                         });
    if (!printed)
        m_presentAlert(
            okAlert(LocalizedStrings::lookup(u"errors.unexpected"_s), printed.error().detail), {});
}

void PaymentInstructionsWindowController::runExportScript()
{
    // One export at a time: the running one writes the file named now.
    if (m_scriptRun)
        return;
    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    if (defaults.value<bool>(u"displayOpenDialogBeforeExporting"_s).value_or(false)) {
        const QString folder = ScriptingApplication::scriptExportDirectory();
        const QString name = replaceDateWildcards(ScriptingApplication::scriptExportTemplate());
        const QString proposed = folder.isEmpty() ? name : QDir(folder).filePath(name);
        const QString chosen = m_chooseSaveFile(proposed);
        if (!chosen.isEmpty())
            runExportScript(chosen);
        return;
    }
    const QString destination = ScriptingApplication::nextExportFilePath();
    // Without a folder the script would write to a path nobody chose.
    if (destination.isEmpty()) {
        m_presentAlert(
            okAlert(LocalizedStrings::lookup(u"payments.export.directory_missing"_s),
                    LocalizedStrings::lookup(u"payments.export.directory_missing.details"_s)),
            {});
        return;
    }
    runExportScript(destination);
}

void PaymentInstructionsWindowController::runExportScript(const QString &destination)
{
    const platform::UserDefaults &defaults = platform::UserDefaults::standard();
    QString path = defaults.value<QString>(u"script_path"_s).value_or(QString());
    const QList<Script> builtIn = Script::builtInScripts();
    if (path.isEmpty() && !builtIn.isEmpty())
        path = builtIn.constFirst().path();
    if (path.isEmpty())
        return;
    std::optional<Script> script;
    if (QFileInfo::exists(path)) {
        script.emplace(std::nullopt, path);
    } else {
        // A script of an earlier installation lives on under the same name among the
        // built-in ones.
        const QString fileName = QFileInfo(path).fileName();
        for (const Script &candidate : builtIn)
            if (QFileInfo(candidate.path()).fileName() == fileName) {
                script.emplace(candidate);
                break;
            }
    }
    if (!script)
        return;
    if (m_scriptRun)
        return;
    ScriptingApplication::setExportFileName(destination);
    auto *run = new ScriptRun(*script, Script::defaultEnvironment(), this);
    m_scriptRun = run;
    auto *progress =
        new QProgressDialog(LocalizedStrings::lookup(u"export_script.running"_s),
                            LocalizedStrings::lookup(u"general.button.cancel"_s), 0, 0, this);
    m_scriptProgress = progress;
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    connect(progress, &QProgressDialog::canceled, run, &ScriptRun::cancel);
    connect(run, &ScriptRun::finished, this, [this, run, progress] {
        const auto result = run->result().value_or(platform::Expected<void, Script::Error>());
        progress->close();
        progress->deleteLater();
        run->deleteLater();
        m_scriptRun = nullptr;
        // A run the user cancelled needs no word.
        if (result || result.error().cancelled)
            return;
        const Script::Error &error = result.error();
        m_presentAlert(okAlert(error.title && !error.title->isEmpty()
                                   ? *error.title
                                   : LocalizedStrings::lookup(u"errors.unexpected"_s),
                               error.localizedDescription()),
                       {});
    });
    progress->show();
    run->start();
}

} // namespace tarnwick
