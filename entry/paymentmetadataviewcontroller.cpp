#include "paymentmetadataviewcontroller.h"

#include <model/accountingtexttransformer.h>
#include <rules/addressviewmodel.h>
#include "paymentcurrencyhandler.h"
#include "paymentformscenes.h"

#include <rules/paymentviewmodel.h>

#include <masterdata/configurationentity.h>
#include <model/address.h>
#include <model/amounttexts.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <platform/clock.h>
#include <platform/notificationcenter.h>
#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>
#include <resources/localizedstrings.h>
#include <rules/amountformatter.h>
#include <rules/bankholidays.h>
#include <rules/calendardays.h>
#include <paymentfiles/dta/dtafields.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/ibanwithoutvalidationformatter.h>
#include <rules/masterdatacontext.h>
#include <rules/paymenttext.h>
#include <rules/templatematching.h>
#include <ui/amountfield.h>
#include <ui/baseformatter.h>
#include <ui/datepickerpopover.h>
#include <ui/errordatepicker.h>
#include <ui/errorpopupbutton.h>
#include <ui/errortextfield.h>
#include <ui/errortokenfield.h>
#include <ui/fieldbinding.h>
#include <ui/formattervalidator.h>
#include <ui/wildcardtokensfieldmanager.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString typeTitle(PaymentViewType type)
{
    switch (type) {
    case PaymentViewType::orange:
        return LocalizedStrings::lookup(u"payment_details.metadata.types.orange"_s);
    case PaymentViewType::red:
        return LocalizedStrings::lookup(u"payment_details.metadata.types.red"_s);
    case PaymentViewType::national:
        return LocalizedStrings::lookup(u"payment_details.metadata.types.national"_s);
    case PaymentViewType::international:
        return LocalizedStrings::lookup(u"payment_details.metadata.types.international"_s);
    case PaymentViewType::internationalCash:
        return LocalizedStrings::lookup(
            u"payment_details.metadata.types.international_cash_transfer"_s);
    case PaymentViewType::qr:
        return LocalizedStrings::lookup(u"payment_details.metadata.types.qr"_s);
    }
    return QString();
}

/// \a account as it is read out: an IBAN in groups of four, any other number as it stands.
QString readableAccount(const QString &account)
{
    static const QRegularExpression iban(u"^[A-Z]{2}[0-9]{2}[A-Z0-9]+$"_s);
    if (!iban.match(account).hasMatch())
        return account;
    QString grouped;
    for (qsizetype at = 0; at < account.size(); at += 4)
        grouped += (at ? u" "_s : QString()) + account.mid(at, 4);
    return grouped;
}

/// A template's line in the search list: its title, or for one saved without a title, whom it
/// pays, to which account and how much, so that no line is blank.
QString templateSearchLine(const PaymentTemplate &paymentTemplate)
{
    if (const auto title = paymentTemplate.title(); title && !title->trimmed().isEmpty())
        return *title;
    QStringList parts;
    if (const Address *address = paymentTemplate.displayCreditorAddress())
        if (const QString name = address->name().value_or(QString()).trimmed(); !name.isEmpty())
            parts.append(name);
    if (const QString account = paymentTemplate.creditorAccountID().value_or(QString()).trimmed();
        !account.isEmpty())
        parts.append(readableAccount(account));
    if (const auto amount = paymentTemplate.amount(); amount && !amount->isZero())
        parts.append(
            currencyCodeAmountText(*amount, paymentTemplate.currency().value_or(QString())));
    if (parts.isEmpty()) {
        const auto type = fromRawValue<PaymentViewType>(paymentTemplate.rawViewType());
        parts.append(type ? typeTitle(*type) : QString());
    }
    return parts.join(u" \u2013 "_s);
}

using TagPiece = ErrorTokenField::Token;

TagPiece tagToken(const QString &tag)
{
    return TagPiece::wildcard(WildcardToken{tag, tag});
}

QList<TagPiece> tagTokens(const QStringList &tags)
{
    QList<TagPiece> pieces;
    for (const QString &tag : tags)
        pieces.append(tagToken(tag));
    return pieces;
}

/// Each text typed between the tags becomes a tag of its own, commas and all: a tag is never
/// cut at a character it may well contain.
QList<TagPiece> tokenizedTags(const QList<TagPiece> &pieces)
{
    QList<TagPiece> tokens;
    for (const TagPiece &piece : pieces) {
        if (piece.kind == TagPiece::Kind::token)
            tokens.append(piece);
        else if (const QString typed = piece.text.trimmed(); !typed.isEmpty())
            tokens.append(tagToken(typed));
    }
    return tokens;
}

/// The tags of the field's tokens, each once, in their order.
QStringList tagsOf(const QList<TagPiece> &pieces)
{
    QStringList tags;
    for (const TagPiece &piece : pieces)
        if (piece.kind == TagPiece::Kind::token && !tags.contains(piece.token.stringValue))
            tags.append(piece.token.stringValue);
    return tags;
}

/// The index of the typed text the caret stands in or right after, if any.
std::optional<qsizetype> typedPieceAt(const QList<TagPiece> &pieces, int caret)
{
    int position = 0;
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const TagPiece &piece = pieces.at(index);
        const int length = piece.kind == TagPiece::Kind::token ? 1 : int(piece.text.size());
        if (piece.kind == TagPiece::Kind::string && caret >= position && caret <= position + length)
            return index;
        position += length;
    }
    return std::nullopt;
}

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

// Part of a payment order or archived: its debit account is fixed.
bool isAccountFixed(const PaymentViewModel &model)
{
    const Payment *payment = model.value().payment();
    return payment && (payment->paymentGroup() || payment->inArchive());
}

QList<DebitAccount *> usableAccounts(platform::ObjectContext *context)
{
    QList<DebitAccount *> accounts;
    if (!context)
        return accounts;
    platform::FetchRequest request = DebitAccount::fetchRequest();
    request.sortDescriptors = {{u"name"_s, true}};
    const auto fetched = context->fetch(request);
    if (!fetched)
        return accounts;
    for (platform::ManagedObject *object : *fetched) {
        auto *account = dynamic_cast<DebitAccount *>(object);
        if (account && account->isDone() && account->isActive())
            accounts.append(account);
    }
    return accounts;
}

} // namespace

