#pragma once

#include "smartfolderconditionvalue.h"
#include "smartfolderdatevalue.h"

#include <platform/decimal.h>
#include <platform/store/predicate.h>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}
class DebitAccount;
class SmartFolderConditionObject;
class Tag;

/// The status a condition selects: open payments, or sent and archived ones.
enum class SmartFolderStatusValue : qint32 { newPayments = 0, archive = 1 };

/// A value chosen from a popup: an account, a tag, a currency code or a status.
template<typename Element>
class SmartFolderPopupOnlyValue final : public SmartFolderConditionValue {
public:
    std::optional<Element> selected;

    SmartFolderConditionObject *makeObject(platform::ObjectContext &context) const override;
};

/// What a popup shows for an element and whether it can be chosen: an account by its name
/// (active ones only), a tag by its text, a currency code as it is, a status by its title.
std::optional<QString> smartFolderElementTitle(const DebitAccount *account);
bool smartFolderElementIsEnabled(const DebitAccount *account);
std::optional<QString> smartFolderElementTitle(const Tag *tag);
std::optional<QString> smartFolderElementTitle(const QString &currencyCode);
std::optional<QString> smartFolderElementTitle(SmartFolderStatusValue status);

using SmartFolderAccountValue = SmartFolderPopupOnlyValue<DebitAccount *>;
using SmartFolderTagValue = SmartFolderPopupOnlyValue<Tag *>;
using SmartFolderCurrencyValue = SmartFolderPopupOnlyValue<QString>;
using SmartFolderStatusPopupValue = SmartFolderPopupOnlyValue<SmartFolderStatusValue>;

/// A text compared with a text attribute.
class SmartFolderStringValue final : public SmartFolderConditionValue {
public:
    enum class Kind : qint32 {
        contains = 0,
        notContains = 1,
        beginsWith = 2,
        endsWith = 3,
        equal = 4
    };

    SmartFolderStringValue() = default;
    explicit SmartFolderStringValue(const SmartFolderConditionObject *object);

    Kind type = Kind::contains;
    QString value;

    SmartFolderConditionObject *makeObject(platform::ObjectContext &context) const override;
    platform::Predicate predicate(const QString &keyPath) const;
};

/// An amount, or for `range` the exclusive upper (`amount1`) and lower (`amount2`) bounds.
class SmartFolderAmountValue final : public SmartFolderConditionValue {
public:
    enum class Kind : qint32 { equal = 0, less = 1, more = 2, range = 3 };

    SmartFolderAmountValue() = default;
    explicit SmartFolderAmountValue(const SmartFolderConditionObject *object);

    Kind type = Kind::equal;
    platform::Decimal amount1;
    platform::Decimal amount2;

    /// The stored text of an amount: every fraction digit, point, no grouping.
    static QString amountText(const platform::Decimal &amount);
    /// The amount of a stored text; 0 for none or a text that is no number.
    static platform::Decimal amountFromText(const std::optional<QString> &text);

    SmartFolderConditionObject *makeObject(platform::ObjectContext &context) const override;
    platform::Predicate predicate() const;
};

/// A creditor country that a payment has, or has not.
class SmartFolderCountryValue final : public SmartFolderConditionValue {
public:
    enum class Kind : qint32 { is = 0, isNot = 1 };
    struct Country {
        QString code;
        QString title;

        friend bool operator==(const Country &, const Country &) = default;
    };

    /// The first country, `is`.
    SmartFolderCountryValue();
    explicit SmartFolderCountryValue(const SmartFolderConditionObject *object);

    std::optional<Country> country;
    Kind type = Kind::is;

    /// Every ISO country with its name in the current locale, sorted by name as that language
    /// orders names; built once, on first use, and shared by all threads.
    static const QList<Country> &countries();
    /// The list for \a locale, sorted the same way.
    static QList<Country> makeCountries(const QLocale &locale);

    SmartFolderConditionObject *makeObject(platform::ObjectContext &context) const override;
    /// None without a country.
    std::optional<platform::Predicate> predicate() const;
};

/// One condition of a smart folder: a kind and the value the condition row edits.
class SmartFolderCondition {
public:
    enum class Kind : qint32 {
        debtorAccount = 0,
        executionDate = 1,
        status = 2,
        tag = 3,
        amount = 4,
        currency = 5,
        creditorAccount = 6,
        creditorName = 7,
        creditorCountry = 8,
        accountingText = 9,
    };

    explicit SmartFolderCondition(Kind kind)
        : type(kind)
    {}

    static std::optional<Kind> kindFromRaw(qint64 raw);

    Kind type;
    std::shared_ptr<SmartFolderConditionValue> value;

    /// A new value of this condition's kind, read from \a object or the kind's default.
    std::shared_ptr<SmartFolderConditionValue>
    makeValue(const SmartFolderConditionObject *object) const;
    /// None without a value, with a value of another kind, or with no selection.
    std::optional<platform::Predicate> predicate() const;
};

} // namespace tarnwick
