/*
 * Runs the pane above the payment form: it joins the controls for account, type, amount, dates and
 * texts to one view model and marks them when a check of the payment fails. A new model first
 * takes the pane off the former one and then binds it afresh; from then on edits go from field to
 * model through the bindings, and changes come back through the model's signals. Choosing a
 * template or a code line sets the type, fills the model and binds the pane again. Undo steps go
 * to the model's own undo manager, and a delegate is asked to rebuild the form below when the type
 * changes.
 */
#include "paymentmetadataviewcontroller.h"

#include "accountswitchrefusal.h"
#include "metadataerrorkeys.h"
#include "paymentcurrencyhandler.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/decimal.h>
#include <platform/notificationcenter.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <rules/amountformatter.h>
#include <rules/bankpaymentrules.h>
#include <rules/ibanwithoutvalidationformatter.h>
#include <rules/ibanformatter.h>
#include <rules/templatematching.h>
#include <ui/amountfield.h>
#include <ui/baseformatter.h>
#include <ui/datepickerpopover.h>
#include <ui/errordatepicker.h>
#include <ui/errorpopupbutton.h>
#include <ui/errortextfield.h>
#include <ui/errortokenfield.h>
#include <ui/fieldbinding.h>
#include <ui/focusfortyping.h>
#include <ui/formattervalidator.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Callers give only the last part of the key: "amount" looks up "payment_details.metadata.amount".
QString metadataText(const QString &key)
{
    return LocalizedStrings::lookup(u"payment_details.metadata."_s + key);
}

// National and QR payments share the IBAN formatter as it comes, an international one clears its
// set of allowed characters, and the other types get a base formatter set to upper case. The
// result belongs to the caller and is null only for a value outside the list.
std::unique_ptr<TextFormatter> creditorAccountFormatter(PaymentViewType type)
{
    switch (type) {
    case PaymentViewType::qr:
    case PaymentViewType::national:
        return std::make_unique<IBANWithoutValidationFormatter>();
    case PaymentViewType::international: {
        auto formatter = std::make_unique<IBANWithoutValidationFormatter>();
        formatter->setAllowedCharacters(std::nullopt);
        return formatter;
    }
    case PaymentViewType::orange:
    case PaymentViewType::red:
    case PaymentViewType::internationalCash:
        return std::make_unique<BaseFormatter>(-1, true, BaseFormatter::CaseSensitive::uppercased);
    }
    return nullptr;
}

/// Reads a text of the model for its field; nothing once the model is gone.
FieldBinding::Read reading(const QPointer<PaymentViewModel> &model,
                           QString (PaymentViewModel::*get)() const)
{
    // The weak pointer is copied into the function, so a binding can outlive the model; the member
    // pointer lets one helper serve each text property.
    return [model, get] { return model ? QVariant((model.data()->*get)()) : QVariant(); };
}

/// Writes a field's text to the model; an empty field writes the empty text.
FieldBinding::Write writing(const QPointer<PaymentViewModel> &model,
                            void (PaymentViewModel::*set)(const QString &))
{
    return [model, set](const QVariant &value) {
        if (model)
            (model.data()->*set)(value.isValid() ? value.toString() : QString());
    };
}

/// The payment type a recognised code line is entered in.
PaymentViewType typeOfCode(CodeLineParser::Code::Kind kind)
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
    // Reached only by a value outside the cases above, which is then entered as an orange slip.
    return PaymentViewType::orange;
}

} // namespace

