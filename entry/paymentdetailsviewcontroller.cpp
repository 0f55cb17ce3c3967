#include "paymentdetailsviewcontroller.h"

#include "paymentdetailswindowcontroller.h"
#include "paymentformscenes.h"
#include "paymenttypeviewcontroller.h"

#include <rules/paymentviewmodel.h>

#include <model/basepayment.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountibanvalidator.h>
#include <rules/paymentvalidator.h>
#include <rules/templatematching.h>
#include <ui/datefieldtyping.h>
#include <ui/errordatepicker.h>
#include <ui/errorpopupbutton.h>
#include <ui/errortextfield.h>
#include <ui/fieldbinding.h>
#include <ui/fieldserrorviewcontroller.h>
#include <ui/screenfit.h>
#include <ui/windowdocument.h>
#include <ui/windowkeys.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QApplication>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Answers with a result found before, at once.
class KnownIBANValidator final : public DebitAccountIBANValidator {
public:
    explicit KnownIBANValidator(Result result)
        : m_result(std::move(result))
    {}

    void validate(const QString &, CheckFormat, Completion completion) const override
    {
        completion(m_result);
    }

private:
    Result m_result;
};

} // namespace

QString paymentTitle(const PaymentViewModel *model)
{
    const BasePayment *entity = model ? model->value().entity() : nullptr;
    if (entity)
        return entity->displayTitle();
    return LocalizedStrings::lookup(u"payment_details.title.payment.new"_s);
}

PaymentDetailsViewController::PaymentDetailsViewController(QWidget *parent)
    : QWidget(parent)
    , m_manager(new platform::UndoManager(this))
    , m_metadata(new PaymentMetadataViewController(this))
    , m_contentView(new QWidget(this))
    , m_contentLayout(new QVBoxLayout(m_contentView))
    , m_saveButton(new QPushButton(LocalizedStrings::lookup(u"general.button.create"_s), this))
    , m_cancelButton(new QPushButton(LocalizedStrings::lookup(u"general.button.cancel"_s), this))
    , m_templateCheckboxButton(new QCheckBox(
          LocalizedStrings::lookup(u"payment_details.metadata.save_template_checkbox"_s), this))
    , m_submitTimer(new QTimer(this))
    , m_recheckTimer(new QTimer(this))
{
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_templateCheckboxButton);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    // The fields scroll on a screen too small for them; the buttons stay below, in sight.
    auto *fields = new QWidget(this);
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addWidget(m_metadata);
    fieldsLayout->addWidget(m_contentView, 1);
    m_fieldsArea = new ScreenFittingScrollArea(this);
    m_fieldsArea->setWidget(fields);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fieldsArea, 1);
    layout->addLayout(buttons);
    m_saveButton->setDefault(true);

    m_metadata->setCheckboxButton(m_templateCheckboxButton);
    updateKeyViewLoop();
    m_metadata->setDelegate(this);
    connect(m_saveButton, &QPushButton::clicked, this, &PaymentDetailsViewController::saveAction);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (confirmClose())
            dismissController();
    });
    // Undo and redo of the window's own history, for the popups and check boxes; a text field
    // keeps its own typing undo.
    auto *undo = new QShortcut(QKeySequence::Undo, this, [this] { m_manager->undo(); });
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    auto *redo = new QShortcut(QKeySequence::Redo, this, [this] { m_manager->redo(); });
    redo->setContext(Qt::WidgetWithChildrenShortcut);
    m_recheckTimer->setSingleShot(true);
    m_recheckTimer->setInterval(0);
    connect(m_recheckTimer, &QTimer::timeout, this, [this] {
        if (!m_marksShown || m_saving)
            return;
        // A check still waiting for its bank judged the fields as they were: another follows it,
        // or a mark mended meanwhile would stay.
        if (m_isChecking) {
            m_recheckAfterCheck = true;
            return;
        }
        checkFields([](bool) {});
    });
    // A field writes its value when the focus leaves it; a popup when it is chosen.
    connect(qApp, &QApplication::focusChanged, m_recheckTimer, [this](QWidget *old, QWidget *) {
        if (m_marksShown && old && isAncestorOf(old))
            m_recheckTimer->start();
    });
    connect(m_manager, &platform::UndoManager::checkpoint, m_recheckTimer, [this] {
        if (m_marksShown)
            m_recheckTimer->start();
    });
    m_submitTimer->setSingleShot(true);
    // The timer dies with the controller, so a window closed meanwhile is left alone.
    connect(m_submitTimer, &QTimer::timeout, this, [this] {
        m_isSubmitPossible = true;
        m_saveButton->setEnabled(true);
    });
}

