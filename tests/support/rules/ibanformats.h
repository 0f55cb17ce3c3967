#pragma once

#include <rules/ibanformatsprovider.h>

#include <QHash>
#include <QString>

#include <memory>

namespace tarnwick::test {

/// IBAN formats held in memory, by upper-case country code, counting the look-ups.
class MapIBANFormats final : public IBANFormatsProvider {
public:
    explicit MapIBANFormats(QHash<QString, QString> formats = {});

    /// CH, LI, DE and GB in registry notation.
    static std::shared_ptr<MapIBANFormats> common();
    /// Every country of a registry file in the form `CC country="…" bban="…"`; empty when the
    /// file cannot be read.
    static std::shared_ptr<MapIBANFormats> fromRegistry(const QString &path);

    void insert(const QString &country, const QString &format);
    std::optional<QString> format(const QString &countryCode) const override;
    bool isEmpty() const { return m_formats.isEmpty(); }

private:
    QHash<QString, QString> m_formats;
};

} // namespace tarnwick::test
