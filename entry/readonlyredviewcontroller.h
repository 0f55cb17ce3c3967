#pragma once

#include "readonlypaymenttypeviewcontroller.h"

namespace tarnwick {

/// A red inpayment slip shown without editing, in the slip's light look.
class ReadonlyRedViewController final : public ReadonlyPaymentTypeViewController {
    Q_OBJECT

public:
    explicit ReadonlyRedViewController(QWidget *parent = nullptr);

    void reload() override;

    QLabel *ibanAccountLabel() const { return m_ibanAccountLabel; }
    QLabel *postalAccountLabel() const { return m_postalAccountLabel; }
    QLabel *euroSignView() const { return m_euroSignView; }

private:
    QLabel *m_ibanAccountLabel = nullptr;
    QLabel *m_postalAccountLabel = nullptr;
    QLabel *m_euroSignView = nullptr;
};

} // namespace tarnwick