// The controls are children of the pane and go with it. No model is set yet, so whatever runs from
// here has to cope with a null model.
PaymentMetadataViewController::PaymentMetadataViewController(QWidget *parent)
    : QWidget(parent)
    , m_debitAccount(new DebitAccountPopUpController(this))
    , m_type(new PaymentTypePopUpController(this))
    , m_currencyButton(new ErrorPopUpButton(this))
    , m_creditorAccountField(new ErrorTextField(this))
    , m_amountField(new AmountField(this))
    , m_executionDate(new ExecutionDateFieldController(this))
    , m_titleLabel(new QLabel(
          LocalizedStrings::lookup(u"master_data.payment_templates.table_header.name"_s) + u':',
          this))
    , m_titleField(new QLineEdit(this))
    , m_search(new TemplatesSearchContainer(this))
    , m_accountingText(new AccountingTextFieldController(this))
    , m_accountingNumberField(new QLineEdit(this))
    , m_invoiceNumberField(new QLineEdit(this))
    , m_invoiceDate(new InvoiceDateFieldController(this))
    , m_tags(new TagsFieldController(this))
    , m_currencyHandler(new PaymentCurrencyHandler(m_currencyButton, this))
    , m_modelScope(new QObject(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_search);
    createForm(*outer);
    // A first formatter, in place before a currency is known; updateAmountFormat replaces it when
    // the currency needs a different number of decimals from m_amountDecimals.
    FormatterValidator::attach(m_amountField, std::make_unique<AmountFormatter>());
    connectControls();
    // Brings the button and the search in line with the initial flag. Without a model the search
    // starts hidden.
    setTypeChangable(m_isTypeChangable);
}

// Undo steps left behind hold the pane weakly and do nothing once it is gone.
PaymentMetadataViewController::~PaymentMetadataViewController() = default;

// Builds the rows of payment and template together, once; showTemplateLayout later hides those
// that do not apply. A row that is hidden this way needs its field or its inner layout kept in a
// member.
void PaymentMetadataViewController::createForm(QVBoxLayout &outer)
{
    auto *layout = new QFormLayout;
    outer.addLayout(layout);
    m_formLayout = layout;
    layout->addRow(m_titleLabel, m_titleField);
    auto *accountRow = new QHBoxLayout;
    accountRow->addWidget(m_debitAccount->button(), 1);
    accountRow->addWidget(m_debitAccount->numberLabel(), 1);
    layout->addRow(metadataText(u"debit_account"_s), accountRow);
    layout->addRow(metadataText(u"payment_type"_s), m_type->button());
    layout->addRow(metadataText(u"creditor_account"_s), m_creditorAccountField);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(m_currencyButton);
    amountRow->addWidget(m_amountField, 1);
    layout->addRow(metadataText(u"amount"_s), amountRow);
    m_executionDateRow = new QHBoxLayout;
    // The picker has to stay the first item and the calendar button the second: keyViews fetches
    // the button by its index 1.
    m_executionDateRow->addWidget(m_executionDate->picker(), 1);
    // Made after every other control, it comes last in the keyboard focus.
    m_executionDateRow->addWidget(
        DatePickerPopover::makeCalendarButton(m_executionDate->picker(), this));
    layout->addRow(metadataText(u"execution_date"_s), m_executionDateRow);
    auto *accountingTextRow = new QHBoxLayout;
    accountingTextRow->addWidget(m_accountingText->field(), 1);
    accountingTextRow->addWidget(m_accountingText->tokensNextButton());
    layout->addRow(metadataText(u"accounting_text"_s), accountingTextRow);
    layout->addRow(metadataText(u"accounting_number"_s), m_accountingNumberField);
    layout->addRow(metadataText(u"invoice_number"_s), m_invoiceNumberField);
    m_invoiceDateRow = new QHBoxLayout;
    m_invoiceDateRow->addWidget(m_invoiceDate->field(), 1);
    m_invoiceDateRow->addWidget(m_invoiceDate->calendarButton());
    layout->addRow(metadataText(u"invoice_date"_s), m_invoiceDateRow);
    layout->addRow(metadataText(u"tags"_s), m_tags->field());
    // Only a template has a title, so the row stays hidden until a template is bound.
    layout->setRowVisible(m_titleField, false);
}

