#pragma once

#include <platform/result.h>
#include <ui/alertdescription.h>

namespace tarnwick {

/// The standard alert of a failure: critical, with the error's description as its text ("An
/// unexpected error occurred." when it has none, never its code), its recovery suggestion below,
/// and an OK button.
AlertDescription errorAlert(const platform::Error &error);

} // namespace tarnwick
