/*
 * Lets a folder with a listed extension be chosen as if it were a file. Two paths end in a
 * package: accept() catches Open and Return, packageEntered() a folder the panel has just entered.
 * Both store the path, send the panel's two selection signals and close through QDialog::accept().
 * chosenPaths() then prefers the stored package to the panel's selection.
 */
#include "packagefiledialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace tarnwick {

PackageFileDialog::PackageFileDialog(QWidget *parent, const QString &caption)
    : QFileDialog(parent, caption)
{
    // accept() also relies on this: it looks up the name field by its object name inside Qt's own
    // panel.
    setOption(QFileDialog::DontUseNativeDialog);
    // A double click on a package enters it; the panel steps back out and takes it.
    connect(this, &QFileDialog::directoryEntered, this, &PackageFileDialog::packageEntered);
}

void PackageFileDialog::setPackageExtensions(const QStringList &extensions)
{
    m_extensions = extensions;
}

bool PackageFileDialog::isPackage(const QString &path) const
{
    const QFileInfo item(path);
    // suffix() is the part after the last dot, so "a.b.pkg" matches "pkg" and an extension that
    // itself contains a dot never matches.
    if (!item.isDir())
        return false;
    for (const QString &extension : m_extensions)
        if (item.suffix().compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList PackageFileDialog::chosenPaths() const
{
    if (!m_chosenPackage.isEmpty())
        return {m_chosenPackage};
    return selectedFiles();
}

void PackageFileDialog::accept()
{
    m_chosenPackage.clear();
    QStringList chosen = selectedFiles();
    // What is typed in the name field wins over the list's selection, as in the panel itself.
    if (const auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name && !name->text().isEmpty()) {
        const QString typed = name->text();
        chosen = {QFileInfo(typed).isAbsolute() ? typed : directory().filePath(typed)};
    }
    if (chosen.size() == 1 && isPackage(chosen.first())) {
        m_chosenPackage = QFileInfo(chosen.first()).absoluteFilePath();
        Q_EMIT fileSelected(m_chosenPackage);
        Q_EMIT filesSelected({m_chosenPackage});
        // QFileDialog::accept() would enter the folder instead of closing, so it is bypassed and
        // the signals are sent by hand above.
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

void PackageFileDialog::packageEntered(const QString &folder)
{
    if (m_returning || !isPackage(folder))
        return;
    // A directoryEntered sent while the panel steps back to the parent folder is ignored.
    m_returning = true;
    const QFileInfo package(folder);
    setDirectory(package.absolutePath());
    m_returning = false;
    m_chosenPackage = package.absoluteFilePath();
    Q_EMIT fileSelected(m_chosenPackage);
    Q_EMIT filesSelected({m_chosenPackage});
    QDialog::accept();
}

} // namespace tarnwick
