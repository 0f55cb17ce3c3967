#include "paymentgrouping.h"

#include "address.h"
#include "basepayment.h"
#include "debitaccount.h"
#include "groupkey.h"
#include "paymentsgroup.h"

#include "amounttexts.h"
#include "dateformatters.h"

#include <platform/clock.h>
#include <platform/store/objectcontext.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The account's advice as the group's: single and both collective kinds one up, anything else
// (no advice, unset, out of range) no advice.
qint32 groupAdviceOfAccount(qint32 accountAdvice)
{
    switch (accountAdvice) {
    case 1:
        return rawValue(GroupDebitAdvice::sia);
    case 2:
        return rawValue(GroupDebitAdvice::cnd);
    case 3:
        return rawValue(GroupDebitAdvice::cwd);
    default:
        return rawValue(GroupDebitAdvice::noa);
    }
}

bool isExpress(const Payment &payment, bool express, QDate today)
{
    if (!express)
        return false;
    const std::optional<QDateTime> date = payment.executionDate();
    if (!date || date->toLocalTime().date() != today)
        return false;
    const DebitAccount *account = payment.debitAccount();
    return account && account->rawFormat() == rawValue(DebitAccountFormat::iso);
}

} // namespace

std::optional<PaymentsGroup::DebitAdvice> PaymentsGroup::debitAdvice() const
{
    return fromRawValue<GroupDebitAdvice>(rawDebitAdvice());
}

const DateFormatter &PaymentsGroup::idDateFormatter()
{
    return identifierDateFormatter();
}

QString PaymentsGroup::groupKey() const
{
    const QList<platform::ManagedObject *> members = objects(u"payments"_s);
    const auto *first =
        members.isEmpty() ? nullptr : dynamic_cast<const Payment *>(members.first());
    GroupKeyFields fields;
    fields.currency = currency();
    fields.executionDate = executionDate();
    fields.isSalary = isSalary();
    fields.isForeignSEPA = isSEPA();
    if (first) {
        if (const DebitAccount *account = first->debitAccount())
            fields.debitAccountNumber = account->number();
    }
    fields.isHighPriority = isExpress();
    fields.isISRMark =
        fields.isHighPriority && first && first->rawType() == rawValue(PaymentKind::isr);
    return tarnwick::groupKey(fields);
}

PaymentsGroup *PaymentsGroup::create(Payment &payment, int index, platform::ObjectContext &context)
{
    auto *group = context.insert<PaymentsGroup>(entityName.toString());
    Q_ASSERT(group);
    group->setId(groupIdentifier(index, platform::Clock::now()));
    group->setIsSalary(payment.isSalaryPayment());
    group->setIsSEPA(payment.rawType() == rawValue(PaymentKind::foreignSEPA));
    group->setExecutionDate(payment.executionDate());
    group->setCurrency(payment.currency());
    group->setBatchBooking(group->isSalary());
    if (const DebitAccount *account = payment.debitAccount())
        group->setRawDebitAdvice(groupAdviceOfAccount(account->rawDebitAdvice()));
    // Salary payments never get single advice or advice with details.
    if (group->isSalary()) {
        const qint32 advice = group->rawDebitAdvice();
        group->setRawDebitAdvice(advice >= 2 && advice <= 4 ? rawValue(GroupDebitAdvice::cnd)
                                                            : rawValue(GroupDebitAdvice::noa));
    }
    if (!group->batchBooking()) {
        const GroupDebitAdvice advice = group->debitAdvice().value_or(GroupDebitAdvice::noa);
        if (advice == GroupDebitAdvice::cnd || advice == GroupDebitAdvice::cwd)
            group->setBatchBooking(true);
    }
    return group;
}

QString PaymentsGroup::displayTotalAmount() const
{
    return currencyCodeAmountText(totalAmount().value_or(platform::Decimal(0)),
                                  currency().value_or(QString()));
}

void resetSalaryFlagOfISRPayments(const QList<Payment *> &payments)
{
    for (Payment *payment : payments) {
        if (payment->rawType() == rawValue(PaymentKind::isr) && payment->isSalaryPayment())
            payment->setIsSalaryPayment(false);
    }
}

bool paymentIsOrderedBefore(const Payment &a, const Payment &b)
{
    const std::optional<platform::Decimal> amountA = a.amount();
    const std::optional<platform::Decimal> amountB = b.amount();
    if (amountA && amountB && *amountA != *amountB)
        return *amountA < *amountB;
    const Address *addressB = b.creditorAddress();
    const std::optional<QString> nameB = addressB ? addressB->name() : std::nullopt;
    if (!nameB)
        return false;
    const Address *addressA = a.creditorAddress();
    const std::optional<QString> nameA = addressA ? addressA->name() : std::nullopt;
    if (!nameA)
        return false;
    return QString::compare(*nameA, *nameB, Qt::CaseSensitive) < 0;
}

