/*
 * Tests the reading of the command line on two levels. Most cases call the reader directly, which
 * returns either the documents to open or an ending with an exit status and a text; the last test
 * starts the built program and checks its exit code and output. All of them run beside a folder
 * that holds one empty document, so relative names can be resolved and a file made by mistake
 * would show.
 */
#include <app/commandline.h>
#include <masterdata/version.h>
#include <resources/localizedstrings.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath(u"Verein.tarnwick2"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The working folder belongs to the whole process, so it is noted before the change and
        // put back in TearDown, before the temporary folder is removed.
        previous = QDir::currentPath();
        QDir::setCurrent(folder.path());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    QTemporaryDir folder;
    QString previous;
};

TEST_F(CommandLineTest, NamesTheDocumentsToOpenAsAbsolutePaths)
{
    const QString document = folder.filePath(u"Verein.tarnwick2"_s);
    const struct {
        QStringList arguments;
        QStringList documents;
    } cases[] = {
        {{u"tarnwick"_s}, {}},
        // Relative to the folder of the start: a running program that receives it runs
        // elsewhere.
        {{u"tarnwick"_s, u"Verein.tarnwick2"_s}, {document}},
        {{u"tarnwick"_s, document, u"./Verein.tarnwick2"_s}, {document, document}},
        // Qt's own options go to Qt, whatever their place.
        {{u"tarnwick"_s, u"-platform"_s, u"offscreen"_s, u"Verein.tarnwick2"_s, u"-reverse"_s},
         {document}},
        {{u"tarnwick"_s, u"-session"_s, u"1234"_s}, {}},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.arguments.join(u' ').toStdString());
        const auto read = CommandLine::read(each.arguments);
        ASSERT_TRUE(read.has_value()) << read.error().text.toStdString();
        // The order and repeats of the arguments are kept: the same file named twice, once
        // absolute and once relative, gives the same absolute path twice.
        EXPECT_EQ(*read, each.documents);
    }
}

// Both options end the start with status 0, even after a document name. The help names the program
// without its folder: started as /usr/local/bin/tarnwick, it gives the same text as tarnwick.
TEST_F(CommandLineTest, HelpAndVersionEndTheStartWithTheirText)
{
    const QString version = u"Tarnwick "_s + appVersion() + u'\n';
    const QString help = CommandLine::helpText(u"tarnwick"_s);
    EXPECT_TRUE(
        help.startsWith(LocalizedStrings::formatValue(u"command_line.usage"_s, u"tarnwick"_s)));
    EXPECT_TRUE(help.contains(u"--version"_s));
    const struct {
        QStringList arguments;
        QString text;
    } cases[] = {
        {{u"tarnwick"_s, u"--version"_s}, version},
        {{u"tarnwick"_s, u"-v"_s}, version},
        {{u"/usr/local/bin/tarnwick"_s, u"--help"_s}, help},
        {{u"tarnwick"_s, u"Verein.tarnwick2"_s, u"-h"_s}, help},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.arguments.join(u' ').toStdString());
        const auto read = CommandLine::read(each.arguments);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), (CommandLine::Ending{0, each.text}));
    }
}

// A mistyped option or document name must not start the program on something else: the start
// ends, saying what it could not use.
TEST_F(CommandLineTest, RefusesUnknownOptionsAndDocumentsThatAreNotThere)
{
    // named is what the message has to quote. withUsage tells the two kinds of mistake apart: a
    // wrong option is answered with the whole help text, a missing document with the message
    // alone.
    const struct {
        QStringList arguments;
        QString named;
        bool withUsage;
    } cases[] = {
        {{u"tarnwick"_s, u"--verison"_s}, u"--verison"_s, true},
        {{u"tarnwick"_s, u"-x"_s, u"Verein.tarnwick2"_s}, u"-x"_s, true},
        {{u"tarnwick"_s, u"-platform"_s}, u"-platform"_s, true},
        {{u"tarnwick"_s, u"Verien.tarnwick2"_s}, u"„Verien.tarnwick2“"_s, false},
        {{u"tarnwick"_s, u"Verein.tarnwick2"_s, u"/nirgends/Firma.tarnwick2"_s},
         u"„/nirgends/Firma.tarnwick2“"_s,
         false},
        // After "--" an argument is a document, whatever it looks like.
        {{u"tarnwick"_s, u"--"_s, u"--version"_s}, u"„--version“"_s, false},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.arguments.join(u' ').toStdString());
        const auto read = CommandLine::read(each.arguments);
        // A refusal covers the whole line: one missing document ends the start even if another on
        // the line exists.
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().status, 1);
        EXPECT_TRUE(read.error().text.startsWith(u"tarnwick: "_s));
        EXPECT_TRUE(read.error().text.contains(each.named)) << read.error().text.toStdString();
        EXPECT_EQ(read.error().text.contains(CommandLine::helpText(u"tarnwick"_s)), each.withUsage);
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"Verein.tarnwick2"_s})
        << "nothing was made";
}

// The program as a user starts it from a shell: no display is needed for what only prints, and
// no document is made in the working folder.
TEST_F(CommandLineTest, TheProgramPrintsAndEndsWithoutAWindow)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    // A platform plugin set for the test run would hide that the program needs a display, so this
    // variable goes along with the two display names.
    environment.remove(u"QT_QPA_PLATFORM"_s);
    // The temporary folder as home keeps the program away from the settings of whoever runs the
    // test.
    environment.insert(u"HOME"_s, folder.path());
    environment.insert(u"LANG"_s, u"de_CH.UTF-8"_s);
    const struct {
        QStringList arguments;
        int status;
        QString out;
        QString error;
    } cases[] = {
        {{u"--version"_s}, 0, u"Tarnwick "_s + appVersion(), {}},
        {{u"--help"_s}, 0, u"--version"_s, {}},
        {{u"--frobnicate"_s}, 1, {}, u"--frobnicate"_s},
        {{u"Firma.tarnwick2"_s}, 1, {}, u"Firma.tarnwick2"_s},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.arguments.join(u' ').toStdString());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder.path());
        program.start(QStringLiteral(TARNWICK_EXECUTABLE), each.arguments);
        // A program that opened a window and stayed would be caught here after a minute; one that
        // could not be started fails here too.
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), each.status);
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString error = QString::fromLocal8Bit(program.readAllStandardError());
        if (each.status == 0) {
            EXPECT_TRUE(out.contains(each.out)) << out.toStdString();
        } else {
            // Errors go to the error stream alone, so a script reading the output of a failed
            // start gets nothing. For a successful start the error stream is not checked.
            EXPECT_TRUE(out.isEmpty());
            EXPECT_TRUE(error.contains(each.error)) << error.toStdString();
        }
    }
    // Naming Firma.tarnwick2, which does not exist, must not have created it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"Verein.tarnwick2"_s});
}

} // namespace
} // namespace tarnwick
