#include "focusfortyping.h"

#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace tarnwick {

void focusForTyping(QWidget *field)
{
    if (!field)
        return;
    // Not Tab's reason: the focus did not come by the keyboard. Qt selects only for that one,
    // so the value is selected here.
    field->setFocus(Qt::OtherFocusReason);
    if (auto *dateField = qobject_cast<QDateTimeEdit *>(field)) {
        dateField->setCurrentSectionIndex(0);
        dateField->setSelectedSection(dateField->sectionAt(0));
    } else if (auto *spinBox = qobject_cast<QAbstractSpinBox *>(field)) {
        spinBox->selectAll();
    } else if (auto *text = qobject_cast<QLineEdit *>(field)) {
        text->selectAll();
    }
}

} // namespace tarnwick
