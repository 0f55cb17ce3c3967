#include "commandline.h"

#include <masterdata/version.h>
#include <model/supportfolder.h>
#include <resources/localizedstrings.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The options of Qt itself, which QApplication takes from the same command line; a session
// manager restarts the program with "-session". They pass unseen and unlisted.
const char *const qtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger",
};
const char *const qtOptionsWithoutValue[] = {"reverse", "widgetcount", "nograb", "dograb"};

QCommandLineOption hidden(const char *name, bool takesValue)
{
    QCommandLineOption option(QString::fromLatin1(name));
    if (takesValue)
        option.setValueName(u"value"_s);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

const QStringList helpNames{u"h"_s, u"help"_s};
const QStringList versionNames{u"v"_s, u"version"_s};

QString dashed(const QString &name)
{
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

QString refusal(const QString &program, const QString &reason)
{
    return program + u": "_s + reason + u"\n\n"_s + CommandLine::helpText(program);
}

} // namespace

QString CommandLine::helpText(const QString &program)
{
    const struct {
        QString names;
        QString description;
    } options[] = {
        {u"-h, --help"_s, LocalizedStrings::lookup(u"command_line.option.help"_s)},
        {u"-v, --version"_s, LocalizedStrings::lookup(u"command_line.option.version"_s)},
    };
    qsizetype width = 0;
    for (const auto &option : options)
        width = std::max(width, option.names.size());
    QString text =
        LocalizedStrings::formatValue(u"command_line.usage"_s, program) + u"\n"_s +
        LocalizedStrings::formatTwoValues(u"command_line.description"_s,
                                          LocalizedStrings::lookup(u"general.menu.file"_s),
                                          LocalizedStrings::lookup(u"general.menu.file.newDB"_s)) +
        u"\n\n"_s + LocalizedStrings::lookup(u"command_line.options"_s) + u'\n';
    for (const auto &option : options)
        text += u"  "_s + option.names.leftJustified(width + 2) + option.description + u'\n';
    return text;
}

platform::Expected<QStringList, CommandLine::Ending> CommandLine::read(const QStringList &arguments)
{
    const QString program = QFileInfo(arguments.value(0, programName())).fileName();
    QCommandLineParser parser;
    // Qt's own options are single words behind one dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(helpNames));
    parser.addOption(QCommandLineOption(versionNames));
    for (const char *name : qtOptionsWithValue)
        parser.addOption(hidden(name, true));
    for (const char *name : qtOptionsWithoutValue)
        parser.addOption(hidden(name, false));

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return platform::Unexpected(Ending{
                1, refusal(program, LocalizedStrings::formatValue(u"command_line.unknown_option"_s,
                                                                  dashed(unknown.first())))});
        // A value missing after an option, or one given to an option that takes none; Qt's
        // message names the option in quotes.
        static const QRegularExpression quoted(u"'([^']*)'"_s);
        const QString option = quoted.match(parser.errorText()).captured(1);
        return platform::Unexpected(Ending{
            1, refusal(program,
                       LocalizedStrings::formatValue(u"command_line.invalid_option"_s, option))});
    }
    if (parser.isSet(helpNames.first()))
        return platform::Unexpected(Ending{0, helpText(program)});
    if (parser.isSet(versionNames.first()))
        return platform::Unexpected(Ending{0, programName() + u' ' + appVersion() + u'\n'});

    QStringList documents;
    for (const QString &path : parser.positionalArguments()) {
        const QFileInfo file(path);
        if (!file.exists())
            return platform::Unexpected(
                Ending{1, program + u": "_s +
                              LocalizedStrings::formatTwoValues(
                                  u"command_line.no_document"_s, path,
                                  LocalizedStrings::lookup(u"general.menu.file"_s) + u" ▸ "_s +
                                      LocalizedStrings::lookup(u"general.menu.file.newDB"_s)) +
                              u'\n'});
        // A second start hands its documents to the program already running, which may run in
        // another folder.
        documents.append(file.absoluteFilePath());
    }
    return documents;
}

} // namespace tarnwick
