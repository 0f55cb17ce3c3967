#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tarnwick {

/// The bar under the main window's toolbar that says where the files of the orders just made
/// were saved, with a button that shows them in the file manager. Hidden until there are some.
class SavedFilesBar final : public QWidget {
    Q_OBJECT
public:
    using Revealer = std::function<void(const QStringList &paths)>;

    explicit SavedFilesBar(QWidget *parent = nullptr);

    /// Names \a paths and shows the bar; hides it for none.
    void showFiles(const QStringList &paths);
    QStringList files() const { return m_paths; }
    /// By default the desktop's file manager.
    void setRevealer(Revealer revealer) { m_reveal = std::move(revealer); }

    QLabel *label() const { return m_label; }
    QPushButton *revealButton() const { return m_revealButton; }
    QPushButton *closeButton() const { return m_closeButton; }

private:
    QLabel *m_label = nullptr;
    QPushButton *m_revealButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QStringList m_paths;
    Revealer m_reveal;
};

} // namespace tarnwick
