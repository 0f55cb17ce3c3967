// The payment windows of a document: the details of a payment, and the three roads to a new
// payment (empty, from a QR bill, from a code line).

#include "document.h"

#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentmetadataviewcontroller.h>
#include <entry/qrbillfileimport.h>
#include <entry/readonlypaymentdetailsviewcontroller.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <model/basepayment.h>
#include <model/storedcodes.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>
#include <rules/qrbill.h>
#include <rules/templatematching.h>
#include <ui/documentwindow.h>
#include <ui/focusfortyping.h>
#include <ui/storyboardscene.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Only a window of that very payment matches: never one of a new payment or of a template.
bool holdsPayment(const PaymentViewModel *model, const Payment *payment)
{
    return payment && model && !model->value().isTemplate() && model->value().payment() == payment;
}

template<class Content>
Content *contentOf(DocumentWindowController &window)
{
    if (!dynamic_cast<PaymentDetailsWindowController *>(&window))
        return nullptr;
    return dynamic_cast<Content *>(window.contentViewController());
}

PaymentViewType viewType(CodeLineParser::Code::Kind kind)
{
    switch (kind) {
    case CodeLineParser::Code::Kind::orange:
        return PaymentViewType::orange;
    case CodeLineParser::Code::Kind::red:
        return PaymentViewType::red;
    case CodeLineParser::Code::Kind::national:
        return PaymentViewType::national;
    case CodeLineParser::Code::Kind::qr:
        return PaymentViewType::qr;
    case CodeLineParser::Code::Kind::international:
        return PaymentViewType::international;
    }
    return PaymentViewType::orange;
}

// A new details window showing \a model, with the type open to change and the template it was
// filled from.
std::unique_ptr<PaymentDetailsWindowController>
makeNewPaymentWindow(std::unique_ptr<PaymentViewModel> model, PaymentTemplate *chosenTemplate)
{
    auto window = StoryboardScene::instantiateController(StoryboardScene::Payments::details());
    auto *details = dynamic_cast<PaymentDetailsViewController *>(window->contentViewController());
    if (!details) {
        model.release()->setParent(window.get());
        return window;
    }
    details->setPaymentViewModel(model.release());
    if (PaymentMetadataViewController *metadata = details->metadataViewController()) {
        metadata->setTypeChangable(true);
        metadata->setSelectedTemplate(chosenTemplate);
        metadata->updateTemplateCheckbox();
    }
    return window;
}

} // namespace

PaymentDetailsWindowController *Document::showNewPaymentWindow()
{
    // Typing into a document open read-only would be lost: no new payment starts there.
    if (isReadOnly())
        return nullptr;
    const auto active = fetchDebitAccounts(platform::Predicate::format(u"isActive = true"_s));
    if (active && !active->isEmpty())
        return showPaymentDetails(nullptr);
    // A failed fetch says the same: there is no account to pay from.
    AlertDescription alert;
    alert.style = AlertDescription::Style::warning;
    alert.messageText = LocalizedStrings::lookup(u"payments.create.no_debit_account.title"_s);
    alert.informativeText =
        LocalizedStrings::lookup(u"payments.create.no_debit_account.description"_s);
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    if (m_services->runAlert)
        m_services->runAlert(alert);
    return nullptr;
}

PaymentDetailsWindowController *Document::showPaymentDetails(Payment *payment)
{
    if (payment && payment->rawType() == rawValue(PaymentKind::bankCheque))
        return nullptr;
    if (!m_context || (!payment && isReadOnly()))
        return nullptr;
    // A payment of a document open read-only is shown as one of the trash is: nothing in its
    // window can be changed.
    const bool trash =
        payment && (isReadOnly() || Payment::predicate(SidebarGroup::trash).evaluate(payment));

    DocumentWindowController *editable = nullptr;
    DocumentWindowController *readonly = nullptr;
    for (DocumentWindowController *window : windowControllers()) {
        if (auto *details = contentOf<PaymentDetailsViewController>(*window);
            !editable && details && holdsPayment(details->paymentViewModel(), payment))
            editable = window;
        if (auto *shown = contentOf<ReadonlyPaymentDetailsViewController>(*window);
            !readonly && shown && holdsPayment(shown->paymentViewModel(), payment))
            readonly = window;
    }
    // A payment moved into or out of the trash changes between its two kinds of window.
    DocumentWindowController *stale = trash ? editable : readonly;
    if (stale) {
        removeWindowController(stale);
        stale->close();
    }
    auto *window = static_cast<PaymentDetailsWindowController *>(trash ? readonly : editable);
    if (!window) {
        auto made = StoryboardScene::instantiateController(StoryboardScene::Payments::details());
        auto *model =
            new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), *m_context);
        if (trash) {
            auto content = StoryboardScene::instantiateController(
                StoryboardScene::Payments::readonlyDetails());
            content->setPaymentViewModel(model);
            made->setContentViewController(content.release());
        } else if (auto *details = dynamic_cast<PaymentDetailsViewController *>(
                       made->contentViewController())) {
            details->setPaymentViewModel(model);
            details->metadataViewController()->setTypeChangable(!payment);
            details->setShouldValidateWhenAppear(
                payment && Payment::predicate(SidebarGroup::payments).evaluate(payment));
        } else {
            model->setParent(made.get());
        }
        window = made.release();
    }
    addWindowController(window);
    window->showWindow();
    return window;
}

