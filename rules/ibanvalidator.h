#pragma once

#include "ibanformatsprovider.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarnwick {

/// Whether the ISO 7064 MOD 97-10 check of an IBAN or an RF creditor reference holds. Everything
/// but letters, marks and digits is ignored; fewer than 5 of them never pass.
bool isMod97Valid(const QString &text);

/// Checks a text as an IBAN: its country against the ISO list and the allowed countries, its
/// characters against the country's format, and its check digits.
class IBANValidator {
public:
    /// The character classes of the format notation, by their letter.
    enum class LetterType : char16_t {
        digit = u'n',
        uppercase = u'a',
        letter = u'c',
        space = u'e',
    };

    struct Error {
        enum class Code {
            tooShort,
            tooLong,
            checksumIncorrect,
            incorrectISO,
            firstLettersNotISO,
            invalidCharacter,
            unknownISO,
            incorrectFormat,
        };

        explicit Error(Code errorCode = Code::tooShort)
            : code(errorCode)
        {}

        Code code;
        /// invalidCharacter: the character, its 0-based position in Unicode scalars and the
        /// class its format block expects.
        QString character;
        int position = 0;
        LetterType expected = LetterType::digit;
        /// unknownISO: the country without a format.
        QString country;
        /// unknownISO and incorrectFormat: whether the check digits are right all the same.
        bool checksumCorrect = false;

        friend bool operator==(const Error &, const Error &) = default;
    };

    /// \a isoCodes are the allowed countries (empty: all). The provider is shared because every
    /// validator of the program reads the same master data.
    IBANValidator(const QStringList &isoCodes, std::shared_ptr<const IBANFormatsProvider> formats);

    const QStringList &isoCodes() const { return m_isoCodes; }
    /// Stored upper-cased.
    void setIsoCodes(const QStringList &isoCodes);
    const std::shared_ptr<const IBANFormatsProvider> &formatsProvider() const { return m_formats; }
    void setFormatsProvider(std::shared_ptr<const IBANFormatsProvider> formats);

    /// True for a valid IBAN and for one of a country without format whose check digits are
    /// right. Blanks are removed first.
    bool isValid(const QString &text) const;
    /// Nothing when \a text, taken as it is (blanks included), is a valid IBAN.
    std::optional<Error> validate(const QString &text) const;

    /// Whether \a code is one of the ISO 3166-1 two-letter country codes.
    static bool isISOCountryCode(QStringView code);

private:
    QStringList m_isoCodes;
    std::shared_ptr<const IBANFormatsProvider> m_formats;
};

} // namespace tarnwick
