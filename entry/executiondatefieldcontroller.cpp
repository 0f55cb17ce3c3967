#include "executiondatefieldcontroller.h"

#include "executiondatewarning.h"

#include <platform/calendarday.h>
#include <rules/paymentviewmodel.h>
#include <ui/errordatepicker.h>

namespace tarnwick {

ExecutionDateFieldController::ExecutionDateFieldController(QWidget *parent)
    : QObject(parent)
    , m_picker(new ErrorDatePicker(parent))
    , m_modelScope(new QObject(this))
{
    connect(m_picker, &QDateEdit::dateChanged, this, &ExecutionDateFieldController::dateEdited);
}

void ExecutionDateFieldController::setViewModel(PaymentViewModel *model)
{
    delete m_modelScope;
    m_modelScope = new QObject(this);
    m_model = model;
    if (!model)
        return;
    model->executionDateChanged()->add(m_modelScope, [this](const auto &) {
        showDate();
        checkDate();
    });
    showDate();
}

void ExecutionDateFieldController::checkDate()
{
    const PaymentViewModel *model = m_model;
    if (!model || model->value().isTemplate())
        return;
    m_picker->setHint(executionDateWarning(*model, platform::startOfCalendarDay(m_picker->date())));
}

void ExecutionDateFieldController::showDate()
{
    if (!m_model)
        return;
    const QDateTime date = m_model->executionDate();
    if (!date.isValid())
        return;
    m_showingDate = true;
    // The day the lists and the files show: the store gives the moment back in UTC.
    m_picker->setDate(platform::calendarDay(date));
    m_showingDate = false;
}

void ExecutionDateFieldController::dateEdited(QDate date)
{
    if (m_showingDate || !m_model)
        return;
    // A day is kept as its start where the user is, as the import keeps it: with the time of
    // another zone it would be another day there.
    m_model->setExecutionDate(platform::startOfCalendarDay(date));
}

} // namespace tarnwick