PaymentMetadataViewController::PaymentMetadataViewController(QWidget *parent)
    : QWidget(parent)
    , m_debitAccountButton(new ErrorPopUpButton(this))
    , m_accountNumberLabel(new QLabel(this))
    , m_typeButton(new QComboBox(this))
    , m_currencyButton(new ErrorPopUpButton(this))
    , m_creditorAccountField(new ErrorTextField(this))
    , m_amountField(new AmountField(this))
    , m_executionDatePicker(new ErrorDatePicker(this))
    , m_titleLabel(new QLabel(
          LocalizedStrings::lookup(u"master_data.payment_templates.table_header.name"_s) + u':',
          this))
    , m_titleField(new QLineEdit(this))
    , m_searchField(new QLineEdit(this))
    , m_templatesList(new QListWidget(this))
    , m_accountingTextField(new ErrorTokenField(this))
    , m_accountingTextManager(new WildcardTokensFieldManager(this))
    , m_tokensNextButton(new QToolButton(this))
    , m_accountingTextCompleter(new QCompleter(this))
    , m_accountingNumberField(new QLineEdit(this))
    , m_invoiceNumberField(new QLineEdit(this))
    , m_invoiceDateField(new ErrorTextField(this))
    , m_calendarButton(new QToolButton(this))
    , m_tagsField(new ErrorTokenField(this))
    , m_tagsCompleter(new QCompleter(this))
    , m_currencyHandler(new PaymentCurrencyHandler(m_currencyButton, this))
    , m_modelScope(new QObject(this))
{
    auto *outer = new QVBoxLayout(this);
    m_searchField->setPlaceholderText(
        LocalizedStrings::lookup(u"payment_details.metadata.search_placeholder"_s));
    m_searchField->setClearButtonEnabled(true);
    outer->addWidget(m_searchField);
    outer->addWidget(m_templatesList);
    m_templatesList->hide();
    m_templatesList->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QFormLayout;
    outer->addLayout(layout);
    m_formLayout = layout;
    layout->addRow(m_titleLabel, m_titleField);
    auto *accountRow = new QHBoxLayout;
    accountRow->addWidget(m_debitAccountButton, 1);
    accountRow->addWidget(m_accountNumberLabel, 1);
    layout->addRow(LocalizedStrings::lookup(u"payment_details.metadata.debit_account"_s),
                   accountRow);
    layout->addRow(LocalizedStrings::lookup(u"payment_details.metadata.payment_type"_s),
                   m_typeButton);
    layout->addRow(LocalizedStrings::lookup(u"payment_details.metadata.creditor_account"_s),
                   m_creditorAccountField);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(m_currencyButton);
    amountRow->addWidget(m_amountField, 1);
    layout->addRow(LocalizedStrings::lookup(u"payment_details.metadata.amount"_s), amountRow);
    m_executionDateRow = new QHBoxLayout;
    m_executionDateRow->addWidget(m_executionDatePicker, 1);
    m_executionDateRow->addWidget(
        DatePickerPopover::makeCalendarButton(m_executionDatePicker, this));
    layout->addRow(LocalizedStrings::lookup(u"payment_details.metadata.execution_date"_s),
                   m_executionDateRow);

    auto *accountingTextRow = new QHBoxLayout;
    accountingTextRow->addWidget(m_accountingTextField, 1);
    accountingTextRow->addWidget(m_tokensNextButton);
    layout->addRow(LocalizedStrings::lookup(u"payment_details.metadata.accounting_text"_s),
                   accountingTextRow);
    m_accountingTextManager->setTokenField(m_accountingTextField);
    m_accountingTextManager->setSupportedTokens(accountingTextTokens());
    m_tokensNextButton->setText(u"${}"_s);
    connect(m_tokensNextButton, &QToolButton::clicked, this,
            [this] { m_accountingTextManager->tokensAction(m_tokensNextButton); });
    // A token chosen from the button is an edit of its own, as leaving the field is.
    m_accountingTextManager->setDidInsertToken(
        [this] { changeAccountingText(m_accountingTextManager->text(), false); });
    connect(m_accountingTextManager, &WildcardTokensFieldManager::editingEnded, this,
            [this] { changeAccountingText(m_accountingTextManager->text(), false); });
    m_accountingTextCompletion.setSupportedTokens(accountingTextTokens());
    m_accountingTextCompleter->setModel(new QStringListModel(m_accountingTextCompleter));
    m_accountingTextCompleter->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_accountingTextCompleter->setWidget(m_accountingTextField);
    connect(m_accountingTextField, &QTextEdit::textChanged, this,
            &PaymentMetadataViewController::accountingTextEdited);
    connect(m_accountingTextField, &QTextEdit::textChanged, this,
            &PaymentMetadataViewController::checkAccountingTextLength);
    connect(m_accountingTextCompleter, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &chosen) {
                const QString text = m_accountingTextCompletion.replacingTokenTitles(chosen);
                changeAccountingText(text, true);
                m_accountingTextField->moveCursor(QTextCursor::End);
            });
    layout->addRow(LocalizedStrings::lookup(u"payment_details.metadata.accounting_number"_s),
                   m_accountingNumberField);
    layout->addRow(LocalizedStrings::lookup(u"payment_details.metadata.invoice_number"_s),
                   m_invoiceNumberField);
    m_invoiceDateRow = new QHBoxLayout;
    m_invoiceDateRow->addWidget(m_invoiceDateField, 1);
    m_invoiceDateRow->addWidget(m_calendarButton);
    layout->addRow(LocalizedStrings::lookup(u"payment_details.metadata.invoice_date"_s),
                   m_invoiceDateRow);
    m_invoiceDateField->setPlaceholderText(invoiceDateFormat());
    m_calendarButton->setText(u"\u2026"_s);
    connect(m_invoiceDateField, &QLineEdit::editingFinished, this,
            &PaymentMetadataViewController::invoiceDateDidEndEditing);
    connect(m_calendarButton, &QToolButton::clicked, this, [this] {
        auto *popover = new DatePickerPopover(m_calendarButton);
        popover->setDidSelectDate([self = QPointer(this)](const QDate &date) {
            if (self)
                self->chooseInvoiceDate(date);
        });
        popover->show(m_calendarButton,
                      m_paymentViewModel ? m_paymentViewModel->invoiceDate() : std::nullopt);
    });
    layout->addRow(LocalizedStrings::lookup(u"payment_details.metadata.tags"_s), m_tagsField);
    m_tagsCompleter->setModel(new QStringListModel(m_tagsCompleter));
    m_tagsCompleter->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_tagsCompleter->setWidget(m_tagsField);
    // Tags are tokens: one a tag, whatever characters its name holds.
    m_tagsField->setObjectsFilter(&tokenizedTags);
    m_tagsField->installEventFilter(this);
    connect(m_tagsField, &QTextEdit::textChanged, this,
            &PaymentMetadataViewController::tagsTextEdited);
    connect(m_tagsField, &ErrorTokenField::editingEnded, this,
            &PaymentMetadataViewController::tagsDidEndEditing);
    connect(m_tagsCompleter, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &chosen) {
                // The completion replaces the tag being typed, the others stay.
                QList<TagPiece> pieces = m_tagsField->objectValue();
                const int caret = m_tagsField->caretPosition();
                if (const auto typed = typedPieceAt(pieces, caret))
                    pieces[*typed] = tagToken(chosen);
                else
                    pieces.append(tagToken(chosen));
                showTags(tagsOf(tokenizedTags(pieces)));
                tagsDidEndEditing();
            });

    connect(m_searchField, &QLineEdit::textEdited, this,
            &PaymentMetadataViewController::searchTextEdited);
    connect(m_searchField, &QLineEdit::returnPressed, this,
            &PaymentMetadataViewController::searchReturnPressed);
    connect(m_templatesList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_templatesList->row(item);
        if (row >= 0 && row < m_foundTemplates.size())
            selectTemplate(m_foundTemplates.at(row));
    });
    m_searchField->installEventFilter(this);
    FormatterValidator::attach(m_amountField, std::make_unique<AmountFormatter>());
    layout->setRowVisible(m_titleField, false);

    for (PaymentViewType type : selectableTypes()) {
        if (hasPaymentTypeForm(type)) {
            m_types.append(type);
            m_typeButton->addItem(typeTitle(type));
        }
    }
    m_typeButton->setCurrentIndex(-1);
    m_debitAccountButton->setCurrentIndex(-1);
    connect(m_debitAccountButton, &QComboBox::activated, this,
            &PaymentMetadataViewController::changeAccountToIndex);
    connect(m_typeButton, &QComboBox::activated, this,
            &PaymentMetadataViewController::confirmTypeChange);
    connect(m_currencyButton, &QComboBox::activated, this, [this](int index) {
        m_changedCurrency = true;
        changeCurrency(m_currencyButton->itemText(index), false);
    });
    connect(m_executionDatePicker, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (m_updatingControls || !m_paymentViewModel)
            return;
        const QDateTime previous = m_paymentViewModel->executionDate();
        m_paymentViewModel->setExecutionDate(previous.isValid() ? QDateTime(date, previous.time())
                                                                : date.startOfDay());
    });
    setTypeChangable(m_isTypeChangable);
}

