#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

namespace tarnwick {

/// Limits what is typed into a message field to a number of characters a line. A field may
/// hold more than it lets be typed (a stored line longer than the limit, or the last field
/// holding the rest of a message's lines): that text is neither cut nor frozen, it may still be
/// shortened or replaced, and only an edit that makes it longer is refused.
class MessageLineValidator final : public QValidator {
    Q_OBJECT
public:
    /// \a maxLength below 1 means no limit.
    MessageLineValidator(QLineEdit *field, int maxLength);

    State validate(QString &input, int &position) const override;

    /// Installs a validator on \a field in place of any it has.
    static MessageLineValidator *attach(QLineEdit *field, int maxLength);

private:
    bool fits(const QString &text) const;

    int m_maxLength;
    // The field's text before the edit being validated: the field already holds the new one.
    QString m_accepted;
};

} // namespace tarnwick
