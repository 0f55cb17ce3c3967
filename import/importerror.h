#pragma once

#include <QString>

namespace tarnwick::platform {
struct StoreError;
}

namespace tarnwick {

/// A failure of an import as its alert shows it: what went wrong and, when known, more detail.
struct ImportError {
    QString description;
    QString recoverySuggestion;

    friend bool operator==(const ImportError &, const ImportError &) = default;

    static ImportError fromStoreError(const platform::StoreError &error);
};

} // namespace tarnwick
