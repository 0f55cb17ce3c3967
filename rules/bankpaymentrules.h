#pragma once

#include <platform/decimal.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

enum class DebitAccountFormat : qint32;

/// What the Swiss banks refuse in a payment whatever form it is typed in: the checks the payment
/// validator, the order step and the file writers share, so that all three judge alike.
class BankPaymentRules {
public:
    BankPaymentRules() = delete;

    /// How many days ahead an execution date may lie where the bank sets no limit of its own:
    /// banks take payment orders up to a year ahead, and a date beyond (2040, or 2099, which a
    /// DTA file writes as "99") is a typing error rather than a plan.
    static constexpr qint64 executionHorizonDays = 365;

    /// The largest amount of one payment in \a currency (any letter case) the forms and the
    /// files take: 100,000,000 in francs, euros, dollars and every currency of about their
    /// value, and as many units more as a currency counts per franc, by powers of ten (a
    /// won is worth about a thousandth of a franc, so a payment in won may have three digits
    /// more). Rates move; the limit only stops a payment whose size is plainly a slip.
    static platform::Decimal biggestAmount(const QString &currency);
    /// Whether \a amount is a whole number of cents: the files carry two decimals and nothing
    /// may be rounded away on the way to the bank.
    static bool hasAtMostTwoDecimals(const platform::Decimal &amount);

    /// The decimals of \a currency (three capitals) by ISO 4217: 2 for most, 0 for JPY or KRW,
    /// 3 for BHD or KWD; nothing for a code not in circulation.
    static std::optional<int> minorUnits(const QString &currency);
    /// The most decimals an amount in \a currency may have in the file of \a format (none: not
    /// known yet): the currency's own, and in a DTA file, whose amounts carry two, no more than
    /// two. A currency not in circulation counts with two.
    static int allowedDecimals(const QString &currency, std::optional<DebitAccountFormat> format);
    /// Whether \a amount has no more decimals than `allowedDecimals` of \a currency and
    /// \a format: nothing may be rounded away on the way to the bank.
    static bool hasAllowedDecimals(const platform::Decimal &amount, const QString &currency,
                                   std::optional<DebitAccountFormat> format);

    /// The codes of the currencies in circulation, in ICU's order: the common, not deprecated
    /// ISO 4217 codes, without the "X" codes (gold, test, no currency).
    static const QStringList &currenciesInUse();
    /// Three capitals naming a currency in circulation ("CHF", "USD"); not "XXX" nor "chf".
    static bool isKnownCurrency(const QString &code);
    /// The currencies a QR bill may carry.
    static bool isQRCurrency(const QString &code);

    /// A BIC as the payment files take it: eight or eleven characters, capitals and digits in
    /// the places the standard gives them.
    static bool isBIC(const QString &bic);

    /// Whether \a account starts as an IBAN does (two letters, two digits), so that it is meant
    /// as one and must pass the IBAN check rather than be written as another kind of account.
    static bool looksLikeIBAN(const QString &account);
    /// A Swiss or Liechtenstein IBAN whose bank number is a QR-IID (30000 to 31999): such an
    /// account takes only QR references.
    static bool isQRIBAN(const QString &iban);

    /// 27 digits with their recursive modulo-10 check digit; blanks are ignored.
    static bool isQRReference(const QString &reference);
    /// "RF", two check digits and up to 21 letters or digits that pass MOD 97-10, in either
    /// letter case; blanks are ignored.
    static bool isCreditorReference(const QString &reference);
    /// An ISR reference of an orange slip: at most 27 digits passing the recursive modulo 10.
    static bool isISRReference(const QString &reference);

    /// Whether a name keeps a character once written in the characters the banks take.
    static bool hasWritableName(const QString &name);
};

} // namespace tarnwick
