#pragma once

#include <mintrel/templateerror.h>
#include <platform/expected.h>
#include <preferences/plugin.h>

#include <QObject>
#include <QPageLayout>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tarnwick {

/// Prints pages made from an HTML print template: the template of that name from an installed
/// plug-in, else from the user's "Templates" folder, else from the plug-in that comes with the
/// program. The page is laid out with the template's orientation and margins into a PDF
/// document, which the desktop's viewer shows for printing. A window that prints owns one.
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
    /// Receives the printed document.
    using Output = std::function<void(const QString &pdfPath)>;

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

    explicit Printer(QObject *parent = nullptr);
    ~Printer() override;

    void setPlaces(Places places) { m_places = std::move(places); }
    /// By default the desktop opens the document.
    void setOutput(Output output) { m_output = std::move(output); }

    /// Prints the pages \a render makes from the template \a templateName, with the settings of
    /// the template (or of the file \a printInfoName ".plist" beside a user's template).
    platform::Expected<void, Error> print(const QString &templateName, const QString &printInfoName,
                                          const Renderer &render);

    /// The page layout every print starts from and leaves its settings in.
    static QPageLayout &sharedPageLayout();
    static void apply(const Settings &settings, QPageLayout &layout);

private:
    platform::Expected<void, Error> printPage(const QString &templateFile,
                                              const std::optional<QVariantMap> &info,
                                              const Renderer &render);

    Places m_places;
    Output m_output;
    /// The documents made so far; they go with the printer.
    QStringList m_written;
};

} // namespace tarnwick
