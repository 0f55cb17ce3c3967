/*
 * Builds the licence page's address from a stored setting or a built-in default, then adds the
 * locale's language code to its query.
 */
#include "licenseagreement.h"

#include <platform/userdefaults.h>

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString LicenseAgreement::addressKey()
{
    return u"license.url"_s;
}

QUrl LicenseAgreement::defaultAddress()
{
    return QUrl(u"https://www.tarnwick.ch/license"_s);
}

QUrl LicenseAgreement::address(const platform::UserDefaults &defaults, const QLocale &locale)
{
    QUrl address = defaultAddress();
    if (const auto stored = defaults.value<QString>(addressKey())) {
        const QUrl configured(*stored, QUrl::StrictMode);
        // A stored "license/page" parses as a valid relative URL but has no scheme or host, so the
        // default stays.
        if (configured.isValid() && !configured.scheme().isEmpty() && !configured.host().isEmpty())
            address = configured;
    }
    const QLocale::Language language = locale.language();
    const QString code = language == QLocale::AnyLanguage || language == QLocale::C
                             ? u"en"_s
                             : QLocale::languageToCode(language);
    // The language is always the query's last item, whatever the configured address carries.
    QUrlQuery query(address);
    // Dropping an existing item first avoids duplicates: with a German locale, "a=1&___store=fr"
    // becomes "a=1&___store=de".
    query.removeAllQueryItems(u"___store"_s);
    query.addQueryItem(u"___store"_s, code.isEmpty() ? u"en"_s : code);
    address.setQuery(query);
    return address;
}

} // namespace tarnwick
