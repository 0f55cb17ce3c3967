#include "numberformatters.h"

#include "dateformatters.h"

#include <platform/icutext.h>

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

bool isCurrencyCode(QStringView code)
{
    if (code.size() != 3)
        return false;
    for (const QChar c : code) {
        if (c < u'A' || c > u'Z')
            return false;
    }
    return true;
}

NumberFormatPointer openCurrencyFormat(const QByteArray &locale, QStringView currencyCode)
{
    UErrorCode status = U_ZERO_ERROR;
    NumberFormatPointer format(
        unum_open(UNUM_CURRENCY_ISO, nullptr, 0, locale.constData(), nullptr, &status));
    if (U_FAILURE(status))
        return nullptr;
    unum_setTextAttribute(format.get(), UNUM_CURRENCY_CODE, currencyCode.utf16(),
                          static_cast<int32_t>(currencyCode.size()), &status);
    if (U_FAILURE(status))
        return nullptr;
    return format;
}

// The C-locale form `Decimal` writes: an optional sign, digits, an optional point with digits.
// ICU would also take "NaN" or "Infinity", which are no amounts.
bool isDecimalText(QStringView text)
{
    qsizetype i = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    qsizetype digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

} // namespace

std::optional<QString> currencyISOString(QStringView amount, QStringView currencyCode,
                                         const QByteArray &locale)
{
    if (!isCurrencyCode(currencyCode) || !isDecimalText(amount))
        return std::nullopt;
    const QByteArray digits = amount.toLatin1();
    const QByteArray localeId = locale.isEmpty() ? currentLocaleId() : locale;
    const QByteArray key = localeId + '|' + currencyCode.toLatin1();

    // Made once per locale and currency; the mutex also keeps ICU's formatter to one user.
    static std::mutex s_mutex;
    static std::map<QByteArray, NumberFormatPointer> s_formats;
    std::lock_guard locker(s_mutex);
    auto &format = s_formats[key];
    if (!format)
        format = openCurrencyFormat(localeId, currencyCode);
    if (!format)
        return std::nullopt;

    return platform::icuText([&](UChar *buffer, int32_t capacity, UErrorCode *status) {
        return unum_formatDecimal(format.get(), digits.constData(),
                                  static_cast<int32_t>(digits.size()), buffer, capacity, nullptr,
                                  status);
    });
}

} // namespace tarnwick
