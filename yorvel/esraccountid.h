#pragma once

#include "postaccountid.h"
#include "yorvel_export.h"

namespace yorvel {

/// An ISR participant number: a postal account, or a short number of five digits.
class YORVEL_EXPORT ESRAccountId : public PostAccountId {
public:
    ESRAccountId();
    explicit ESRAccountId(const QString &string);

    /// The participant number from the nine (or five) digits of a scanned slip; the check digit
    /// must fit.
    static tarnwick::platform::Expected<ESRAccountId, Error>
    accountIdWithScannedString(const QString &digits);

    std::unique_ptr<AccountId> clone() const override;
    QString className() const override;

    void setString(const QString &string) override;
    /// A short or invalid number as set; a valid long one "prefix-main-check".
    QString string() const override;
    /// The text is exactly five ASCII digits.
    bool isShortId() const { return m_isShortId; }

    /// "0000" and the five digits of a valid short number, the nine digits of a valid long one,
    /// else "000000000".
    QString dtaExportString() const override;
    /// The same as `dtaExportString()`.
    QString ezagExportString() const override;

private:
    bool m_isShortId = false;
};

} // namespace yorvel