// Undo steps left behind hold the pane weakly and do nothing once it is gone.
PaymentMetadataViewController::~PaymentMetadataViewController() = default;

QList<PaymentViewType> PaymentMetadataViewController::selectableTypes()
{
    return {PaymentViewType::orange, PaymentViewType::red, PaymentViewType::national,
            PaymentViewType::international, PaymentViewType::qr};
}

void PaymentMetadataViewController::setPaymentViewModel(PaymentViewModel *model)
{
    unbind();
    disconnect(m_contextConnection);
    m_paymentViewModel = model;
    if (platform::ObjectContext *context = model ? model->context() : nullptr)
        m_contextConnection = connect(context, &platform::ObjectContext::objectsDidChange, this,
                                      &PaymentMetadataViewController::accountsDidChange);
    reloadAccountsPopup();
    if (model)
        bind(*model);
    dateDidChange();
}

void PaymentMetadataViewController::setTypeChangable(bool changable)
{
    m_isTypeChangable = changable;
    m_typeButton->setEnabled(changable);
    updateSearchVisibility();
}

void PaymentMetadataViewController::setSelectedTemplate(PaymentTemplate *paymentTemplate)
{
    m_selectedTemplate = paymentTemplate;
}

void PaymentMetadataViewController::updateTemplateCheckbox()
{
    if (!m_checkboxButton)
        return;
    // A payment filled from a template would update it: that is not the first thing meant.
    m_checkboxButton->setText(LocalizedStrings::lookup(
        m_selectedTemplate ? u"payment_details.metadata.update_template_checkbox"_s
                           : u"payment_details.metadata.save_template_checkbox"_s));
    m_checkboxButton->setChecked(!m_selectedTemplate);
}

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

void PaymentMetadataViewController::clearErrors()
{
    m_creditorAccountField->setHint(std::nullopt);
    m_amountField->setHint(std::nullopt);
    m_debitAccountButton->setHint(std::nullopt);
    m_currencyButton->setHint(std::nullopt);
    // A warning of the date check outlives a validation.
    if (const auto hint = m_executionDatePicker->hint(); hint && hint->state == Hint::State::error)
        m_executionDatePicker->setHint(std::nullopt);
}

