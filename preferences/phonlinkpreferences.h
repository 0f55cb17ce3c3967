#pragma once

#include "preferencesservices.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace tarnwick {

/// The scanner and phone section of the general pane: which scanner companion application the
/// start launches, and whether the phone service runs. Both are stored on each choice; the phone
/// server starts or stops at once.
class PhonlinkPreferences final : public QWidget {
    Q_OBJECT
public:
    static inline const QString phonlinkEnabledKey = QStringLiteral("phonlinkEnabled");
    static inline const QString scannerPathKey = QStringLiteral("QZ_scanner.bundle_path");
    static inline const QString dialogShownKey = QStringLiteral("preferences.general.dialog_shown");
    /// The roles of the popup's items: their tag and the application they stand for.
    static constexpr int tagRole = Qt::UserRole;
    static constexpr int pathRole = Qt::UserRole + 1;
    static constexpr int noneTag = -1;
    static constexpr int chooseTag = -2;

    /// The scanner applications looked for, in this order.
    static const QStringList &scannerApplicationNames();

    explicit PhonlinkPreferences(const PreferencesServices &services, QWidget *parent = nullptr);

    QComboBox *penApplicationsButton() const { return m_penApplicationsButton; }
    QCheckBox *phonlinkActivateButton() const { return m_phonlinkActivateButton; }
    /// Says what is wrong with the phone service; hidden while nothing is.
    QLabel *phonlinkStateLabel() const { return m_phonlinkStateLabel; }

    /// Stores \a path as the scanner application (none removes it); the first change in a run
    /// of the program tells the user that it takes effect at the next start.
    void selectScannerApplication(const std::optional<QString> &path);
    /// Lists the applications found, after "none", and selects the stored one, adding it at the
    /// top when the list does not hold it.
    void reloadApplicationsMenu();

private:
    void addApplication(const QString &name);
    void penChoosen(int index);
    void phonlinkActivate();
    void showNotice();
    void updatePhonlinkState();

    PreferencesServices m_services;
    QComboBox *m_penApplicationsButton = nullptr;
    QCheckBox *m_phonlinkActivateButton = nullptr;
    QLabel *m_phonlinkStateLabel = nullptr;
};

/// Whether the phone service is on: the stored switch, on when nothing is stored.
bool phonlinkEnabled();

} // namespace tarnwick
