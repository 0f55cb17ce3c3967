#pragma once

#include <model/observable/observable.h>

#include <QPointer>
#include <QtGlobal>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarnwick {

class PaymentViewModel;
struct PaymentCheckValues;

/// Follows an international payment being edited and says whether it can go as a SEPA
/// payment: each condition is judged once, then again whenever the model property it depends
/// on changes, and the answer is announced after every judgement.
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
    /// The last result of each condition judged, by the condition's raw value.
    using Cache = std::map<qint32, std::pair<Condition, bool>>;

    /// Judges nothing yet: call `checkAll()` and `observeViewModel()`.
    explicit SEPAViewModelChecker(PaymentViewModel *viewModel = nullptr);
    ~SEPAViewModelChecker();
    SEPAViewModelChecker(const SEPAViewModelChecker &) = delete;
    SEPAViewModelChecker &operator=(const SEPAViewModelChecker &) = delete;

    /// The condition of a raw value; none outside 0 to 5.
    static std::optional<Condition> condition(qint32 rawValue);
    /// Whether \a condition decides whether the payment goes as SEPA. The charges and the date
    /// do not: a SEPA payment shares its charges whatever was chosen, and its date is judged by
    /// the order step like any other's. Turning a payment dated today into one abroad would
    /// only make the bank ask for what a SEPA payment does not need.
    static bool decides(Condition condition);

    PaymentViewModel *viewModel() const { return m_viewModel; }
    /// Starts over with \a viewModel: the observations of the previous model end and the cache
    /// empties.
    void setViewModel(PaymentViewModel *viewModel);

    const Cache &cache() const { return m_cache; }

    /// True when every cached condition that `decides` holds (also when none is cached).
    /// Announced after every judgement, also when the answer stays the same.
    const Observable<bool> &isSEPA() const { return m_isSEPA; }

    /// Judges one condition on the model as it is now; false without a model.
    bool check(Condition condition) const;
    /// Judges \a condition on \a model as it is now.
    static bool check(const PaymentViewModel &model, Condition condition);
    /// Whether \a model meets every deciding condition but those in \a except, judged once.
    static bool qualifies(const PaymentViewModel &model,
                          std::initializer_list<Condition> except = {});
    /// The same judgements of the values a model holds, or would hold once loaded.
    static bool check(const PaymentCheckValues &values, Condition condition);
    static bool qualifies(const PaymentCheckValues &values,
                          std::initializer_list<Condition> except = {});
    /// Judges every condition, caching and announcing after each.
    void checkAll();
    /// Judges \a condition again when it is cached, then announces.
    void recheck(Condition condition);
    /// Judges again the conditions that depend on a model property whenever it is assigned.
    void observeViewModel();

private:
    static bool checkExecution(const PaymentCheckValues &values);
    void publish();

    /// Ends its subscription when dropped.
    class Observation {
    public:
        explicit Observation(std::function<void()> cancel)
            : m_cancel(std::move(cancel))
        {}
        ~Observation() { m_cancel(); }
        Observation(const Observation &) = delete;
        Observation &operator=(const Observation &) = delete;

    private:
        std::function<void()> m_cancel;
    };
    template<class Changes>
    void observe(const Changes &changes, std::vector<Condition> conditions);

    std::vector<std::unique_ptr<Observation>> m_observers;
    Cache m_cache;
    Observable<bool> m_isSEPA{false};
    QPointer<PaymentViewModel> m_viewModel;
    /// Owns the subscriptions, weakly: once the checker is gone no handler reaches it.
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace tarnwick
