#include "plugin.h"

#include "script.h"

#include <model/supportfolder.h>
#include <platform/propertylist.h>
#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QUuid>

#include <cstdio>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString infoFileName = u"Info.plist"_s;

std::optional<QString> textValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool isDirectory(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

/// The languages whose translations a plug-in may carry, the user's first.
QStringList localizationFolders()
{
    const QLocale locale;
    QStringList names{locale.name(), QLocale::languageToCode(locale.language()), u"en"_s,
                      u"Base"_s};
    names.removeDuplicates();
    return names;
}

/// The resource \a fileName of the bundle: translated for the user's language, in its
/// "Resources" folder, else directly inside; never a file outside the bundle.
std::optional<QString> bundleFile(const QString &bundle, const QString &fileName)
{
    QStringList folders;
    for (const QString &language : localizationFolders())
        folders.append(language + u".lproj/"_s);
    folders.append(u"Resources/"_s);
    for (const QString &folder : folders) {
        const auto resource = Plugin::fileInside(bundle, folder + fileName);
        if (resource && QFileInfo(*resource).isFile())
            return resource;
    }
    return Plugin::fileInside(bundle, fileName);
}

/// Reads one quoted text of a strings table at \a position, moving past it.
std::optional<QString> quotedText(const QString &text, qsizetype &position)
{
    if (position >= text.size() || text.at(position) != u'"')
        return std::nullopt;
    QString result;
    for (++position; position < text.size(); ++position) {
        const QChar c = text.at(position);
        if (c == u'"') {
            ++position;
            return result;
        }
        if (c == u'\\' && position + 1 < text.size()) {
            const QChar next = text.at(++position);
            result += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            result += c;
        }
    }
    return std::nullopt;
}

void skipBlanksAndComments(const QString &text, qsizetype &position)
{
    while (position < text.size()) {
        if (text.at(position).isSpace()) {
            ++position;
        } else if (text.mid(position, 2) == u"/*"_s) {
            const qsizetype end = text.indexOf(u"*/"_s, position + 2);
            position = end < 0 ? text.size() : end + 2;
        } else if (text.mid(position, 2) == u"//"_s) {
            const qsizetype end = text.indexOf(u'\n', position);
            position = end < 0 ? text.size() : end + 1;
        } else {
            return;
        }
    }
}

/// The translated Info entries of the bundle ("<language>.lproj/InfoPlist.strings", lines of
/// "key" = "value";); a table that does not read as a whole gives nothing.
QHash<QString, QString> localizedInfo(const QString &bundle)
{
    for (const QString &language : localizationFolders()) {
        const auto read = platform::readRegularFile(
            QDir(bundle).filePath(language + u".lproj/InfoPlist.strings"_s),
            platform::PropertyList::maximumBytes);
        if (!read)
            continue;
        const QByteArray &data = *read;
        auto decoder = QStringDecoder(
            QStringConverter::encodingForData(data).value_or(QStringConverter::Utf8));
        const QString text = decoder.decode(data);
        QHash<QString, QString> table;
        qsizetype position = 0;
        for (;;) {
            skipBlanksAndComments(text, position);
            if (position >= text.size())
                return table;
            const auto key = quotedText(text, position);
            skipBlanksAndComments(text, position);
            if (!key || position >= text.size() || text.at(position) != u'=')
                return {};
            ++position;
            skipBlanksAndComments(text, position);
            const auto value = quotedText(text, position);
            skipBlanksAndComments(text, position);
            if (!value || position >= text.size() || text.at(position) != u';')
                return {};
            ++position;
            table.insert(*key, *value);
        }
    }
    return {};
}

bool isSameFolder(const QString &left, const QString &right)
{
    const QString a = QFileInfo(left).canonicalFilePath();
    return !a.isEmpty() && a == QFileInfo(right).canonicalFilePath();
}

// Copies the plug-in by content: what the user approved must not change afterwards, so no link
// is installed. The bundle itself may be a link (the copy is of what it points to); a link inside
// it is copied as the file it names when that file lies inside the bundle, and refuses the whole
// copy otherwise, as do links to folders and anything but files and folders.
bool copyTree(const QString &from, const QString &to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root = fs::canonical(fs::path(QFile::encodeName(from).toStdString()), error);
    if (error || !fs::is_directory(root, error))
        return false;
    const fs::path target(QFile::encodeName(to).toStdString());
    if (!fs::create_directory(target, error))
        return false;
    const auto inside = [&root](const fs::path &path) {
        const auto relative = path.lexically_relative(root);
        return !relative.empty() && *relative.begin() != "..";
    };
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path destination = target / it->path().lexically_relative(root);
        const fs::file_status status = it->symlink_status(error);
        if (error)
            return false;
        if (fs::is_directory(status)) {
            if (!fs::create_directory(destination, error))
                return false;
            continue;
        }
        fs::path source = it->path();
        if (fs::is_symlink(status)) {
            source = fs::canonical(source, error);
            if (error || !inside(source) || !fs::is_regular_file(fs::symlink_status(source)))
                return false;
        } else if (!fs::is_regular_file(status)) {
            return false;
        }
        if (!fs::copy_file(source, destination, error))
            return false;
    }
    return !error;
}

