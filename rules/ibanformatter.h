#pragma once

#include "editingformatter.h"
#include "externaldataibanformatsprovider.h"
#include "ibanvalidator.h"
#include "localizedmessage.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarnwick {

/// The display form of an IBAN: blanks removed, upper-cased, a blank before every fourth
/// character.
QString groupIBAN(const QString &text);

/// Takes only IBANs its validator accepts, shows them grouped, says why a text is refused, and
/// regroups the text while the user types.
class IBANFormatter final : public EditingFormatter {
public:
    /// \a isoCodes are the allowed countries; empty allows all. The formats are those of the
    /// master data unless others are given.
    explicit IBANFormatter(const QStringList &isoCodes,
                           std::shared_ptr<const IBANFormatsProvider> formats =
                               ExternalDataIBANFormatsProvider::shared());

    const IBANValidator &validator() const { return m_validator; }
    /// The allowed countries joined with ", ".
    QString isoCodesString() const;
    /// Nothing clears the list; a text is split at "," and each part trimmed.
    void setIsoCodesString(const std::optional<QString> &codes);

    /// The message for \a error of a validator that allows \a isoCodes; nothing for an IBAN of a
    /// country without format whose check digits are right, which is accepted.
    static std::optional<LocalizedMessage> message(const IBANValidator::Error &error,
                                                   const QStringList &isoCodes);

    /// A text that is a valid IBAN, grouped.
    std::optional<QString> stringForObjectValue(const QVariant &value) const override;
    /// The IBAN upper-cased and without blanks.
    std::optional<QVariant> objectValue(const QString &text) const override;
    platform::Expected<QVariant, QString> objectValueOrError(const QString &text) const override;
    /// Refuses anything but letters, digits and blanks; takes an emptied field; else regroups.
    PartialCheck isPartialStringValid(const QString &proposed) const override;
    PartialEdit isPartialEditValid(const QString &proposed, Selection proposedSelection,
                                   const QString &original,
                                   Selection originalSelection) const override;

    /// Why \a text is no IBAN, or nothing when it is one.
    std::optional<LocalizedMessage> error(const QString &text) const;

private:
    IBANValidator m_validator;
};

} // namespace tarnwick
