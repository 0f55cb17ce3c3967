#pragma once

#include <model/observable/observable.h>

#include <QPointer>
#include <QtGlobal>

namespace tarnwick {

class PaymentViewModel;

/// Says whether an international payment in a view model can go as a SEPA payment.
class SEPAViewModelChecker {
public:
    /// What a SEPA payment needs, in the order they are checked.
    enum class Condition : qint32 {
        account = 0,
        currency = 1,
        fees = 2,
        urgent = 3,
        execution = 4,
        country = 5,
    };

    explicit SEPAViewModelChecker(PaymentViewModel *viewModel = nullptr);

    PaymentViewModel *viewModel() const { return m_viewModel; }
    void setViewModel(PaymentViewModel *viewModel) { m_viewModel = viewModel; }

    /// Announced after every check, also when the answer stays the same.
    const Observable<bool> &isSEPA() const { return m_isSEPA; }

    /// Checks every condition again. The conditions are not written yet: no payment counts as
    /// SEPA for now.
    void checkAll();

private:
    QPointer<PaymentViewModel> m_viewModel;
    Observable<bool> m_isSEPA{false};
};

} // namespace tarnwick
