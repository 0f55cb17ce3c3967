#pragma once

#include <platform/expected.h>

#include <QString>
#include <QStringList>

namespace tarnwick {

/// The program's command line: the documents to open, and the options every Qt program reads
/// (`--help`, `--version`, and the options of Qt itself, such as `-platform`), read before a
/// window can open.
class CommandLine {
public:
    /// A start that ends at once: with the help or the version (status 0, on standard output),
    /// or refused (status 1, on standard error), saying why.
    struct Ending {
        int status = 0;
        QString text;
        friend bool operator==(const Ending &, const Ending &) = default;
    };

    /// The documents \a arguments name, as absolute paths, or the ending they ask for. The first
    /// argument is the program. A document that is not there is refused: a mistyped name must
    /// not become a new empty document.
    static platform::Expected<QStringList, Ending> read(const QStringList &arguments);

    /// The help, as `--help` prints it.
    static QString helpText(const QString &program);
};

} // namespace tarnwick
