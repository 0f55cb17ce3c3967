#pragma once

#include "accountid.h"
#include "address.h"
#include "bkstringlist.h"
#include "iban.h"

#include <platform/keyedarchive/keyeddecoder.h>
#include <platform/keyedarchive/keyedencoder.h>

#include <QStringView>

#include <any>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

// Reading and writing the archived values that the record classes share. Internal to yorvel.

namespace yorvel::detail {

template<typename T>
std::any objectOrNothing(const std::optional<T> &value)
{
    return value ? std::any(*value) : std::any();
}

inline std::any objectOrNothing(const std::shared_ptr<AccountId> &account)
{
    return account ? std::any(account) : std::any();
}

/// An archived number: an integer, or a real taken by its integer part.
inline std::optional<std::int64_t> decodeNumber(tarnwick::platform::KeyedDecoder &decoder,
                                                QStringView key)
{
    const std::any object = decoder.decodeObject(key);
    if (!object.has_value())
        return std::nullopt;
    if (const auto *integer = std::any_cast<std::int64_t>(&object))
        return *integer;
    // A real outside the range of keys (or not a number at all) is refused rather than
    // converted, which would be undefined.
    if (const auto *real = std::any_cast<double>(&object);
        real && std::isfinite(*real) && *real >= -9.2e18 && *real <= 9.2e18)
        return static_cast<std::int64_t>(*real);
    decoder.fail(tarnwick::platform::KeyedArchive::Code::badValue);
    return std::nullopt;
}

inline std::shared_ptr<AccountId> decodeAccountId(tarnwick::platform::KeyedDecoder &decoder,
                                                  QStringView key)
{
    return decoder.decodeObjectOf<std::shared_ptr<AccountId>>(key).value_or(nullptr);
}

/// An IBAN of any kind becomes a plain account of its text; any other account stays.
inline std::shared_ptr<AccountId> plainUnlessIBAN(const std::shared_ptr<AccountId> &account)
{
    if (dynamic_cast<const IBAN *>(account.get()))
        return std::make_shared<AccountId>(account->string());
    return account;
}

inline std::optional<Address> decodeAddress(tarnwick::platform::KeyedDecoder &decoder,
                                            QStringView key)
{
    return decoder.decodeObjectOf<Address>(key);
}

inline std::optional<BKStringList> decodeStringList(tarnwick::platform::KeyedDecoder &decoder,
                                                    QStringView key)
{
    const auto list = decoder.decodeObjectOf<std::shared_ptr<BKStringList>>(key);
    if (!list || !*list)
        return std::nullopt;
    return **list;
}

inline std::any stringListOrNothing(const std::optional<BKStringList> &list)
{
    return list ? std::any(std::make_shared<BKStringList>(*list)) : std::any();
}

inline QString textOrNull(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("(null)"));
}

inline QString accountOrNull(const std::shared_ptr<AccountId> &account)
{
    return account ? account->string() : QStringLiteral("(null)");
}

inline QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace yorvel::detail
