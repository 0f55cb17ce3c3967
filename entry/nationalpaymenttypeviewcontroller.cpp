/*
 * Builds the form for a national payment and keeps its message fields, salary checkbox and bank
 * address in step with the payment. The constructor lays out widgets that live as long as the
 * form, while bind ties them to one model through observers added under modelScope. Edits of the
 * checkbox go to the model from the click handler, and changes of the model come back through
 * those observers. An IBAN change also triggers a lookup that can fill the bank's address.
 */
#include "nationalpaymenttypeviewcontroller.h"

#include "messagelinevalidator.h"

#include <rules/addressviewmodel.h>
#include <rules/messagelinelength.h>
#include <rules/paymentviewmodel.h>

#include <rules/codelineparser.h>
#include <rules/masterdatacontext.h>

#include <resources/localizedstrings.h>
#include <ui/baseformatter.h>
#include <ui/errortextfield.h>
#include <ui/formattervalidator.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace tarnwick {

NationalPaymentTypeViewController::NationalPaymentTypeViewController(QWidget *parent)
    : PaymentTypeViewController(parent)
    , m_isSalaryCheckbox(
          new QCheckBox(LocalizedStrings::lookup(u"create_payments.is_salary"_s), this))
{
    setAddressTitles(LocalizedStrings::lookup(u"create_payments.national.creditor"_s),
                     LocalizedStrings::lookup(u"create_payments.national.creditor_agent"_s));
    setAddressParties(LocalizedStrings::lookup(u"import_csv.party.creditor"_s),
                      LocalizedStrings::lookup(u"import_csv.party.bank"_s));
    QGridLayout *grid = extraLayout();
    grid->addWidget(
        new QLabel(LocalizedStrings::lookup(u"create_payments.national.message"_s), this), 0, 0);
    // The fields must exist before the loop below gives each one its length check. The header's
    // accessors read indexes 0 to 2 of the same list.
    addMessageFields(0, 3);
    // The limit holds whatever the debit account's format.
    for (ErrorTextField *field : messageFields())
        MessageLineValidator::attach(field,
                                     maxMessageLineLength(PaymentViewType::national, std::nullopt));
    grid->addWidget(m_isSalaryCheckbox, 3, 1);
    // A click is reported only when the user makes it, not when setChecked runs, so the updates
    // made in bind are not written back to the model.
    connect(m_isSalaryCheckbox, &QCheckBox::clicked, this, [this](bool checked) {
        if (paymentViewModel())
            paymentViewModel()->setIsSalary(checked);
    });
}

QWidget *NationalPaymentTypeViewController::lastKeyView() const
{
    return m_isSalaryCheckbox;
}

void NationalPaymentTypeViewController::bind(PaymentViewModel &model)
{
    PaymentTypeViewController::bind(model);
    // The observer below reports later changes only, so the present value is set by hand.
    m_isSalaryCheckbox->setChecked(model.isSalary());
    model.isSalaryChanged()->add(modelScope(), [this](const ValueChange<bool> &change) {
        m_isSalaryCheckbox->setChecked(change.newValue);
    });
    model.messageChanged()->add(modelScope(), [this](const auto &) {
        if (paymentViewModel())
            fillMessageFields(*paymentViewModel());
    });
    // The bank of a Swiss IBAN is known from its clearing number: an empty bank is filled in,
    // one the user typed is left alone.
    model.firstNumberChanged()->add(modelScope(), [this](const auto &) { fillBankFromIBAN(); });
}

void NationalPaymentTypeViewController::fillBankFromIBAN()
{
    PaymentViewModel *model = paymentViewModel();
    platform::ObjectContext *masterData = masterDataViewContext();
    // Without a model the bank is null too, so one test covers both and the model can be read
    // after it.
    AddressViewModel *bank = model ? model->secondAddress() : nullptr;
    if (!bank || bank->hasContent() || !masterData)
        return;
    (void)fillBankAddressFromIBAN(model->firstNumber(), *bank, *masterData);
}

void NationalPaymentTypeViewController::update(PaymentViewModel &model)
{
    PaymentTypeViewController::update(model);
    fillMessageFields(model);
}

} // namespace tarnwick
