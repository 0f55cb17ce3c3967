#include "printer.h"

#include "print/wholetablerows.h"

#include <model/supportfolder.h>
#include <platform/propertylist.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocument>
#include <QUrl>
#include <QUuid>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The print-info file beside a user's template: a dictionary of texts and numbers, read
// bounded (it may come with a template from anywhere).
std::optional<QVariantMap> readPrintInfo(const QString &path)
{
    const auto read = tarnwick::platform::PropertyList::readFile(path);
    if (!read)
        return std::nullopt;
    QVariantMap map;
    const QVariantMap entries = read->toMap();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        switch (it.value().metaType().id()) {
        case QMetaType::QString:
            map.insert(it.key(), it.value());
            break;
        case QMetaType::Double:
        case QMetaType::LongLong:
            map.insert(it.key(), it.value().toDouble());
            break;
        default:
            break;
        }
    }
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
    static const QRegularExpression link(u"<link\\b[^>]*>"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    const auto sayingCSS = [](QString tag) {
        if (!tag.contains(u"type="_s, Qt::CaseInsensitive))
            tag.insert(5, u" type=\"text/css\""_s);
        return tag;
    };
    // A whole page keeps its head; its links too must say what they are.
    if (html.contains(u"<head"_s, Qt::CaseInsensitive)) {
        QString page;
        qsizetype copied = 0;
        auto matches = link.globalMatch(html);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            page += html.mid(copied, match.capturedStart() - copied) + sayingCSS(match.captured());
            copied = match.capturedEnd();
        }
        return page + html.mid(copied);
    }
    QStringList links;
    auto matches = link.globalMatch(html);
    while (matches.hasNext()) {
        const QString tag = sayingCSS(matches.next().captured());
        if (!links.contains(tag))
            links.append(tag);
    }
    QString body = html;
    body.remove(link);
    return u"<html><head>"_s + links.join(QString()) + u"</head><body>"_s + body +
           u"</body></html>"_s;
}

QString uuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The template copy keeps the plug-in's own style sheets and images beside it. The bundle may
// lie among the program's resources, so it is copied file by file; links are left out, so that
// nothing the page reads resolves outside the copy.
bool copyBundle(const QString &from, const QString &to)
{
    const QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    bool copied = true;
    QDirIterator entries(from,
                         QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (entries.fileInfo().isDir())
            copied = QDir().mkpath(target) && copied;
        else
            copied = QFile::copy(path, target) && copied;
    }
    return copied;
}

// The preview paints the pages whenever it needs them: for the screen, and again into the
// printer the user picks with its print button (which opens the print dialog and accepts the
// preview once printed).
bool showPrintPreview(QPrinter &printer, const Printer::Paint &paint, QWidget *parent)
{
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint](QPrinter *target) { paint(*target); });
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        preview.resize(screen->availableGeometry().size() * 0.8);
    return preview.exec() == QDialog::Accepted;
}

// The resolution a text document lays out in when it has no device of its own; the document's
// page is given in these units so that its points are the printer's points.
qreal layoutDotsPerInch()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchY());
    return 100;
}

} // namespace

const QString Printer::builtInTemplates = u":/Plugins/Templates.qzplugin"_s;

