#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

/// The national clearing system that identifies banks in a country without a BIC: the ABA
/// routing number in the United States, the sort code in the United Kingdom, the Bankleitzahl
/// in Germany. A payment to a bank named by such a number carries the system's code beside it,
/// so that the number is read in the right system.
struct ClearingSystem {
    /// How a member's number is checked beyond its characters.
    enum class Check {
        none,
        /// The ninth digit checks the others, weighted 3, 7, 1.
        aba,
        /// The eighth digit checks the others, weighted 3, 9, 7, 1, 3, 9, 7.
        polishSortCode,
        /// Four letters of the bank, a zero, six letters or digits of the branch.
        ifsc,
        /// Nine digits, the first a zero; the printed form "transit-institution" (12345-678) is
        /// read as the electronic one (067812345).
        canadianRouting,
    };

    /// The code of ISO 20022's external list of clearing systems ("USABA").
    QString code;
    /// What the number is called there ("ABA routing number").
    QString name;
    /// The country whose banks the system names (two capitals).
    QString country;
    /// The fewest and the most characters a member's number has.
    int shortest = 0;
    int longest = 0;
    Check check = Check::none;

    /// The system of banks in \a country (two letters, any case); none where none is known.
    static std::optional<ClearingSystem> of(const QString &country);
    /// The systems the forms know, in the order of their countries' codes.
    static const QList<ClearingSystem> &all();

    /// \a number as the system writes it: the blanks and dashes people type between its groups
    /// taken out, letters in capitals; none when what is left has not the system's form (its
    /// count of digits, its check digit).
    std::optional<QString> normalized(const QString &number) const;
    /// Whether \a number has this system's form once normalized.
    bool fits(const QString &number) const { return normalized(number).has_value(); }
    /// The form of a member's number in words of the user's language ("9 digits, the last a
    /// check digit").
    QString form() const;

    friend bool operator==(const ClearingSystem &, const ClearingSystem &) = default;
};

} // namespace tarnwick
