#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

/// The national clearing system that identifies banks in a country without a BIC: the ABA
/// routing number in the United States, the sort code in the United Kingdom, the Bankleitzahl
/// in Germany. A payment to a bank named by such a number carries the system's code beside it,
/// so that the number is read in the right system.
struct ClearingSystem {
    /// The code of ISO 20022's external list of clearing systems ("USABA").
    QString code;
    /// What the number is called there ("ABA routing number").
    QString name;
    /// The digits a member's number has; none where its form is not fixed.
    std::optional<int> digits;

    /// The system of banks in \a country (two letters, any case); none where none is known.
    static std::optional<ClearingSystem> of(const QString &country);
    /// Whether \a number (blanks aside) has this system's form: the digits it takes, and for an
    /// ABA routing number its check digit. True where the form is not fixed.
    bool fits(const QString &number) const;
};

} // namespace tarnwick
