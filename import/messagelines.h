#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

class Payment;

/// Breaks a free text into at most `maxLines` lines of at most `width` characters (grapheme
/// clusters); `INT_MAX` as width means no limit. Words are separated by the space character
/// only; line breaks in the text end a line. Text beyond the last line is dropped.
QStringList wrapMessage(const QString &text, int width, int maxLines);

/// Stores the text as the payment's message, in the lines its form and its debit account's file
/// format allow, joined by line feeds.
void applyImportedMessage(const QString &text, Payment &payment);

} // namespace tarnwick
