#pragma once

#include <rules/textformatter.h>

#include <platform/decimal.h>

#include <QByteArray>

#include <memory>

namespace tarnwick {

/// An amount field's number format (the locale's decimal style): typing may only use digits and
/// the format's separators and must leave a text the format can read.
class AmountFormatter final : public TextFormatter {
public:
    /// \a locale is an ICU locale id; empty means the current locale.
    explicit AmountFormatter(const QByteArray &locale = {});
    AmountFormatter(AmountFormatter &&other) noexcept;
    AmountFormatter &operator=(AmountFormatter &&other) noexcept;
    ~AmountFormatter() override;

    QString decimalSeparator() const;
    QString groupingSeparator() const;
    QString currencyDecimalSeparator() const;
    QString currencyGroupingSeparator() const;

    /// The number the whole of \a text names in this format.
    std::optional<platform::Decimal> number(const QString &text) const;

    /// A `platform::Decimal` (or a decimal text in the C locale) in this format.
    std::optional<QString> stringForObjectValue(const QVariant &value) const override;
    /// A `platform::Decimal`.
    std::optional<QVariant> objectValue(const QString &text) const override;
    PartialCheck isPartialStringValid(const QString &proposed) const override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tarnwick
