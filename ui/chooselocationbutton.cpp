#include "chooselocationbutton.h"

#include <resources/localizedstrings.h>

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPointer>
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

/// A folder dialog as a sheet on \a window: the window stays responsive behind it.
void folderSheet(QWidget *window, const QString &folder,
                 std::function<void(std::optional<QString>)> done)
{
    auto *panel = new QFileDialog(window, QString(), folder);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, done](int result) {
        const QStringList chosen = panel->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty())
            done(chosen.first());
        else
            done(std::nullopt);
    });
    panel->open();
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
    , m_folderPanel(folderSheet)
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
    if (!m_folderPanel) {
        setCurrentIndex(0);
        return;
    }
    m_folderPanel(window(), start, [button = QPointer(this)](std::optional<QString> folder) {
        if (button)
            button->folderChosen(folder);
    });
}

void ChooseLocationButton::setFolderPanel(ModalFolderPanel panel)
{
    m_folderPanel = [panel = std::move(panel)](QWidget *window, const QString &folder,
                                               std::function<void(std::optional<QString>)> done) {
        done(panel ? panel(window, folder) : std::nullopt);
    };
}

void ChooseLocationButton::folderChosen(const std::optional<QString> &folder)
{
    if (!folder) {
        // A cancelled panel shows the folder as it was.
        setCurrentIndex(0);
        return;
    }
    setPath(*folder);
    if (m_actionHandler)
        m_actionHandler(*folder);
}

} // namespace tarnwick
