#pragma once

#include "keyedarchive.h"

#include <QByteArrayView>

#include <optional>

namespace tarnwick::platform::detail {

/// Checks a binary property list before the library parses it: header, trailer, every offset,
/// count and reference inside the file, dictionary keys that are strings, no container that holds
/// itself, and the size of the tree the library would build, in which a part referenced twice is
/// copied twice. Nothing when the library can read it safely.
std::optional<KeyedArchive::Code> checkBinaryPropertyList(QByteArrayView data);

} // namespace tarnwick::platform::detail