void PaymentMetadataViewController::showError(PaymentValidator::Error error)
{
    using Error = PaymentValidator::Error;
    const auto mark = [](ErrorDisplayable *control, const QString &key) {
        control->setHint(Hint{Hint::State::error, LocalizedStrings::lookup(key)});
    };
    switch (error) {
    case Error::dateInPast:
        return mark(m_executionDatePicker, u"create_payments.error.execution_date_in_past"_s);
    case Error::weekendDate:
        return mark(m_executionDatePicker, u"create_payments.error.weekend_date"_s);
    case Error::littleAmount:
        return mark(m_amountField, u"create_payments.error.little_amount"_s);
    case Error::bigAmount:
        return mark(m_amountField, u"create_payments.error.big_amount"_s);
    case Error::amountDecimals:
        return mark(m_amountField, u"create_payments.error.amount_decimals"_s);
    case Error::currencyNotAccepted:
        return mark(m_currencyButton, u"create_payments.error.currency_not_accepted"_s);
    case Error::currencyInvalid:
        return mark(m_creditorAccountField, u"create_payments.error.orange.currency_invalid"_s);
    case Error::currencyEmpty:
        return mark(m_currencyButton, u"create_payments.error.currency"_s);
    case Error::firstNumberInvalid: {
        const PaymentViewType type =
            m_paymentViewModel ? m_paymentViewModel->type() : PaymentViewType::international;
        switch (type) {
        case PaymentViewType::orange:
            return mark(m_creditorAccountField, u"create_payments.error.orange.account_invalid"_s);
        case PaymentViewType::red:
            return mark(m_creditorAccountField, u"create_payments.error.red.account_invalid"_s);
        case PaymentViewType::national:
        case PaymentViewType::qr:
        case PaymentViewType::international:
        case PaymentViewType::internationalCash:
            return mark(m_creditorAccountField, u"create_payments.error.national.account"_s);
        }
        return;
    }
    case Error::firstNumberNotPost:
        return mark(m_creditorAccountField, u"create_payments.error.red.account_not_post"_s);
    case Error::firstNumberEmpty:
        return mark(m_creditorAccountField, u"create_payments.error.account"_s);
    case Error::debitAccountNil:
        return mark(m_debitAccountButton, u"create_payments.error.debit_account"_s);
    case Error::clearingNumber:
        // The international form shows it on its own bank field; the other forms have no
        // field of the clearing number, which goes with the creditor's account.
        if (!m_paymentViewModel || m_paymentViewModel->type() != PaymentViewType::international)
            mark(m_creditorAccountField, u"create_payments.error.clearing_number"_s);
        return;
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
        return;
    }
}

void PaymentMetadataViewController::changeAccount(DebitAccount *account)
{
    m_debitAccountButton->setHint(std::nullopt);
    m_updatingControls = true;
    m_debitAccountButton->setCurrentIndex(static_cast<int>(m_accounts.indexOf(account)));
    m_updatingControls = false;
    // Grouped in fours, as every other IBAN on screen.
    m_accountNumberLabel->setText(account ? account->displayNumber() : QString());
    if (!m_paymentViewModel)
        return;
    m_paymentViewModel->setDebitAccount(account);
    if (!account && !m_paymentViewModel->value().isTemplate())
        m_debitAccountButton->setHint(
            Hint{Hint::State::error,
                 LocalizedStrings::lookup(u"create_payments.error.debit_account_invalid"_s)});
    dateDidChange();
}

void PaymentMetadataViewController::changeAccountToIndex(int index)
{
    setAccountUndoably(index >= 0 ? m_accounts.value(index) : nullptr);
}

void PaymentMetadataViewController::confirmTypeChange()
{
    if (!m_paymentViewModel)
        return;
    const int index = m_typeButton->currentIndex();
    if (!m_changedCurrency && m_paymentViewModel->isFormEmpty()) {
        changeType(index, false, false);
        return;
    }
    auto *alert = new QMessageBox(
        QMessageBox::Warning,
        LocalizedStrings::lookup(u"payment_details.metadata.change_type_alert.title"_s),
        LocalizedStrings::lookup(u"payment_details.metadata.change_type_alert.title"_s),
        QMessageBox::NoButton, this);
    alert->setInformativeText(
        LocalizedStrings::lookup(u"payment_details.metadata.change_type_alert.message"_s));
    QPushButton *ok =
        alert->addButton(LocalizedStrings::lookup(u"general.button.ok"_s), QMessageBox::AcceptRole);
    alert->addButton(LocalizedStrings::lookup(u"general.button.cancel"_s), QMessageBox::RejectRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::finished, this, [this, alert, ok, index] {
        if (alert->clickedButton() == ok) {
            m_changedCurrency = false;
            changeType(index, false, true);
        } else if (m_paymentViewModel) {
            m_typeButton->setCurrentIndex(
                static_cast<int>(m_types.indexOf(m_paymentViewModel->type())));
        }
    });
    alert->open();
}

void PaymentMetadataViewController::changeType(int index, bool selectInPopup, bool clearForm)
{
    PaymentViewModel *model = m_paymentViewModel;
    if (!model || index < 0 || index >= m_types.size())
        return;
    const qsizetype previous = m_types.indexOf(model->type());
    if (clearForm)
        model->clearFormData();
    const PaymentViewType type = m_types.at(index);
    model->setType(type);
    if (m_delegate)
        m_delegate->reloadPaymentTypeForm();
    m_creditorAccountField->setFocus();
    dateDidChange();
    setCreditorAccountFormatter(type);
    if (selectInPopup)
        m_typeButton->setCurrentIndex(index);
    if (model->undoManager() && previous >= 0) {
        QPointer<PaymentMetadataViewController> self(this);
        model->undoManager()->registerUndo(this, [self, previous] {
            if (self)
                self->changeType(static_cast<int>(previous), true, false);
        });
    }
}

void PaymentMetadataViewController::changeCurrency(const QString &code, bool selectInPopup)
{
    PaymentViewModel *model = m_paymentViewModel;
    if (!model)
        return;
    // The previous code, not its place in the popup: it may be no entry of it.
    const QString previous = model->currencyCode();
    model->setCurrencyCode(code);
    if (selectInPopup)
        m_currencyHandler->selectCurrentCurrency();
    if (model->undoManager()) {
        QPointer<PaymentMetadataViewController> self(this);
        model->undoManager()->registerUndo(this, [self, previous] {
            if (self)
                self->changeCurrency(previous, true);
        });
    }
}

