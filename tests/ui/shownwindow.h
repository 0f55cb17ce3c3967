/*
 * Gives the widget tests a window that shows the controls put into it and can be waited for until
 * it is active.
 */
#pragma once

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace tarnwick::test {

/// A shown window holding one control.
struct ShownWindow {
    QWidget window;
    // Adding a control makes it a child of the window, which then deletes it.
    QVBoxLayout layout{&window};

    template<class Control>
    Control *add(Control *control)
    {
        layout.addWidget(control);
        window.resize(300, 120);
        window.show();
        return control;
    }
    bool activate()
    {
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace tarnwick::test
