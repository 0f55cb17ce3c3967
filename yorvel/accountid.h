#pragma once

#include "clearingid.h"
#include "yorvel_export.h"

#include <QString>

#include <compare>
#include <memory>
#include <optional>

namespace yorvel {

/// Any account number as text. Every change of the text runs the IBAN tests, so the flags and
/// error texts never lag behind it. The subclasses keep the former edition's class tree, which its
/// archives name and whose members are read through this base.
class YORVEL_EXPORT AccountId {
public:
    AccountId();
    explicit AccountId(const QString &string);
    AccountId(const AccountId &) = default;
    AccountId &operator=(const AccountId &) = default;
    virtual ~AccountId();

    /// A new object of the same class with the same text.
    virtual std::unique_ptr<AccountId> clone() const;
    /// The name the former edition archived the class under.
    virtual QString className() const;

    virtual void setString(const QString &string);
    /// The account in its display form (the text as set, for this class).
    virtual QString string() const;
    /// Always true here; the subclasses check their own kind of number.
    virtual bool isValid() const;
    /// The text is empty or white space only.
    bool isEmpty() const;
    bool isNotEmpty() const;
    /// Orders by `string()`, unit by unit.
    std::strong_ordering compare(const AccountId &other) const;
    bool isEqualToAccountId(const AccountId &other) const;

    /// The text itself.
    virtual QString dtaExportString() const;
    /// Blank-padded on the right to 35; a text of 28 characters or more is first cut to 27.
    virtual QString ezagExportString() const;
    /// Characters 4 to 8 of a Swiss IBAN; nothing for any other number.
    virtual std::optional<ClearingId> clearingId() const;
    /// The first two characters when they are a country of the ISO table, else "".
    QString countryCode() const;

    /// The cleaned text has 14 to 34 characters, two capital letters and two digits in front.
    bool maybeIBAN() const { return m_maybeIBAN; }
    /// As `maybeIBAN`, with 20 to 22 characters.
    bool maybeSwissIBAN() const { return m_maybeSwissIBAN; }
    /// A country of the ISO table and fitting check digits.
    bool isIBAN() const { return m_isIBAN; }
    /// "CH" or "LI", 21 characters and fitting check digits.
    bool isSwissIBAN() const { return m_isSwissIBAN; }
    /// The application's text saying why the number is no IBAN, or "".
    QString ibanError() const { return m_ibanError; }
    void setIBANError(const QString &error) { m_ibanError = error; }
    /// The application's text saying why the number is no Swiss IBAN, or "".
    QString swissIBANError() const { return m_swissIBANError; }
    void setSwissIBANError(const QString &error) { m_swissIBANError = error; }

protected:
    /// The text as stored, before any display form.
    const QString &storedString() const { return m_string; }

private:
    void ibanTest();

    QString m_string;
    bool m_maybeIBAN = false;
    bool m_maybeSwissIBAN = false;
    bool m_isIBAN = false;
    bool m_isSwissIBAN = false;
    QString m_ibanError;
    QString m_swissIBANError;
};

} // namespace yorvel