void PaymentMetadataViewController::bind(PaymentViewModel &model)
{
    setCreditorAccountFormatter(model.type());
    m_currencyHandler->setViewModel(&model);
    QPointer<PaymentViewModel> held(&model);
    FieldBinding *firstNumber = FieldBinding::bind(
        m_creditorAccountField, model.firstNumberChanged(),
        [held] { return held ? QVariant(held->firstNumber()) : QVariant(); },
        [held](const QVariant &value) {
            if (held)
                held->setFirstNumber(value.isValid() ? value.toString() : QString());
        });
    // Sent with the model, so that only the forms of this payment take it up.
    connect(firstNumber, &FieldBinding::committed, this, [held] {
        if (held)
            platform::NotificationCenter::defaultCenter().post(
                paymentNotifications::didEndEditingFirstNumber, held.data());
    });
    FieldBinding::bind(
        m_amountField, model.amountChanged(),
        [held] { return held ? QVariant::fromValue(held->amount()) : QVariant(); },
        [held](const QVariant &value) {
            if (held)
                held->setAmount(value.isValid() ? value.value<platform::Decimal>()
                                                : platform::Decimal());
        });
    FieldBinding::bind(
        m_titleField, model.titleChanged(),
        [held] { return held ? QVariant(held->title()) : QVariant(); },
        [held](const QVariant &value) {
            if (held)
                held->setTitle(value.isValid() ? value.toString() : QString());
        });
    model.executionDateChanged()->add(m_modelScope, [this](const auto &) {
        refreshExecutionDate();
        dateDidChange();
    });
    model.currencyCodeChanged()->add(
        m_modelScope, [this](const auto &) { m_currencyHandler->selectCurrentCurrency(); });
    model.rawTypeChanged()->add(m_modelScope, [this](const auto &) {
        if (m_paymentViewModel)
            m_typeButton->setCurrentIndex(
                static_cast<int>(m_types.indexOf(m_paymentViewModel->type())));
    });
    FieldBinding::bind(
        m_accountingNumberField, model.accountingNumberChanged(),
        [held] { return held ? QVariant(held->accountingNumber()) : QVariant(); },
        [held](const QVariant &value) {
            if (held)
                held->setAccountingNumber(value.isValid() ? value.toString() : QString());
        });
    FieldBinding::bind(
        m_invoiceNumberField, model.invoiceNumberChanged(),
        [held] { return held ? QVariant(held->invoiceNumber()) : QVariant(); },
        [held](const QVariant &value) {
            if (held)
                held->setInvoiceNumber(value.isValid() ? value.toString() : QString());
        });
    // Filling from a template or undo in the model show through; the user's own editing in the
    // field is not replaced while it equals the model.
    model.accountingTextChanged()->add(m_modelScope, [this](const auto &) {
        if (m_paymentViewModel &&
            m_accountingTextManager->text() != m_paymentViewModel->accountingText())
            showAccountingText(m_paymentViewModel->accountingText());
    });
    model.invoiceDateChanged()->add(m_modelScope, [this](const auto &) { showInvoiceDate(); });
    model.tagsChanged()->add(m_modelScope, [this](const auto &) {
        if (m_paymentViewModel)
            showTags(m_paymentViewModel->tags());
    });
    showAccountingText(model.accountingText());
    watchAccountingTextLength(model);
    showInvoiceDate();
    showTags(model.tags());
    refreshExecutionDate();
    m_typeButton->setCurrentIndex(static_cast<int>(m_types.indexOf(model.type())));

    const bool isTemplate = model.value().isTemplate();
    showTemplateLayout(isTemplate);
    updateSearchVisibility();
    if (isTemplate) {
        // A template has no debit account: the one of its payments is chosen when it is used.
        m_accounts.prepend(nullptr);
        m_debitAccountButton->insertItem(
            0, LocalizedStrings::lookup(u"payment_details.metadata.automatic_number"_s));
        m_debitAccountButton->setCurrentIndex(0);
        m_accountNumberLabel->clear();
        model.setDebitAccount(nullptr);
        m_debitAccountButton->setEnabled(false);
        return;
    }
    m_debitAccountButton->setEnabled(true);
    if (model.value().payment() && m_checkboxButton) {
        m_checkboxButton->setText(
            LocalizedStrings::lookup(u"payment_details.metadata.update_template_checkbox"_s));
        m_checkboxButton->setChecked(false);
    }
    if (isAccountFixed(model)) {
        changeAccount(model.debitAccount());
        m_debitAccountButton->setEnabled(false);
    }
}

void PaymentMetadataViewController::reloadAccountsPopup()
{
    m_updatingControls = true;
    m_debitAccountButton->clear();
    m_accountNumberLabel->clear();
    m_accounts = usableAccounts(m_paymentViewModel ? m_paymentViewModel->context() : nullptr);
    for (DebitAccount *account : std::as_const(m_accounts))
        m_debitAccountButton->addItem(account->name().value_or(QString()));
    m_debitAccountButton->setCurrentIndex(-1);
    m_updatingControls = false;
    if (!m_paymentViewModel)
        return;
    DebitAccount *current = m_paymentViewModel->debitAccount();
    // A payment in an order or the archive keeps its account, even one no longer offered.
    if (current && !m_accounts.contains(current) && isAccountFixed(*m_paymentViewModel)) {
        m_accounts.prepend(current);
        m_updatingControls = true;
        m_debitAccountButton->insertItem(0, current->name().value_or(QString()));
        m_updatingControls = false;
    }
    if (current && m_accounts.contains(current)) {
        changeAccount(current);
        return;
    }
    if (m_paymentViewModel->value().isTemplate())
        return;
    changeAccount(nullptr);
    if (m_delegate)
        m_delegate->reloadPaymentTypeForm();
}

void PaymentMetadataViewController::accountsDidChange(const platform::ObjectsChange &change)
{
    // A fixed account (template, payment order, archive) stays as it is.
    if (!m_debitAccountButton->isEnabled())
        return;
    const auto isAccount = [](platform::ManagedObject *object) {
        return dynamic_cast<DebitAccount *>(object) != nullptr;
    };
    // A payment given to an account changes the account too; only what the popup shows counts.
    const auto isShownChange = [&change, &isAccount](platform::ManagedObject *object) {
        if (!isAccount(object))
            return false;
        const QVariantMap previous = change.previousValues.value(object);
        return std::ranges::any_of(
            QStringList{u"name"_s, u"number"_s, u"isActive"_s, u"isDone"_s},
            [&previous](const QString &key) { return previous.contains(key); });
    };
    if (std::ranges::any_of(change.inserted, isAccount) ||
        std::ranges::any_of(change.updated, isShownChange) ||
        std::ranges::any_of(change.deleted, isAccount))
        reloadAccountsPopup();
}

