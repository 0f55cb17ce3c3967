#include "sepaviewmodelchecker.h"

#include <entry/paymentviewmodel.h>

namespace tarnwick {

SEPAViewModelChecker::SEPAViewModelChecker(PaymentViewModel *viewModel)
    : m_viewModel(viewModel)
{}

void SEPAViewModelChecker::checkAll()
{
    m_isSEPA.setValue(false);
}

} // namespace tarnwick
