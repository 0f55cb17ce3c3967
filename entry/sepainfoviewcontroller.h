#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarnwick {

class PaymentViewModel;

/// One condition of the SEPA information sheet: its numbered text and a mark that says
/// whether the payment meets it.
class SEPAInfoItemView final : public QWidget {
    Q_OBJECT
public:
    explicit SEPAInfoItemView(QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QLabel *icon() const { return m_icon; }
    bool isValid() const { return m_isValid; }
    void setValid(bool valid);

private:
    QLabel *m_label = nullptr;
    QLabel *m_icon = nullptr;
    bool m_isValid = true;
};

/// The sheet that tells why an international payment does or does not go as a SEPA payment:
/// the six conditions, numbered, each marked for the payment as it was when the sheet opened.
class SEPAInfoViewController final : public QDialog {
    Q_OBJECT
public:
    /// With a model the rows are made at once; they do not follow later changes.
    explicit SEPAInfoViewController(PaymentViewModel *model, QWidget *parent = nullptr);

    /// Shows a new sheet for \a model over \a window, window-modal; it goes when closed.
    static SEPAInfoViewController *beginSheet(PaymentViewModel *model, QWidget *window);

    QLabel *descriptionLabel() const { return m_descriptionLabel; }
    QPushButton *doneButton() const { return m_doneButton; }
    const QList<SEPAInfoItemView *> &rows() const { return m_rows; }

private:
    void showConditions();

    QLabel *m_descriptionLabel = nullptr;
    QVBoxLayout *m_stackView = nullptr;
    QPushButton *m_doneButton = nullptr;
    QPointer<PaymentViewModel> m_model;
    QList<SEPAInfoItemView *> m_rows;
};

} // namespace tarnwick
