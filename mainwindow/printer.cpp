#include "printer.h"

#include <preferences/supportfolder.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>
#include <QUuid>

#include <plist/plist.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The print-info file beside a user's template: a dictionary of texts and numbers.
std::optional<QVariantMap> readPrintInfo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    plist_t root = nullptr;
    plist_from_memory(data.constData(), static_cast<std::uint32_t>(data.size()), &root);
    if (!root)
        return std::nullopt;
    QVariantMap map;
    if (plist_get_node_type(root) == PLIST_DICT) {
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(root, &iterator);
        char *key = nullptr;
        plist_t value = nullptr;
        for (plist_dict_next_item(root, iterator, &key, &value); key;
             plist_dict_next_item(root, iterator, &key, &value)) {
            const QString name = QString::fromUtf8(key);
            std::free(key);
            key = nullptr;
            switch (plist_get_node_type(value)) {
            case PLIST_STRING: {
                char *text = nullptr;
                plist_get_string_val(value, &text);
                map.insert(name, QString::fromUtf8(text));
                std::free(text);
                break;
            }
            case PLIST_REAL: {
                double number = 0;
                plist_get_real_val(value, &number);
                map.insert(name, number);
                break;
            }
            case PLIST_UINT: {
                std::uint64_t number = 0;
                plist_get_uint_val(value, &number);
                map.insert(name, double(number));
                break;
            }
            default:
                break;
            }
        }
        std::free(iterator);
    }
    plist_free(root);
    return map;
}

QVariant setting(const QVariantMap &info, const QString &spaced, const QString &camel)
{
    return info.contains(spaced) ? info.value(spaced) : info.value(camel);
}

std::optional<double> centimetres(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type != QMetaType::Double && type != QMetaType::Int && type != QMetaType::LongLong &&
        type != QMetaType::Float && type != QMetaType::ULongLong && type != QMetaType::UInt)
        return std::nullopt;
    return value.toDouble() * Printer::pointsPerCentimetre;
}

/// A page whose style sheets and images come only from the template's own folder: nothing from
/// elsewhere on the disk, nothing from the network.
class TemplatePage final : public QTextDocument {
public:
    explicit TemplatePage(const QString &folder)
        : m_folder(QDir(folder).canonicalPath())
    {
        setBaseUrl(QUrl::fromLocalFile(m_folder + u'/'));
    }

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        const QUrl url = baseUrl().resolved(name);
        if (!url.isLocalFile())
            return {};
        const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
        if (path.isEmpty() || !path.startsWith(m_folder + u'/'))
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = file.readAll();
        if (type == QTextDocument::StyleSheetResource)
            return QString::fromUtf8(data);
        return data;
    }

private:
    QString m_folder;
};

