#include "chooselocationbutton.h"

#include <ui/localizedstrings.h>

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// The folder's name as a file manager shows it; the whole path for the root.
QString displayName(const QString &path)
{
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    return name.isEmpty() ? QDir::toNativeSeparators(path) : name;
}

std::optional<QString> folderDialog(QWidget *window, const QString &folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(window, QString(), folder);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace

QIcon smallIcon(const QString &path)
{
    const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
    return QIcon(icon.pixmap(16, 16));
}

ChooseLocationButton::ChooseLocationButton(QWidget *parent)
    : ErrorPopUpButton(parent)
    , m_defaultPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
    , m_folderPanel(folderDialog)
{
    connect(this, &QComboBox::activated, this, [this] { handleSelection(); });
}

void ChooseLocationButton::setPath(const QString &path)
{
    m_path = path;
    reloadMenu();
}

void ChooseLocationButton::reloadMenu()
{
    clear();
    const QString shown = m_path.isEmpty() ? m_defaultPath : m_path;
    addItem(smallIcon(shown), displayName(shown));
    setItemData(0, QDir::toNativeSeparators(shown), Qt::ToolTipRole);
    insertSeparator(1);
    addItem(LocalizedStrings::preferencesGeneralPenChoose(), chooseTag);
    setCurrentIndex(0);
    setToolTip(QDir::toNativeSeparators(shown));
}

void ChooseLocationButton::handleSelection()
{
    // Choosing the folder shown again changes nothing.
    if (itemData(currentIndex()) != QVariant(chooseTag))
        return;
    if (window() == this) {
        setCurrentIndex(0);
        return;
    }
    const QString start = m_path.isEmpty() ? m_defaultPath : m_path;
    const std::optional<QString> chosen =
        m_folderPanel ? m_folderPanel(window(), start) : std::nullopt;
    if (!chosen) {
        // A cancelled panel shows the folder as it was.
        setCurrentIndex(0);
        return;
    }
    setPath(*chosen);
    if (m_actionHandler)
        m_actionHandler(*chosen);
}

} // namespace tarnwick
