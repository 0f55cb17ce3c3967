#pragma once

#include <platform/result.h>
#include <ui/alertdescription.h>

namespace tarnwick {

/// The standard alert of a failure: critical, with the error's description as its text (its
/// domain and code when it has none), its recovery suggestion below, and an OK button.
AlertDescription errorAlert(const platform::Error &error);

} // namespace tarnwick
