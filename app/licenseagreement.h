#pragma once

#include <QLocale>
#include <QString>
#include <QUrl>

namespace tarnwick {

namespace platform {
class UserDefaults;
}

/// Where the web page of the licence agreement is, in the user's language.
class LicenseAgreement {
public:
    /// The setting that holds the page's address, without the language.
    static QString addressKey();
    /// The address used when the setting holds no usable address.
    static QUrl defaultAddress();

    /// The page's address whose query ends with "___store=" and the language code of `locale`,
    /// "en" when the locale names no language.
    static QUrl address(const platform::UserDefaults &defaults, const QLocale &locale = QLocale());
};

} // namespace tarnwick
