#pragma once

#include "readonlypaymenttypeviewcontroller.h"

namespace tarnwick {

/// A national payment shown without editing.
class ReadonlyNationalViewController final : public ReadonlyPaymentTypeViewController {
    Q_OBJECT

public:
    explicit ReadonlyNationalViewController(QWidget *parent = nullptr);

    void reload() override;

    QLabel *ibanAccountLabel() const { return m_ibanAccountLabel; }

private:
    QLabel *m_ibanAccountLabel = nullptr;
};

} // namespace tarnwick
