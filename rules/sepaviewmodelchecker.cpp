#include "sepaviewmodelchecker.h"

#include "calendardays.h"
#include "externaldataibanformatsprovider.h"
#include "ibanvalidator.h"
#include "masterdatacontext.h"
#include "sepachecker.h"

#include <algorithm>

#include <rules/paymentchecklookups.h>
#include <rules/paymentcheckvalues.h>
#include <rules/paymentviewmodel.h>
#include <model/basepayment.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Condition = SEPAViewModelChecker::Condition;

constexpr Condition allConditions[] = {Condition::account,   Condition::currency,
                                       Condition::fees,      Condition::urgent,
                                       Condition::execution, Condition::country};

// Whether the payee's account and bank lie in the SEPA area: the IBAN's country, and the
// country its BIC names, else a territory named as the bank's country that uses the IBAN's
// numbers, else the IBAN's country, unless the creditor lives in such a territory.
bool isPayeeBankInSEPA(const PaymentCheckValues &model)
{
    const QString number = model.firstNumber;
    if (number.size() < 3)
        return false;
    const bool byBIC = model.isCreditorAgentIDIsBIC;
    // A bank named by an address without its country lies nobody knows where: the IBAN's
    // prefix does not tell (a French one is New Caledonia's too), so the payment does not go
    // as SEPA until the bank's country is given, which the check asks for.
    if (!byBIC && model.secondAddress && model.secondAddress->hasContent() &&
        model.countryCode.trimmed().isEmpty())
        return false;
    // In BIC mode the form keeps no country of the bank.
    const QStringList named = byBIC ? QStringList() : QStringList{model.countryCode};
    const QString bic = byBIC ? model.creditorAgentID : QString();
    const QString creditor = model.creditorCountryCode;
    // A run that judges many payments has read the area and the formats once.
    if (const PaymentCheckLookups *lookups = model.lookups; lookups && lookups->sepaArea())
        return isPayeeBankInSEPA(number, bic, named, creditor, *lookups->ibanFormats(),
                                 *lookups->sepaArea());
    platform::ObjectContext *context = masterDataViewContext();
    if (!context)
        return false;
    if (context->isOnContextThread())
        return isPayeeBankInSEPA(number, bic, named, creditor,
                                 *ExternalDataIBANFormatsProvider::shared(), *context);
    // A thread without a master-data context of its own cannot read the main thread's: it
    // reads through one of its own for this answer, rather than take the payee's bank for one
    // outside SEPA.
    auto own = platform::ObjectContext::create(context->sharedStore());
    if (!own)
        return false;
    return isPayeeBankInSEPA(number, bic, named, creditor,
                             ExternalDataIBANFormatsProvider(own->get()), **own);
}

/// When the order holding the payment was made; none for a new payment, one in no order, or
/// an order without a date.
std::optional<QDateTime> orderCreationDate(const PaymentCheckValues &model)
{
    const Payment *payment = model.value.payment();
    const PaymentsGroup *group = payment ? payment->paymentGroup() : nullptr;
    const PaymentInstruction *instruction = group ? group->instruction() : nullptr;
    return instruction ? instruction->creationDate() : std::nullopt;
}

} // namespace

SEPAViewModelChecker::SEPAViewModelChecker(PaymentViewModel *viewModel)
    : m_viewModel(viewModel)
{}

SEPAViewModelChecker::~SEPAViewModelChecker() = default;

std::optional<Condition> SEPAViewModelChecker::condition(qint32 rawValue)
{
    if (rawValue < qint32(Condition::account) || rawValue > qint32(Condition::country))
        return std::nullopt;
    return Condition(rawValue);
}

void SEPAViewModelChecker::setViewModel(PaymentViewModel *viewModel)
{
    m_observers.clear();
    m_cache.clear();
    m_viewModel = viewModel;
}

bool SEPAViewModelChecker::check(Condition condition) const
{
    const PaymentViewModel *model = m_viewModel;
    if (!model)
        return false;
    return check(*model, condition);
}

bool SEPAViewModelChecker::qualifies(const PaymentViewModel &model,
                                     std::initializer_list<Condition> except)
{
    return qualifies(PaymentCheckValues::of(model), except);
}

