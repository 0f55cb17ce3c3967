#include "newpaymentspreferencesviewcontroller.h"

#include <rules/defaultexecutiondate.h>
#include <model/newpaymentdefaults.h>
#include <model/notificationsettings.h>

#include <model/kindlists.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/radiobuttonshandler.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// The banking-day choices in the order of their popup.
constexpr std::array<BankingDayPreferences, 2> bankingDayChoices = {BankingDayPreferences::previous,
                                                                    BankingDayPreferences::next};

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

/// The number typed in \a field, \a fallback when it is none; kept within the day offsets the
/// date rules can represent.
qint64 typedNumber(const QLineEdit *field, qint64 fallback)
{
    bool ok = false;
    const qint64 number = field->text().trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    return std::clamp(number, -maximumDayOffset, maximumDayOffset);
}

QLabel *title(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

} // namespace

NewPaymentsPreferencesViewController::NewPaymentsPreferencesViewController(QWidget *parent)
    : QWidget(parent)
{
    createControls();
    layOut();
    showStoredValues();
}

QList<QRadioButton *> NewPaymentsPreferencesViewController::executionDateButtons() const
{
    return {m_lastDayUsed, m_todayPlus, m_dayOfMonth, m_lastDayOfMonth};
}

void NewPaymentsPreferencesViewController::createControls()
{
    m_lastDebitAccount =
        new QRadioButton(LocalizedStrings::preferencesNewPaymentDebitAccountLast(), this);
    m_defaultDebitAccount =
        new QRadioButton(LocalizedStrings::preferencesNewPaymentDebitAccountDefault(), this);
    m_lastPaymentType =
        new QRadioButton(LocalizedStrings::preferencesNewPaymentPaymentTypeLast(), this);
    m_thisPaymentType =
        new QRadioButton(LocalizedStrings::preferencesNewPaymentPaymentTypeThis(), this);
    m_paymentType = new QComboBox(this);
    for (const PaymentViewType type : selectablePaymentViewTypes)
        m_paymentType->addItem(LocalizedStrings::lookup(paymentViewTypeTitleKey(type)),
                               qint32(type));
    m_lastDayUsed =
        new QRadioButton(LocalizedStrings::preferencesNewPaymentExecutionDateLast(), this);
    m_todayPlus =
        new QRadioButton(LocalizedStrings::preferencesNewPaymentExecutionDateTodayPlus(), this);
    m_dayOfMonth =
        new QRadioButton(LocalizedStrings::preferencesNewPaymentExecutionDateDayOfMonth(), this);
    m_lastDayOfMonth = new QRadioButton(
        LocalizedStrings::preferencesNewPaymentExecutionDateLastDayOfMonth(), this);
    m_todayPlusField = new QLineEdit(this);
    m_dayOfMonthField = new QLineEdit(this);
    for (QLineEdit *field : {m_todayPlusField, m_dayOfMonthField})
        field->setMaximumWidth(60);
    m_checkbox =
        new QCheckBox(LocalizedStrings::preferencesNewPaymentExecutionDateCheckbox(), this);
    m_bankingDayPopUp = new QComboBox(this);
    m_bankingDayPopUp->addItem(
        LocalizedStrings::preferencesNewPaymentExecutionDateCheckboxPrevious());
    m_bankingDayPopUp->addItem(LocalizedStrings::preferencesNewPaymentExecutionDateCheckboxNext());
    m_accountingNumber = new QLineEdit(this);

    m_debitAccountHandler = new TwoButtonsHandler(this);
    m_debitAccountHandler->setB1(m_lastDebitAccount);
    m_debitAccountHandler->setB2(m_defaultDebitAccount);
    m_paymentTypeHandler = new TwoButtonsHandler(this);
    m_paymentTypeHandler->setB1(m_lastPaymentType);
    m_paymentTypeHandler->setB2(m_thisPaymentType);
    m_executionDatesHandler = new ExecutionDateButtonsHandler(m_lastDayUsed, m_todayPlus,
                                                              m_dayOfMonth, m_lastDayOfMonth, this);
}

