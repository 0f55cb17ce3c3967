#pragma once

#include <QString>

namespace tarnwick {

/// The kinds of files the program opens, by extension (without the dot) and media type. A
/// document is one file; a former edition's document and a plug-in are folders that the panels
/// and the desktop treat as one item.
struct DocumentFileTypes {
    /// The program's own documents. Documents saved by earlier builds as `formerExtension()`
    /// files still open: the store is told by its content, not its name.
    static QString documentExtension() { return QStringLiteral("tarnwick2"); }
    /// The former edition's document folders, which only the import reads.
    static QString formerEditionExtension() { return QStringLiteral("tarnwick"); }
    /// Plug-in bundles, which go to their installer.
    static QString pluginExtension() { return QStringLiteral("qzplugin"); }
    /// The media type the desktop knows the program's documents by.
    static QString documentMimeType() { return QStringLiteral("application/x-tarnwick-document"); }
};

} // namespace tarnwick
