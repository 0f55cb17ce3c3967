#pragma once

#include "readonlypaymenttypeviewcontroller.h"

namespace tarnwick {

/// An orange inpayment slip shown without editing, in the slip's light look.
class ReadonlyOrangeViewController final : public ReadonlyPaymentTypeViewController {
    Q_OBJECT

public:
    explicit ReadonlyOrangeViewController(QWidget *parent = nullptr);

    void reload() override;

    QLabel *referenceNumberLabel() const { return m_referenceNumberLabel; }
    QLabel *postAccountLabel() const { return m_postAccountLabel; }
    QLabel *euroSignView() const { return m_euroSignView; }

private:
    QLabel *m_referenceNumberLabel = nullptr;
    QLabel *m_postAccountLabel = nullptr;
    QLabel *m_euroSignView = nullptr;
};

} // namespace tarnwick