void NewPaymentsPreferencesViewController::layOut()
{
    auto *layout = new QGridLayout(this);
    int row = 0;
    layout->addWidget(title(LocalizedStrings::preferencesNewPaymentDebitAccount(), this), row, 0,
                      Qt::AlignRight);
    layout->addWidget(m_lastDebitAccount, row++, 1);
    layout->addWidget(m_defaultDebitAccount, row++, 1);

    layout->addWidget(title(LocalizedStrings::preferencesNewPaymentPaymentType(), this), row, 0,
                      Qt::AlignRight);
    layout->addWidget(m_lastPaymentType, row++, 1);
    auto *thisType = new QHBoxLayout;
    thisType->addWidget(m_thisPaymentType);
    thisType->addWidget(m_paymentType);
    thisType->addStretch();
    layout->addLayout(thisType, row++, 1);

    layout->addWidget(title(LocalizedStrings::preferencesNewPaymentExecutionDate(), this), row, 0,
                      Qt::AlignRight);
    layout->addWidget(m_lastDayUsed, row++, 1);
    auto *todayPlus = new QHBoxLayout;
    todayPlus->addWidget(m_todayPlus);
    todayPlus->addWidget(m_todayPlusField);
    todayPlus->addWidget(
        title(LocalizedStrings::preferencesNewPaymentExecutionDateTodayPlusDays(), this));
    todayPlus->addStretch();
    layout->addLayout(todayPlus, row++, 1);
    auto *dayOfMonth = new QHBoxLayout;
    dayOfMonth->addWidget(m_dayOfMonth);
    dayOfMonth->addWidget(m_dayOfMonthField);
    dayOfMonth->addStretch();
    layout->addLayout(dayOfMonth, row++, 1);
    layout->addWidget(m_lastDayOfMonth, row++, 1);
    auto *bankingDay = new QHBoxLayout;
    bankingDay->addWidget(m_checkbox);
    bankingDay->addWidget(m_bankingDayPopUp);
    bankingDay->addWidget(
        title(LocalizedStrings::preferencesNewPaymentExecutionDateCheckboxSuffix(), this));
    bankingDay->addStretch();
    layout->addLayout(bankingDay, row++, 1);

    layout->addWidget(title(LocalizedStrings::preferencesNewPaymentAccountingNumber(), this), row,
                      0, Qt::AlignRight);
    layout->addWidget(m_accountingNumber, row++, 1);
    layout->setRowStretch(row, 1);
}