// Gives the controls in the order in which the keyboard focus should walk them, which differs from
// the order in which they were made.
QList<QWidget *> PaymentMetadataViewController::keyViews() const
{
    // The calendar button of the execution date is made by the picker's popover, after
    // everything else.
    QWidget *executionCalendar = m_executionDateRow && m_executionDateRow->count() > 1
                                     ? m_executionDateRow->itemAt(1)->widget()
                                     : nullptr;
    // The calendar entry is null when the row holds no second item, and the title field is listed
    // even while its row is hidden, so the caller has to allow for both.
    return {m_search->searchField(),
            m_titleField,
            m_debitAccount->button(),
            m_type->button(),
            m_creditorAccountField,
            m_currencyButton,
            m_amountField,
            m_executionDate->picker(),
            executionCalendar,
            m_accountingText->field(),
            m_accountingText->tokensNextButton(),
            m_accountingNumberField,
            m_invoiceNumberField,
            m_invoiceDate->field(),
            m_invoiceDate->calendarButton(),
            m_tags->field()};
}

// These connections are made once and last as long as the pane. What depends on a model is
// connected in bind and ends in unbind.
void PaymentMetadataViewController::connectControls()
{
    connect(m_debitAccount, &DebitAccountPopUpController::accountChanged, this,
            &PaymentMetadataViewController::dateDidChange);
    connect(m_debitAccount, &DebitAccountPopUpController::paymentTypeFormReloadNeeded, this,
            &PaymentMetadataViewController::reloadPaymentTypeForm);
    connect(m_type, &PaymentTypePopUpController::typeChanged, this,
            &PaymentMetadataViewController::typeChanged);
    // The signal activated comes only from a choice by the user, not from an index set in code, so
    // showing the model's currency in the popup does not come back as a change.
    connect(m_currencyButton, &QComboBox::activated, this,
            &PaymentMetadataViewController::chooseCurrency);
    connect(m_search, &TemplatesSearchContainer::templateChosen, this,
            &PaymentMetadataViewController::selectTemplate);
    connect(m_search, &TemplatesSearchContainer::codeLineChosen, this,
            &PaymentMetadataViewController::templatesSearchDidChoose);
}

// Null is allowed and leaves the pane unbound. Bindings are made only after the search and the
// debit account have been given the new model.
void PaymentMetadataViewController::setPaymentViewModel(PaymentViewModel *model)
{
    // Has to run before the new model is stored: it finds the undo manager, whose steps it clears,
    // through the former one.
    unbind();
    m_paymentViewModel = model;
    m_search->setContext(model ? model->context() : nullptr);
    m_debitAccount->setViewModel(model);
    if (model)
        bind(*model);
    dateDidChange();
}

// The search goes along with the type button, because a chosen template or code line would change
// the type.
void PaymentMetadataViewController::setTypeChangable(bool changable)
{
    m_isTypeChangable = changable;
    m_type->button()->setEnabled(changable);
    updateSearchVisibility();
}

void PaymentMetadataViewController::setSelectedTemplate(PaymentTemplate *paymentTemplate)
{
    // Only remembered here; the check box keeps its text until updateTemplateCheckbox runs.
    m_selectedTemplate = paymentTemplate;
}

void PaymentMetadataViewController::updateTemplateCheckbox()
{
    // The box is handed in from outside the pane and may not be there yet.
    if (!m_checkboxButton)
        return;
    // Offered, never ticked for the user: a template nobody asked for would crowd the search,
    // and one filled from a template would change it.
    m_checkboxButton->setText(metadataText(m_selectedTemplate ? u"update_template_checkbox"_s
                                                              : u"save_template_checkbox"_s));
    m_checkboxButton->setChecked(false);
}

// Works before or after setPaymentViewModel: a model that is already set decides the visibility
// here, and one that comes later does so in showTemplateLayout.
void PaymentMetadataViewController::setCheckboxButton(QCheckBox *checkbox)
{
    m_checkboxButton = checkbox;
    updateTemplateCheckbox();
    if (checkbox && m_paymentViewModel)
        checkbox->setVisible(!m_paymentViewModel->value().isTemplate());
}

QLineEdit *PaymentMetadataViewController::amountField() const
{
    return m_amountField;
}

