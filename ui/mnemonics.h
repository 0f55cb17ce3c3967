#pragma once

#include <QChar>
#include <QObject>
#include <QSet>
#include <QString>

class QMenu;
class QWidget;

namespace tarnwick {

/// The letter of \a text's Alt shortcut (its mnemonic, the character after a single "&"), lower
/// case; a null character when it has none.
QChar mnemonicOf(const QString &text);

/// \a text with an Alt shortcut none of \a taken has: its own when that is free, else the first
/// free letter at the start of a word, else any free letter of it; the letter chosen joins
/// \a taken. A text without a free letter keeps none. An "&" that marks no letter ("Drag & Drop")
/// stays a plain ampersand.
QString withFreeMnemonic(const QString &text, QSet<QChar> &taken);

/// Gives the Alt shortcuts of \a window: first the titles of its menu bar, then its buttons,
/// check boxes, tabs, checkable group boxes and labels that lead to a field, in the order of
/// the keyboard focus; no letter twice. Only what the window shows counts.
void assignMnemonics(QWidget *window);
/// Gives the items of \a menu letters of their own.
void assignMnemonics(QMenu *menu);

/// Keeps the Alt shortcuts of every window and menu of the program: they are given as a window
/// or menu shows, and again when Alt is pressed, for texts that changed meanwhile. Installed
/// once on the application.
class MnemonicKeeper final : public QObject {
    Q_OBJECT
public:
    explicit MnemonicKeeper(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tarnwick