void NewPaymentsPreferencesViewController::showStoredValues()
{
    m_debitAccountHandler->setHandler(
        [this](QAbstractButton *button) { debitAccountSelected(button); });
    m_paymentTypeHandler->setHandler(
        [this](QAbstractButton *button) { paymentTypeSelected(button); });
    m_executionDatesHandler->setHandler(
        [this](QAbstractButton *button) { executionDateSelected(button); });

    // Selecting runs each group's handler, which writes the state shown back and enables the
    // controls that depend on it.
    m_debitAccountHandler->select(
        defaults().value<bool>(newPaymentDefaultKeys::useDefaultDebitAccount).value_or(false)
            ? m_defaultDebitAccount
            : m_lastDebitAccount);
    const qint64 rule =
        defaults().value<qint64>(executionDateKeys::useExecutionDateIndex).value_or(0);
    if (rule >= 0 && rule < executionDateButtons().size()) {
        m_executionDatesHandler->selectIndex(int(rule));
    } else {
        // A rule this pane does not offer stays stored as it is, with no button on.
        for (QRadioButton *button : executionDateButtons())
            button->setChecked(false);
        m_todayPlusField->setEnabled(false);
        m_dayOfMonthField->setEnabled(false);
    }

    const std::optional<BankingDayPreferences> bankingDay = bankingDayPreferences();
    m_checkbox->setChecked(bankingDay.has_value());
    m_bankingDayPopUp->setEnabled(bankingDay.has_value());

    const std::optional<qint32> fixedType = usePaymentType();
    const int typeIndex = fixedType ? m_paymentType->findData(*fixedType) : -1;
    m_paymentType->setCurrentIndex(std::max(typeIndex, 0));
    m_paymentTypeHandler->select(fixedType ? m_thisPaymentType : m_lastPaymentType);
    m_bankingDayPopUp->setCurrentIndex(bankingDay == BankingDayPreferences::next ? 1 : 0);

    m_todayPlusField->setText(QString::number(preferencesNewPaymentToday()));
    m_dayOfMonthField->setText(QString::number(preferencesNewPaymentDayOfMonth()));
    m_accountingNumber->setText(
        defaults().value<QString>(newPaymentDefaultKeys::accountingNumber).value_or(QString()));

    connect(m_checkbox, &QCheckBox::clicked, this,
            &NewPaymentsPreferencesViewController::checkboxAction);
    connect(m_bankingDayPopUp, &QComboBox::activated, this,
            &NewPaymentsPreferencesViewController::bankingDayAction);
    connect(m_paymentType, &QComboBox::activated, this,
            &NewPaymentsPreferencesViewController::paymentTypeAction);
    connect(m_todayPlusField, &QLineEdit::textChanged, this, [this] {
        defaults().setValue(executionDateKeys::today, typedNumber(m_todayPlusField, 0));
    });
    connect(m_dayOfMonthField, &QLineEdit::textChanged, this, [this] {
        defaults().setValue(executionDateKeys::dayOfMonth, typedNumber(m_dayOfMonthField, 1));
    });
    connect(m_accountingNumber, &QLineEdit::textChanged, this, [](const QString &text) {
        defaults().setValue(newPaymentDefaultKeys::accountingNumber, text);
    });
}

void NewPaymentsPreferencesViewController::debitAccountSelected(QAbstractButton *button)
{
    defaults().setValue(newPaymentDefaultKeys::useDefaultDebitAccount,
                        button == m_defaultDebitAccount);
}

void NewPaymentsPreferencesViewController::paymentTypeSelected(QAbstractButton *button)
{
    const bool fixed = button == m_thisPaymentType;
    if (fixed)
        storePaymentType();
    else
        defaults().remove(newPaymentDefaultKeys::usePaymentType);
    m_paymentType->setEnabled(fixed);
}

void NewPaymentsPreferencesViewController::executionDateSelected(QAbstractButton *button)
{
    const qsizetype rule = executionDateButtons().indexOf(qobject_cast<QRadioButton *>(button));
    if (rule < 0)
        return;
    defaults().setValue(executionDateKeys::useExecutionDateIndex, qint64(rule));
    m_dayOfMonthField->setEnabled(rule == 2);
    m_todayPlusField->setEnabled(rule == 1);
}

void NewPaymentsPreferencesViewController::checkboxAction()
{
    if (m_checkbox->isChecked())
        bankingDayAction();
    else
        defaults().remove(executionDateKeys::bankingDayPreferences);
    m_bankingDayPopUp->setEnabled(bankingDayPreferences().has_value());
}

void NewPaymentsPreferencesViewController::bankingDayAction()
{
    const int index = std::clamp(m_bankingDayPopUp->currentIndex(), 0, 1);
    defaults().setValue(executionDateKeys::bankingDayPreferences,
                        qint64(bankingDayChoices[std::size_t(index)]));
}

void NewPaymentsPreferencesViewController::paymentTypeAction()
{
    storePaymentType();
}

void NewPaymentsPreferencesViewController::storePaymentType()
{
    // The stored value is the type itself, not the popup position: the cash form is not offered.
    defaults().setValue(newPaymentDefaultKeys::usePaymentType,
                        m_paymentType->currentData().value<qint32>());
}

} // namespace tarnwick