namespace {

// A payment with what `paymentIsOrderedBefore` compares, each read once: the binary insertion
// asks for them some log n times per payment, and every read decodes the stored value anew.
class Ranked {
public:
    explicit Ranked(Payment *payment)
        : m_payment(payment)
        , m_amount(payment->amount())
    {}

    Payment *payment() const { return m_payment; }
    const std::optional<platform::Decimal> &amount() const { return m_amount; }
    // Read once, on first asking (see `readCreditorNames`).
    const std::optional<QString> &name() const
    {
        if (!m_nameRead) {
            const Address *address = m_payment->creditorAddress();
            m_name = address ? address->name() : std::nullopt;
            m_nameRead = true;
        }
        return m_name;
    }

private:
    Payment *m_payment;
    std::optional<platform::Decimal> m_amount;
    mutable std::optional<QString> m_name;
    mutable bool m_nameRead = false;
};

// `paymentIsOrderedBefore` over the values read once.
bool isOrderedBefore(const Ranked &a, const Ranked &b)
{
    if (a.amount() && b.amount() && *a.amount() != *b.amount())
        return *a.amount() < *b.amount();
    const std::optional<QString> &nameB = b.name();
    if (!nameB)
        return false;
    const std::optional<QString> &nameA = a.name();
    if (!nameA)
        return false;
    return QString::compare(*nameA, *nameB, Qt::CaseSensitive) < 0;
}

// The binary insertion asks for names all over the group, wherever amounts are equal (a salary
// run) or missing: those names are read once in the list's order instead, the creditors'
// addresses lent a run at a time, so that an order of a million payments keeps no address as an
// object. Names that no comparison asks for are not read.
void readCreditorNames(const std::vector<Ranked> &ranked, platform::ObjectContext &context)
{
    QHash<platform::Decimal, int> amounts;
    bool anyMissing = false;
    for (const Ranked &each : ranked) {
        if (each.amount())
            ++amounts[*each.amount()];
        else
            anyMissing = true;
    }
    const auto asked = [&](const Ranked &each) {
        return anyMissing || amounts.value(*each.amount()) > 1;
    };
    constexpr std::size_t runLength = 4096;
    const QStringList keys = {u"creditorAddress"_s};
    std::vector<platform::ManagedObject *> owners;
    for (std::size_t from = 0; from < ranked.size(); from += runLength) {
        const std::size_t end = std::min(ranked.size(), from + runLength);
        owners.clear();
        for (std::size_t i = from; i < end; ++i)
            if (asked(ranked[i]))
                owners.push_back(ranked[i].payment());
        if (owners.empty())
            continue;
        const platform::LentTargets lent = context.lendToOnes(owners, keys);
        for (std::size_t i = from; i < end; ++i)
            if (asked(ranked[i]))
                ranked[i].name();
    }
}

// A list that takes an insertion anywhere without moving everything behind it: blocks of some
// square root of the expected size, and where each begins. The payments of a group go in one by
// one where `insertionIndex` puts them, which a plain list made quadratic for an order of
// hundreds of thousands.
class InsertionList {
public:
    explicit InsertionList(qsizetype expected)
        : m_blockSize(std::max<qsizetype>(64, qsizetype(std::sqrt(double(expected)))))
    {}

    qsizetype size() const { return m_size; }

    const Ranked &at(qsizetype index) const
    {
        const std::size_t block = blockOf(index);
        return *m_blocks[block][std::size_t(index - m_starts[block])];
    }

    void insert(qsizetype index, const Ranked *payment)
    {
        if (m_blocks.empty()) {
            m_blocks.emplace_back();
            m_starts.push_back(0);
        }
        const std::size_t block = index == m_size ? m_blocks.size() - 1 : blockOf(index);
        std::vector<const Ranked *> &items = m_blocks[block];
        items.insert(items.begin() + (index - m_starts[block]), payment);
        for (std::size_t later = block + 1; later < m_starts.size(); ++later)
            ++m_starts[later];
        ++m_size;
        if (qsizetype(items.size()) > 2 * m_blockSize) {
            std::vector<const Ranked *> tail(items.begin() + m_blockSize, items.end());
            items.resize(std::size_t(m_blockSize));
            const qsizetype tailStart = m_starts[block] + m_blockSize;
            m_blocks.insert(m_blocks.begin() + qsizetype(block) + 1, std::move(tail));
            m_starts.insert(m_starts.begin() + qsizetype(block) + 1, tailStart);
        }
    }

