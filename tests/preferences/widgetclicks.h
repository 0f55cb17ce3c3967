#pragma once

#include <QTest>
#include <QWidget>

namespace tarnwick::test {

/// Clicks a check box's or radio button's indicator: a button stretched by its layout takes no
/// clicks on the empty space beside its title.
inline void click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

} // namespace tarnwick::test