// Covers the controls that errorControl can return. A control added there has to be cleared here
// too, or its mark would stay after the value was put right.
void PaymentMetadataViewController::clearErrors()
{
    m_creditorAccountField->setHint(std::nullopt);
    m_amountField->setHint(std::nullopt);
    m_debitAccount->button()->setHint(std::nullopt);
    m_currencyButton->setHint(std::nullopt);
    // A warning of the date check outlives a validation.
    ErrorDatePicker *picker = m_executionDate->picker();
    if (const auto hint = picker->hint(); hint && hint->state == Hint::State::error)
        picker->setHint(std::nullopt);
}

// Marks one failure on its control. The text is the first that applies: the decimals message, the
// reason the IBAN was refused, then the general text of the key. An error without a control or a
// key in this pane is passed over.
void PaymentMetadataViewController::showError(PaymentValidator::Error error)
{
    const std::optional<PaymentViewType> type =
        m_paymentViewModel ? std::optional(m_paymentViewModel->type()) : std::nullopt;
    ErrorDisplayable *control = errorControl(error);
    const std::optional<QString> key = metadataErrorKey(error, type);
    if (!control || !key)
        return;
    // Which decimals the currency has, and the file carries.
    if (error == PaymentValidator::Error::amountDecimals && m_paymentViewModel) {
        // Without a debit account there is no file format to name, and the message is made from
        // the currency alone.
        const DebitAccount *account = m_paymentViewModel->debitAccount();
        control->setHint(
            Hint{Hint::State::error,
                 PaymentValidator::amountDecimalsMessage(
                     m_paymentViewModel->currencyCode(),
                     account ? debitAccountFormat(account->rawFormat()) : std::nullopt)});
        return;
    }
    // An IBAN names the check it failed, as the debit-account editor says it.
    if (const QString reason = ibanRefusal(error, type); !reason.isEmpty()) {
        control->setHint(Hint{Hint::State::error, reason});
        return;
    }
    control->setHint(Hint{Hint::State::error, LocalizedStrings::lookup(*key)});
}

// Fits the amount field to the currency of the model. Yen has no minor units and gives 0 decimals,
// a Kuwaiti dinar gives 3, and a currency without a known number falls back to 2.
void PaymentMetadataViewController::updateAmountFormat()
{
    const QString currency =
        m_paymentViewModel ? m_paymentViewModel->currencyCode().toUpper() : QString();
    const int decimals = BankPaymentRules::minorUnits(currency).value_or(2);
    // A change from francs to euros stays at 2 decimals and keeps the formatter that is there.
    if (decimals == m_amountDecimals)
        return;
    m_amountDecimals = decimals;
    // The amount shows the decimals of its currency: no ".00" after yen, three after dinars.
    delete m_amountField->findChild<FormatterValidator *>(QString(), Qt::FindDirectChildrenOnly);
    // The former validator is deleted first, so that two formatters with different decimals do not
    // work on one field.
    FormatterValidator::attach(m_amountField,
                               std::make_unique<AmountFormatter>(QByteArray(), decimals));
    // A text the user has changed and not yet committed is left alone; refreshing would put the
    // model's amount over it.
    if (auto *binding = m_amountField->findChild<FieldBinding *>();
        binding && !m_amountField->isModified())
        binding->refresh();
}

// Checks the model's number once more to learn why it failed. An empty result sends showError on
// to its general text: for another error, for the slip types, without a model, or when the
// formatter has no objection.
QString PaymentMetadataViewController::ibanRefusal(PaymentValidator::Error error,
                                                   std::optional<PaymentViewType> type) const
{
    if (error != PaymentValidator::Error::firstNumberInvalid || !type || !m_paymentViewModel)
        return {};
    // National and QR payments name Switzerland and Liechtenstein as the countries; for the
    // international types the list stays empty.
    QStringList countries;
    switch (*type) {
    case PaymentViewType::national:
    case PaymentViewType::qr:
        countries = {u"CH"_s, u"LI"_s};
        break;
    case PaymentViewType::international:
    case PaymentViewType::internationalCash:
        break;
    case PaymentViewType::orange:
    case PaymentViewType::red:
        return {};
    }
    const QString number = m_paymentViewModel->firstNumber();
    const std::optional<LocalizedMessage> message = IBANFormatter(countries).error(number);
    return message ? message->text() : QString();
}

