#include "izvutils.h"

#include <platform/store/objectcontext.h>

#include <QSet>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// Accounts in francs have rows of their own; every other currency shares the second kind.
qint32 accountType(const QString &accountCurrency)
{
    return accountCurrency.toLower() == u"chf"_s ? 1 : 2;
}

QString productCode(IZVUtils::Product product)
{
    switch (product) {
    case IZVUtils::Product::GI:
        return u"GI"_s;
    case IZVUtils::Product::CI:
        return u"CI"_s;
    }
    return u"GI"_s;
}

platform::FetchRequest request(const platform::Predicate &predicate, const QString &sortKey = {})
{
    platform::FetchRequest made;
    made.entityName = u"InternationalPayment"_s;
    made.predicate = predicate;
    if (!sortKey.isEmpty())
        made.sortDescriptors = {platform::SortDescriptor{sortKey}};
    return made;
}

} // namespace

IZVUtils::IZVUtils(platform::ObjectContext *context)
    : m_context(context)
{}

QStringList IZVUtils::currencies(const QString &accountCurrency, const QString &countryCode,
                                 Product product) const
{
    return distinctValues(
        request(platform::Predicate::format(
                    u"product ==[c] %@ and rawAccountType = %@ and countryCode ==[c] %@"_s,
                    productCode(product), accountType(accountCurrency), countryCode.toLower()),
                u"currencyCode"_s),
        u"currencyCode"_s);
}

QStringList IZVUtils::countries(const QString &accountCurrency, Product product) const
{
    // Payments to Switzerland are not international, whatever the rows say.
    return distinctValues(
        request(platform::Predicate::format(u"product ==[c] %@ and rawAccountType = %@"_s,
                                            productCode(product), accountType(accountCurrency)),
                u"countryCode"_s),
        u"countryCode"_s, u"ch"_s);
}

bool IZVUtils::isOurCostAllowed(const QString &accountCurrency, const QString &countryCode,
                                const QString &currencyCode, Product product) const
{
    return hasRow(request(platform::Predicate::format(
        u"product ==[c] %@ and rawAccountType = %@ and countryCode ==[c] %@ and currencyCode ==[c] %@ and isOurCost = YES"_s,
        productCode(product), accountType(accountCurrency), countryCode.toLower(),
        currencyCode.toLower())));
}

IZVUtils::Condition IZVUtils::ourCostCondition(const QString &accountCurrency,
                                               const QString &countryCode,
                                               const QString &currencyCode, Product product) const
{
    if (isOurCostAllowed(accountCurrency, countryCode, currencyCode, product))
        return Condition::allowed;
    const bool unknown = hasRow(request(platform::Predicate::format(
        u"product ==[c] %@ and rawAccountType = %@ and countryCode ==[c] %@ and currencyCode ==[c] %@ and isOurCost = nil"_s,
        productCode(product), accountType(accountCurrency), countryCode.toLower(),
        currencyCode.toLower())));
    return unknown ? Condition::unknown : Condition::notAllowed;
}

bool IZVUtils::isUrgentAllowed(const QString &accountCurrency, const QString &countryCode,
                               const QString &currencyCode, Product product) const
{
    return hasRow(request(platform::Predicate::format(
        u"product ==[c] %@ and rawAccountType = %@ and countryCode ==[c] %@ and currencyCode ==[c] %@ and isUrgent = YES"_s,
        productCode(product), accountType(accountCurrency), countryCode.toLower(),
        currencyCode.toLower())));
}

QStringList IZVUtils::distinctValues(const platform::FetchRequest &fetch, const QString &key,
                                     const QString &excluded) const
{
    QStringList values;
    if (!m_context)
        return values;
    const auto rows = m_context->fetch(fetch);
    if (!rows)
        return values;
    QSet<QString> seen;
    for (const platform::ManagedObject *row : *rows) {
        const QVariant value = row->value(key);
        if (value.isNull())
            continue;
        const QString code = value.toString();
        if (!excluded.isEmpty() && code.compare(excluded, Qt::CaseInsensitive) == 0)
            continue;
        if (!seen.contains(code)) {
            seen.insert(code);
            values.append(code);
        }
    }
    return values;
}

bool IZVUtils::hasRow(const platform::FetchRequest &fetch) const
{
    if (!m_context)
        return false;
    const auto found = m_context->count(fetch);
    return found && *found > 0;
}

} // namespace tarnwick