bool SEPAViewModelChecker::qualifies(const PaymentCheckValues &model,
                                     std::initializer_list<Condition> except)
{
    for (const Condition condition : allConditions) {
        if (decides(condition) &&
            std::find(except.begin(), except.end(), condition) == except.end() &&
            !check(model, condition))
            return false;
    }
    return true;
}

bool SEPAViewModelChecker::decides(Condition condition)
{
    switch (condition) {
    case Condition::account:
    case Condition::currency:
    case Condition::urgent:
    case Condition::country:
        return true;
    case Condition::fees:
    case Condition::execution:
        return false;
    }
    return false;
}

bool SEPAViewModelChecker::check(const PaymentViewModel &model, Condition condition)
{
    return check(PaymentCheckValues::of(model), condition);
}

bool SEPAViewModelChecker::check(const PaymentCheckValues &model, Condition condition)
{
    switch (condition) {
    case Condition::account:
        return IBANValidator({}, model.lookups ? model.lookups->ibanFormats()
                                               : ExternalDataIBANFormatsProvider::shared())
            .isValid(model.firstNumber);
    case Condition::currency:
        return model.currencyCode.toLower() == u"eur"_s;
    case Condition::fees:
        return model.fee == qint32(ChargeBearer::shar);
    case Condition::urgent:
        return !model.isUrgent;
    case Condition::execution:
        return checkExecution(model);
    case Condition::country:
        return isPayeeBankInSEPA(model);
    }
    return false;
}

bool SEPAViewModelChecker::checkExecution(const PaymentCheckValues &model)
{
    const QDateTime date = model.executionDate;
    if (isWeekend(date))
        return false;
    if (model.value.isTemplate())
        return true;
    const std::optional<QDateTime> created = orderCreationDate(model);
    if (!created) {
        // A payment that is not yet in an order goes no sooner than tomorrow.
        if (isWithinToday(date))
            return false;
        return date > platform::Clock::now();
    }
    // In an order, the day the order was made counts: its payments may still go that day.
    if (!date.isValid() || !created->isValid())
        return true;
    return date.toLocalTime().date() >= created->toLocalTime().date();
}

void SEPAViewModelChecker::checkAll()
{
    for (const Condition condition : allConditions) {
        m_cache[qint32(condition)] = {condition, check(condition)};
        recheck(condition);
    }
}

void SEPAViewModelChecker::recheck(Condition condition)
{
    if (const auto found = m_cache.find(qint32(condition)); found != m_cache.end())
        found->second.second = check(condition);
    publish();
}

void SEPAViewModelChecker::publish()
{
    bool all = true;
    for (const auto &[raw, entry] : m_cache)
        all = all && (entry.second || !decides(entry.first));
    m_isSEPA.setValue(all);
}

template<class Changes>
void SEPAViewModelChecker::observe(const Changes &changes, std::vector<Condition> conditions)
{
    auto subscription =
        changes->add(m_lifetime, [this, conditions = std::move(conditions)](const auto &) {
            for (const Condition condition : conditions)
                recheck(condition);
        });
    m_observers.push_back(
        std::make_unique<Observation>([subscription] { subscription->cancel(); }));
}

void SEPAViewModelChecker::observeViewModel()
{
    PaymentViewModel *model = m_viewModel;
    if (!model)
        return;
    observe(model->firstNumberChanged(), {Condition::account, Condition::country});
    // The payee's bank's country: by its BIC, else by the countries the payment names.
    observe(model->creditorAgentIDChanged(), {Condition::country});
    observe(model->isCreditorAgentIDIsBICChanged(), {Condition::country});
    observe(model->countryCodeChanged(), {Condition::country});
    observe(model->creditorCountryCodeChanged(), {Condition::country});
    observe(model->currencyCodeChanged(), {Condition::currency});
    observe(model->executionDateChanged(), {Condition::execution});
    observe(model->feeChanged(), {Condition::fees});
    observe(model->isUrgentChanged(), {Condition::urgent});
}

} // namespace tarnwick