// The switch has no default, so a compiler that warns of unhandled enumerators asks for a decision
// on each new error. Null means that this pane does not show it.
ErrorDisplayable *PaymentMetadataViewController::errorControl(PaymentValidator::Error error) const
{
    using Error = PaymentValidator::Error;
    switch (error) {
    case Error::dateInPast:
    case Error::weekendDate:
        return m_executionDate->picker();
    case Error::littleAmount:
    case Error::bigAmount:
    case Error::amountDecimals:
        return m_amountField;
    case Error::currencyNotAccepted:
    case Error::currencyEmpty:
        return m_currencyButton;
    case Error::currencyInvalid:
    case Error::firstNumberInvalid:
    case Error::firstNumberNotPost:
    case Error::firstNumberEmpty:
    case Error::clearingNumber:
        return m_creditorAccountField;
    case Error::debitAccountNil:
        return m_debitAccount->button();
    // The forms show these.
    case Error::emptyDate:
    case Error::secondNumberEmpty:
    case Error::secondNumberInvalid:
    case Error::referenceNumber:
    case Error::firstAddressName:
    case Error::firstAddressCity:
    case Error::firstAddressZIP:
    case Error::secondAddressName:
    case Error::secondAddressCity:
    case Error::secondAddressZIP:
    case Error::bic:
    case Error::referenceTypeMismatch:
    case Error::fileRefusal:
    case Error::creditorCountry:
    case Error::bankCountry:
        break;
    }
    return nullptr;
}

// Follows a new choice in the type popup. The form is rebuilt before the focus is set, so that the
// rebuild cannot take the focus away again. The account field needs its formatter changed as well,
// or it would go on shaping the number by the rules of the former type.
void PaymentMetadataViewController::typeChanged(PaymentViewType type)
{
    reloadPaymentTypeForm();
    focusForTyping(m_creditorAccountField);
    dateDidChange();
    setCreditorAccountFormatter(type);
}

// When this runs the popup already shows the new code while the model still holds the old one. The
// question comes only when alerts are enabled, the form is not empty and currencySwitchRefusal
// returns a text; otherwise the change is made at once.
void PaymentMetadataViewController::chooseCurrency(int index)
{
    const QString code = m_currencyButton->itemText(index);
    PaymentViewModel *model = m_paymentViewModel;
    const std::optional<QString> refusal = model && model->isAlertEnabled() && !model->isFormEmpty()
                                               ? currencySwitchRefusal(*model, code)
                                               : std::nullopt;
    if (!refusal) {
        m_type->noteCurrencyChanged();
        // The popup shows the chosen code already, so it need not be selected again.
        changeCurrency(code, false);
        return;
    }
    // The fees or the urgency the user chose would be reset: ask before, and keep everything as
    // it was on no.
    const QString title = LocalizedStrings::lookup(u"international.currency_switch.title"_s);
    auto *question =
        new QMessageBox(QMessageBox::Question, title, title, QMessageBox::NoButton, window());
    question->setInformativeText(*refusal);
    QPushButton *change =
        question->addButton(LocalizedStrings::lookup(u"international.currency_switch.change"_s),
                            QMessageBox::AcceptRole);
    QPushButton *cancel =
        question->addButton(LocalizedStrings::generalButtonCancel(), QMessageBox::RejectRole);
    // Enter and Escape both keep the currency; changing it takes the other button.
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    question->setWindowModality(Qt::WindowModal);
    // The box is opened without waiting for it, so it has to delete itself once it is closed.
    question->setAttribute(Qt::WA_DeleteOnClose);
    // Kept for comparison when the answer comes, since the pane can change in the meantime.
    const QString previous = model->currencyCode();
    connect(question, &QMessageBox::finished, this, [this, question, change, code, previous] {
        PaymentViewModel *current = m_paymentViewModel;
        // The currency may have changed otherwise while the question was open.
        if (question->clickedButton() == change && current && current->currencyCode() == previous) {
            m_type->noteCurrencyChanged();
            changeCurrency(code, false);
        }
        // Runs after either answer. With francs in the model and euros chosen, a cancel takes the
        // popup back to francs.
        m_currencyHandler->selectCurrentCurrency();
    });
    question->open();
}

