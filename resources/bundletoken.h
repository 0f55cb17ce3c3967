#pragma once

#include <QString>

namespace tarnwick {

/// The resources that come with the program: the strings tables, images and colours.
class BundleToken {
public:
    BundleToken() = delete;

    /// The path of the resource \a name ("strings/Localizable.en.json", "assets/logo.png").
    static QString resourcePath(const QString &name);
};

} // namespace tarnwick
