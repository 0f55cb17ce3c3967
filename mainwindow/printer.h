#pragma once

#include <mintrel/templateerror.h>
#include <platform/expected.h>
#include <scripting/plugin.h>

#include <QObject>
#include <QPageLayout>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QPrinter;

namespace tarnwick {

/// Prints pages made from an HTML print template: the template of that name from an installed
/// plug-in, else from the user's "Templates" folder, else from the plug-in that comes with the
/// program. The page is written next to the template's own resources, laid out with the
/// template's orientation and margins and shown in a print preview, whose print button asks
/// for the printer (which also saves as PDF). What a print writes is removed once it has printed or
/// failed. A window that prints owns one.
class Printer final : public QObject {
    Q_OBJECT

public:
    /// Why nothing was printed.
    struct Error {
        enum class Code { noTemplate, render, write };
        Code code = Code::noTemplate;
        /// The template error (with its file and line), or the file that could not be written.
        QString detail;
        friend bool operator==(const Error &, const Error &) = default;
    };
    /// Turns the template file into the HTML of all pages.
    using Renderer =
        std::function<platform::Expected<QString, mintrel::TemplateError>(const QString &)>;
    /// Draws the pages into a printer, laid out for that printer's page.
    using Paint = std::function<void(QPrinter &printer)>;
    /// Shows the pages and lets the user pick the printer, copies and pages, then has \a paint
    /// draw them into \a printer; false when the user cancelled and nothing was printed.
    using Dialog = std::function<bool(QPrinter &printer, const Paint &paint)>;

    /// Where templates are looked for.
    struct Places {
        std::function<std::optional<Plugin::PluginInfo>(const QString &)> installedPlugin;
        /// The user's templates folder; none when unknown.
        std::optional<QString> templatesFolder;
        /// The plug-in that comes with the program.
        QString builtInPlugin;

        static Places standard();
    };

    /// The orientation and margins (in points) a template asks for; a margin it does not give
    /// stays as the previous print left it.
    struct Settings {
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        std::optional<double> topMargin;
        std::optional<double> leftMargin;
        std::optional<double> bottomMargin;
        std::optional<double> rightMargin;

        static Settings from(const std::optional<QVariantMap> &info);
        friend bool operator==(const Settings &, const Settings &) = default;
    };
    static constexpr double pointsPerCentimetre = 28.3464567;
    /// The plug-in of print templates that comes with the program, among its resources.
    static const QString builtInTemplates;

    explicit Printer(QObject *parent = nullptr);
    ~Printer() override;

    void setPlaces(Places places) { m_places = std::move(places); }
    /// By default the print preview over the window that owns the printer.
    void setDialog(Dialog dialog) { m_dialog = std::move(dialog); }

    /// Prints the pages \a render makes from the template \a templateName, with the settings of
    /// the template (or of the file \a printInfoName ".plist" beside a user's template). A print
    /// the user cancels in the dialog is no error.
    platform::Expected<void, Error> print(const QString &templateName, const QString &printInfoName,
                                          const Renderer &render);

    /// The page layout every print starts from and leaves its settings in.
    static QPageLayout &sharedPageLayout();
    static void apply(const Settings &settings, QPageLayout &layout);

    /// The files and folders written for print jobs; removed after each job, and whatever a
    /// failed removal left behind is tried again after the next.
    QStringList cleanerLocations() const { return m_cleaner; }

private:
    platform::Expected<void, Error>
    printFromPlugin(const QString &bundle, const QString &templateName, const Renderer &render);
    platform::Expected<void, Error> writeAndPrint(const QString &html, const QString &folder,
                                                  const std::optional<QVariantMap> &info);
    platform::Expected<void, Error> printPage(const QString &pageFile,
                                              const std::optional<QVariantMap> &info);
    void clean();

    Places m_places;
    Dialog m_dialog;
    QStringList m_cleaner;
};

} // namespace tarnwick
