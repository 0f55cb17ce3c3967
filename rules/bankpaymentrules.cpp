#include "bankpaymentrules.h"

#include "ibanvalidator.h"
#include "postaccountnumbervalidator.h"

#include "paymenttext.h"

#include <model/debitaccountcodes.h>

#include <QRegularExpression>

#include <unicode/ucurr.h>
#include <unicode/uenum.h>

#include <QHash>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString withoutBlanks(QString text)
{
    return text.remove(u' ');
}

bool isDigits(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The decimals ISO 4217 gives \a code, a currency in use; none where ICU knows none.
std::optional<int> isoMinorUnits(const QString &code)
{
    // ICU (CLDR) gives the decimals in use, which for a few currencies are those of their cash
    // rather than ISO 4217's: a bank transfer takes ISO's. These are the currencies in
    // circulation where the two part.
    static const std::pair<const char16_t *, int> iso4217[] = {
        {u"AFN", 2}, {u"ALL", 2}, {u"IQD", 3}, {u"IRR", 2}, {u"KPW", 2}, {u"LAK", 2}, {u"LBP", 2},
        {u"MGA", 2}, {u"MMK", 2}, {u"RSD", 2}, {u"SLL", 2}, {u"SOS", 2}, {u"SYP", 2}, {u"YER", 2},
    };
    for (const auto &[iso, digits] : iso4217) {
        if (code == QStringView(iso))
            return digits;
    }
    const std::u16string text = code.toStdU16String();
    UErrorCode status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigitsForUsage(
        reinterpret_cast<const UChar *>(text.c_str()), UCURR_USAGE_STANDARD, &status);
    if (U_FAILURE(status) || digits < 0)
        return std::nullopt;
    return int(digits);
}

// The currencies in use, each with its decimals: every payment judged asks for both, so ICU
// is asked once per currency, not once per payment.
const QHash<QString, std::optional<int>> &currencyTable()
{
    static const QHash<QString, std::optional<int>> table = [] {
        QHash<QString, std::optional<int>> made;
        for (const QString &code : BankPaymentRules::currenciesInUse()) {
            if (code.size() == 3 && code == code.toUpper())
                made.insert(code, isoMinorUnits(code));
        }
        return made;
    }();
    return table;
}

} // namespace

const QStringList &BankPaymentRules::currenciesInUse()
{
    // Read once: the list does not change while the program runs.
    static const QStringList codes = [] {
        QStringList made;
        UErrorCode status = U_ZERO_ERROR;
        UEnumeration *all = ucurr_openISOCurrencies(UCURR_COMMON | UCURR_NON_DEPRECATED, &status);
        if (U_FAILURE(status))
            return made;
        int32_t length = 0;
        while (const char *code = uenum_next(all, &length, &status)) {
            if (U_FAILURE(status))
                break;
            made.append(QString::fromLatin1(code, length));
        }
        uenum_close(all);
        return made;
    }();
    return codes;
}

namespace {

// The currencies of which a franc buys at least ten units, by the power of ten of their units
// per franc as rates stood in 2025, rounded down. Every other currency counts as one.
struct CurrencyMagnitude {
    QStringView codes;
    int power;
};

constexpr CurrencyMagnitude currencyMagnitudes[] = {
    {u"AFN BWP CUP CZK DOP EGP ERN GHS GMD HNL LSL MAD MDL MKD MOP MRU MUR MVR MXN MZN NAD NIO "
     u"NOK PHP SCR SEK SLE SRD STN SZL THB TJS TRY TWD UAH UYU ZAR ZMW",
     1},
    {u"ALL AMD BDT BTN CRC CVE DJF DZD ETB GYD HTG HUF INR ISK JMD JPY KES KGS KMF KZT LKR LRD "
     u"NPR PKR RSD RUB SDG SOS VES VUV XAF XOF XPF YER",
     2},
    {u"AOA ARS BIF CDF CLP COP IQD KHR KPW KRW MGA MMK MNT MWK NGN PYG RWF SSP TZS UGX", 3},
    {u"GNF IDR IRR LAK SLL SYP UZS VND", 4},
    {u"LBP", 5},
};

// Every payment judged asks for its currency's power: the lists are read into a table once,
// not split again for each payment.
const QHash<QString, int> &currencyPowers()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> made;
        for (const CurrencyMagnitude &magnitude : currencyMagnitudes) {
            for (const QStringView listed : magnitude.codes.split(u' '))
                made.insert(listed.toString(), magnitude.power);
        }
        return made;
    }();
    return table;
}

