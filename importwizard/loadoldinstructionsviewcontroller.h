#pragma once

#include "loadoldbaseviewcontroller.h"

#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace tarnwick {

class LoadOldInstructionsView;

/// The screen that tells the user what to do in the earlier product before choosing its data.
class LoadOldInstructionsViewController final : public LoadOldBaseViewController {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString text;
    };

    explicit LoadOldInstructionsViewController(QWidget *parent = nullptr);

    const Texts &strings() const { return m_strings; }
    /// Takes effect with the next `updateTexts()`.
    void setStrings(const Texts &strings) { m_strings = strings; }
    /// Run by the continue button; the router sets it.
    void setCompletion(std::function<void()> completion) { m_completion = std::move(completion); }

    /// Shows the heading and the instructions, and rebuilds the window title.
    void updateTexts();
    void continueAction();

    QLabel *titleLabel() const { return m_titleLabel; }
    LoadOldInstructionsView *instructions() const { return m_instructions; }
    QPushButton *continueButton() const { return m_continueButton; }

private:
    Texts m_strings;
    std::function<void()> m_completion = [] {};
    QLabel *m_titleLabel;
    LoadOldInstructionsView *m_instructions;
    QPushButton *m_continueButton;
};

} // namespace tarnwick
