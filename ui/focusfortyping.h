#pragma once

class QWidget;

namespace tarnwick {

/// Gives \a field the keyboard focus with its value selected, so that what the user types next
/// replaces the value, as when the field is reached with Tab: a text field's whole text, a date
/// field's first part. A field the program moves to after filling it (a template's amount, the
/// field a refusal names) is where the user types anew.
void focusForTyping(QWidget *field);

} // namespace tarnwick