    QList<platform::ManagedObject *> toList() const
    {
        QList<platform::ManagedObject *> list;
        list.reserve(m_size);
        for (const std::vector<const Ranked *> &items : m_blocks)
            for (const Ranked *payment : items)
                list.append(payment->payment());
        return list;
    }

private:
    // Blocks are never empty, so their starts rise strictly.
    std::size_t blockOf(qsizetype index) const
    {
        const auto after = std::upper_bound(m_starts.cbegin(), m_starts.cend(), index);
        return std::size_t(after - m_starts.cbegin()) - 1;
    }

    qsizetype m_blockSize;
    qsizetype m_size = 0;
    std::vector<std::vector<const Ranked *>> m_blocks;
    std::vector<qsizetype> m_starts;
};

// The binary search of `insertionIndex` over an `InsertionList`.
qsizetype insertionIndex(const InsertionList &list, const Ranked &payment)
{
    qsizetype lo = 0;
    qsizetype hi = list.size() - 1;
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        const Ranked &element = list.at(mid);
        if (isOrderedBefore(element, payment))
            lo = mid + 1;
        else if (isOrderedBefore(payment, element))
            hi = mid - 1;
        else
            return mid;
    }
    return lo;
}

} // namespace

QList<PaymentsGroup *> groupPayments(const QList<Payment *> &payments,
                                     platform::ObjectContext &context, bool express)
{
    resetSalaryFlagOfISRPayments(payments);

    QHash<QString, PaymentsGroup *> groupOfKey;
    QHash<PaymentsGroup *, int> indexOfGroup;
    QHash<int, int> nextPaymentNumber;
    QList<PaymentsGroup *> made;
    QHash<PaymentsGroup *, QList<Payment *>> members;
    int nextGroupIndex = 1;
    const QDate today = platform::Clock::now().date();
    // One stamp for the whole run, one no other run of this process has: the identifiers of
    // its groups and payments are unique by it and their numbers.
    const QDateTime stamp = uniqueIdentifierMoment(platform::Clock::now());
    const QString stampText = identifierDateFormatter().string(stamp);

    for (Payment *payment : payments) {
        const bool paymentIsExpress = isExpress(*payment, express, today);
        const QString key = payment->groupKey(paymentIsExpress);
        PaymentsGroup *group = groupOfKey.value(key);
        if (!group) {
            group = PaymentsGroup::create(*payment, nextGroupIndex, context);
            group->setId(groupIdentifier(nextGroupIndex, stamp));
            if (paymentIsExpress)
                group->setRawInstructionPriority(rawValue(InstructionPriority::express));
            indexOfGroup.insert(group, nextGroupIndex);
            groupOfKey.insert(key, group);
            made.append(group);
            ++nextGroupIndex;
        }
        const int groupIndex = indexOfGroup.value(group, 1);
        const int number = nextPaymentNumber.value(groupIndex, 1);
        payment->setId(paymentIdentifier(groupIndex, stampText, number));
        nextPaymentNumber.insert(groupIndex, number + 1);

        if (const std::optional<platform::Decimal> total = group->totalAmount())
            group->setTotalAmount(*total + payment->amount().value_or(platform::Decimal(0)));
        members[group].append(payment);
    }
    // Each group's list set once: taken into the group one by one, each payment made the store
    // copy the growing list and its undo record.
    for (PaymentsGroup *group : std::as_const(made)) {
        const QList<platform::ManagedObject *> present = group->objects(u"payments"_s);
        const QList<Payment *> &arriving = members[group];
        std::vector<Ranked> ranked;
        ranked.reserve(std::size_t(present.size() + arriving.size()));
        for (platform::ManagedObject *object : present)
            ranked.emplace_back(static_cast<Payment *>(object));
        for (Payment *payment : arriving)
            ranked.emplace_back(payment);
        readCreditorNames(ranked, context);
        InsertionList list(qsizetype(ranked.size()));
        for (qsizetype i = 0; i < present.size(); ++i)
            list.insert(list.size(), &ranked[std::size_t(i)]);
        for (auto each = ranked.cbegin() + present.size(); each != ranked.cend(); ++each)
            list.insert(insertionIndex(list, *each), &*each);
        group->setObjects(u"payments"_s, list.toList());
    }
    return made;
}

} // namespace tarnwick
