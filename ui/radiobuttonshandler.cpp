/*
 * Keeps a list of buttons exclusive without Qt's grouping. A click, or an arrow key turned into a
 * click by the event filter, ends in select(), which resets the whole group and then calls the
 * handler. The selection is not stored but read back from the buttons. The subclasses only gather
 * their buttons and pass them to setButtons().
 */
#include "radiobuttonshandler.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace tarnwick {

RadioButtonsHandler::RadioButtonsHandler(QObject *parent)
    : QObject(parent)
{}

// Deleted buttons are left out, so indexes count the living ones: once the first of three is gone,
// index 0 means the former second.
QList<QAbstractButton *> RadioButtonsHandler::buttons() const
{
    QList<QAbstractButton *> result;
    for (const QPointer<QAbstractButton> &button : m_buttons)
        if (button)
            result.append(button);
    return result;
}

void RadioButtonsHandler::setButtons(const QList<QAbstractButton *> &buttons)
{
    // The old buttons must be let go first; one that stays in the group would otherwise call
    // select() twice per click.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    for (const QPointer<QAbstractButton> &button : std::as_const(m_buttons))
        if (button)
            button->removeEventFilter(this);
    m_buttons.clear();
    for (QAbstractButton *button : buttons)
        m_buttons.append(button);
    connectButtons();
}

void RadioButtonsHandler::connectButtons()
{
    for (const QPointer<QAbstractButton> &button : std::as_const(m_buttons)) {
        if (!button)
            continue;
        // The handler decides which button is on, not Qt's own grouping by parent.
        button->setAutoExclusive(false);
        // Without auto-exclusion select() can switch off the button that is on, which Qt refuses
        // in an auto-exclusive group.
        button->setCheckable(true);
        button->installEventFilter(this);
        m_connections.append(connect(button, &QAbstractButton::clicked, this,
                                     [this, target = button.data()] { select(target); }));
    }
}

// Clicking the button that is already on toggles it off before `clicked` arrives; setting it again
// here keeps it on. A null button clears the group, and the handler is still called, with null. It
// runs last, so selectedIndex() already gives the new choice.
void RadioButtonsHandler::select(QAbstractButton *button)
{
    for (const QPointer<QAbstractButton> &member : std::as_const(m_buttons))
        if (member)
            member->setChecked(false);
    if (button)
        button->setChecked(true);
    if (m_handler)
        m_handler(button);
}

// An index out of range changes nothing and does not reach the handler.
void RadioButtonsHandler::selectIndex(int index)
{
    const QList<QAbstractButton *> group = buttons();
    if (index >= 0 && index < group.size())
        select(group.at(index));
}

int RadioButtonsHandler::selectedIndex() const
{
    const QList<QAbstractButton *> group = buttons();
    for (int index = 0; index < group.size(); ++index)
        if (group.at(index)->isChecked())
            return index;
    return -1;
}

bool RadioButtonsHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    int step = 0;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    // The arrow keys move the choice inside the group, as in a radio group.
    const QList<QAbstractButton *> group = buttons();
    const qsizetype at = group.indexOf(qobject_cast<QAbstractButton *>(watched));
    if (at < 0)
        return false;
    // Disabled and hidden buttons are stepped over: from index 1 of four, Down with index 2
    // disabled clicks index 3. The search does not wrap round.
    for (qsizetype next = at + step; next >= 0 && next < group.size(); next += step) {
        QAbstractButton *target = group.at(next);
        if (!target->isEnabled() || !target->isVisibleTo(target->window()))
            continue;
        target->setFocus(Qt::TabFocusReason);
        target->click();
        break;
    }
    // The key is consumed even at the end of the group, so it does not move the focus elsewhere.
    return true;
}

void TwoButtonsHandler::setB1(QAbstractButton *button)
{
    m_b1 = button;
    collectButtons();
}

void TwoButtonsHandler::setB2(QAbstractButton *button)
{
    m_b2 = button;
    collectButtons();
}

// Runs after each setter, so their order is free, and replacing a button later builds the group
// anew.
void TwoButtonsHandler::collectButtons()
{
    if (m_b1 && m_b2)
        setButtons({m_b1, m_b2});
}

void ThreeButtonsHandler::setB1(QAbstractButton *button)
{
    m_b1 = button;
    collectButtons();
}

void ThreeButtonsHandler::setB2(QAbstractButton *button)
{
    m_b2 = button;
    collectButtons();
}

void ThreeButtonsHandler::setB3(QAbstractButton *button)
{
    m_b3 = button;
    collectButtons();
}

void ThreeButtonsHandler::collectButtons()
{
    if (m_b1 && m_b2 && m_b3)
        setButtons({m_b1, m_b2, m_b3});
}

// The argument order gives the indexes 0 to 3; a null button is skipped and the later ones move
// up.
ExecutionDateButtonsHandler::ExecutionDateButtonsHandler(QAbstractButton *b1, QAbstractButton *b2,
                                                         QAbstractButton *b3, QAbstractButton *b4,
                                                         QObject *parent)
    : RadioButtonsHandler(parent)
{
    setButtons({b1, b2, b3, b4});
}

} // namespace tarnwick