// Undo steps left behind hold the window weakly and do nothing once it is gone.
PaymentDetailsViewController::~PaymentDetailsViewController()
{
    // A window destroyed while shown would otherwise hide in QWidget's destructor, when it is no
    // longer a payment window, and the field losing the focus would end its editing into what is
    // left of it. Hiding here ends that editing while the window is whole.
    if (isVisible())
        hide();
}

PaymentViewModel *PaymentDetailsViewController::paymentViewModel() const
{
    return m_paymentViewModel;
}

void PaymentDetailsViewController::setPaymentViewModel(PaymentViewModel *model)
{
    if (m_paymentViewModel && m_paymentViewModel != model && m_paymentViewModel->parent() == this)
        m_paymentViewModel->deleteLater();
    disconnect(m_contextConnection);
    m_paymentViewModel = model;
    if (model) {
        model->setParent(this);
        model->setUndoManager(m_manager);
        if (platform::ObjectContext *context = model->context())
            m_contextConnection = connect(context, &platform::ObjectContext::objectsDidChange, this,
                                          &PaymentDetailsViewController::didUpdatePayment);
    }
    m_metadata->setPaymentViewModel(model);
    if (model)
        reloadPaymentTypeForm();
    updateTitles();
}

PaymentTypeViewController *PaymentDetailsViewController::controller() const
{
    return m_controller;
}

void PaymentDetailsViewController::disableSubmit(std::chrono::milliseconds duration)
{
    m_isSubmitPossible = false;
    m_saveButton->setVisible(true);
    m_saveButton->setEnabled(false);
    m_submitTimer->start(duration);
}

void PaymentDetailsViewController::embedPaymentTypeController(bool animated)
{
    Q_UNUSED(animated)
    PaymentViewModel *model = m_paymentViewModel;
    if (!model)
        return;
    std::unique_ptr<PaymentTypeViewController> made = makePaymentTypeForm(model->type());
    if (!made)
        return;
    PaymentTypeViewController *form = made.release();
    form->setPaymentViewModel(model);
    m_contentLayout->addWidget(form);
    m_controller = form;
    form->setDetailsController(this);
    updateTitles();
    updateKeyViewLoop();
    // Another form may be taller: the window grows to show it with its buttons, if it can,
    // once the form is shown and counts in the layouts.
    if (auto *windowController = dynamic_cast<PaymentDetailsWindowController *>(window()))
        QTimer::singleShot(0, windowController,
                           [windowController] { windowController->fitToContent(); });
}

void PaymentDetailsViewController::reloadPaymentTypeForm()
{
    if (!m_paymentViewModel)
        return;
    if (PaymentTypeViewController *old = m_controller) {
        m_controller = nullptr;
        // Unbound at once, so that none of its fields writes into the model any more; deleted
        // later, since the form may be what asked for its replacement.
        old->setPaymentViewModel(nullptr);
        old->hide();
        m_contentLayout->removeWidget(old);
        old->deleteLater();
    }
    embedPaymentTypeController(false);
}

bool PaymentDetailsViewController::validateFields()
{
    return validateFields(nullptr);
}

bool PaymentDetailsViewController::validateFields(const DebitAccountIBANValidator *ibanValidator)
{
    PaymentViewModel *model = m_paymentViewModel;
    if (!model)
        return true;
    m_metadata->clearErrors();
    if (m_controller)
        m_controller->clearErrors();
    PaymentValidator::Errors checks = PaymentValidator::allChecks();
    checks.erase(PaymentValidator::Error::emptyDate);
    // The stored payment is not yet what the form shows; its fields warn of what the file does
    // not take, and saving judges what was stored.
    checks.erase(PaymentValidator::Error::fileRefusal);
    const PaymentValidator::Errors errors =
        ibanValidator ? PaymentValidator::validate(*model, checks, *ibanValidator)
                      : PaymentValidator::validate(*model, checks);
    for (PaymentValidator::Error error : errors) {
        m_metadata->showError(error);
        if (m_controller)
            m_controller->showError(error);
    }
    // A text that is no value, and a typed date that is no day, keep the reason their field
    // gave.
    FieldBinding::markRefusals(this);
    DateFieldTyping::markRefusals(this);
    m_marksShown = !errors.empty();
    return errors.empty();
}

