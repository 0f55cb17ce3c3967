#pragma once

#include <platform/result.h>

#include <QString>

#include <optional>

namespace tarnwick {

/// Why a set's file was rejected: an alert shows the title as its message and the details as
/// its informative text.
struct SerializationError {
    std::optional<QString> title;
    std::optional<QString> details;

    static QString domain();
    platform::Error toError() const;
    /// The title and details of an error of this domain; none for any other error.
    static std::optional<SerializationError> fromError(const platform::Error &error);

    friend bool operator==(const SerializationError &, const SerializationError &) = default;
};

} // namespace tarnwick
