#pragma once

#include <QString>

#include <unicode/utypes.h>

#include <optional>

namespace tarnwick::platform {

/// The text an ICU function writes into a buffer of its caller: `write(buffer, capacity,
/// status)` writes at most `capacity` units and returns the text's whole length. When `guess`
/// units are too few, ICU says so and the function runs once more into a buffer of that
/// length. None when ICU fails.
///
/// Header only: the modules that call ICU link it themselves.
template<typename Write>
std::optional<QString> icuText(Write &&write, qsizetype guess = 64)
{
    QString text(guess, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        write(reinterpret_cast<UChar *>(text.data()), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(length);
        status = U_ZERO_ERROR;
        length = write(reinterpret_cast<UChar *>(text.data()), length, &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(length);
    return text;
}

} // namespace tarnwick::platform