// Sets the code and registers its own reverse. A change from CHF to EUR leaves a step that calls
// this again with CHF, and that call registers one for EUR. Without an undo manager the change is
// made but cannot be undone.
void PaymentMetadataViewController::changeCurrency(const QString &code, bool selectInPopup)
{
    PaymentViewModel *model = m_paymentViewModel;
    if (!model)
        return;
    // The previous code, not its place in the popup: it may be no entry of it.
    const QString previous = model->currencyCode();
    model->setCurrencyCode(code);
    // Asked for by an undo step, where the popup was not what set off the change.
    if (selectInPopup)
        m_currencyHandler->selectCurrentCurrency();
    if (model->undoManager()) {
        QPointer<PaymentMetadataViewController> self(this);
        // Registered under the pane as its target, by which unbind finds the step and removes it.
        model->undoManager()->registerUndo(this, [self, previous] {
            if (self)
                self->changeCurrency(previous, true);
        });
    }
}

// Expects a pane that unbind has cleared; otherwise the fields would carry two bindings each. The
// fields are bound before the model is observed, because updateAmountFormat refreshes the binding
// of the amount and has to find it.
void PaymentMetadataViewController::bind(PaymentViewModel &model)
{
    setCreditorAccountFormatter(model.type());
    m_currencyHandler->setViewModel(&model);
    bindFields(model);
    observeModel(model);
    m_accountingText->setViewModel(&model);
    m_invoiceDate->setViewModel(&model);
    m_tags->setViewModel(&model);
    m_type->selectType(model.type());
    showPaymentOrTemplate(model);
}

// Each binding takes the model's change signal, a function that reads the property and one that
// writes it. They hold the model weakly, so a late call after its end does nothing.
void PaymentMetadataViewController::bindFields(PaymentViewModel &model)
{
    using M = PaymentViewModel;
    const QPointer<PaymentViewModel> held(&model);
    // Kept in a variable because the end of editing in this field has to be announced as well.
    FieldBinding *firstNumber =
        FieldBinding::bind(m_creditorAccountField, model.firstNumberChanged(),
                           reading(held, &M::firstNumber), writing(held, &M::setFirstNumber));
    // Sent with the model, so that only the forms of this payment take it up.
    connect(firstNumber, &FieldBinding::committed, this, [held] {
        if (held)
            platform::NotificationCenter::defaultCenter().post(
                paymentNotifications::didEndEditingFirstNumber, held.data());
    });
    // The amount is a decimal and not a text, so it has functions of its own. An emptied field
    // writes a default Decimal, the value that selectTemplate compares with to see whether an
    // amount is still to be entered.
    FieldBinding::bind(
        m_amountField, model.amountChanged(),
        [held] { return held ? QVariant::fromValue(held->amount()) : QVariant(); },
        [held](const QVariant &value) {
            if (held)
                held->setAmount(value.isValid() ? value.value<platform::Decimal>()
                                                : platform::Decimal());
        });
    // Bound for a payment too, although only a template shows the row.
    FieldBinding::bind(m_titleField, model.titleChanged(), reading(held, &M::title),
                       writing(held, &M::setTitle));
    FieldBinding::bind(m_accountingNumberField, model.accountingNumberChanged(),
                       reading(held, &M::accountingNumber), writing(held, &M::setAccountingNumber));
    FieldBinding::bind(m_invoiceNumberField, model.invoiceNumberChanged(),
                       reading(held, &M::invoiceNumber), writing(held, &M::setInvoiceNumber));
}

void PaymentMetadataViewController::observeModel(PaymentViewModel &model)
{
    m_executionDate->setViewModel(&model);
    // Tied to m_modelScope, which unbind deletes, so that a former model no longer reaches the
    // pane.
    model.currencyCodeChanged()->add(m_modelScope, [this](const auto &) {
        m_currencyHandler->selectCurrentCurrency();
        updateAmountFormat();
    });
    // The signal tells only of later changes; the currency the model already has is taken up here.
    updateAmountFormat();
    m_type->setViewModel(&model);
}

