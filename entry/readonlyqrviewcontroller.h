#pragma once

#include "readonlypaymenttypeviewcontroller.h"

namespace tarnwick {

/// A QR-bill payment shown without editing; parts the bill does not have stay hidden.
class ReadonlyQRViewController final : public ReadonlyPaymentTypeViewController {
    Q_OBJECT

public:
    explicit ReadonlyQRViewController(QWidget *parent = nullptr);

    void reload() override;

    QLabel *currencyField() const { return m_currencyField; }
    QLabel *referenceField() const { return m_referenceField; }
    QWidget *messageStackView() const { return m_messageStackView; }
    QWidget *referenceStackView() const { return m_referenceStackView; }
    QWidget *ultimateDebtorStackView() const { return m_ultimateDebtorStackView; }

private:
    QLabel *m_currencyField = nullptr;
    QLabel *m_referenceField = nullptr;
    QWidget *m_messageStackView = nullptr;
    QWidget *m_referenceStackView = nullptr;
    QWidget *m_ultimateDebtorStackView = nullptr;
};

} // namespace tarnwick
