#pragma once

#include <platform/decimal.h>

#include <QString>

namespace tarnwick {

/// Whether the banks' payment files take this Unicode scalar as it is: ASCII letters and digits,
/// 31 ASCII signs and 49 characters of Latin-1 (among them ý and ÷, but not Ý and ×).
bool isAllowedPaymentCharacter(char32_t character);

/// The text with every Unicode scalar the banks do not take replaced by one blank, then trimmed
/// of white space and line breaks at both ends. Runs of blanks inside stay; a letter with a
/// combining accent keeps the letter and loses the accent to a blank.
QString sanitizedPaymentText(const QString &text);

/// The first `count` user-perceived characters of `text`, or the text when it is no longer.
QString firstCharacters(const QString &text, qsizetype count);

/// The text without the "0" characters at its start.
QString withoutLeadingZeros(const QString &text);

/// An amount of a payment file: exactly two fraction digits, "." and no grouping (1234.50).
QString paymentAmountText(const platform::Decimal &amount);
/// A control sum: "." without grouping and only the fraction digits needed, at most three
/// (1234.5, 100).
QString controlSumText(const platform::Decimal &sum);

} // namespace tarnwick
