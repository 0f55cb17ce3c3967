#pragma once

#include <model/alertdescription.h>

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tarnwick {

class Script;

/// A folder with the extension "qzplugin" that brings export scripts and print templates,
/// described by the "Info.plist" directly inside it. Plug-ins carry no program code of their
/// own: their scripts run in the export-script host with only the objects it exposes.
class Plugin {
public:
    /// One print template of a plug-in.
    struct Template {
        std::optional<QVariantMap> settings;
        QString path;
    };

    /// What a plug-in's "Info.plist" says, and where the plug-in lies.
    struct PluginInfo {
        QVariantMap content;
        QString path;

        /// "CFBundleName" when it is text, else the folder's name without its extension.
        QString name() const;
        /// "CFBundleVersion" when it is text, else "1.0".
        QString version() const;
        /// The entries of "QZScripts" in order; entries without "File Name" or whose file
        /// would lie outside the plug-in's folder are left out.
        QList<Script> scripts() const;
        /// The template under \a identifier; none when there is no such entry or its file
        /// would lie outside the plug-in's folder.
        std::optional<Template> templateNamed(const QString &identifier) const;
    };

    /// The outcome of offering a plug-in for installation.
    enum class Installation {
        Installed,
        Cancelled,
        NotAPlugin,
        AlreadyInstalled,
        Failed,
        NoFolder
    };

    /// Shows an alert modally and answers the position of the chosen button (`modalAlerts` of
    /// `ui/alertdescription.h` in the program).
    using AlertPresenter = std::function<int(const AlertDescription &)>;

    static inline const QString bundleIdentifier = QStringLiteral("brevandor.tarnwick2.plugin");
    static inline const QString fileExtension = QStringLiteral("qzplugin");

    /// "plugins" inside the program's own folder, created when missing (a file of that name
    /// is replaced); none without that folder.
    static std::optional<QString> userPluginsFolder();
    static std::optional<QString> userPluginsFolder(const QString &supportFolder);

    /// Every valid plug-in in \a folder, in the order the folder lists them.
    static QList<PluginInfo> installedPlugins();
    static QList<PluginInfo> pluginsIn(const QString &folder);

    /// The plug-in at \a path; none when it is no plug-in of this program.
    static std::optional<PluginInfo> pluginInfo(const QString &path);

    /// The first installed plug-in that has the template \a identifier.
    static std::optional<PluginInfo> pluginContainingTemplate(const QString &identifier);

    /// The folder of the plug-ins that come with the program, beside the program itself.
    static QString builtInPluginsFolder();

    /// Whether \a installed is older (negative), equal (0) or newer (positive) than \a offered,
    /// comparing dot-separated numbers; a missing component counts as 0 and a component that
    /// is no number compares as text.
    static int compareVersions(const QString &left, const QString &right);

    /// Installs the plug-in at \a path into \a pluginsFolder after the user agreed, replacing an
    /// installed copy of the same name only when the new copy is complete.
    static Installation install(const QString &path, const QString &pluginsFolder,
                                const AlertPresenter &present);
    static Installation install(const QString &path, const AlertPresenter &present);

    /// Whether \a name can serve as the file name of an installed plug-in: one path component,
    /// not hidden, no ".." or NUL.
    static bool isSafeName(const QString &name);

    /// \a fileName inside \a bundle, resolved with links followed; none when it lies outside.
    static std::optional<QString> fileInside(const QString &bundle, const QString &fileName);
};

} // namespace tarnwick
