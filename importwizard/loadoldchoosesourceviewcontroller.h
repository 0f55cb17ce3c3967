#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;

namespace tarnwick {

class ThreeButtonsHandler;

class ImportRouter;

/// The wizard's first screen: the user chooses where the data come from, the former desktop
/// edition, the ZRB software or the Windows edition. Each continue starts a new router for the
/// choice; the screen owns it, and through it the import.
class LoadOldChooseSourceViewController final : public QWidget {
    Q_OBJECT
public:
    explicit LoadOldChooseSourceViewController(QWidget *parent = nullptr);
    ~LoadOldChooseSourceViewController() override;

    /// Starts the router of the chosen source in the wizard's frame, replacing any earlier one.
    void chooseSource();
    ImportRouter *router() const { return m_router.get(); }

    QLabel *label() const { return m_label; }
    QRadioButton *qzButton() const { return m_qzButton; }
    QRadioButton *zrbButton() const { return m_zrbButton; }
    QRadioButton *windowsButton() const { return m_windowsButton; }
    QPushButton *continueButton() const { return m_continueButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_label;
    QRadioButton *m_qzButton;
    QRadioButton *m_zrbButton;
    QRadioButton *m_windowsButton;
    ThreeButtonsHandler *m_group;
    QPushButton *m_continueButton;
    std::unique_ptr<ImportRouter> m_router;
};

} // namespace tarnwick
