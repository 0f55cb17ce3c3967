#pragma once

#include <rules/textformatter.h>

#include <platform/expected.h>

#include <QString>
#include <QVariant>

namespace tarnwick {

/// A text formatter that also sees the field's previous text and both selections while the user
/// types, may move the selection with a replacement text, and says why a text is no value.
class EditingFormatter : public TextFormatter {
public:
    /// A selection in UTF-16 units, as a line edit counts its cursor.
    struct Selection {
        qsizetype location = 0;
        qsizetype length = 0;

        friend bool operator==(const Selection &, const Selection &) = default;
    };

    /// The answer to a proposed edit: taken as it is, or refused; a refused edit with a
    /// replacement shows the replacement with `selection` instead.
    struct PartialEdit {
        bool isValid = false;
        std::optional<QString> replacement;
        Selection selection;

        friend bool operator==(const PartialEdit &, const PartialEdit &) = default;
    };

    /// The value of \a text, or the message that tells the user why it is none.
    virtual platform::Expected<QVariant, QString> objectValueOrError(const QString &text) const
    {
        if (auto value = objectValue(text))
            return *value;
        return platform::Unexpected(QString());
    }

    /// The edit from \a original (with \a originalSelection) to \a proposed (with the cursor or
    /// selection \a proposedSelection). Formatters that need only the proposed text answer
    /// through `isPartialStringValid`.
    virtual PartialEdit isPartialEditValid(const QString &proposed, Selection proposedSelection,
                                           const QString &original,
                                           Selection originalSelection) const
    {
        Q_UNUSED(original)
        Q_UNUSED(originalSelection)
        const PartialCheck check = isPartialStringValid(proposed);
        return {check.isValid, check.replacement, proposedSelection};
    }
};

} // namespace tarnwick