bool isUpper(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLower(); });
}

int currencyPower(const QString &currency)
{
    const QHash<QString, int> &powers = currencyPowers();
    // Nearly every code is stored in capitals already: no copy for those. The table holds
    // codes of three capitals only.
    const auto found = powers.constFind(isUpper(currency) ? currency : currency.toUpper());
    return found == powers.constEnd() ? 0 : *found;
}

} // namespace

platform::Decimal BankPaymentRules::biggestAmount(const QString &currency)
{
    std::int64_t limit = 100000000;
    for (int power = currencyPower(currency); power > 0; --power)
        limit *= 10;
    return platform::Decimal(limit);
}

bool BankPaymentRules::hasAtMostTwoDecimals(const platform::Decimal &amount)
{
    return amount.rounded(2) == amount;
}

std::optional<int> BankPaymentRules::minorUnits(const QString &currency)
{
    const QHash<QString, std::optional<int>> &table = currencyTable();
    const auto found = table.constFind(currency);
    return found == table.constEnd() ? std::nullopt : *found;
}

int BankPaymentRules::allowedDecimals(const QString &currency,
                                      std::optional<DebitAccountFormat> format)
{
    const int digits = minorUnits(currency.toUpper()).value_or(2);
    // A DTA amount is written with two decimals: a third would be rounded away.
    if (format == DebitAccountFormat::dta)
        return std::min(digits, 2);
    return digits;
}

bool BankPaymentRules::hasAllowedDecimals(const platform::Decimal &amount, const QString &currency,
                                          std::optional<DebitAccountFormat> format)
{
    const int digits = allowedDecimals(currency, format);
    return amount.rounded(digits) == amount;
}

bool BankPaymentRules::isKnownCurrency(const QString &code)
{
    // The table holds only codes of three capitals.
    return currencyTable().contains(code);
}

bool BankPaymentRules::isQRCurrency(const QString &code)
{
    return code == u"CHF"_s || code == u"EUR"_s;
}

bool BankPaymentRules::isBIC(const QString &bic)
{
    // The pattern of the payment files' schema for a BIC.
    static const QRegularExpression pattern(u"\\A[A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?\\z"_s);
    return pattern.match(bic).hasMatch();
}

bool BankPaymentRules::looksLikeIBAN(const QString &account)
{
    const QString text = withoutBlanks(account);
    return text.size() >= 4 && text.at(0).isLetter() && text.at(0).unicode() < 128 &&
           text.at(1).isLetter() && text.at(1).unicode() < 128 && text.at(2).isDigit() &&
           text.at(3).isDigit();
}

bool BankPaymentRules::isQRIBAN(const QString &iban)
{
    const QString text = withoutBlanks(iban).toUpper();
    if (text.size() != 21 || !(text.startsWith(u"CH"_s) || text.startsWith(u"LI"_s)))
        return false;
    const QString bank = text.mid(4, 5);
    if (!isDigits(bank))
        return false;
    const int number = bank.toInt();
    return number >= 30000 && number <= 31999;
}

bool BankPaymentRules::isQRReference(const QString &reference)
{
    const QString text = withoutBlanks(reference);
    return text.size() == 27 && isDigits(text) && isModulo10RecursiveValid(text);
}

bool BankPaymentRules::isCreditorReference(const QString &reference)
{
    const QString text = withoutBlanks(reference).toUpper();
    if (text.size() < 5 || text.size() > 25 || !text.startsWith(u"RF"_s))
        return false;
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
    return plain && isDigits(text.mid(2, 2)) && isMod97Valid(text);
}

bool BankPaymentRules::isISRReference(const QString &reference)
{
    const QString text = withoutBlanks(reference);
    return text.size() <= 27 && isDigits(text) && isModulo10RecursiveValid(text);
}

bool BankPaymentRules::hasWritableName(const QString &name)
{
    // A name shows a letter or a digit: blanks, soft hyphens, joiners and other format
    // characters show nothing, and the sign some of them become in the files ("-") names no one.
    const QString written = sanitizedPaymentText(name);
    return std::any_of(written.cbegin(), written.cend(),
                       [](QChar character) { return character.isLetterOrNumber(); });
}

} // namespace tarnwick
