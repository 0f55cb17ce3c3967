#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

namespace tarnwick {

namespace platform {
struct FetchRequest;
class ObjectContext;
} // namespace platform

/// What the master data of international payments allows: the destination countries, the
/// currencies of a country, and whether the payer may bear all fees or ask for urgency. An
/// account in francs and an account in any other currency have rows of their own. Call it on
/// the thread of its context.
class IZVUtils {
public:
    /// The product code the rows are filed under ("GI", "CI"); every form asks for "GI".
    enum class Product { GI, CI };
    /// Whether an option is offered: rows that say so, rows that say it is not, or only rows
    /// that do not know (the copy of the master data that comes with the program).
    enum class Condition { allowed, notAllowed, unknown };

    explicit IZVUtils(platform::ObjectContext *context);
    virtual ~IZVUtils() = default;

    platform::ObjectContext *context() const { return m_context; }

    /// The currencies that may be paid to \a countryCode, sorted, each once.
    virtual QStringList currencies(const QString &accountCurrency, const QString &countryCode,
                                   Product product = Product::GI) const;
    /// The destination countries, sorted, each once; never Switzerland.
    virtual QStringList countries(const QString &accountCurrency,
                                  Product product = Product::GI) const;
    /// Whether the payer may bear all fees for this country and currency.
    virtual bool isOurCostAllowed(const QString &accountCurrency, const QString &countryCode,
                                  const QString &currencyCode, Product product = Product::GI) const;
    /// `isOurCostAllowed`, telling a refusal from conditions the master data does not know.
    Condition ourCostCondition(const QString &accountCurrency, const QString &countryCode,
                               const QString &currencyCode, Product product = Product::GI) const;
    /// Whether the payment may go urgently to this country in this currency.
    virtual bool isUrgentAllowed(const QString &accountCurrency, const QString &countryCode,
                                 const QString &currencyCode, Product product = Product::GI) const;

private:
    QStringList distinctValues(const platform::FetchRequest &request, const QString &key,
                               const QString &excluded = {}) const;
    bool hasRow(const platform::FetchRequest &request) const;

    QPointer<platform::ObjectContext> m_context;
};

} // namespace tarnwick
