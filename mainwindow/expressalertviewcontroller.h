#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tarnwick {

class Payment;

/// The sheet that asks, before payment orders are made, whether the payments due today go as
/// express payments. Continue hands the checkbox to the completion; cancel and Escape make no
/// order and call nothing.
class ExpressAlertViewController final : public QDialog {
    Q_OBJECT

public:
    explicit ExpressAlertViewController(QWidget *parent = nullptr);

    int count() const { return int(m_names.size()); }
    /// The payments dated today, which the sheet names; the texts follow at once.
    void setLatePayments(const QList<const Payment *> &payments);
    void setCompletion(std::function<void(bool express)> completion)
    {
        m_completion = std::move(completion);
    }

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QCheckBox *checkbox() const { return m_checkbox; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *continueButton() const { return m_continueButton; }

    /// Closes the sheet, then hands the express choice to the completion.
    void continueTapped();
    void updateTexts();
    /// The message as rich text: the count, the late part, the payments it names, the cost in
    /// bold, the question.
    QString message() const;

protected:
    void reject() override;

private:
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QCheckBox *m_checkbox = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_continueButton = nullptr;
    QStringList m_names;
    std::function<void(bool)> m_completion;
    bool m_finished = false;
};

} // namespace tarnwick
