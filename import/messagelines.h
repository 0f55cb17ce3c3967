#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

class Payment;

/// Breaks a free text into lines of at most `width` characters (grapheme clusters); `INT_MAX`
/// (or no positive width) means no limit. Words are separated by the space character only, and
/// a word longer than the width goes on over the following lines; line breaks in the text end a
/// line, empty lines are left out. There is no limit to the number of lines: a message of more
/// lines than its form has fields keeps them all, and the form's last field shows the rest.
QStringList wrapMessage(const QString &text, int width);

/// Stores the whole text as the payment's message, in lines of the width its form and its debit
/// account's file format allow, joined by line feeds.
void applyImportedMessage(const QString &text, Payment &payment);

} // namespace tarnwick
