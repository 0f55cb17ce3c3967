#pragma once

#include "ibanformatter.h"

namespace tarnwick {

/// Shows a valid IBAN grouped and any other text as it is; takes every text.
class LightIBANFormatter final : public TextFormatter {
public:
    explicit LightIBANFormatter(std::shared_ptr<const IBANFormatsProvider> formats =
                                    ExternalDataIBANFormatsProvider::shared());

    std::optional<QString> stringForObjectValue(const QVariant &value) const override;
    std::optional<QVariant> objectValue(const QString &text) const override;
    PartialCheck isPartialStringValid(const QString &proposed) const override;

private:
    IBANFormatter m_ibanFormatter;
};

} // namespace tarnwick
