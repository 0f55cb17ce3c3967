#include "amountformatter.h"

#include <model/dateformatters.h>

#include <unicode/unum.h>

#include <QVarLengthArray>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

struct NumberFormatCloser {
    void operator()(UNumberFormat *format) const { unum_close(format); }
};
using NumberFormatPointer = std::unique_ptr<UNumberFormat, NumberFormatCloser>;

} // namespace

struct AmountFormatter::State {
    NumberFormatPointer format;

    QString symbol(UNumberFormatSymbol which) const
    {
        if (!format)
            return {};
        UErrorCode status = U_ZERO_ERROR;
        QVarLengthArray<UChar, 16> buffer(16);
        const int32_t length = unum_getSymbol(format.get(), which, buffer.data(),
                                              static_cast<int32_t>(buffer.size()), &status);
        if (U_FAILURE(status) || length > buffer.size())
            return {};
        return QString(reinterpret_cast<const QChar *>(buffer.constData()), length);
    }
};

AmountFormatter::AmountFormatter(const QByteArray &locale)
    : m_state(std::make_unique<State>())
{
    const QByteArray id = locale.isEmpty() ? currentLocaleId() : locale;
    UErrorCode status = U_ZERO_ERROR;
    NumberFormatPointer format(
        unum_open(UNUM_DECIMAL, nullptr, 0, id.constData(), nullptr, &status));
    if (U_SUCCESS(status))
        m_state->format = std::move(format);
}

AmountFormatter::AmountFormatter(AmountFormatter &&other) noexcept = default;
AmountFormatter &AmountFormatter::operator=(AmountFormatter &&other) noexcept = default;
AmountFormatter::~AmountFormatter() = default;

QString AmountFormatter::decimalSeparator() const
{
    return m_state->symbol(UNUM_DECIMAL_SEPARATOR_SYMBOL);
}

QString AmountFormatter::groupingSeparator() const
{
    return m_state->symbol(UNUM_GROUPING_SEPARATOR_SYMBOL);
}

QString AmountFormatter::currencyDecimalSeparator() const
{
    return m_state->symbol(UNUM_MONETARY_SEPARATOR_SYMBOL);
}

QString AmountFormatter::currencyGroupingSeparator() const
{
    return m_state->symbol(UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL);
}

std::optional<platform::Decimal> AmountFormatter::number(const QString &text) const
{
    if (!m_state->format || text.isEmpty())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t position = 0;
    char digits[128];
    const int32_t length = unum_parseDecimal(
        m_state->format.get(), reinterpret_cast<const UChar *>(text.utf16()),
        static_cast<int32_t>(text.size()), &position, digits, sizeof digits, &status);
    if (U_FAILURE(status) || position != text.size() || length <= 0 ||
        length >= static_cast<int32_t>(sizeof digits))
        return std::nullopt;
    const auto value = platform::Decimal::fromString(QString::fromLatin1(digits, length));
    if (!value)
        return std::nullopt;
    return *value;
}

std::optional<QString> AmountFormatter::stringForObjectValue(const QVariant &value) const
{
    if (!m_state->format)
        return std::nullopt;
    QString text;
    if (value.metaType() == QMetaType::fromType<platform::Decimal>())
        text = value.value<platform::Decimal>().toString();
    else if (value.typeId() == QMetaType::QString)
        text = value.toString();
    else
        return std::nullopt;
    if (!platform::Decimal::fromString(text))
        return std::nullopt;
    const QByteArray decimal = text.toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    QVarLengthArray<UChar, 64> buffer(64);
    int32_t length = unum_formatDecimal(m_state->format.get(), decimal.constData(),
                                        static_cast<int32_t>(decimal.size()), buffer.data(),
                                        static_cast<int32_t>(buffer.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        buffer.resize(length + 1);
        status = U_ZERO_ERROR;
        length = unum_formatDecimal(m_state->format.get(), decimal.constData(),
                                    static_cast<int32_t>(decimal.size()), buffer.data(),
                                    static_cast<int32_t>(buffer.size()), nullptr, &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(buffer.constData()), length);
}

std::optional<QVariant> AmountFormatter::objectValue(const QString &text) const
{
    if (const std::optional<platform::Decimal> value = number(text))
        return QVariant::fromValue(*value);
    return std::nullopt;
}

TextFormatter::PartialCheck AmountFormatter::isPartialStringValid(const QString &proposed) const
{
    if (proposed.isEmpty())
        return {true, std::nullopt};
    const QString allowed = u"1234567890"_s + decimalSeparator() + groupingSeparator() +
                            currencyDecimalSeparator() + currencyGroupingSeparator();
    for (const QChar c : proposed) {
        if (!allowed.contains(c))
            return {false, std::nullopt};
    }
    return {number(proposed).has_value(), std::nullopt};
}

} // namespace tarnwick
