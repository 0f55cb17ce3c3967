#pragma once

#include <QPushButton>

namespace tarnwick {

/// The wizard's back button: a plain button that titles itself.
class LoadOldBackButton final : public QPushButton {
    Q_OBJECT
public:
    explicit LoadOldBackButton(QWidget *parent = nullptr);
};

} // namespace tarnwick
