#include "redpaymenttypeviewcontroller.h"

#include "ibanconversioncontroller.h"
#include "messagelinevalidator.h"

#include <rules/messagelinelength.h>
#include <rules/paymentviewmodel.h>

#include <model/debitaccount.h>
#include <resources/localizedstrings.h>
#include <rules/ibanformatter.h>
#include <ui/baseformatter.h>
#include <ui/errortextfield.h>
#include <ui/formattervalidator.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

int messageLineLength(const PaymentViewModel &model)
{
    const DebitAccount *account = model.debitAccount();
    return maxMessageLineLength(PaymentViewType::red,
                                account ? debitAccountFormat(account->rawFormat()) : std::nullopt);
}

// Ends the editing of the IBAN field as typed: its text may be no IBAN yet, and it is checked
// only when the payment is saved.
class IBANEditingEnd final : public QObject {
public:
    IBANEditingEnd(QLineEdit *field, std::function<void()> ended)
        : QObject(field)
        , m_ended(std::move(ended))
    {
        connect(field, &QLineEdit::textEdited, this, [this] { m_edited = true; });
        field->installEventFilter(this);
    }

protected:
    // Not `returnPressed` or `editingFinished`: the formatter holds them back for a text that
    // is no IBAN.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut && m_edited)
            end();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                end();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void end()
    {
        m_edited = false;
        m_ended();
    }

    std::function<void()> m_ended;
    bool m_edited = false;
};

} // namespace

RedPaymentTypeViewController::RedPaymentTypeViewController(QWidget *parent)
    : PaymentTypeViewController(parent)
    , m_isSalaryCheckbox(
          new QCheckBox(LocalizedStrings::lookup(u"create_payments.is_salary"_s), this))
    , m_ibanNumberField(new ErrorTextField(this))
    , m_euroSignView(new QLabel(u"\u20AC"_s, this))
    , m_ibanInfoButton(new QPushButton(u"i"_s, this))
{
    setAddressTitles(LocalizedStrings::lookup(u"create_payments.first_address"_s),
                     LocalizedStrings::lookup(u"create_payments.second_address"_s));
    setAddressParties(LocalizedStrings::lookup(u"import_csv.party.creditor"_s),
                      LocalizedStrings::lookup(u"import_csv.party.final_beneficiary"_s));
    QGridLayout *grid = extraLayout();
    grid->addWidget(new QLabel(LocalizedStrings::lookup(u"create_payments.account"_s), this), 0, 0);
    grid->addWidget(m_ibanNumberField, 0, 1);
    grid->addWidget(m_ibanInfoButton, 0, 2);
    m_ibanInfoButton->setObjectName(u"ibanInfoButton"_s);
    connect(m_ibanInfoButton, &QPushButton::clicked, this,
            [this] { IBANConversionHintViewController::showBelow(m_ibanInfoButton, this); });
    grid->addWidget(new QLabel(LocalizedStrings::lookup(u"create_payments.message"_s), this), 1, 0);
    addMessageFields(1, 4);
    grid->addWidget(m_isSalaryCheckbox, 5, 1);
    grid->addWidget(m_euroSignView, 5, 0);
    m_euroSignView->hide();
    // Grouped and upper-cased while typed; any text is taken, the check comes with the save.
    FormatterValidator::attach(m_ibanNumberField,
                               std::make_unique<IBANFormatter>(QStringList{u"CH"_s, u"LI"_s}));
    new IBANEditingEnd(m_ibanNumberField, [this] { setIBAN(m_ibanNumberField->text(), false); });
    connect(m_isSalaryCheckbox, &QCheckBox::clicked, this, [this](bool checked) {
        if (paymentViewModel())
            paymentViewModel()->setIsSalary(checked);
    });
}

void RedPaymentTypeViewController::showIBANConversion()
{
    if (window() == this || !window()->isVisible())
        return;
    auto *conversion = new IBANConversionController;
    conversion->setCompletion(
        [form = QPointer(this), sheet = QPointer(conversion)](const QString &iban) {
            if (form)
                form->setIBAN(iban, true);
            if (sheet)
                sheet->cancelOperation();
        });
    conversion->beginSheet(window());
}

QWidget *RedPaymentTypeViewController::lastKeyView() const
{
    return m_isSalaryCheckbox;
}

void RedPaymentTypeViewController::clearErrors()
{
    PaymentTypeViewController::clearErrors();
    m_ibanNumberField->setHint(std::nullopt);
}

void RedPaymentTypeViewController::showError(PaymentValidator::Error error)
{
    PaymentTypeViewController::showError(error);
    const auto mark = [this](const QString &key) {
        m_ibanNumberField->setHint(Hint{Hint::State::error, LocalizedStrings::lookup(key)});
    };
    if (error == PaymentValidator::Error::secondNumberInvalid)
        mark(u"debit_account.account_number.is_invalid"_s);
    else if (error == PaymentValidator::Error::secondNumberEmpty)
        mark(u"create_payments.error.red.iban_undefined"_s);
}

void RedPaymentTypeViewController::setIBAN(const QString &iban, bool updateField)
{
    PaymentViewModel *model = paymentViewModel();
    if (!model)
        return;
    const QString previous = model->secondNumber();
    registerUndo<RedPaymentTypeViewController>(
        [previous](RedPaymentTypeViewController &form) { form.setIBAN(previous, true); });
    withoutUndo(*model, [&] { model->setSecondNumber(iban); });
    if (updateField)
        m_ibanNumberField->setText(groupIBAN(iban));
}

void RedPaymentTypeViewController::bind(PaymentViewModel &model)
{
    PaymentTypeViewController::bind(model);
    m_isSalaryCheckbox->setChecked(model.isSalary());
    model.isSalaryChanged()->add(modelScope(), [this](const ValueChange<bool> &change) {
        m_isSalaryCheckbox->setChecked(change.newValue);
    });
    model.messageChanged()->add(modelScope(), [this](const auto &) {
        if (paymentViewModel())
            fillMessageFields(*paymentViewModel());
    });
    model.currencyCodeChanged()->add(modelScope(), [this](const auto &) { updateEuroSign(); });
}

void RedPaymentTypeViewController::update(PaymentViewModel &model)
{
    PaymentTypeViewController::update(model);
    const int limit = messageLineLength(model);
    for (ErrorTextField *field : messageFields())
        MessageLineValidator::attach(field, limit);
    fillMessageFields(model);
    updateEuroSign();
    m_ibanNumberField->setText(groupIBAN(model.secondNumber()));
}

void RedPaymentTypeViewController::updateEuroSign()
{
    const PaymentViewModel *model = paymentViewModel();
    m_euroSignView->setVisible(model && model->currencyCode().toLower() == u"eur"_s);
}

} // namespace tarnwick
