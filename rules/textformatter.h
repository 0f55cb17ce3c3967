#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace tarnwick {

/// Shapes what a text field shows and takes: the text for a value, the value for an edited text,
/// and whether a proposed edit may stand, possibly replaced by another text.
class TextFormatter {
public:
    /// The answer to a proposed edit: taken as it is, replaced by another text, or refused.
    struct PartialCheck {
        bool isValid = false;
        std::optional<QString> replacement;

        friend bool operator==(const PartialCheck &, const PartialCheck &) = default;
    };

    virtual ~TextFormatter() = default;

    /// The text shown for \a value; nothing when the value is not of the formatter's kind.
    virtual std::optional<QString> stringForObjectValue(const QVariant &value) const = 0;
    /// The value of an edited text; nothing when the text is no value.
    virtual std::optional<QVariant> objectValue(const QString &text) const = 0;
    virtual PartialCheck isPartialStringValid(const QString &proposed) const = 0;
};

} // namespace tarnwick
