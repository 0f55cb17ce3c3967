#pragma once

#include <QFileDialog>
#include <QStringList>

namespace tarnwick {

/// A file panel in which folders with one of the package extensions are chosen like files: a
/// former edition's document, a plug-in bundle. Choosing one, by Open, by Return or by a double
/// click, hands it back instead of entering it. The panel is Qt's own, as the desktop's panels
/// know no packages.
class PackageFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit PackageFileDialog(QWidget *parent = nullptr, const QString &caption = QString());

    /// The extensions (without dot, any case) that make a folder a package.
    void setPackageExtensions(const QStringList &extensions);
    const QStringList &packageExtensions() const { return m_extensions; }
    bool isPackage(const QString &path) const;

    /// What was chosen: a package, or the panel's own selection.
    QStringList chosenPaths() const;

    void accept() override;

private:
    void packageEntered(const QString &folder);

    QStringList m_extensions;
    QString m_chosenPackage;
    bool m_returning = false;
};

} // namespace tarnwick
