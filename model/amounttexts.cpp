/*
 * Writes decimal amounts as currency texts through ICU number formats. The public functions choose
 * a form and share one path: a format is looked up by form, locale and currency, opened and
 * configured on its first use, and then fed with the amount's digits. Opened formats stay in a map
 * for later calls, behind one mutex. A failure to open or to format ends in an empty text, not in
 * an error.
 */
#include "amounttexts.h"

#include "dateformatters.h"

#include <platform/icutext.h>
#include <platform/text.h>

#include <unicode/unum.h>

#include <map>
#include <memory>
#include <mutex>

namespace tarnwick {

namespace {

struct NumberFormatCloser {
    void operator()(UNumberFormat *format) const { unum_close(format); }
};
using NumberFormatPointer = std::unique_ptr<UNumberFormat, NumberFormatCloser>;

// The number of a form is part of the cache key, so two forms never share a formatter.
enum class Form { ISOCode, ISOCodeExact, Accounting };

bool isCurrencyCode(const QString &code)
{
    // Checks the shape, not whether the currency exists: "CHF" passes, "chf" and "EURO" do not.
    if (code.size() != 3)
        return false;
    for (const QChar c : code) {
        if (c < u'A' || c > u'Z')
            return false;
    }
    return true;
}

NumberFormatPointer openFormat(Form form, const QByteArray &locale, const QString &currency)
{
    UErrorCode status = U_ZERO_ERROR;
    NumberFormatPointer format(
        unum_open(form != Form::Accounting ? UNUM_CURRENCY_ISO : UNUM_CURRENCY_ACCOUNTING, nullptr,
                  0, locale.constData(), nullptr, &status));
    if (U_FAILURE(status))
        return nullptr;
    if (isCurrencyCode(currency)) {
        unum_setTextAttribute(format.get(), UNUM_CURRENCY_CODE,
                              reinterpret_cast<const UChar *>(currency.utf16()),
                              static_cast<int32_t>(currency.size()), &status);
    }
    // Setting the currency resets the symbols, so they are emptied afterwards.
    const UChar empty[] = {0};
    // Accounting texts lose their symbol even with a valid code; by now the code has already set
    // the number of decimals.
    if (form == Form::Accounting) {
        unum_setAttribute(format.get(), UNUM_GROUPING_USED, 0);
        unum_setSymbol(format.get(), UNUM_CURRENCY_SYMBOL, empty, 0, &status);
        unum_setSymbol(format.get(), UNUM_INTL_CURRENCY_SYMBOL, empty, 0, &status);
    } else if (!isCurrencyCode(currency)) {
        // Otherwise the symbol of the locale's own currency would stand beside the number.
        unum_setSymbol(format.get(), UNUM_INTL_CURRENCY_SYMBOL, empty, 0, &status);
        unum_setSymbol(format.get(), UNUM_CURRENCY_SYMBOL, empty, 0, &status);
    }
    // The largest number of fraction digits a decimal of ours has.
    if (form == Form::ISOCodeExact)
        unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, 40);
    // ICU calls do nothing once the status holds a failure, so this one check covers the calls
    // above that took it.
    if (U_FAILURE(status))
        return nullptr;
    return format;
}

QString format(Form form, const platform::Decimal &amount, const QString &currency,
               const QByteArray &locale)
{
    const QByteArray localeId = locale.isEmpty() ? currentLocaleId() : locale;
    const QByteArray key = QByteArray::number(int(form)) + '|' + localeId + '|' + currency.toUtf8();
    // One formatter per form, locale and currency; the mutex also keeps each to one user.
    static std::mutex s_mutex;
    static std::map<QByteArray, NumberFormatPointer> s_formats;
    const std::lock_guard locker(s_mutex);
    // A failed opening leaves a null entry, so the next call with this key tries again.
    NumberFormatPointer &entry = s_formats[key];
    if (!entry)
        entry = openFormat(form, localeId, currency);
    if (!entry)
        return {};

    // Passed as decimal digits, not as a double, so that the amount is not rounded on the way in.
    const QByteArray digits = amount.toString().toLatin1();
    return platform::icuText([&](UChar *buffer, int32_t capacity, UErrorCode *status) {
               return unum_formatDecimal(entry.get(), digits.constData(),
                                         static_cast<int32_t>(digits.size()), buffer, capacity,
                                         nullptr, status);
           })
        .value_or(QString());
}

} // namespace

QString currencyCodeAmountText(const platform::Decimal &amount, const QString &currencyCode,
                               const QByteArray &locale)
{
    const QString text = format(Form::ISOCode, amount, currencyCode, locale);
    // Emptying the symbol can leave the space that parted it from the number, so the text without
    // a valid code is trimmed.
    return isCurrencyCode(currencyCode) ? text : platform::trimWhiteSpace(text);
}

QString exactCurrencyCodeAmountText(const platform::Decimal &amount, const QString &currencyCode,
                                    const QByteArray &locale)
{
    // Only the upper limit of fraction digits is raised: in CHF, 10.5 still shows two decimals,
    // while 10.005 shows three.
    const QString text = format(Form::ISOCodeExact, amount, currencyCode, locale);
    return isCurrencyCode(currencyCode) ? text : platform::trimWhiteSpace(text);
}

QString accountingAmountText(const platform::Decimal &amount, const QString &currencyCode,
                             const QByteArray &locale)
{
    return platform::trimWhiteSpace(format(Form::Accounting, amount, currencyCode, locale));
}

} // namespace tarnwick