void removeTree(const QString &path)
{
    std::error_code error;
    std::filesystem::remove_all(path.toStdString(), error);
}

} // namespace

QString Plugin::PluginInfo::name() const
{
    if (const auto name = textValue(content, u"CFBundleName"_s))
        return *name;
    return QFileInfo(path).completeBaseName();
}

QString Plugin::PluginInfo::version() const
{
    return textValue(content, u"CFBundleVersion"_s).value_or(u"1.0"_s);
}

QList<Script> Plugin::PluginInfo::scripts() const
{
    QList<Script> result;
    const QVariant entries = content.value(u"QZScripts"_s);
    if (entries.metaType().id() != QMetaType::QVariantList)
        return result;
    const QHash<QString, QString> translations = localizedInfo(path);
    for (const QVariant &entry : entries.toList()) {
        if (entry.metaType().id() != QMetaType::QVariantMap)
            continue;
        const QVariantMap map = entry.toMap();
        const auto fileName = textValue(map, u"File Name"_s);
        if (!fileName)
            continue;
        const auto scriptPath = bundleFile(path, *fileName);
        if (!scriptPath)
            continue;
        const QString baseName = QFileInfo(*fileName).completeBaseName();
        const auto displayName = textValue(map, u"Display Name"_s);
        QString name;
        if (displayName && !displayName->isEmpty() && !translations.value(*displayName).isEmpty())
            name = translations.value(*displayName);
        else if (translations.contains(baseName))
            name = translations.value(baseName);
        else
            name = displayName.value_or(baseName);
        result.append(Script(name, *scriptPath));
    }
    return result;
}

std::optional<Plugin::Template> Plugin::PluginInfo::templateNamed(const QString &identifier) const
{
    const QVariant entry = content.value(identifier);
    if (entry.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = entry.toMap();
    const QString fileName = textValue(map, u"File Name"_s).value_or(identifier + u".html"_s);
    const auto templatePath = bundleFile(path, fileName);
    if (!templatePath)
        return std::nullopt;
    Template result;
    result.path = *templatePath;
    const QVariant settings = map.value(u"Settings"_s);
    if (settings.metaType().id() == QMetaType::QVariantMap)
        result.settings = settings.toMap();
    return result;
}

std::optional<QString> Plugin::userPluginsFolder()
{
    const auto support = applicationSupportFolderURL();
    if (!support)
        return std::nullopt;
    return userPluginsFolder(*support);
}

std::optional<QString> Plugin::userPluginsFolder(const QString &supportFolder)
{
    const QString folder = QDir(supportFolder).filePath(u"plugins"_s);
    const QFileInfo info(folder);
    if (info.exists() && info.isDir())
        return folder;
    if (info.exists() || info.isSymLink()) {
        qWarning("Replacing the file %s by the plug-ins folder", qPrintable(folder));
        QFile::remove(folder);
    }
    // On a first start the program's own folder may not exist yet either.
    QDir().mkpath(folder);
    return folder;
}

QList<Plugin::PluginInfo> Plugin::installedPlugins()
{
    const auto folder = userPluginsFolder();
    return folder ? pluginsIn(*folder) : QList<PluginInfo>();
}

QList<Plugin::PluginInfo> Plugin::pluginsIn(const QString &folder)
{
    QList<PluginInfo> result;
    const QDir directory(folder);
    // Hidden entries are left out: no installed plug-in is named so, while an installation
    // cut short may leave its temporary copy behind.
    const QStringList names =
        directory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        if (auto info = pluginInfo(directory.filePath(name)))
            result.append(std::move(*info));
    }
    return result;
}

std::optional<Plugin::PluginInfo> Plugin::pluginInfo(const QString &path)
{
    if (!isDirectory(path))
        return std::nullopt;
    // A bundle is anyone's: its description is read bounded, and only from a regular file.
    const auto read = platform::PropertyList::readFile(QDir(path).filePath(infoFileName));
    if (!read || read->metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    PluginInfo info{read->toMap(), path};
    if (textValue(info.content, u"CFBundleIdentifier"_s) != bundleIdentifier)
        return std::nullopt;
    return info;
}

std::optional<Plugin::PluginInfo> Plugin::pluginContainingTemplate(const QString &identifier)
{
    for (const PluginInfo &info : installedPlugins()) {
        if (info.templateNamed(identifier))
            return info;
    }
    return std::nullopt;
}

QString Plugin::builtInPluginsFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"Plugins"_s);
}

