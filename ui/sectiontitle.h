#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tarnwick {

/// A bold label that heads a group of settings.
QLabel *sectionTitle(const QString &text, QWidget *parent);

} // namespace tarnwick