// The text document reads style sheets only from the head of a page and only when they say
// they are CSS, while templates are fragments with plain links at the top of each order's
// page; the links move into a head and say what they are.
QString withLinksInHead(const QString &html)
{
    if (html.contains(u"<head"_s, Qt::CaseInsensitive))
        return html;
    static const QRegularExpression link(u"<link\\b[^>]*>"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    auto matches = link.globalMatch(html);
    while (matches.hasNext()) {
        QString tag = matches.next().captured();
        if (!tag.contains(u"type="_s, Qt::CaseInsensitive))
            tag.insert(5, u" type=\"text/css\""_s);
        if (!links.contains(tag))
            links.append(tag);
    }
    QString body = html;
    body.remove(link);
    return u"<html><head>"_s + links.join(QString()) + u"</head><body>"_s + body +
           u"</body></html>"_s;
}

void openDocument(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

Printer::Places Printer::Places::standard()
{
    Places places;
    places.installedPlugin = Plugin::pluginContainingTemplate;
    if (const std::optional<QString> support = applicationSupportFolderURL())
        places.templatesFolder = QDir(*support).filePath(u"Templates"_s);
    places.builtInPlugin = QDir(Plugin::builtInPluginsFolder()).filePath(u"Templates.qzplugin"_s);
    return places;
}

Printer::Settings Printer::Settings::from(const std::optional<QVariantMap> &info)
{
    Settings settings;
    if (!info)
        return settings;
    const QVariant orientation = setting(*info, u"Orientation"_s, u"orientation"_s);
    if (orientation.metaType().id() == QMetaType::QString &&
        orientation.toString().toLower() == u"landscape"_s)
        settings.orientation = QPageLayout::Landscape;
    settings.topMargin = centimetres(setting(*info, u"Top Margin"_s, u"topMargin"_s));
    settings.leftMargin = centimetres(setting(*info, u"Left Margin"_s, u"leftMargin"_s));
    settings.bottomMargin = centimetres(setting(*info, u"Bottom Margin"_s, u"bottomMargin"_s));
    settings.rightMargin = centimetres(setting(*info, u"Right Margin"_s, u"rightMargin"_s));
    return settings;
}

Printer::Printer(QObject *parent)
    : QObject(parent)
    , m_places(Places::standard())
    , m_output(openDocument)
{}

Printer::~Printer()
{
    for (const QString &path : std::as_const(m_written))
        QFile::remove(path);
}

QPageLayout &Printer::sharedPageLayout()
{
    static QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                              QMarginsF(28.3464567, 28.3464567, 28.3464567, 28.3464567),
                              QPageLayout::Point);
    return layout;
}

void Printer::apply(const Settings &settings, QPageLayout &layout)
{
    layout.setUnits(QPageLayout::Point);
    layout.setOrientation(settings.orientation);
    QMarginsF margins = layout.margins();
    if (settings.topMargin)
        margins.setTop(*settings.topMargin);
    if (settings.leftMargin)
        margins.setLeft(*settings.leftMargin);
    if (settings.bottomMargin)
        margins.setBottom(*settings.bottomMargin);
    if (settings.rightMargin)
        margins.setRight(*settings.rightMargin);
    layout.setMargins(margins);
}

platform::Expected<void, Printer::Error>
Printer::print(const QString &templateName, const QString &printInfoName, const Renderer &render)
{
    // An installed plug-in whose template file is gone does not count.
    if (m_places.installedPlugin)
        if (const std::optional<Plugin::PluginInfo> plugin = m_places.installedPlugin(templateName))
            if (const std::optional<Plugin::Template> found = plugin->templateNamed(templateName);
                found && QFileInfo(found->path).isFile())
                return printPage(found->path, found->settings, render);
    if (m_places.templatesFolder) {
        const QDir folder(*m_places.templatesFolder);
        const QString file = folder.filePath(templateName + u".html"_s);
        if (QFileInfo(file).isFile())
            return printPage(file, readPrintInfo(folder.filePath(printInfoName + u".plist"_s)),
                             render);
    }
    if (const std::optional<Plugin::PluginInfo> builtIn =
            Plugin::pluginInfo(m_places.builtInPlugin))
        if (const std::optional<Plugin::Template> found = builtIn->templateNamed(templateName))
            return printPage(found->path, found->settings, render);
    return platform::Unexpected(Error{Error::Code::noTemplate, templateName});
}

platform::Expected<void, Printer::Error> Printer::printPage(const QString &templateFile,
                                                            const std::optional<QVariantMap> &info,
                                                            const Renderer &render)
{
    const auto html = render(templateFile);
    if (!html)
        return platform::Unexpected(Error{Error::Code::render, html.error().description()});
    QPageLayout &layout = sharedPageLayout();
    apply(Settings::from(info), layout);

    const QString path =
        QDir(QDir::tempPath())
            .filePath(u"Tarnwick-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                      u".pdf"_s);
    {
        QPdfWriter writer(path);
        writer.setPageLayout(layout);
        // The text document runs no script; its resources come from the template's folder.
        TemplatePage document(QFileInfo(templateFile).absolutePath());
        document.setHtml(withLinksInHead(*html));
        document.print(&writer);
    }
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        return platform::Unexpected(Error{Error::Code::write, path});
    m_written.append(path);
    if (m_output)
        m_output(path);
    return {};
}

} // namespace tarnwick
