#pragma once

#include "amountreader.h"

#include <rules/editingformatter.h>

#include <platform/decimal.h>

#include <QByteArray>

#include <memory>

namespace tarnwick {

/// An amount field's format: it shows an amount in the locale's decimal style with at least the
/// decimals of its currency (two unless told) and every further one the amount has, so that a
/// decimal too many is seen rather than rounded away, and reads what is typed or pasted with
/// `AmountReader`, the same in every locale. Every key typed stays in the field: a key dropped
/// unseen would leave another amount there ("-5" would become 5, "1e5" 15), so a text that is no
/// amount is left standing as typed and `objectValueOrError` says why.
class AmountFormatter final : public EditingFormatter {
public:
    /// \a locale is an ICU locale id; empty means the current locale. \a decimals are those an
    /// amount always shows: its currency's (none for yen, three for Bahraini dinars).
    explicit AmountFormatter(const QByteArray &locale = {}, int decimals = 2);
    AmountFormatter(AmountFormatter &&other) noexcept;
    AmountFormatter &operator=(AmountFormatter &&other) noexcept;
    ~AmountFormatter() override;

    QString decimalSeparator() const;
    QString groupingSeparator() const;

    /// The amount \a text names; nothing when it is no amount.
    std::optional<platform::Decimal> number(const QString &text) const;
    /// \a amount as this format shows it.
    QString text(const platform::Decimal &amount) const;

    /// A `platform::Decimal` (or a decimal text in the C locale) in this format.
    std::optional<QString> stringForObjectValue(const QVariant &value) const override;
    /// A `platform::Decimal`.
    std::optional<QVariant> objectValue(const QString &text) const override;
    platform::Expected<QVariant, QString> objectValueOrError(const QString &text) const override;
    PartialCheck isPartialStringValid(const QString &proposed) const override;

    /// Why \a error's text is no amount, with both readings in this format where there are two.
    QString message(const AmountReader::Error &error) const;
    /// Why \a typed, typed or pasted into an amount field, is no amount: the first character of
    /// it that has no place in an amount.
    static QString refusal(const QString &typed);
    /// Whether \a text holds a character that has no place in an amount.
    static bool hasForeignCharacter(const QString &text);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tarnwick
