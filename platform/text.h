#pragma once

#include "tarnwick_platform_export.h"

namespace tarnwick::platform {

/// White space as the platform's text classes count it: the space separators (Zs) and the tab.
TARNWICK_PLATFORM_EXPORT bool isWhiteSpace(char32_t character);
/// White space, and the line breaks U+000A to U+000D, U+0085, U+2028 and U+2029.
TARNWICK_PLATFORM_EXPORT bool isWhiteSpaceOrLineBreak(char32_t character);

} // namespace tarnwick::platform