void Document::qrImportSelectFile()
{
    if (isReadOnly())
        return;
    // The dialog and its alerts hang on the main window, the document's window in front.
    QWidget *mainWindow = nullptr;
    for (DocumentWindowController *window : windowControllers())
        if (dynamic_cast<MainPageWindowController *>(window))
            mainWindow = window;
    chooseQRBillFile(mainWindow, [document = QPointer<Document>(this)](const QRBill &bill) {
        // A document closed while the file was read drops the bill.
        if (document && !document->isClosed())
            document->showNewPayment(bill);
    });
}

DocumentWindowController *Document::showNewPayment(const QRBill &bill)
{
    if (!m_context || isReadOnly())
        return nullptr;
    auto model =
        std::make_unique<PaymentViewModel>(PaymentViewModel::Value::forPayment(), *m_context);
    bill.apply(*model);
    const QList<PaymentTemplate *> templates = matchingTemplates(*model, *m_context);
    PaymentTemplate *chosen = templates.isEmpty() ? nullptr : templates.first();
    if (chosen) {
        model =
            std::make_unique<PaymentViewModel>(PaymentViewModel::Value::forPayment(), *m_context);
        model->fill(*chosen, PaymentViewModel::TemplateFilling::all);
        bill.apply(*model);
    }
    const bool noAmount = model->amount() <= platform::Decimal();
    auto window = makeNewPaymentWindow(std::move(model), chosen);
    QLineEdit *amountField = nullptr;
    if (auto *details =
            dynamic_cast<PaymentDetailsViewController *>(window->contentViewController())) {
        // A bill read from a picture makes a template only when the user ticks the box.
        details->metadataViewController()->checkboxButton()->setChecked(false);
        details->setShouldValidateWhenAppear(false);
        amountField = details->metadataViewController()->amountField();
    }
    PaymentDetailsWindowController *shown = window.release();
    addWindowController(shown);
    shown->showWindow();
    // A bill without amount waits for the user to type one.
    if (amountField && noAmount)
        focusForTyping(amountField);
    return shown;
}

void Document::showNewPayment(const CodeLineParser::Code &code)
{
    if (!m_context || isReadOnly())
        return;
    auto model =
        std::make_unique<PaymentViewModel>(PaymentViewModel::Value::forPayment(), *m_context);
    model->setType(viewType(code.kind));
    PaymentTemplate *chosen = nullptr;
    if (code.kind == CodeLineParser::Code::Kind::orange) {
        const TemplateChoice choice = templateForOrangeCodeLine(code.codeLine, *m_context);
        if (choice.paymentTemplate) {
            chosen = choice.paymentTemplate;
            model->fill(*chosen, choice.filling);
        }
    }
    code.apply(*model);
    // The same code line received twice brings its open window to the front.
    for (DocumentWindowController *window : windowControllers()) {
        auto *details = contentOf<PaymentDetailsViewController>(*window);
        const PaymentViewModel *open = details ? details->paymentViewModel() : nullptr;
        if (open && open->firstNumber() == model->firstNumber() && open->type() == model->type()) {
            addWindowController(window);
            window->showWindow();
            return;
        }
    }
    PaymentDetailsWindowController *shown =
        makeNewPaymentWindow(std::move(model), chosen).release();
    addWindowController(shown);
    shown->showWindow();
}

} // namespace tarnwick