void PaymentMetadataViewController::showPaymentOrTemplate(PaymentViewModel &model)
{
    const bool isTemplate = model.value().isTemplate();
    showTemplateLayout(isTemplate);
    updateSearchVisibility();
    // A model with a payment behind it gets the update text even when no template is selected. The
    // text holds until updateTemplateCheckbox next decides by m_selectedTemplate.
    if (!isTemplate && model.value().payment() && m_checkboxButton) {
        m_checkboxButton->setText(metadataText(u"update_template_checkbox"_s));
        m_checkboxButton->setChecked(false);
    }
    m_debitAccount->showBoundAccount();
}

// Takes the pane off its model. With forget the undo steps of the pane go too, since they would
// otherwise act on a pane that shows another payment.
void PaymentMetadataViewController::unbind(bool forget)
{
    m_currencyHandler->setViewModel(nullptr);
    // The search goes through nested children, so bindings made deeper inside the pane are deleted
    // along with those of bindFields.
    const auto bindings = findChildren<FieldBinding *>();
    qDeleteAll(bindings);
    // Deleting the scope ends the observers tied to it. The next bind needs a new one to attach
    // its own.
    delete m_modelScope;
    m_modelScope = new QObject(this);
    m_executionDate->setViewModel(nullptr);
    m_type->setViewModel(nullptr);
    m_accountingText->setViewModel(nullptr);
    m_invoiceDate->setViewModel(nullptr);
    m_tags->setViewModel(nullptr);
    // Read from the model still stored, which is why callers replace the model only afterwards.
    platform::UndoManager *undo = m_paymentViewModel ? m_paymentViewModel->undoManager() : nullptr;
    if (!forget || !undo)
        return;
    // Each part of the pane registers its steps under itself.
    for (const void *target :
         {static_cast<const void *>(this), static_cast<const void *>(m_debitAccount),
          static_cast<const void *>(m_type), static_cast<const void *>(m_accountingText),
          static_cast<const void *>(m_invoiceDate)})
        undo->removeAllActions(target);
}

// Shows a model that was filled from outside the fields. The model stays the same, so its undo
// steps are kept. The search and the debit account are not touched here; they get their model in
// setPaymentViewModel.
void PaymentMetadataViewController::rebind()
{
    unbind(false);
    if (m_paymentViewModel)
        bind(*m_paymentViewModel);
}

void PaymentMetadataViewController::reloadPaymentTypeForm()
{
    // The form below belongs to the delegate. Without one the request is dropped.
    if (m_delegate)
        m_delegate->reloadPaymentTypeForm();
}

// A template has a title but no execution date, invoice number or invoice date, and it is not
// offered to be saved as a template again. Rows are addressed by their field or inner layout, so
// they must be the ones createForm added.
void PaymentMetadataViewController::showTemplateLayout(bool isTemplate)
{
    QFormLayout *form = m_formLayout;
    form->setRowVisible(m_titleField, isTemplate);
    form->setRowVisible(m_executionDateRow, !isTemplate);
    form->setRowVisible(m_invoiceNumberField, !isTemplate);
    form->setRowVisible(m_invoiceDateRow, !isTemplate);
    if (m_checkboxButton)
        m_checkboxButton->setVisible(!isTemplate);
}

void PaymentMetadataViewController::setCreditorAccountFormatter(PaymentViewType type)
{
    // The field's former formatter goes, with its reaction to the end of editing.
    delete m_creditorAccountField->findChild<FormatterValidator *>(QString(),
                                                                   Qt::FindDirectChildrenOnly);
    FormatterValidator::attach(m_creditorAccountField, creditorAccountFormatter(type));
}

// Called after a change of the model, the debit account or the type, so the date is checked again
// although it may be the same as before.
void PaymentMetadataViewController::dateDidChange()
{
    m_executionDate->checkDate();
}