void PaymentMetadataViewController::setAccountUndoably(DebitAccount *account)
{
    PaymentViewModel *model = m_paymentViewModel;
    DebitAccount *previous = model ? model->debitAccount() : nullptr;
    changeAccount(account);
    if (m_delegate)
        m_delegate->reloadPaymentTypeForm();
    if (model && model->undoManager()) {
        // The account itself, not its place in the popup: two accounts may share a name.
        QPointer<PaymentMetadataViewController> self(this);
        model->undoManager()->registerUndo(this, [self, previous] {
            if (self)
                self->setAccountUndoably(self->m_accounts.contains(previous) ? previous : nullptr);
        });
    }
}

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

void PaymentMetadataViewController::dateDidChange()
{
    const PaymentViewModel *model = m_paymentViewModel;
    if (!model || model->value().isTemplate())
        return;
    const DebitAccount *account = model->debitAccount();
    const QString iid = account ? account->iid().value_or(QString()) : QString();
    const QDateTime date = m_executionDatePicker->date().startOfDay();
    // The check warns only, as the date is chosen; past and weekend dates are also the
    // validator's errors when the payment is saved.
    if (isWeekend(date)) {
        m_executionDatePicker->setHint(
            Hint{Hint::State::warning,
                 LocalizedStrings::lookup(u"create_payments.error.weekend_date"_s)});
        return;
    }
    if (const std::optional<QString> holiday = isBankHoliday(date, iid, model->type())) {
        const QString key = u"holiday."_s + *holiday;
        m_executionDatePicker->setHint(
            Hint{Hint::State::warning,
                 LocalizedStrings::formatValue(u"payments_details.bank_holiday_warning"_s,
                                               LocalizedStrings::lookup(key))});
        return;
    }
    std::optional<qint64> allowed;
    if (platform::ObjectContext *masterData = masterDataViewContext()) {
        const auto value =
            ConfigurationEntity::intValue(u"executionDateValidity"_s, iid, *masterData);
        if (value)
            allowed = *value;
    }
    if (allowed && *allowed < wholeDays(date, platform::Clock::now())) {
        m_executionDatePicker->setHint(
            Hint{Hint::State::warning,
                 LocalizedStrings::formatInt(u"payments_details.bank_allowed_days"_s, *allowed)});
        return;
    }
    m_executionDatePicker->setHint(std::nullopt);
}

void PaymentMetadataViewController::refreshExecutionDate()
{
    if (!m_paymentViewModel)
        return;
    const QDateTime date = m_paymentViewModel->executionDate();
    if (!date.isValid())
        return;
    m_updatingControls = true;
    m_executionDatePicker->setDate(date.date());
    m_updatingControls = false;
}

void PaymentMetadataViewController::unbind(bool forget)
{
    m_currencyHandler->setViewModel(nullptr);
    const auto bindings = findChildren<FieldBinding *>();
    qDeleteAll(bindings);
    delete m_modelScope;
    m_modelScope = new QObject(this);
    if (forget && m_paymentViewModel && m_paymentViewModel->undoManager())
        m_paymentViewModel->undoManager()->removeAllActions(this);
}

void PaymentMetadataViewController::watchAccountingTextLength(PaymentViewModel &model)
{
    const auto check = [this](const auto &) { checkAccountingTextLength(); };
    model.accountingTextChanged()->add(m_modelScope, check);
    model.executionDateChanged()->add(m_modelScope, check);
    model.debitAccountChanged()->add(m_modelScope, check);
    model.currencyCodeChanged()->add(m_modelScope, check);
    model.firstNumberChanged()->add(m_modelScope, check);
    model.secondNumberChanged()->add(m_modelScope, check);
    model.rawTypeChanged()->add(m_modelScope, check);
    // A red slip through a bank goes into another record than one to a postal account: the
    // bank's address decides.
    const auto watchSecondAddress = [this, check] {
        delete m_secondAddressScope;
        auto *scope = new QObject(m_modelScope);
        m_secondAddressScope = scope;
        AddressViewModel *address =
            m_paymentViewModel ? m_paymentViewModel->secondAddress() : nullptr;
        if (!address)
            return;
        for (const auto &changes :
             {address->nameChanged(), address->streetChanged(), address->buildingNoChanged(),
              address->postalCodeChanged(), address->cityChanged()})
            changes->add(scope, check);
    };
    watchSecondAddress();
    model.secondAddressChanged()->add(m_modelScope, [this, watchSecondAddress](const auto &) {
        // Later: an event may not be subscribed to while it notifies.
        QTimer::singleShot(0, m_modelScope, [this, watchSecondAddress] {
            watchSecondAddress();
            checkAccountingTextLength();
        });
    });
    checkAccountingTextLength();
}

void PaymentMetadataViewController::checkAccountingTextLength()
{
    const PaymentViewModel *model = m_paymentViewModel;
    const std::optional<DTARecordType> record =
        model ? PaymentValidator::dtaRecord(*model, ExternalDataIBANFormatsProvider::shared())
              : std::nullopt;
    if (!record) {
        m_accountingTextField->setHint(std::nullopt);
        return;
    }
    // Judged on what the field shows, also while it is being typed, as the record will hold it.
    const QString written = sanitizedPaymentText(AccountingTextTransformer::expandWildcards(
        m_accountingTextManager->text(), model->executionDate()));
    const qsizetype width = dtaAccountingTextWidth(*record);
    if (written.size() <= width) {
        m_accountingTextField->setHint(std::nullopt);
        return;
    }
    m_accountingTextField->setHint(Hint{
        Hint::State::warning, LocalizedStrings::formatInt(
                                  u"payment_details.metadata.accounting_text_shortened"_s, width)});
}

void PaymentMetadataViewController::rebind()
{
    unbind(false);
    if (m_paymentViewModel)
        bind(*m_paymentViewModel);
}

QList<WildcardToken> PaymentMetadataViewController::accountingTextTokens()
{
    return {WildcardToken::month(),     WildcardToken::quarter(),     WildcardToken::year(),
            WildcardToken::prevMonth(), WildcardToken::prevQuarter(), WildcardToken::prevYear(),
            WildcardToken::nextMonth(), WildcardToken::nextQuarter(), WildcardToken::nextYear()};
}

