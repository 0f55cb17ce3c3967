#pragma once

#include "accountid.h"
#include "yorvel_export.h"

#include <platform/expected.h>

namespace yorvel {

/// A Swiss postal account NN-NNNNNN-N: prefix, main number without leading zeros, check digit.
class YORVEL_EXPORT PostAccountId : public AccountId {
public:
    enum class Error { InvalidAccountIdString };

    PostAccountId();
    explicit PostAccountId(const QString &string);

    /// The account from the nine digits of a scanned slip; the check digit must fit.
    static tarnwick::platform::Expected<PostAccountId, Error>
    accountIdWithScannedString(const QString &digits);

    std::unique_ptr<AccountId> clone() const override;
    QString className() const override;

    void setString(const QString &string) override;
    /// "prefix-main-check" when valid ("01-000162-8" reads "01-162-8"), else the text as set.
    QString string() const override;
    bool isValid() const override;

    QString prefix() const { return m_prefix; }
    void setPrefix(const QString &prefix) { m_prefix = prefix; }
    QString mainNumber() const { return m_mainNumber; }
    /// Drops the leading zeros.
    void setMainNumber(const QString &mainNumber);
    QString checkNumber() const { return m_checkNumber; }
    void setCheckNumber(const QString &checkNumber) { m_checkNumber = checkNumber; }

    /// Splits the text into its three parts; when it is no postal account the parts are cleared
    /// and the answer is false. Only a prefix of 1 or 2 digits, a main number of at most 6
    /// digits after its leading zeros and one check digit make a postal account, so that the
    /// nine-digit export form can never grow past nine digits.
    bool scan();

    /// The nine digits of prefix, main number and check digit when valid, else "000000000".
    QString dtaExportString() const override;
    /// The same as `dtaExportString()`.
    QString ezagExportString() const override;

protected:
    void setValid(bool valid) { m_isValid = valid; }
    /// Prefix, main number and check digit zero-filled to 2, 6 and 1 digits; "" when the parts do
    /// not have that shape.
    QString nineDigitForm() const;
    /// "prefix-main-check".
    QString displayForm() const;

private:
    QString m_prefix;
    QString m_mainNumber;
    QString m_checkNumber;
    bool m_isValid = false;
};

/// The reason a scanned postal or ISR account is refused.
YORVEL_EXPORT QString describe(PostAccountId::Error error);

} // namespace yorvel
