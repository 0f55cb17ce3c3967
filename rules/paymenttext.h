#pragma once

#include <platform/decimal.h>

#include <QString>

namespace tarnwick {

/// Whether the banks' payment files take this Unicode scalar as it is: ASCII letters and digits,
/// 31 ASCII signs and 49 characters of Latin-1 (among them ý and ÷, but not Ý and ×).
bool isAllowedPaymentCharacter(char32_t character);

/// The text in the characters the banks take, trimmed of white space and line breaks at both
/// ends. A character outside them is written in its Latin form where one exists ("Zoë" stays,
/// "Øre" becomes "Ore", "Москва" "Moskva", an en dash a hyphen, "€" "EUR": the set of the Swiss
/// pain.001.001.03 guidelines, like ISO Latin-1 of DTA files, has no euro sign), a combining
/// accent joins its letter or, where no letter takes it, is dropped; what has no Latin form (an
/// emoji, a tab, a line break) becomes one blank. Runs of blanks inside stay.
QString sanitizedPaymentText(const QString &text);

/// The number of user-perceived characters of `text`, as the schema's lengths count them.
qsizetype characterCount(const QString &text);

/// Whether a pain.001 file carries `message` as its free text: at most 140 characters once
/// sanitised. A longer one is refused, not cut.
bool remittanceTextFits(const QString &message);

/// The first `count` user-perceived characters of `text`, or the text when it is no longer.
QString firstCharacters(const QString &text, qsizetype count);

/// The text without the "0" characters at its start.
QString withoutLeadingZeros(const QString &text);

/// An amount of a pain.001 file in \a currency: exactly the currency's decimals (ISO 4217), "."
/// and no grouping: 1234.50 in francs, 1234 in yen, 1.234 in Bahraini dinars. A currency not in
/// circulation has two.
QString paymentAmountText(const platform::Decimal &amount, const QString &currency);
/// A control sum: "." without grouping and only the fraction digits needed (1234.5, 100).
QString controlSumText(const platform::Decimal &sum);

} // namespace tarnwick
