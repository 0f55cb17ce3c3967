#pragma once

#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

namespace tarnwick::test {

/// Types \a date into \a field as a user does: a click on its first part, the date as the field
/// shows dates, key by key, and Tab to leave.
inline void typeDate(QDateEdit *field, const QDate &date)
{
    QLineEdit *editor = field->findChild<QLineEdit *>();
    field->setFocus();
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(4, editor->height() / 2));
    QTest::keyClicks(field, field->locale().toString(date, field->displayFormat()));
    QTest::keyClick(field, Qt::Key_Tab);
}

} // namespace tarnwick::test
