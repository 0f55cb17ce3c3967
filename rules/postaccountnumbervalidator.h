#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

/// Whether the last digit is the recursive modulo-10 check digit of the digits before it. Dashes
/// are ignored; any other character, or fewer than two digits, fails.
bool isModulo10RecursiveValid(const QString &text);

/// The dashes of the written postal account form ("01-162-8") put into a number while it is
/// typed; a text that cannot be one comes back unchanged.
QString formatPostAccountNumber(const QString &text);

/// Swiss postal account numbers: two digits, up to six digits, one check digit.
class PostAccountNumberValidator {
public:
    /// The nine-digit form of "NN-NNNNNN-N" with short parts zero-padded; nothing when the parts
    /// do not have the right lengths. The characters are not checked.
    std::optional<QString> normalize(const QString &text) const;
    /// The nine-digit form passes the modulo-10 check.
    bool isValid(const QString &text) const;
};

} // namespace tarnwick
