#include "choosedateviewcontroller.h"

#include <model/newpaymentdefaults.h>
#include <platform/clock.h>
#include <resources/localizedstrings.h>
#include <rules/bankholidays.h>
#include <ui/dateeditformat.h>
#include <ui/datefieldtyping.h>
#include <ui/datepickerpopover.h>
#include <ui/windowkeys.h>

#include <QDateEdit>
#include <QToolButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

AlertDescription refusal(const QString &messageKey, const QString &informativeKey)
{
    AlertDescription alert;
    alert.style = AlertDescription::Style::critical;
    alert.messageText = LocalizedStrings::lookup(messageKey);
    alert.informativeText = LocalizedStrings::lookup(informativeKey);
    alert.buttons = {LocalizedStrings::lookup(u"general.button.change"_s)};
    return alert;
}

} // namespace

ChooseDateViewController::ChooseDateViewController(QWidget *parent)
    : QWidget(parent)
{
    m_titleField = new QLabel(LocalizedStrings::lookup(u"changing_date.details.title"_s), this);
    m_titleField->setWordWrap(true);
    m_dateField = new QDateEdit(this);
    m_dateField->setObjectName(u"dateField"_s);
    m_dateField->setDisplayFormat(mediumDateEditFormat());
    DateFieldTyping::attach(m_dateField);
    m_cancelButton = new QPushButton(LocalizedStrings::lookup(u"general.button.cancel"_s), this);
    m_doneButton = new QPushButton(LocalizedStrings::lookup(u"general.button.ok"_s), this);
    m_doneButton->setDefault(true);
    // Return in the date takes it, as in a dialog; Escape cancels.
    WindowKeys::install(this, m_doneButton, m_cancelButton);
    connect(m_cancelButton, &QPushButton::clicked, this, &ChooseDateViewController::close);
    connect(m_doneButton, &QPushButton::clicked, this,
            &ChooseDateViewController::validateAndFinish);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_doneButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_titleField);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_dateField, 1);
    dateRow->addWidget(DatePickerPopover::makeCalendarButton(m_dateField, this));
    layout->addLayout(dateRow);
    layout->addLayout(buttons);
    setWindowTitle(LocalizedStrings::lookup(u"changing_date.title"_s));
    // Wide enough for its title beside the window manager's buttons, which would cut it.
    QFont titleFont = font();
    titleFont.setBold(true);
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 160);

    m_presentAlert = [this](const AlertDescription &alert, std::function<void(int)> answered) {
        QMessageBox *box = makeAlert(alert, this).release();
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)] {
            if (answered)
                answered(alertAnswer(*box));
        });
        box->open();
    };
    m_isHoliday = &isBankHoliday;
    prepareDate(platform::Clock::now());
}

void ChooseDateViewController::prepareDate(const QDateTime &proposed)
{
    m_time = proposed.time();
    m_dateField->setDate(proposed.date());
}

QDateTime ChooseDateViewController::date() const
{
    return QDateTime(m_dateField->date(), m_time);
}

void ChooseDateViewController::refocus()
{
    m_dateField->setFocus(Qt::OtherFocusReason);
}

void ChooseDateViewController::validateAndFinish()
{
    if (m_done)
        return;
    const QDateTime chosen = date();
    const QPointer<ChooseDateViewController> self(this);
    const auto refocusAfter = [self](int) {
        if (self)
            self->refocus();
    };
    // Today counts as not past, whatever the time of day.
    if (!m_allowDateInPast && chosen.date() < platform::Clock::now().date()) {
        m_presentAlert(refusal(u"main_window.change_date.invalid_date.title"_s,
                               u"create_payments.error.execution_date_in_past"_s),
                       refocusAfter);
        return;
    }
    // Banks execute nothing on a weekend, so not even orders already written may move there.
    if (chosen.date().dayOfWeek() >= Qt::Saturday) {
        m_presentAlert(refusal(u"main_window.change_date.weekend.title"_s,
                               u"main_window.change_date.weekend.description"_s),
                       refocusAfter);
        return;
    }
    std::optional<QString> holiday;
    for (const PaymentInfo &payment : std::as_const(m_payments)) {
        holiday = m_isHoliday(chosen, payment.iid, payment.type);
        if (holiday)
            break;
    }
    if (!holiday) {
        accept(Response::continueResponse);
        return;
    }
    AlertDescription warning;
    warning.style = AlertDescription::Style::warning;
    warning.messageText = LocalizedStrings::lookup(u"main_window.change_date.bank_holiday.title"_s);
    warning.informativeText = LocalizedStrings::mainWindowChangeDateBankHolidayDescription(
        LocalizedStrings::lookup(u"holiday."_s + *holiday));
    warning.buttons = {LocalizedStrings::lookup(u"general.button.change"_s),
                       LocalizedStrings::lookup(u"general.button.ignore"_s)};
    m_presentAlert(warning, [self](int button) {
        if (!self)
            return;
        if (button == 1)
            self->accept(Response::accepted);
        else
            self->refocus();
    });
}

void ChooseDateViewController::accept(Response response)
{
    const QDateTime chosen = date();
    saveLastExecutionDate(chosen);
    m_done = true;
    if (m_completion)
        m_completion(chosen);
    finish(response);
}

void ChooseDateViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChooseDateViewController::close()
{
    finish(Response::cancel);
}

void ChooseDateViewController::finish(Response response)
{
    m_done = true;
    if (auto finished = std::exchange(m_finished, {}))
        finished(response);
    QWidget::close();
}

} // namespace tarnwick