void PaymentDetailsViewController::saveAction()
{
    if (!m_isSubmitPossible)
        return;
    // A check still waiting for its bank: the save follows it.
    if (m_isChecking) {
        m_saveAfterCheck = true;
        return;
    }
    // Ends the editing of the current field, so that its text reaches the model.
    if (QWidget *focused = window()->focusWidget())
        focused->clearFocus();
    FieldBinding::commitEditing(this);
    if (!m_saveButton->isEnabled())
        return;
    // A text that is no value (an amount that reads two ways) would save the value it
    // replaced: the field says why, and the payment waits for it.
    if (FieldBinding::refusedField(this) || DateFieldTyping::refusedField(this)) {
        // The other fields are judged too, so that the sheet names everything to mend at once.
        checkFields([this](bool) { FieldsErrorViewController::showSheet(window()); });
        return;
    }
    checkFields([this](bool valid) { finishSave(valid); });
}

void PaymentDetailsViewController::checkFields(std::function<void(bool)> done)
{
    PaymentViewModel *model = m_paymentViewModel;
    const QString iban = model ? model->secondNumber() : QString();
    if (!model || model->type() != PaymentViewType::red || iban.isEmpty()) {
        done(validateFields(nullptr));
        return;
    }
    // The bank of a red slip's beneficiary is looked up on a worker; the window goes on.
    m_isChecking = true;
    QPointer<PaymentDetailsViewController> self(this);
    auto validator = std::make_shared<DebitAccountIBANValidator>();
    validator->validate(
        iban, DebitAccountIBANValidator::CheckFormat::Yes,
        [self, validator, iban, done](const DebitAccountIBANValidator::Result &result) {
            QMetaObject::invokeMethod(
                qApp,
                [self, iban, done, result] {
                    if (!self)
                        return;
                    self->m_isChecking = false;
                    const PaymentViewModel *current = self->m_paymentViewModel;
                    // Changed meanwhile: the new IBAN is looked up instead.
                    if (current && current->secondNumber() != iban) {
                        self->checkFields(done);
                        return;
                    }
                    const KnownIBANValidator known(result);
                    done(self->validateFields(&known));
                    if (self && std::exchange(self->m_saveAfterCheck, false))
                        self->saveAction();
                    else if (self && std::exchange(self->m_recheckAfterCheck, false))
                        self->m_recheckTimer->start();
                },
                Qt::QueuedConnection);
        });
}

void PaymentDetailsViewController::finishSave(bool valid)
{
    if (!valid) {
        FieldsErrorViewController::showSheet(window());
        return;
    }
    PaymentViewModel *model = m_paymentViewModel;
    if (!model)
        return;
    m_saving = true;
    model->save();
    saveTemplateIfAsked();
    WindowDocument *document = documentOfWindow(this);
    if (document && document->windowControllers().size() == 1 && !isSheet())
        document->showPayments();
    if (m_didSave)
        m_didSave();
    dismissController();
}

bool PaymentDetailsViewController::hasUnsavedChanges()
{
    if (m_saving || !m_paymentViewModel)
        return false;
    // A field still being edited counts too.
    FieldBinding::commitEditing(this);
    // Undone back to where it opened, nothing is lost.
    return m_manager->canUndo() && (!m_couldUndoAtOpen || m_changedSinceOpen);
}