int Plugin::compareVersions(const QString &left, const QString &right)
{
    const QStringList a = left.split(u'.');
    const QStringList b = right.split(u'.');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a.at(i) : u"0"_s;
        const QString y = i < b.size() ? b.at(i) : u"0"_s;
        bool xNumber = false;
        bool yNumber = false;
        const qulonglong xValue = x.isEmpty() ? 0 : x.toULongLong(&xNumber);
        const qulonglong yValue = y.isEmpty() ? 0 : y.toULongLong(&yNumber);
        if ((xNumber || x.isEmpty()) && (yNumber || y.isEmpty())) {
            if (xValue != yValue)
                return xValue < yValue ? -1 : 1;
            continue;
        }
        if (const int order = x.compare(y); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

bool Plugin::isSafeName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(u'.') && !name.contains(u'/') &&
           !name.contains(QChar(u'\0')) && name != u".."_s;
}

std::optional<QString> Plugin::fileInside(const QString &bundle, const QString &fileName)
{
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName) || fileName.contains(QChar(u'\0')))
        return std::nullopt;
    std::error_code error;
    const auto root = std::filesystem::canonical(bundle.toStdString(), error);
    if (error)
        return std::nullopt;
    const auto resolved = std::filesystem::weakly_canonical(root / fileName.toStdString(), error);
    if (error)
        return std::nullopt;
    auto rootPart = root.begin();
    auto part = resolved.begin();
    for (; rootPart != root.end(); ++rootPart, ++part) {
        if (part == resolved.end() || *part != *rootPart)
            return std::nullopt;
    }
    if (part == resolved.end())
        return std::nullopt;
    return QDir::cleanPath(QDir(bundle).filePath(fileName));
}

Plugin::Installation Plugin::install(const QString &path, const AlertPresenter &present)
{
    const auto folder = userPluginsFolder();
    if (!folder)
        return Installation::NoFolder;
    return install(path, *folder, present);
}

Plugin::Installation Plugin::install(const QString &path, const QString &pluginsFolder,
                                     const AlertPresenter &present)
{
    const QString ok = LocalizedStrings::lookup(u"general.button.ok"_s);
    const QString cancel = LocalizedStrings::lookup(u"general.button.cancel"_s);
    const QFileInfo chosen(QDir::cleanPath(path));
    if (isSameFolder(chosen.absolutePath(), pluginsFolder))
        return Installation::AlreadyInstalled;
    const auto cannotOpen = [&](const QString &detail) {
        present({LocalizedStrings::lookup(u"plugin.cannot_open_file"_s),
                 detail,
                 AlertDescription::Style::critical,
                 {ok}});
    };
    if (!pluginInfo(path)) {
        cannotOpen(QString());
        return Installation::NotAPlugin;
    }

    // What the user is shown and agrees to is a copy taken first: a script added to the
    // offered folder while the question is open must not come in unseen. The copy keeps the
    // folder's name, which names the plug-in when its "Info.plist" does not.
    const QString staging =
        QDir(pluginsFolder)
            .filePath(u".install-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString snapshot = QDir(staging).filePath(chosen.fileName());
    const auto discard = [&staging] { removeTree(staging); };
    if (!QDir().mkpath(staging) || !copyTree(path, snapshot)) {
        discard();
        cannotOpen(chosen.completeBaseName());
        return Installation::Failed;
    }
    const auto info = pluginInfo(snapshot);
    if (!info || !isSafeName(info->name())) {
        discard();
        cannotOpen(QString());
        return Installation::NotAPlugin;
    }

    const QString destination = QDir(pluginsFolder).filePath(info->name() + u"."_s + fileExtension);
    const auto installed = pluginInfo(destination);
    if (installed) {
        const int order = compareVersions(info->version(), installed->version());
        const QString key = order < 0   ? u"plugin.newer_version_installed"_s
                            : order > 0 ? u"plugin.older_version_installed"_s
                                        : u"plugin.already_installed"_s;
        if (present({LocalizedStrings::lookup(key),
                     QString(),
                     AlertDescription::Style::warning,
                     {ok, cancel}}) != 0) {
            discard();
            return Installation::Cancelled;
        }
    } else {
        // A plug-in brings scripts that will run on the user's data: show what comes in first.
        QStringList names;
        for (const Script &script : info->scripts())
            names.append(script.displayName());
        if (present({info->name(),
                     names.join(u'\n'),
                     AlertDescription::Style::informational,
                     {ok, cancel}}) != 0) {
            discard();
            return Installation::Cancelled;
        }
    }

    // The new copy is complete before anything installed is touched.
    const QString aside = staging + u"-old"_s;
    const bool exists = QFileInfo(destination).exists() || QFileInfo(destination).isSymLink();
    bool done = true;
    if (exists)
        done = std::rename(destination.toLocal8Bit().constData(),
                           aside.toLocal8Bit().constData()) == 0;
    if (done) {
        done = std::rename(snapshot.toLocal8Bit().constData(),
                           destination.toLocal8Bit().constData()) == 0;
        if (!done && exists)
            std::rename(aside.toLocal8Bit().constData(), destination.toLocal8Bit().constData());
    }
    discard();
    if (exists)
        removeTree(aside);
    if (!done) {
        cannotOpen(info->name());
        return Installation::Failed;
    }
    return Installation::Installed;
}

} // namespace tarnwick
