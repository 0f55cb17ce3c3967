#include "phonlinkpreferences.h"

#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/chooselocationbutton.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// The separator between the fixed items, which stays like them.
constexpr int fixedSeparatorTag = -3;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

QString displayName(const QString &path)
{
    return QFileInfo(path).fileName();
}

void insertApplication(QComboBox *popup, int index, const QString &path)
{
    popup->insertItem(index, smallIcon(path), displayName(path));
    popup->setItemData(index, 0, PhonlinkPreferences::tagRole);
    popup->setItemData(index, path, PhonlinkPreferences::pathRole);
    popup->setItemData(index, path, Qt::ToolTipRole);
}

} // namespace

bool phonlinkEnabled()
{
    return defaults().value<bool>(PhonlinkPreferences::phonlinkEnabledKey).value_or(true);
}

const QStringList &PhonlinkPreferences::scannerApplicationNames()
{
    static const QStringList names = {
        u"Quillon"_s,           u"Stylora"_s,        u"Stylora II"_s,      u"Mirosa Scan"_s,
        u"BVD.Palmtrack.app"_s, u"BVD.Stylora II"_s, u"BVD.Stylora.app"_s, u"Vizbox"_s};
    return names;
}

PhonlinkPreferences::PhonlinkPreferences(const PreferencesServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_penApplicationsButton(new QComboBox(this))
    , m_phonlinkActivateButton(new QCheckBox(LocalizedStrings::preferencesGeneralPhonlink(), this))
    , m_phonlinkStateLabel(new QLabel(this))
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(LocalizedStrings::preferencesGeneralPenButtonTitle(), this), 0, 0);
    layout->addWidget(m_penApplicationsButton, 0, 1);
    layout->addWidget(m_phonlinkActivateButton, 1, 0, 1, 2);
    m_phonlinkStateLabel->setObjectName(u"phonlinkStateLabel"_s);
    m_phonlinkStateLabel->setWordWrap(true);
    layout->addWidget(m_phonlinkStateLabel, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);

    m_penApplicationsButton->addItem(LocalizedStrings::preferencesGeneralPenNone(), noneTag);
    m_penApplicationsButton->insertSeparator(1);
    m_penApplicationsButton->setItemData(1, fixedSeparatorTag, tagRole);
    m_penApplicationsButton->addItem(LocalizedStrings::preferencesGeneralPenChoose(), chooseTag);
    reloadApplicationsMenu();
    m_phonlinkActivateButton->setChecked(phonlinkEnabled());

    connect(m_penApplicationsButton, &QComboBox::activated, this, &PhonlinkPreferences::penChoosen);
    connect(m_phonlinkActivateButton, &QCheckBox::clicked, this,
            &PhonlinkPreferences::phonlinkActivate);
    // The one place where the server's trouble is told, rather than on the terminal.
    if (m_services.watchPhoneServer)
        m_services.watchPhoneServer(this, [this] { updatePhonlinkState(); });
    updatePhonlinkState();
}

void PhonlinkPreferences::updatePhonlinkState()
{
    const QString problem =
        m_services.phoneServerProblem ? m_services.phoneServerProblem() : QString();
    m_phonlinkStateLabel->setText(problem);
    m_phonlinkStateLabel->setHidden(problem.isEmpty());
}

void PhonlinkPreferences::phonlinkActivate()
{
    defaults().setValue(phonlinkEnabledKey, m_phonlinkActivateButton->isChecked());
    const auto &change =
        phonlinkEnabled() ? m_services.startPhoneServer : m_services.stopPhoneServer;
    if (change)
        change();
    updatePhonlinkState();
}

void PhonlinkPreferences::penChoosen(int index)
{
    const QVariant tag = m_penApplicationsButton->itemData(index, tagRole);
    if (index < 0 || tag == QVariant(noneTag)) {
        selectScannerApplication(std::nullopt);
        return;
    }
    if (tag == QVariant(chooseTag)) {
        if (!m_services.chooseApplication || !window()->isVisible()) {
            reloadApplicationsMenu();
            return;
        }
        const std::optional<QString> stored = defaults().value<QString>(scannerPathKey);
        const QString folder = stored ? QFileInfo(*stored).absolutePath() : QString();
        if (const std::optional<QString> chosen = m_services.chooseApplication(window(), folder))
            selectScannerApplication(*chosen);
        // Also after a cancelled choice, so that the stored application shows again.
        reloadApplicationsMenu();
        return;
    }
    const QVariant path = m_penApplicationsButton->itemData(index, pathRole);
    selectScannerApplication(path.typeId() == QMetaType::QString
                                 ? std::optional<QString>(path.toString())
                                 : std::nullopt);
}

void PhonlinkPreferences::selectScannerApplication(const std::optional<QString> &path)
{
    const std::optional<QString> before = defaults().value<QString>(scannerPathKey);
    if (path)
        defaults().setValue(scannerPathKey, *path);
    else
        defaults().remove(scannerPathKey);
    if (path != before && window()->isVisible() && !defaults().contains(dialogShownKey)) {
        showNotice();
        defaults().setValue(dialogShownKey, true);
    }
}

void PhonlinkPreferences::showNotice()
{
    auto *notice =
        new QMessageBox(QMessageBox::Information, LocalizedStrings::preferencesGeneralSavesTitle(),
                        QString(), QMessageBox::NoButton, window());
    notice->setText(LocalizedStrings::preferencesGeneralSavesTitle());
    notice->setInformativeText(LocalizedStrings::preferencesGeneralSavesMessage());
    notice->addButton(LocalizedStrings::generalButtonOk(), QMessageBox::AcceptRole);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->setWindowModality(Qt::WindowModal);
    notice->open();
}

void PhonlinkPreferences::reloadApplicationsMenu()
{
    QComboBox *popup = m_penApplicationsButton;
    for (int i = popup->count() - 1; i >= 0; --i) {
        if (popup->itemData(i, tagRole).toInt() >= 0)
            popup->removeItem(i);
    }
    for (const QString &name : scannerApplicationNames())
        addApplication(name);

    const std::optional<QString> stored = defaults().value<QString>(scannerPathKey);
    if (!stored) {
        popup->setCurrentIndex(0);
        return;
    }
    for (int i = 0; i < popup->count(); ++i) {
        if (popup->itemData(i, pathRole) == QVariant(*stored)) {
            popup->setCurrentIndex(i);
            return;
        }
    }
    // An application chosen elsewhere, or one no longer found, stands on top of the list.
    popup->insertSeparator(0);
    popup->setItemData(0, 0, tagRole);
    insertApplication(popup, 0, *stored);
    popup->setCurrentIndex(0);
}

void PhonlinkPreferences::addApplication(const QString &name)
{
    if (!m_services.findApplication)
        return;
    if (const std::optional<QString> path = m_services.findApplication(name))
        insertApplication(m_penApplicationsButton, 1, *path);
}

} // namespace tarnwick
