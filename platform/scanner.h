#pragma once

#include "decimal.h"
#include "tarnwick_platform_export.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

namespace tarnwick::platform {

/// Reads separators, words and numbers one after another from a text. Before each item it
/// skips the characters to be skipped (white space and line breaks unless set otherwise); a
/// scan that fails leaves the location where it was and answers none.
class TARNWICK_PLATFORM_EXPORT Scanner {
public:
    /// A set of Unicode code points; the default set is empty.
    class TARNWICK_PLATFORM_EXPORT CharacterSet {
    public:
        CharacterSet() = default;

        /// Space separators (Zs) and the tab.
        static CharacterSet whiteSpace();
        /// White space and the line breaks (U+000A to U+000D, U+0085, U+2028, U+2029).
        static CharacterSet whiteSpaceAndLineBreaks();
        /// Unicode decimal digits (Nd), not only 0 to 9.
        static CharacterSet decimalDigits();
        static CharacterSet fromCharacters(QStringView characters);
        static CharacterSet fromPredicate(std::function<bool(char32_t)> contains);

        bool contains(char32_t character) const;

    private:
        std::function<bool(char32_t)> m_contains;
    };

    explicit Scanner(QString text);

    const QString &text() const { return m_text; }

    /// Position of the next character to read, in UTF-16 units.
    qsizetype location() const { return m_location; }
    /// Positions past the end are taken as the end.
    void setLocation(qsizetype location);

    /// Case-insensitive unless set otherwise, for `scanString()` and `scanUpToString()`.
    Qt::CaseSensitivity caseSensitivity() const { return m_caseSensitivity; }
    void setCaseSensitivity(Qt::CaseSensitivity sensitivity) { m_caseSensitivity = sensitivity; }

    const CharacterSet &charactersToBeSkipped() const { return m_skipped; }
    void setCharactersToBeSkipped(CharacterSet characters);

    /// True when nothing but characters to be skipped is left.
    bool isAtEnd() const;

    /// The given text, as it stands in the scanned text.
    std::optional<QString> scanString(QStringView string);
    /// Everything up to the given text, or to the end when it does not follow; none when
    /// nothing was read, so also when the text follows at once.
    std::optional<QString> scanUpToString(QStringView string);
    /// The longest run of characters from the set.
    std::optional<QString> scanCharacters(const CharacterSet &characters);
    /// Everything up to the first character from the set, or to the end; none when nothing
    /// was read.
    std::optional<QString> scanUpToCharacters(const CharacterSet &characters);
    /// Optional sign and decimal digits. Past the range the value sticks at its limit and
    /// every digit is still read.
    std::optional<int> scanInteger();
    std::optional<std::int64_t> scanInt64();
    /// Optional sign, digits with an optional "." and fraction, optional exponent, as the C
    /// locale writes them; none past the 38 digits a `Decimal` holds.
    std::optional<Decimal> scanDecimal();

private:
    qsizetype skippedLocation() const;
    std::optional<std::int64_t> scanSignedDigits(std::int64_t minimum, std::int64_t maximum);

    QString m_text;
    qsizetype m_location = 0;
    Qt::CaseSensitivity m_caseSensitivity = Qt::CaseInsensitive;
    CharacterSet m_skipped = CharacterSet::whiteSpaceAndLineBreaks();
};

} // namespace tarnwick::platform