QString PaymentMetadataViewController::invoiceDateFormat()
{
    return u"dd.MM.yyyy"_s;
}

void PaymentMetadataViewController::showAccountingText(const QString &text)
{
    m_accountingTextManager->setText(text);
}

void PaymentMetadataViewController::accountingTextEdited()
{
    // Only the user's typing asks, and only while the field holds one piece of text.
    if (!m_accountingTextField->hasFocus())
        return;
    const QList<WildcardTokensFieldManager::Token> pieces = m_accountingTextField->objectValue();
    QStringList completions;
    if (pieces.size() == 1 &&
        pieces.first().kind == WildcardTokensFieldManager::Token::Kind::string) {
        m_accountingTextCompletion.setContext(m_paymentViewModel ? m_paymentViewModel->context()
                                                                 : nullptr);
        completions = m_accountingTextCompletion.completions(pieces.first().text);
    }
    static_cast<QStringListModel *>(m_accountingTextCompleter->model())->setStringList(completions);
    if (completions.isEmpty())
        m_accountingTextCompleter->popup()->hide();
    else
        m_accountingTextCompleter->complete(m_accountingTextField->cursorRect());
}

void PaymentMetadataViewController::changeAccountingText(const QString &text, bool updateField)
{
    if (PaymentViewModel *model = m_paymentViewModel; model && model->accountingText() != text) {
        const QString previous = model->accountingText();
        if (model->undoManager()) {
            QPointer<PaymentMetadataViewController> self(this);
            model->undoManager()->registerUndo(this, [self, previous] {
                if (self)
                    self->changeAccountingText(previous, true);
            });
        }
        model->setAccountingText(text);
    }
    if (updateField)
        showAccountingText(text);
}

void PaymentMetadataViewController::showInvoiceDate()
{
    const std::optional<QDate> date =
        m_paymentViewModel ? m_paymentViewModel->invoiceDate() : std::nullopt;
    m_invoiceDateField->setText(date ? date->toString(invoiceDateFormat()) : QString());
    m_invoiceDateField->setHint(std::nullopt);
}

void PaymentMetadataViewController::changeInvoiceDate(std::optional<QDate> date, bool updateField)
{
    if (PaymentViewModel *model = m_paymentViewModel; model && model->invoiceDate() != date) {
        const std::optional<QDate> previous = model->invoiceDate();
        if (model->undoManager()) {
            QPointer<PaymentMetadataViewController> self(this);
            model->undoManager()->registerUndo(this, [self, previous] {
                if (self)
                    self->changeInvoiceDate(previous, true);
            });
        }
        model->setInvoiceDate(date);
    }
    if (updateField)
        showInvoiceDate();
}

void PaymentMetadataViewController::chooseInvoiceDate(QDate date)
{
    m_invoiceDateField->setText(date.toString(invoiceDateFormat()));
    invoiceDateDidEndEditing();
}

void PaymentMetadataViewController::invoiceDateDidEndEditing()
{
    const QString text = m_invoiceDateField->text().trimmed();
    if (text.isEmpty()) {
        changeInvoiceDate(std::nullopt, false);
        m_invoiceDateField->setHint(std::nullopt);
        return;
    }
    const QDate date = QDate::fromString(text, invoiceDateFormat());
    if (!date.isValid()) {
        // Refused: the model keeps its date and the field its text until it is corrected.
        m_invoiceDateField->setHint(
            Hint{Hint::State::error,
                 LocalizedStrings::lookup(u"payment_details.metadata.invoice_date"_s) + u' ' +
                     invoiceDateFormat()});
        return;
    }
    m_invoiceDateField->setHint(std::nullopt);
    changeInvoiceDate(date, false);
}

QStringList PaymentMetadataViewController::tagCompletions(const QString &substring) const
{
    platform::ObjectContext *context = m_paymentViewModel ? m_paymentViewModel->context() : nullptr;
    if (!context)
        return {};
    const QStringList entered = tagsOf(m_tagsField->objectValue());
    platform::FetchRequest request = Tag::fetchRequest();
    request.predicate = platform::Predicate::format(
        u"stringValue beginsWith[c] %@ and not (%@ contains stringValue)"_s, substring, entered);
    QStringList completions;
    if (const auto fetched = context->fetch(request)) {
        for (platform::ManagedObject *object : *fetched) {
            if (const auto *tag = dynamic_cast<Tag *>(object))
                completions.append(tag->stringValue().value_or(QString()));
        }
    }
    return completions;
}

void PaymentMetadataViewController::showTags(const QStringList &tags)
{
    m_showingTags = true;
    m_tagsField->setObjectValue(tagTokens(tags));
    m_showingTags = false;
}

void PaymentMetadataViewController::tagsTextEdited()
{
    if (m_showingTags)
        return;
    const QList<TagPiece> pieces = m_tagsField->objectValue();
    const auto typedIndex = typedPieceAt(pieces, m_tagsField->caretPosition());
    const QString typed = typedIndex ? pieces.at(*typedIndex).text.trimmed() : QString();
    const QStringList completions = typed.isEmpty() ? QStringList() : tagCompletions(typed);
    static_cast<QStringListModel *>(m_tagsCompleter->model())->setStringList(completions);
    if (completions.isEmpty())
        m_tagsCompleter->popup()->hide();
    else
        m_tagsCompleter->complete(m_tagsField->cursorRect());
}

void PaymentMetadataViewController::tagsDidEndEditing()
{
    if (!m_paymentViewModel)
        return;
    const QStringList tags = tagsOf(tokenizedTags(m_tagsField->objectValue()));
    if (tags != m_paymentViewModel->tags())
        m_paymentViewModel->setTags(tags);
    showTags(tags);
}

void PaymentMetadataViewController::updateSearchVisibility()
{
    const bool shown =
        m_isTypeChangable && m_paymentViewModel && !m_paymentViewModel->value().isTemplate();
    m_searchField->setVisible(shown);
    if (!shown)
        closeTemplatesList();
}

