#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

/// What the user's own contact card gives for the holder's address of a new account.
struct OwnContact {
    struct PostalAddress {
        /// May hold several lines; only the first is the street.
        QString street;
        QString postalCode;
        QString city;

        friend bool operator==(const PostalAddress &, const PostalAddress &) = default;
    };

    /// The name in full-name style; empty when the card has none.
    QString fullName;
    /// The card's first postal address.
    std::optional<PostalAddress> postalAddress;

    friend bool operator==(const OwnContact &, const OwnContact &) = default;
};

/// Reads the user's own card; none when there is no card or it cannot be read.
using OwnContactProvider = std::function<std::optional<OwnContact>()>;

/// The card of the login: the full name of its account entry (the first part of the comment
/// field), without postal address. None when the entry names nobody.
std::optional<OwnContact> loginOwnContact();

} // namespace tarnwick
