#pragma once

#include "readonlypaymenttypeviewcontroller.h"

#include <rules/sepaviewmodelchecker.h>

#include <memory>

namespace tarnwick {

/// An international payment shown without editing, with its SEPA mark.
class ReadonlyInternationalViewController final : public ReadonlyPaymentTypeViewController {
    Q_OBJECT

public:
    explicit ReadonlyInternationalViewController(QWidget *parent = nullptr);

    ~ReadonlyInternationalViewController() override;

    void reload() override;

    QLabel *bicLabel() const { return m_bicLabel; }
    QLabel *feesLabel() const { return m_feesLabel; }
    QLabel *isUrgentLabel() const { return m_isUrgentLabel; }
    QLabel *accountLabel() const { return m_accountLabel; }
    QLabel *sepaImageView() const { return m_sepaImageView; }
    const SEPAViewModelChecker &sepaChecker() const { return *m_sepaChecker; }

private:
    QLabel *m_bicLabel = nullptr;
    QLabel *m_feesLabel = nullptr;
    QLabel *m_isUrgentLabel = nullptr;
    QLabel *m_accountLabel = nullptr;
    QLabel *m_sepaImageView = nullptr;
    std::unique_ptr<SEPAViewModelChecker> m_sepaChecker;
};

} // namespace tarnwick
