#include "datefieldtyping.h"

#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace tarnwick {

namespace {

// How many digits a part takes at most, and whether \a typed can take no further digit.
bool isSectionComplete(QDateTimeEdit::Section section, const QString &typed, int yearDigits)
{
    const int value = typed.toInt();
    switch (section) {
    case QDateTimeEdit::DaySection:
        return typed.size() >= 2 || value * 10 > 31;
    case QDateTimeEdit::MonthSection:
        return typed.size() >= 2 || value * 10 > 12;
    case QDateTimeEdit::YearSection:
        return typed.size() >= yearDigits;
    default:
        return true;
    }
}

bool isTypedDateSection(QDateTimeEdit::Section section)
{
    return section == QDateTimeEdit::DaySection || section == QDateTimeEdit::MonthSection ||
           section == QDateTimeEdit::YearSection;
}

} // namespace

DateFieldTyping *DateFieldTyping::attach(QDateEdit *field)
{
    return new DateFieldTyping(field);
}

DateFieldTyping::DateFieldTyping(QDateEdit *field)
    : QObject(field)
    , m_field(field)
{
    field->installEventFilter(this);
    if (QLineEdit *editor = field->findChild<QLineEdit *>())
        editor->installEventFilter(this);
}

bool DateFieldTyping::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (watched != m_field)
            break;
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        const QString text = key->text();
        if (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || text.size() != 1 ||
            !text.at(0).isPrint()) {
            // Tab, Return, the arrows: what was typed ends there.
            if (key->key() != Qt::Key_Shift) {
                applyTyped(true);
                forgetTyped();
                m_justMoved = false;
            }
            break;
        }
        const QChar character = text.at(0);
        if (character.isDigit())
            return typeDigit(character.digitValue());
        if (!character.isLetter())
            return typeSeparator();
        // A month typed by its name is Qt's, which moves on by itself once the name is clear.
        forgetTyped();
        m_justMoved = false;
        m_nameSection = m_field->currentSectionIndex();
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (event->type() == QEvent::FocusOut && watched == m_field)
            applyTyped(true);
        forgetTyped();
        m_typedDay.reset();
        m_nameSection.reset();
        break;
    case QEvent::MouseButtonRelease:
        // Qt has put the cursor where the click was; the part there is what the user types.
        if (auto *editor = qobject_cast<QLineEdit *>(watched);
            editor && !editor->hasSelectedText()) {
            forgetTyped();
            m_justMoved = false;
            selectCurrentSection();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool DateFieldTyping::typeDigit(int digit)
{
    const QDateTimeEdit::Section section = m_field->currentSection();
    if (!isTypedDateSection(section))
        return false;
    if (section != m_typedSection)
        forgetTyped();
    m_typedSection = section;
    m_typed += QString::number(digit);
    m_nameSection.reset();
    m_justMoved = false;
    const int yearDigits = m_field->displayFormat().contains(QLatin1String("yyyy")) ? 4 : 2;
    const bool complete = isSectionComplete(section, m_typed, yearDigits);
    applyTyped(complete);
    if (complete) {
        forgetTyped();
        moveToNextSection();
    } else {
        selectCurrentSection();
    }
    return true;
}

bool DateFieldTyping::typeSeparator()
{
    if (!m_typed.isEmpty()) {
        applyTyped(true);
        forgetTyped();
        moveToNextSection();
        return true;
    }
    // Right after a complete part moved on, the separator the user types is the one passed.
    const bool movedOnFromName = m_nameSection && *m_nameSection != m_field->currentSectionIndex();
    m_nameSection.reset();
    if (m_justMoved || movedOnFromName) {
        m_justMoved = false;
        return true;
    }
    moveToNextSection();
    return true;
}

void DateFieldTyping::applyTyped(bool ending)
{
    if (m_typed.isEmpty())
        return;
    const QDate current = m_field->date();
    const int value = m_typed.toInt();
    int year = current.year();
    int month = current.month();
    int day = m_typedDay.value_or(current.day());
    switch (m_typedSection) {
    case QDateTimeEdit::DaySection:
        if (value < 1 || value > 31)
            return;
        day = value;
        m_typedDay = value;
        break;
    case QDateTimeEdit::MonthSection:
        if (value < 1 || value > 12)
            return;
        month = value;
        break;
    case QDateTimeEdit::YearSection:
        // Two digits are a year of this century once the part ends; fewer are no year yet.
        if (m_typed.size() == 2 && ending)
            year = 2000 + value;
        else if (m_typed.size() == 4)
            year = value;
        else
            return;
        break;
    default:
        return;
    }
    const QDate date(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));
    if (date.isValid() && date >= m_field->minimumDate() && date <= m_field->maximumDate())
        m_field->setDate(date);
}

void DateFieldTyping::moveToNextSection()
{
    const int next = m_field->currentSectionIndex() + 1;
    if (next < m_field->sectionCount())
        m_field->setCurrentSectionIndex(next);
    m_justMoved = true;
    selectCurrentSection();
}

void DateFieldTyping::selectCurrentSection()
{
    m_field->setSelectedSection(m_field->currentSection());
}

void DateFieldTyping::forgetTyped()
{
    m_typed.clear();
    m_typedSection = QDateTimeEdit::NoSection;
}

} // namespace tarnwick
