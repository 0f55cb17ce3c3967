#pragma once

#include <platform/decimal.h>

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace tarnwick {

class DateFormatter;

/// What the search texts of the objects of one save have in common: the current locale's date
/// formatters, looked up once instead of once per payment, the names of the countries met so
/// far and the form of each currency's amounts. Lives no longer than the save; a locale changed
/// meanwhile is seen by the next one.
class SharedSearchTexts {
public:
    /// The execution date as the search finds it, in the medium and then the short form; a
    /// space without date.
    QString dateText(const std::optional<QDateTime> &date);
    /// The country's name in the current locale, upper or lower case code alike; empty for
    /// none or a code without name.
    QString countryName(const std::optional<QString> &code);
    /// The amount as `accountingAmountText` writes it, exactly.
    QString amountText(const platform::Decimal &amount, const QString &currency);

private:
    /// How the locale writes the amounts of one currency: the digits with a fixed number of
    /// decimals between a prefix and a suffix for each sign. Learnt from the number formatter
    /// itself once a currency recurs, and used only where it writes test amounts alike.
    /// The integer digits of the longest amount a form writes: those of its test amount.
    static constexpr int probeDigits = 10;
    struct AmountForm {
        int asked = 0;
        bool tried = false;
        bool learnt = false;
        int decimals = 0;
        QString separator;
        QString positivePrefix;
        QString positiveSuffix;
        QString negativePrefix;
        QString negativeSuffix;

        /// None for an amount longer than those the form was tried with.
        std::optional<QString> text(const platform::Decimal &amount) const;
    };
    static AmountForm learnt(const QString &currency);

    const DateFormatter *m_medium = nullptr;
    const DateFormatter *m_short = nullptr;
    qint64 m_lastDate = 0;
    QString m_lastDateText;
    QHash<QString, QString> m_countries;
    QHash<QString, AmountForm> m_amounts;
};

} // namespace tarnwick
