#include "amountformatter.h"

#include <model/dateformatters.h>
#include <platform/icutext.h>
#include <resources/localizedformat.h>
#include <resources/localizedstrings.h>

#include <unicode/unum.h>

#include <QVarLengthArray>

#include <algorithm>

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

AmountFormatter::AmountFormatter(const QByteArray &locale, int decimals)
    : m_state(std::make_unique<State>())
{
    const QByteArray id = locale.isEmpty() ? currentLocaleId() : locale;
    UErrorCode status = U_ZERO_ERROR;
    NumberFormatPointer format(
        unum_open(UNUM_DECIMAL, nullptr, 0, id.constData(), nullptr, &status));
    if (U_FAILURE(status))
        return;
    // Money shows the decimals of its currency; an amount with more decimals shows all of them
    // rather than a rounded amount it is not.
    unum_setAttribute(format.get(), UNUM_MIN_FRACTION_DIGITS, decimals);
    unum_setAttribute(format.get(), UNUM_MAX_FRACTION_DIGITS, platform::Decimal::maxDigits);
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

std::optional<platform::Decimal> AmountFormatter::number(const QString &text) const
{
    const auto amount = objectValueOrError(text);
    return amount ? std::optional(amount->value<platform::Decimal>()) : std::nullopt;
}

QString AmountFormatter::text(const platform::Decimal &amount) const
{
    const QByteArray decimal = amount.toString().toLatin1();
    if (!m_state->format)
        return QString::fromLatin1(decimal);
    const std::optional<QString> text =
        platform::icuText([&](UChar *buffer, int32_t capacity, UErrorCode *status) {
            return unum_formatDecimal(m_state->format.get(), decimal.constData(),
                                      static_cast<int32_t>(decimal.size()), buffer, capacity,
                                      nullptr, status);
        });
    return text ? *text : QString::fromLatin1(decimal);
}

std::optional<QString> AmountFormatter::stringForObjectValue(const QVariant &value) const
{
    if (!m_state->format)
        return std::nullopt;
    if (value.metaType() == QMetaType::fromType<platform::Decimal>())
        return text(value.value<platform::Decimal>());
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const auto decimal = platform::Decimal::fromString(value.toString());
    if (!decimal)
        return std::nullopt;
    return text(*decimal);
}

std::optional<QVariant> AmountFormatter::objectValue(const QString &text) const
{
    if (const std::optional<platform::Decimal> value = number(text))
        return QVariant::fromValue(*value);
    return std::nullopt;
}

platform::Expected<QVariant, QString> AmountFormatter::objectValueOrError(const QString &text) const
{
    // A field takes what it shows: no minus, which the files' readers allow, and nothing else
    // an amount is not written with.
    if (hasForeignCharacter(text.trimmed()))
        return platform::Unexpected(refusal(text.trimmed()));
    const auto amount = AmountReader::read(text);
    if (!amount)
        return platform::Unexpected(message(amount.error()));
    return QVariant::fromValue(*amount);
}

TextFormatter::PartialCheck AmountFormatter::isPartialStringValid(const QString &) const
{
    // Everything typed stands ("12," on its way to "12,50", and "-5" too): a key taken out
    // would leave the keys after it to spell another amount. Whether the text names one amount
    // is said when the editing ends.
    return {true, std::nullopt};
}

bool AmountFormatter::hasForeignCharacter(const QString &text)
{
    return !std::all_of(text.begin(), text.end(), AmountReader::isFieldCharacter);
}

QString AmountFormatter::message(const AmountReader::Error &error) const
{
    using Code = AmountReader::Error::Code;
    const FormatArgument written{error.text.trimmed()};
    switch (error.code) {
    case Code::empty:
        return LocalizedStrings::lookup(u"amount.reading.empty"_s);
    case Code::invalidCharacter:
        return LocalizedStrings::format(u"amount.reading.invalid_character"_s,
                                        {FormatArgument{error.character}});
    case Code::noDigits:
        return LocalizedStrings::format(u"amount.reading.no_digits"_s, {written});
    case Code::misplacedSeparator:
        return LocalizedStrings::format(u"amount.reading.misplaced_separator"_s, {written});
    case Code::twoReadings:
        return LocalizedStrings::format(
            u"amount.reading.two_readings"_s,
            {written, FormatArgument{text(error.grouped)}, FormatArgument{text(error.decimal)}});
    case Code::tooLarge:
        return LocalizedStrings::format(u"amount.reading.too_large"_s, {written});
    }
    return {};
}

QString AmountFormatter::refusal(const QString &typed)
{
    const auto refused =
        std::find_if_not(typed.begin(), typed.end(), AmountReader::isFieldCharacter);
    if (refused == typed.end())
        return LocalizedStrings::lookup(u"amount.reading.characters"_s);
    const qsizetype at = refused - typed.begin();
    return LocalizedStrings::format(
        u"amount.reading.invalid_character"_s,
        {FormatArgument{typed.mid(at, refused->isHighSurrogate() ? 2 : 1)}});
}

} // namespace tarnwick
