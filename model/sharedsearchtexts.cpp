#include "sharedsearchtexts.h"

#include "addresstexts.h"
#include "amounttexts.h"
#include "dateformatters.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString SharedSearchTexts::dateText(const std::optional<QDateTime> &date)
{
    if (!date)
        return u" "_s;
    // The payments of one file mostly share their day with the one before.
    const qint64 moment = date->toMSecsSinceEpoch();
    if (m_medium && moment == m_lastDate && date->isValid())
        return m_lastDateText;
    if (!m_medium) {
        m_medium = &mediumDateFormatter();
        m_short = &shortDateFormatter();
    }
    m_lastDate = moment;
    m_lastDateText = m_medium->string(*date) + u' ' + m_short->string(*date);
    return m_lastDateText;
}

QString SharedSearchTexts::countryName(const std::optional<QString> &code)
{
    if (!code)
        return {};
    // A document's addresses name a handful of countries.
    if (const auto found = m_countries.constFind(*code); found != m_countries.cend())
        return *found;
    const QString name = countryDisplayName(code->toUpper()).value_or(QString());
    m_countries.insert(*code, name);
    return name;
}

QString SharedSearchTexts::amountText(const platform::Decimal &amount, const QString &currency)
{
    AmountForm &form = m_amounts[currency];
    // Learning the form costs a few amounts written by the formatter: a save of one or two
    // payments writes them so.
    constexpr int learnedAfter = 8;
    if (!form.tried && ++form.asked == learnedAfter) {
        form = learnt(currency);
        form.tried = true;
    }
    // Zero keeps its sign in some forms, and more decimals than the currency has are rounded.
    if (form.learnt && !amount.isZero() && amount.scale() <= form.decimals) {
        if (std::optional<QString> text = form.text(amount))
            return *std::move(text);
    }
    return accountingAmountText(amount, currency);
}

std::optional<QString> SharedSearchTexts::AmountForm::text(const platform::Decimal &amount) const
{
    const bool negative = amount.isNegative();
    QString digits = amount.abs().toFixed(decimals);
    if (digits.size() > probeDigits + (decimals > 0 ? decimals + 1 : 0))
        return std::nullopt;
    if (decimals > 0)
        digits.replace(digits.size() - decimals - 1, 1, separator);
    return negative ? negativePrefix + digits + negativeSuffix
                    : positivePrefix + digits + positiveSuffix;
}

SharedSearchTexts::AmountForm SharedSearchTexts::learnt(const QString &currency)
{
    AmountForm form;
    // "1" with its decimals as zeros, between a prefix and a suffix without digits.
    const auto split = [](const QString &text, QString &prefix, QString &suffix, int &decimals,
                          QString &separator) {
        const qsizetype one = text.indexOf(u'1');
        if (one < 0)
            return false;
        qsizetype end = one + 1;
        decimals = 0;
        separator.clear();
        if (end + 1 < text.size() && !text.at(end).isDigit() && text.at(end + 1) == u'0') {
            separator = text.at(end);
            ++end;
            while (end < text.size() && text.at(end) == u'0') {
                ++decimals;
                ++end;
            }
        }
        prefix = text.left(one);
        suffix = text.mid(end);
        const auto hasDigit = [](const QString &part) {
            return std::any_of(part.cbegin(), part.cend(), [](QChar c) { return c.isDigit(); });
        };
        return !hasDigit(prefix) && !hasDigit(suffix);
    };
    int negativeDecimals = 0;
    QString negativeSeparator;
    if (!split(accountingAmountText(platform::Decimal(1), currency), form.positivePrefix,
               form.positiveSuffix, form.decimals, form.separator) ||
        !split(accountingAmountText(platform::Decimal(-1), currency), form.negativePrefix,
               form.negativeSuffix, negativeDecimals, negativeSeparator) ||
        negativeDecimals != form.decimals || negativeSeparator != form.separator)
        return form;
    // Taken only where the formatter writes long amounts of every digit the same way.
    QString probe = u"9876543210"_s;
    static_assert(probeDigits == 10);
    if (form.decimals > 0)
        probe += u'.' + u"1234567890123456789"_s.left(form.decimals);
    form.learnt = true;
    for (const QString &text : {probe, u"-"_s + probe, u"0.1"_s, u"-7"_s}) {
        const auto value = platform::Decimal::fromString(text);
        if (value && value->scale() > form.decimals)
            continue;
        if (!value || form.text(*value) != accountingAmountText(*value, currency)) {
            form.learnt = false;
            break;
        }
    }
    return form;
}

} // namespace tarnwick
