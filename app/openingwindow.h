#pragma once

#include <QString>

#include <functional>

namespace tarnwick {

/// Shows that the document `name` is being opened, with a Cancel button that calls `cancel`;
/// the function it gives closes the window.
std::function<void()> showOpeningWindow(const QString &name, std::function<void()> cancel);

} // namespace tarnwick