Printer::Places Printer::Places::standard()
{
    Places places;
    places.installedPlugin = Plugin::pluginContainingTemplate;
    if (const std::optional<QString> support = applicationSupportFolderURL())
        places.templatesFolder = QDir(*support).filePath(u"Templates"_s);
    places.builtInPlugin = builtInTemplates;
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
{
    m_dialog = [this](QPrinter &printer, const Paint &paint) {
        return showPrintPreview(printer, paint, qobject_cast<QWidget *>(this->parent()));
    };
}

Printer::~Printer()
{
    clean();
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
                return printFromPlugin(plugin->path, templateName, render);
    if (m_places.templatesFolder) {
        const QDir folder(*m_places.templatesFolder);
        const QString file = folder.filePath(templateName + u".html"_s);
        if (QFileInfo(file).isFile()) {
            const auto html = render(file);
            if (!html)
                return platform::Unexpected(Error{Error::Code::render, html.error().description()});
            return writeAndPrint(*html, folder.path(),
                                 readPrintInfo(folder.filePath(printInfoName + u".plist"_s)));
        }
    }
    return printFromPlugin(m_places.builtInPlugin, templateName, render);
}

platform::Expected<void, Printer::Error>
Printer::printFromPlugin(const QString &bundle, const QString &templateName, const Renderer &render)
{
    const QString copy = QDir(QDir::tempPath()).filePath(uuidText());
    copyBundle(bundle, copy);
    const std::optional<Plugin::PluginInfo> plugin = Plugin::pluginInfo(copy);
    const std::optional<Plugin::Template> found =
        plugin ? plugin->templateNamed(templateName) : std::nullopt;
    if (!found) {
        QDir(copy).removeRecursively();
        return platform::Unexpected(Error{Error::Code::noTemplate, templateName});
    }
    m_cleaner.append(copy);
    const QString templateCopy = QDir(copy).filePath(uuidText() + u".html"_s);
    QFile::copy(found->path, templateCopy);
    const auto html = render(templateCopy);
    if (!html) {
        clean();
        return platform::Unexpected(Error{Error::Code::render, html.error().description()});
    }
    return writeAndPrint(*html, copy, found->settings);
}

platform::Expected<void, Printer::Error>
Printer::writeAndPrint(const QString &html, const QString &folder,
                       const std::optional<QVariantMap> &info)
{
    const QString page = QDir(folder).filePath(uuidText() + u".html"_s);
    QFile file(page);
    const QByteArray data = html.toUtf8();
    const bool written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    file.close();
    if (QFileInfo::exists(page))
        m_cleaner.append(page);
    if (!written) {
        clean();
        return platform::Unexpected(Error{Error::Code::write, page});
    }
    const auto printed = printPage(page, info);
    clean();
    return printed;
}

platform::Expected<void, Printer::Error> Printer::printPage(const QString &pageFile,
                                                            const std::optional<QVariantMap> &info)
{
    QFile file(pageFile);
    if (!file.open(QIODevice::ReadOnly))
        return platform::Unexpected(Error{Error::Code::write, pageFile});
    const QString html = QString::fromUtf8(file.readAll());
    QPageLayout &layout = sharedPageLayout();
    apply(Settings::from(info), layout);

    // The text document runs no script; its resources come from the page's own folder.
    TemplatePage document(QFileInfo(pageFile).absolutePath());
    const QString page = withLinksInHead(html);
    document.setDocumentMargin(0);
    // A document with a page size of its own is cut into pages of exactly the printer's paint
    // area: the template's margins hold, and no page numbers are added. Rows kept whole are
    // kept so for one page size; another page size starts again from the page.
    const Paint paint = [&document, &page](QPrinter &target) {
        const QSizeF area = target.pageLayout().paintRect(QPageLayout::Point).size();
        const QSizeF pageSize = area * layoutDotsPerInch() / 72.0;
        if (document.isEmpty() || document.pageSize() != pageSize) {
            document.setHtml(page);
            document.setDocumentMargin(0);
            document.setPageSize(pageSize);
            keepTableRowsWhole(document);
        }
        document.print(&target);
    };

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    if (!m_dialog || !m_dialog(printer, paint))
        return {};
    if (printer.printerState() == QPrinter::Error)
        return platform::Unexpected(Error{Error::Code::write, printer.outputFileName()});
    return {};
}

void Printer::clean()
{
    // A failed removal is not reported: what is left stays listed and goes with the next clean.
    QStringList left;
    for (const QString &location : std::as_const(m_cleaner)) {
        const QFileInfo info(location);
        if (info.isDir() && !info.isSymLink())
            QDir(location).removeRecursively();
        else
            QFile::remove(location);
        if (QFileInfo::exists(location) || QFileInfo(location).isSymLink())
            left.append(location);
    }
    m_cleaner = left;
}

} // namespace tarnwick
