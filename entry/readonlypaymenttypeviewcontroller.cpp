#include "readonlypaymenttypeviewcontroller.h"

#include <rules/addressviewmodel.h>
#include <rules/paymentviewmodel.h>

#include <model/debitaccount.h>
#include <resources/localizedstrings.h>
#include <rules/amountformatter.h>
#include <rules/postaccountnumberformatter.h>
#include <rules/textformatter.h>

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString readonlyAddressText(const AddressViewModel *address)
{
    if (!address)
        return u"\n"_s;
    QString street = address->street();
    if (!street.isEmpty() && !address->buildingNo().isEmpty())
        street += u' ';
    street += address->buildingNo();
    QString text = address->name();
    if (!street.isEmpty())
        text += u'\n' + street;
    text += u'\n';
    if (!address->postalCode().isEmpty())
        text += address->postalCode() + u' ';
    return text + address->city();
}

QString formattedText(const TextFormatter &formatter, const QVariant &value)
{
    return formatter.stringForObjectValue(value).value_or(QString());
}

QString postAccountText(const QString &number)
{
    const QString text = formattedText(PostAccountNumberFormatter(), QVariant(number));
    return text.isEmpty() ? number : text;
}

QLabel *makeReadonlyField(QWidget *parent)
{
    auto *field = new QLabel(parent);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return field;
}

ReadonlyPaymentTypeViewController::ReadonlyPaymentTypeViewController(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
    , m_extraLayout(new QGridLayout)
{
    m_fromAddressLabel =
        addField(LocalizedStrings::lookup(u"create_payments.from_address"_s), 0, 0);
    m_firstAddressLabel =
        addField(LocalizedStrings::lookup(u"create_payments.first_address"_s), 0, 1);
    m_secondAddressLabel =
        addField(LocalizedStrings::lookup(u"create_payments.second_address"_s), 0, 2);
    m_amountField = addField(LocalizedStrings::lookup(u"payment_details.metadata.amount"_s), 1, 0);
    m_messageLabel = addField(LocalizedStrings::lookup(u"create_payments.message"_s), 1, 1);
    m_messageLabel->setWordWrap(true);
    m_salaryTextLabel = new QLabel(LocalizedStrings::lookup(u"create_payments.is_salary"_s), this);
    m_grid->addWidget(m_salaryTextLabel, 2, 0);
    m_salaryTextLabel->hide();
    m_grid->addLayout(m_extraLayout, 3, 0, 1, 3);
    m_grid->setRowStretch(4, 1);
}

ReadonlyPaymentTypeViewController::~ReadonlyPaymentTypeViewController() = default;

QLabel *ReadonlyPaymentTypeViewController::addField(const QString &caption, int row, int column,
                                                    QGridLayout *grid)
{
    // Caption and field stay together in one box, so that hiding the box hides both.
    auto *box = new QWidget(this);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(new QLabel(caption, box));
    QLabel *field = makeReadonlyField(box);
    boxLayout->addWidget(field);
    (grid ? grid : m_grid)->addWidget(box, row, column);
    return field;
}

QWidget *ReadonlyPaymentTypeViewController::fieldBox(const QLabel *field)
{
    return field->parentWidget();
}

QLabel *ReadonlyPaymentTypeViewController::captionOf(const QLabel *field)
{
    return qobject_cast<QLabel *>(fieldBox(field)->layout()->itemAt(0)->widget());
}

void ReadonlyPaymentTypeViewController::setAddressTitles(const QString &first,
                                                         const QString &second)
{
    captionOf(m_firstAddressLabel)->setText(first);
    captionOf(m_secondAddressLabel)->setText(second);
}

PaymentViewModel *ReadonlyPaymentTypeViewController::paymentViewModel() const
{
    return m_paymentViewModel;
}

void ReadonlyPaymentTypeViewController::setPaymentViewModel(PaymentViewModel *model)
{
    m_paymentViewModel = model;
}

void ReadonlyPaymentTypeViewController::reload()
{
    PaymentViewModel *model = m_paymentViewModel;
    if (!model)
        return;
    const QString amount = formattedText(AmountFormatter(), QVariant::fromValue(model->amount()));
    m_amountField->setText(m_amountShowsCurrency && !model->currencyCode().isEmpty()
                               ? model->currencyCode() + u' ' + amount
                               : amount);

    AddressViewModel from(nullptr);
    DebitAccount *account = model->debitAccount();
    from.load(account ? account->address() : nullptr);
    m_fromAddressLabel->setText(addressText(&from));

    m_firstAddressLabel->setText(addressText(model->firstAddress()));
    m_secondAddressLabel->setText(addressText(model->secondAddress()));
    // Without a second address its caption would stand over nothing.
    const AddressViewModel *second = model->secondAddress();
    fieldBox(m_secondAddressLabel)->setHidden(!second || !second->hasContent());
    m_messageLabel->setText(model->message());
    m_salaryTextLabel->setVisible(model->isSalary());
}

void ReadonlyPaymentTypeViewController::useLightAppearance()
{
    // The slips are printed on white paper and keep that look in a dark desktop too.
    QPalette light = style()->standardPalette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::Base, Qt::white);
    setPalette(light);
    setAutoFillBackground(true);
}

void ReadonlyPaymentTypeViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarnwick
