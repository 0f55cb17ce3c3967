#include "loadoldbackbutton.h"

#include <ui/localizedstrings.h>

namespace tarnwick {

LoadOldBackButton::LoadOldBackButton(QWidget *parent)
    : QPushButton(parent)
{
    setText(LocalizedStrings::generalButtonBack());
}

} // namespace tarnwick