void PaymentMetadataViewController::searchTextEdited(const QString &text)
{
    m_foundTemplates = searchTemplates(
        text.trimmed(), m_paymentViewModel ? m_paymentViewModel->context() : nullptr);
    m_templatesList->clear();
    for (const PaymentTemplate *paymentTemplate : std::as_const(m_foundTemplates))
        m_templatesList->addItem(templateSearchLine(*paymentTemplate));
    m_templatesList->setVisible(!m_foundTemplates.isEmpty());
    // The first match is what Return takes; the arrows choose another.
    m_templateRowChosen = false;
    if (!m_foundTemplates.isEmpty())
        m_templatesList->setCurrentRow(0);
}

void PaymentMetadataViewController::searchReturnPressed()
{
    const int row = m_templatesList->isVisible() ? m_templatesList->currentRow() : -1;
    const bool hasRow = row >= 0 && row < m_foundTemplates.size();
    // A template chosen with the arrows goes before a code line the text may also be.
    if (hasRow && m_templateRowChosen) {
        selectTemplate(m_foundTemplates.at(row));
        return;
    }
    if (applySearchCodeLine())
        return;
    if (hasRow)
        selectTemplate(m_foundTemplates.at(row));
}

bool PaymentMetadataViewController::applySearchCodeLine()
{
    if (!m_paymentViewModel)
        return false;
    const auto report = templateReportAfterEditing(
        m_searchField->text().trimmed(), m_paymentViewModel->context(), m_foundTemplates.isEmpty());
    if (!report)
        return false;
    // The line is in the form now; left in the field, leaving the field would apply it again.
    m_searchField->clear();
    templatesSearchDidChoose(*report);
    return true;
}

bool PaymentMetadataViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Return makes the typed text a tag; only with nothing typed does it reach the window.
    if (watched == m_tagsField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const QList<TagPiece> pieces = m_tagsField->objectValue();
        const bool typed = std::any_of(pieces.cbegin(), pieces.cend(), [](const TagPiece &piece) {
            return piece.kind == TagPiece::Kind::string && !piece.text.trimmed().isEmpty();
        });
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && typed) {
            m_tagsCompleter->popup()->hide();
            tagsDidEndEditing();
            m_tagsField->setCaretPosition(int(m_tagsField->objectValue().size()));
            return true;
        }
    }
    // A code line pasted is taken when the field is left by Tab or a click, as by Return.
    if (watched == m_searchField && event->type() == QEvent::FocusOut)
        applySearchCodeLine();
    if (watched == m_searchField && event->type() == QEvent::KeyPress &&
        m_templatesList->isVisible()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int count = m_templatesList->count();
            int row = m_templatesList->currentRow() + (key == Qt::Key_Down ? 1 : -1);
            row = std::clamp(row, 0, count - 1);
            m_templatesList->setCurrentRow(row);
            m_templateRowChosen = true;
            return true;
        }
        if (key == Qt::Key_Escape) {
            closeTemplatesList();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaymentMetadataViewController::closeTemplatesList()
{
    m_templatesList->hide();
    m_templatesList->clear();
    m_foundTemplates.clear();
}

void PaymentMetadataViewController::selectTemplate(PaymentTemplate *paymentTemplate)
{
    if (!paymentTemplate)
        return;
    PaymentViewModel *model = m_paymentViewModel;
    // A cash transfer is no type of the popup: the payment keeps its own.
    const std::optional<PaymentViewType> type =
        fromRawValue<PaymentViewType>(paymentTemplate->rawViewType());
    if (type && (!model || *type != model->type()) && m_types.contains(*type))
        changeType(static_cast<int>(m_types.indexOf(*type)), true, true);
    if (model) {
        model->fill(*paymentTemplate, PaymentViewModel::TemplateFilling::all);
        if (const QString reference = paymentTemplate->referenceNumber().value_or(QString());
            !reference.isEmpty())
            model->setReferenceNumber(reference);
    }
    closeTemplatesList();
    reloadAccountsPopup();
    rebind();
    didApplyTemplate(paymentTemplate);
}

void PaymentMetadataViewController::templatesSearchDidChoose(const TemplateSearchReport &report)
{
    const std::optional<CodeLineParser::Code> code = report.code.code();
    if (!code)
        return;
    PaymentViewType type = PaymentViewType::orange;
    switch (code->kind) {
    case CodeLineParser::Code::Kind::orange:
        type = PaymentViewType::orange;
        break;
    case CodeLineParser::Code::Kind::red:
        type = PaymentViewType::red;
        break;
    case CodeLineParser::Code::Kind::national:
        type = PaymentViewType::national;
        break;
    case CodeLineParser::Code::Kind::qr:
        type = PaymentViewType::qr;
        break;
    case CodeLineParser::Code::Kind::international:
        type = PaymentViewType::international;
        break;
    }
    PaymentViewModel *model = m_paymentViewModel;
    if ((!model || model->type() != type) && m_types.contains(type))
        changeType(static_cast<int>(m_types.indexOf(type)), true, true);
    if (model) {
        if (report.paymentTemplate) {
            // -1 stands for everything.
            const auto filling =
                report.fillingType < 0
                    ? PaymentViewModel::TemplateFillingType(PaymentViewModel::TemplateFilling::all)
                    : PaymentViewModel::TemplateFillingType::fromInt(report.fillingType);
            model->fill(*report.paymentTemplate, filling);
        }
        code->apply(*model);
        rebind();
        // The currency popup follows a currency the code brought.
        m_currencyHandler->selectCurrentCurrency();
    }
    reloadAccountsPopup();
    closeTemplatesList();
    didApplyTemplate(report.paymentTemplate);
    // The amount is what the user types next.
    QTimer::singleShot(0, m_amountField, [field = QPointer<QLineEdit>(m_amountField)] {
        if (field)
            field->setFocus();
    });
}

void PaymentMetadataViewController::didApplyTemplate(PaymentTemplate *paymentTemplate)
{
    // Sent with the model, so that an observer can tell which payment was filled.
    platform::NotificationCenter::defaultCenter().post(
        u"PaymentMetadataViewControllerDidSelectTemplate"_s, m_paymentViewModel.data());
    m_selectedTemplate = paymentTemplate;
    updateTemplateCheckbox();
}

} // namespace tarnwick