bool PaymentDetailsViewController::confirmClose()
{
    if (!hasUnsavedChanges())
        return true;
    const CloseAnswer answer = m_closeQuestion ? m_closeQuestion(window()) : [this] {
        QMessageBox box(QMessageBox::Warning,
                        LocalizedStrings::lookup(u"payment_details.unsaved.title"_s),
                        LocalizedStrings::lookup(u"payment_details.unsaved.title"_s),
                        QMessageBox::NoButton, window());
        box.setInformativeText(LocalizedStrings::lookup(u"payment_details.unsaved.details"_s));
        QPushButton *save = box.addButton(LocalizedStrings::lookup(u"general.button.save"_s),
                                          QMessageBox::AcceptRole);
        QPushButton *discard = box.addButton(
            LocalizedStrings::lookup(u"general.button.dont_save"_s), QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(LocalizedStrings::lookup(u"general.button.cancel"_s),
                                            QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save)
            return CloseAnswer::save;
        return box.clickedButton() == discard ? CloseAnswer::discard : CloseAnswer::cancel;
    }();
    switch (answer) {
    case CloseAnswer::discard:
        // Given up: the window's own history goes with it, so it is not asked again.
        m_manager->removeAllActions();
        return true;
    case CloseAnswer::save:
        // A valid payment is saved and the window closes; an invalid one shows its errors.
        saveAction();
        return false;
    case CloseAnswer::cancel:
        return false;
    }
    return false;
}

void PaymentDetailsViewController::dismissController()
{
    QWidget *shown = window();
    if (shown != this)
        shown->close();
    else
        close();
}

void PaymentDetailsViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_paymentViewModel)
        reloadPaymentTypeForm();
    if (m_shouldValidateWhenAppear) {
        QTimer::singleShot(0, this, [this] { checkFields([](bool) {}); });
        m_shouldValidateWhenAppear = false;
    }
    // What the window opened with (defaults, a bill, a template) is no change of the user's.
    if (!m_isDisplayed) {
        m_couldUndoAtOpen = m_manager->canUndo();
        m_changedSinceOpen = false;
        connect(m_manager, &platform::UndoManager::checkpoint, this,
                [this] { m_changedSinceOpen = true; });
    }
    m_isDisplayed = true;
}

void PaymentDetailsViewController::keyPressEvent(QKeyEvent *event)
{
    // Escape in any field of the pane or the form ends up here: it closes without saving.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (confirmClose())
            dismissController();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PaymentDetailsViewController::didUpdatePayment(const platform::ObjectsChange &change)
{
    const PaymentViewModel *model = m_paymentViewModel;
    if (m_saving || !model)
        return;
    const BasePayment *entity = model->value().entity();
    if (!entity)
        return;
    auto *object = const_cast<BasePayment *>(entity);
    if (change.deleted.contains(object)) {
        dismissController();
        return;
    }
    // Moving a payment to the trash clears both; writing it into an order file sets its ID.
    if (change.updated.contains(object)) {
        const QVariantMap previous = change.previousValues.value(object);
        if (previous.contains(u"isActive"_s) || previous.contains(u"endToEndID"_s))
            dismissController();
    }
}

void PaymentDetailsViewController::saveTemplateIfAsked()
{
    PaymentViewModel *model = m_paymentViewModel;
    if (!model || model->value().isTemplate() || !m_metadata->checkboxButton() ||
        !m_metadata->checkboxButton()->isChecked())
        return;
    // The template keeps who is paid and the message, as the help says; amount, reference and
    // invoice belong to this payment alone.
    constexpr auto message = PaymentViewModel::TemplateMessage::kept;
    if (PaymentTemplate *chosen = m_metadata->selectedTemplate()) {
        model->saveTemplate(chosen, false, message);
        return;
    }
    if (!model->context())
        return;
    const QList<PaymentTemplate *> matches = matchingTemplates(*model, *model->context());
    // With several candidates none is surely the one meant: none is touched.
    if (matches.isEmpty())
        model->saveTemplate(nullptr, false, message);
    else if (matches.size() == 1)
        model->saveTemplate(matches.first(), false, message);
}

void PaymentDetailsViewController::updateKeyViewLoop()
{
    // The whole round is given at once: a control moved on its own would take the place of the
    // one before it and leave a gap where it stood, and Tab would jump from the creditor's name
    // to whatever followed it.
    QList<QWidget *> order = m_metadata->keyViews();
    if (m_controller)
        order.append(m_controller->keyViews());
    order << m_templateCheckboxButton << m_cancelButton << m_saveButton;
    chainTabOrder(order);
}

void PaymentDetailsViewController::updateTitles()
{
    const bool existing = m_paymentViewModel && m_paymentViewModel->value().entity();
    m_saveButton->setText(
        LocalizedStrings::lookup(existing ? u"general.button.save"_s : u"general.button.create"_s));
    if (auto *windowController = dynamic_cast<PaymentDetailsWindowController *>(window()))
        windowController->updateTitle();
}

bool PaymentDetailsViewController::isSheet() const
{
    const QWidget *shown = window();
    return shown != this && shown->parentWidget() && shown->windowModality() != Qt::NonModal;
}

} // namespace tarnwick
