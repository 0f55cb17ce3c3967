#pragma once

#include <platform/store/storemigration.h>

namespace tarnwick {

/// The way from "Document" version 1 to version 3; its payments run `BasePaymentsPolicy1to3`.
platform::MappingModel documentMapping1to3();
/// The way from "Document" version 3 to version 4; its payments run `PaymentsPolicy3to4`.
platform::MappingModel documentMapping3to4();

} // namespace tarnwick
