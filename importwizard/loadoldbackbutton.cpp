#include "loadoldbackbutton.h"

#include <resources/localizedstrings.h>

namespace tarnwick {

LoadOldBackButton::LoadOldBackButton(QWidget *parent)
    : QPushButton(parent)
{
    setText(LocalizedStrings::generalButtonBack());
}

} // namespace tarnwick
