#pragma once

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

namespace tarnwick {

/// The open and save panels of documents: they start in the user's documents folder, show
/// documents first and give a new document its extension.
class DocumentFileDialog {
public:
    enum class Mode { open, save };

    /// The extension of a document file, without its dot.
    static QString extension();
    /// \a path with the document extension added when it has another one or none.
    static QString withExtension(const QString &path);
    /// Sets \a dialog up for \a mode: folder, filters, extension, accept mode.
    static void configure(QFileDialog &dialog, Mode mode);

    /// Asks for a document, or a plug-in bundle (a folder, chosen as one item), to open; none
    /// when the user cancels.
    static std::optional<QString> askOpenPath(QWidget *parent = nullptr);
    /// Asks where a new document goes, with \a title; none when the user cancels.
    static std::optional<QString> askNewPath(const QString &title, QWidget *parent = nullptr);
};

} // namespace tarnwick
