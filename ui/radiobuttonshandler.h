#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;

namespace tarnwick {

/// Makes a set of independent buttons one group of exclusive choices: a click (or Space, or an
/// arrow key inside the group) switches one on and the others off and tells the handler. The
/// buttons' states are the selection; the owner picks the first choice with `select()`.
class RadioButtonsHandler : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QAbstractButton *)>;

    explicit RadioButtonsHandler(QObject *parent = nullptr);

    /// In the order of the choices.
    QList<QAbstractButton *> buttons() const;
    void setButtons(const QList<QAbstractButton *> &buttons);
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    /// Switches every button off and \a button on, then tells the handler.
    void select(QAbstractButton *button);
    /// The button at \a index of the choices, when there is one.
    void selectIndex(int index);
    /// The position of the button that is on; -1 when none is.
    int selectedIndex() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectButtons();

    QList<QPointer<QAbstractButton>> m_buttons;
    QList<QMetaObject::Connection> m_connections;
    Handler m_handler;
};

/// A group of two choices, filled once both buttons are set.
class TwoButtonsHandler final : public RadioButtonsHandler {
    Q_OBJECT
public:
    using RadioButtonsHandler::RadioButtonsHandler;
    void setB1(QAbstractButton *button);
    void setB2(QAbstractButton *button);

private:
    void collectButtons();
    QPointer<QAbstractButton> m_b1;
    QPointer<QAbstractButton> m_b2;
};

/// A group of three choices, filled once all three buttons are set.
class ThreeButtonsHandler final : public RadioButtonsHandler {
    Q_OBJECT
public:
    using RadioButtonsHandler::RadioButtonsHandler;
    void setB1(QAbstractButton *button);
    void setB2(QAbstractButton *button);
    void setB3(QAbstractButton *button);

private:
    void collectButtons();
    QPointer<QAbstractButton> m_b1;
    QPointer<QAbstractButton> m_b2;
    QPointer<QAbstractButton> m_b3;
};

/// The four choices of the new-payment execution date, made into a group once, when the window
/// that holds them is built.
class ExecutionDateButtonsHandler final : public RadioButtonsHandler {
    Q_OBJECT
public:
    ExecutionDateButtonsHandler(QAbstractButton *b1, QAbstractButton *b2, QAbstractButton *b3,
                                QAbstractButton *b4, QObject *parent = nullptr);
};

} // namespace tarnwick