// Three things must hold: the type may change, there is a model, and it is a payment and no
// template. The list is closed together with the search, so that it does not stay open without its
// field.
void PaymentMetadataViewController::updateSearchVisibility()
{
    const bool shown =
        m_isTypeChangable && m_paymentViewModel && !m_paymentViewModel->value().isTemplate();
    m_search->setVisible(shown);
    if (!shown)
        m_search->closeTemplatesList();
}

// Takes the template's type, fills the model, shows the result and then moves the focus. An amount
// of 0.00 afterwards leads to the amount field, one of 120.00 to the execution date.
void PaymentMetadataViewController::selectTemplate(PaymentTemplate *paymentTemplate)
{
    if (!paymentTemplate)
        return;
    PaymentViewModel *model = m_paymentViewModel;
    // A cash transfer is no type of the popup: the payment keeps its own.
    if (const auto type = fromRawValue<PaymentViewType>(paymentTemplate->rawViewType()))
        m_type->changeTypeTo(*type);
    if (model) {
        model->fill(*paymentTemplate, PaymentViewModel::TemplateFilling::all);
        // Set only when the template has a reference number; otherwise the one in the model after
        // the fill stays.
        if (const QString reference = paymentTemplate->referenceNumber().value_or(QString());
            !reference.isEmpty())
            model->setReferenceNumber(reference);
    }
    m_search->closeTemplatesList();
    // rebind leaves the account popup out, so it is brought up to date on its own.
    m_debitAccount->reload();
    rebind();
    didApplyTemplate(paymentTemplate);
    // The template told whom to pay; the window stays for what it cannot know: the amount, or
    // when it brought one, the day.
    QWidget *next = model && model->amount() <= platform::Decimal()
                        ? static_cast<QWidget *>(m_amountField)
                        : m_executionDate->picker();
    // Selected, so that what is typed replaces the value shown ("0.00", the template's day).
    QTimer::singleShot(0, next, [field = QPointer<QWidget>(next)] { focusForTyping(field); });
}

// Works through a recognised code line, with or without a matching template. Without a code
// nothing is changed, even if the report holds a template.
void PaymentMetadataViewController::templatesSearchDidChoose(const TemplateSearchReport &report)
{
    const std::optional<CodeLineParser::Code> code = report.code.code();
    if (!code)
        return;
    // As in selectTemplate, the type is settled before values are filled in.
    m_type->changeTypeTo(typeOfCode(code->kind));
    if (PaymentViewModel *model = m_paymentViewModel) {
        if (report.paymentTemplate) {
            // -1 stands for everything.
            const auto filling =
                report.fillingType < 0
                    ? PaymentViewModel::TemplateFillingType(PaymentViewModel::TemplateFilling::all)
                    : PaymentViewModel::TemplateFillingType::fromInt(report.fillingType);
            model->fill(*report.paymentTemplate, filling);
        }
        // Applied after the template, so that where both bring a value the one from the code line
        // stands.
        code->apply(*model);
        // The model was filled without the fields, so they are bound again to show it.
        rebind();
        // The currency popup follows a currency the code brought.
        m_currencyHandler->selectCurrentCurrency();
    }
    m_debitAccount->reload();
    m_search->closeTemplatesList();
    // Null when no template came with the code; the check box then offers to save a new one.
    didApplyTemplate(report.paymentTemplate);
    // The amount is what the user types next.
    QTimer::singleShot(0, m_amountField,
                       [field = QPointer<QLineEdit>(m_amountField)] { focusForTyping(field); });
}

void PaymentMetadataViewController::didApplyTemplate(PaymentTemplate *paymentTemplate)
{
    // Sent with the model, so that an observer can tell which payment was filled.
    platform::NotificationCenter::defaultCenter().post(
        u"PaymentMetadataViewControllerDidSelectTemplate"_s, m_paymentViewModel.data());
    // Stored before the check box is updated, because its text depends on whether a template is
    // selected.
    m_selectedTemplate = paymentTemplate;
    updateTemplateCheckbox();
}

} // namespace tarnwick
