#pragma once

#include "yorvel_export.h"

#include <QString>

#include <optional>

namespace tarnwick::platform {
class KeyedDecoder;
class KeyedEncoder;
} // namespace tarnwick::platform

namespace yorvel {

/// A postal address of the former edition, kept inside records (an account's owner, a payment's
/// or saved recipient's parties). Each of its six texts may be missing in an archive.
class YORVEL_EXPORT Address {
public:
    /// Six empty texts.
    Address();

    /// Reads the six keys; every control character becomes one blank.
    void decode(tarnwick::platform::KeyedDecoder &decoder);
    void encode(tarnwick::platform::KeyedEncoder &encoder) const;

    /// Name and town are both filled in.
    bool isValid() const;
    /// Each text equals the other's; a missing text equals nothing, not even a missing one.
    bool isEqualToAddress(const Address &other) const;

    /// "8000 Zürich": post code, a blank when there is one, town when there is one.
    QString postCodeAndTown() const;
    /// "DE-10115 Berlin" with a country code, else `postCodeAndTown()`.
    QString countryPostCodeAndTown() const;
    /// The multi-line form.
    QString string() const;
    /// The one-line form, parts separated by ", ".
    QString fullAddress() const;
    QString addressStringShort(bool shortForm, bool multiLine) const;
    /// The six texts and the country's name, separated by blanks.
    QString searchString() const;
    /// Name 35, first line 35, second line 35, post code 10, town 25, each left-aligned: 140
    /// UTF-16 units.
    QString ezagExportString() const;

    std::optional<QString> name() const { return m_name; }
    void setName(const std::optional<QString> &name) { m_name = name; }
    std::optional<QString> address1() const { return m_address1; }
    void setAddress1(const std::optional<QString> &line) { m_address1 = line; }
    std::optional<QString> address2() const { return m_address2; }
    void setAddress2(const std::optional<QString> &line) { m_address2 = line; }
    std::optional<QString> postCode() const { return m_postCode; }
    void setPostCode(const std::optional<QString> &postCode) { m_postCode = postCode; }
    std::optional<QString> town() const { return m_town; }
    void setTown(const std::optional<QString> &town) { m_town = town; }
    std::optional<QString> countryCode() const { return m_countryCode; }
    void setCountryCode(const std::optional<QString> &code) { m_countryCode = code; }

    QString description() const;

    friend bool operator==(const Address &, const Address &) = default;

private:
    std::optional<QString> m_name;
    std::optional<QString> m_address1;
    std::optional<QString> m_address2;
    std::optional<QString> m_postCode;
    std::optional<QString> m_town;
    std::optional<QString> m_countryCode;
};

} // namespace yorvel
