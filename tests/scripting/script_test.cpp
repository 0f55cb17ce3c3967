/*
 * Runs small scripts from temporary files and judges them mostly by the export file they write,
 * because that is their visible way out. The list tests check which scripts are found, how they
 * are named and in what order. The run tests go through Script::run with a time limit, or through
 * ScriptRun when threads and cancelling matter. The export file name and the documents provider
 * are static state of ScriptingApplication, so whoever sets them has to reset them for the tests
 * that follow.
 */
#include <resources/localizedstrings.h>
#include <scripting/script.h>
#include <scripting/scriptingapplication.h>
#include <scripting/scriptrun.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tarnwick {
namespace {

// Replaces earlier content, which lets one path serve for several scripts in turn.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A missing file and an empty one both give an empty array, so a test that has to tell them apart
// asks QFileInfo instead.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList displayNames(const QList<Script> &scripts)
{
    QStringList names;
    for (const Script &script : scripts)
        names.append(script.displayName());
    return names;
}

// An empty name leaves out the whole CFBundleName entry instead of writing an empty one, so that
// the fallback to the folder name is used.
void writePlugin(const QString &path, const QByteArray &name, const QList<QByteArray> &files)
{
    QByteArray entries;
    for (const QByteArray &file : files)
        entries += "<dict><key>File Name</key><string>" + file + "</string></dict>";
    writeFile(path + u"/Info.plist"_s,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>brevandor.tarnwick2.plugin</string>" +
                  (name.isEmpty() ? QByteArray()
                                  : "<key>CFBundleName</key><string>" + name + "</string>") +
                  "<key>QZScripts</key><array>" + entries + "</array></dict></plist>\n");
}

TEST(ScriptListTest, ListsTheUsersScriptsAndThoseOfInstalledPlugins)
{
    QTemporaryDir support;
    const QString root = support.path();
    // The suffix counts in either case, so zeta.JS is listed. The text file and the folder called
    // folder.js are not.
    writeFile(root + u"/Export/zeta.JS"_s, "");
    writeFile(root + u"/Export/alpha.js"_s, "");
    writeFile(root + u"/Export/notes.txt"_s, "");
    QDir().mkpath(root + u"/Export/folder.js"_s);
    // gone.js is declared but has no file, and is left out of the user's list.
    writePlugin(root + u"/plugins/Acme.qzplugin"_s, "Acme", {"Mail.js", "gone.js"});
    writeFile(root + u"/plugins/Acme.qzplugin/Mail.js"_s, "");
    writePlugin(root + u"/plugins/Unnamed.qzplugin"_s, {}, {"Books.js"});
    writeFile(root + u"/plugins/Unnamed.qzplugin/Books.js"_s, "");

    // Scripts of plug-ins carry the plug-in's name in parentheses, and both sources are sorted
    // together: Books and Mail stand between alpha and zeta.
    EXPECT_EQ(displayNames(Script::userScripts(root)),
              (QStringList{u"alpha"_s, u"Books (Unnamed)"_s, u"Mail (Acme)"_s, u"zeta"_s}));
}

TEST(ScriptListTest, SortingIgnoresCaseAndKeepsTheOrderOfEqualNames)
{
    // The names are b, B, a (taken from the file name) and b. Three of them are equal without
    // regard to case, so they have to stay in the order /1, /2, /3, which an unstable sort would
    // not guarantee.
    QList<Script> scripts{Script(u"b"_s, u"/1"_s), Script(u"B"_s, u"/2"_s),
                          Script(std::nullopt, u"/x/a.js"_s), Script(u"b"_s, u"/3"_s)};
    Script::sort(scripts);
    QStringList paths;
    for (const Script &script : scripts)
        paths.append(script.path());
    EXPECT_EQ(paths, (QStringList{u"/x/a.js"_s, u"/1"_s, u"/2"_s, u"/3"_s}));
}

TEST(ScriptListTest, BuiltInScriptsAreListedEvenWithoutTheirFile)
{
    QTemporaryDir folder;
    // In contrast to the user's list, a declared built-in script is kept when its file is missing.
    // A missing bundle gives an empty list and no error.
    writePlugin(folder.path() + u"/Scripts.qzplugin"_s, "Scripts", {"missing.js"});
    EXPECT_EQ(displayNames(Script::builtInScripts(folder.path())), QStringList{u"missing"_s});
    EXPECT_TRUE(Script::builtInScripts(folder.path() + u"/none"_s).isEmpty());

    const QList<Script> shipped = Script::builtInScripts();
    ASSERT_EQ(displayNames(shipped),
              QStringList{u"Buchhaltungsexport (durch Tabulatoren getrennt)"_s});
    EXPECT_TRUE(QFileInfo(shipped.at(0).path()).isFile());
}

// Gives each test a folder and an export target of its own, and takes the target away again
// afterwards.
class ScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        exportFile = folder.path() + u"/out/export.txt"_s;
        // Only the folder is created, so the existence of the export file shows that a script has
        // written it.
        QDir().mkpath(folder.path() + u"/out"_s);
        ScriptingApplication::setExportFileName(exportFile);
    }
    // Without this, the path of a deleted folder would stay set, and the last test of the file
    // expects an empty name.
    void TearDown() override { ScriptingApplication::setExportFileName(QString()); }

    // Writes the source to the same path each time and runs it on the calling thread. The generous
    // default limit keeps a slow machine from failing tests that are not about time.
    platform::Expected<void, Script::Error> run(const QByteArray &source,
                                                std::chrono::milliseconds limit = 60s)
    {
        const QString path = folder.path() + u"/script.js"_s;
        writeFile(path, source);
        Script::Environment environment;
        environment.timeLimit = limit;
        return Script(std::nullopt, path).run(environment);
    }

    static Script::Error error(const QString &key, const QString &description)
    {
        return {LocalizedStrings::lookup(key), description};
    }

    QTemporaryDir folder;
    QString exportFile;
};

TEST_F(ScriptRunTest, WritesTheExportFileInTheChosenEncoding)
{
    // The doubled backslashes leave the escapes for the script to interpret. In Latin-1 the "ü" is
    // the single byte FC, and the length of the file name is appended to show that scripts can
    // read it.
    ASSERT_TRUE(run("app.writeExportFile('Müller\\r\\n' + app.exportFileName.length,"
                    " {encoding: 'latin1'});"));
    EXPECT_EQ(readFile(exportFile),
              QByteArray("M\xfcller\r\n") + QByteArray::number(exportFile.size()));

    // The byte order mark EF BB BF comes before the two bytes of "é". Without options, the next
    // call writes plain UTF-8 with no mark.
    ASSERT_TRUE(run("app.writeExportFile('é', {encoding: 'utf-8', bom: true});"));
    EXPECT_EQ(readFile(exportFile), QByteArray("\xef\xbb\xbf\xc3\xa9"));
    ASSERT_TRUE(run("app.writeExportFile('é');"));
    EXPECT_EQ(readFile(exportFile), QByteArray("\xc3\xa9"));
}

TEST_F(ScriptRunTest, ReportsErrorsOfLoadingAndRunning)
{
    // The open parenthesis makes the whole source invalid, so not even the complete statement
    // before it may run; the missing export file proves that.
    const auto syntax = run("app.writeExportFile('ran'); (");
    ASSERT_FALSE(syntax);
    EXPECT_EQ(syntax.error().title, LocalizedStrings::lookup(u"export_script.load_error"_s));
    EXPECT_FALSE(QFileInfo::exists(exportFile));

    const auto thrown = run("throw new Error('x');");
    ASSERT_FALSE(thrown);
    // An Error object is described by its message alone, without the "Error:" that its text form
    // would add. A thrown string is described by itself.
    EXPECT_EQ(thrown.error(), error(u"export_script.runtime_error"_s, u"x"_s));
    const auto plain = run("throw 'plain';");
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), error(u"export_script.runtime_error"_s, u"plain"_s));

    const auto unreadable = Script(std::nullopt, folder.path() + u"/none.js"_s).run();
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().title, LocalizedStrings::lookup(u"export_script.load_error"_s));
}

TEST_F(ScriptRunTest, AScriptThatDoesNotEndIsStopped)
{
    // Script::run returns here only because the limit interrupts the engine. The run after it
    // shows that the interruption does not carry over.
    const auto looping = run("for (;;) {}", 100ms);
    ASSERT_FALSE(looping);
    EXPECT_EQ(looping.error().title, LocalizedStrings::lookup(u"export_script.runtime_error"_s));
    ASSERT_TRUE(run("app.writeExportFile('after');"));
    EXPECT_EQ(readFile(exportFile), QByteArray("after"));
}

TEST_F(ScriptRunTest, ScriptsReachNothingButWhatTheHostExposes)
{
    // typeof gives "undefined" for unknown names instead of throwing, so all five can be asked in
    // one script. Only document exists, even though this environment captures nothing.
    ASSERT_TRUE(run("app.writeExportFile([typeof require, typeof XMLHttpRequest, typeof Qt,"
                    " typeof process, typeof document].join(','));"));
    EXPECT_EQ(readFile(exportFile), QByteArray("undefined,undefined,undefined,undefined,object"));

    ASSERT_TRUE(
        run("try { app.exportFileName = '/tmp/elsewhere'; } catch (e) {}"
            " app.writeExportFile(app.exportFileName === '/tmp/elsewhere' ? 'moved' : 'kept');"));
    EXPECT_EQ(readFile(exportFile), QByteArray("kept"));

    // An empty and a relative target are both refused when writing, and the script sees that as a
    // runtime error.
    for (const QString &target : {QString(), u"relative.txt"_s}) {
        ScriptingApplication::setExportFileName(target);
        const auto refused = run("app.writeExportFile('x');");
        ASSERT_FALSE(refused) << target.toStdString();
        EXPECT_EQ(refused.error().title,
                  LocalizedStrings::lookup(u"export_script.runtime_error"_s));
    }
}

TEST_F(ScriptRunTest, ScriptsLoadNoOtherFiles)
{
    const QString module = folder.path() + u"/module.mjs"_s;
    writeFile(module, "app.writeExportFile('module ran'); export const x = 1;");
    const QByteArray path = module.toUtf8();
    // Tries the module as a plain path and as a file URL. Whether the script fails or the import
    // is rejected does not matter, so the result is ignored and only the module's own output is
    // checked.
    const auto result = run("try { import('" + path +
                            "').then(function () {}, function () {});"
                            " import('file://" +
                            path + "'); } catch (e) {}");
    EXPECT_NE(readFile(exportFile), QByteArray("module ran"));
    (void)result;
}

TEST_F(ScriptRunTest, DocumentsComeFromTheApplication)
{
    ASSERT_TRUE(run("app.writeExportFile(String(app.documents.length));"));
    EXPECT_EQ(readFile(exportFile), QByteArray("0"));
    // The list is built with the engine passed in, since a JavaScript array belongs to the engine
    // that made it. Before a provider is set, documents is an empty list.
    ScriptingApplication::setDocumentsProvider([](QJSEngine &engine) {
        QJSValue list = engine.newArray(2);
        list.setProperty(0, u"first"_s);
        list.setProperty(1, u"second"_s);
        return list;
    });
    ASSERT_TRUE(run("app.writeExportFile(app.documents.join(','));"));
    // An empty provider undoes the setting, which would otherwise outlive this test.
    ScriptingApplication::setDocumentsProvider({});
    EXPECT_EQ(readFile(exportFile), QByteArray("first,second"));
}

TEST_F(ScriptRunTest, FormatsDates)
{
    // JavaScript counts months from zero, so 4 is May. Null and a value that is no date both
    // become empty text, which leaves the two separators at the end.
    ASSERT_TRUE(
        run("app.writeExportFile([app.formatDate(new Date(2024, 4, 31), 'dd.MM.yyyy'),"
            " app.formatDate(null, 'dd.MM.yyyy'), app.formatDate('x', 'yyyy')].join('|'));"));
    EXPECT_EQ(readFile(exportFile), QByteArray("31.05.2024||"));
}

TEST_F(ScriptRunTest, RunsOnAThreadOfItsOwnWithWhatWasCapturedAndStopsWhenCancelled)
{
    const QString path = folder.path() + u"/script.js"_s;
    writeFile(path, "app.writeExportFile(String(document.captured));");
    Qt::HANDLE capturedOn = nullptr;
    Qt::HANDLE preparedOn = nullptr;
    Script::Environment environment;
    // Capturing has two stages: the outer function runs on the calling thread and gathers the
    // data, and the function it returns runs on the script's thread, where the engine lives. The
    // thread handles recorded in each are compared below.
    environment.capture = [&]() -> std::function<void(QJSEngine &)> {
        capturedOn = QThread::currentThreadId();
        return [&preparedOn](QJSEngine &engine) {
            preparedOn = QThread::currentThreadId();
            QJSValue document = engine.newObject();
            document.setProperty(u"captured"_s, 42);
            engine.globalObject().setProperty(u"document"_s, document);
        };
    };
    ScriptRun run(Script(std::nullopt, path), environment);
    // The spy has to exist before the start, or a quick script could finish unnoticed.
    QSignalSpy finished(&run, &ScriptRun::finished);
    run.start();
    ASSERT_TRUE(finished.wait(10000));
    // The outer value says that the run has ended, the inner one that the script succeeded.
    ASSERT_TRUE(run.result().has_value());
    EXPECT_TRUE(run.result()->has_value());
    EXPECT_EQ(readFile(exportFile), QByteArray("42"));
    EXPECT_EQ(capturedOn, QThread::currentThreadId());
    EXPECT_NE(preparedOn, QThread::currentThreadId());

    // The export file still holds "42", so "looping" can only come from this script.
    writeFile(path, "app.writeExportFile('looping'); for (;;) {}");
    ScriptRun looping(Script(std::nullopt, path), Script::Environment{});
    QSignalSpy ended(&looping, &ScriptRun::finished);
    looping.start();
    // Once it has written, it is in its loop, which nothing but the cancel ends.
    ASSERT_TRUE(QTest::qWaitFor([this] { return readFile(exportFile) == "looping"; }, 10000));
    // Delivers a finished signal that may already be queued; without this, an empty spy would
    // prove nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ended.isEmpty()) << "the loop is still going";
    looping.cancel();
    ASSERT_TRUE(ended.wait(5000));
    ASSERT_FALSE(looping.result()->has_value());
    // The flag sets a cancelled run apart from a script that failed by itself.
    EXPECT_TRUE(looping.result()->error().cancelled);
}

TEST(ScriptingApplicationTest, NextExportFilePathIsUnique)
{
    QTemporaryDir folder;
    const QString name = u"Tarnwick 2024-05-31.txt"_s;
    // A folder that does not exist gives an empty path instead of one that could not be written.
    EXPECT_EQ(ScriptingApplication::nextExportFilePath(folder.path() + u"/none"_s, name), u""_s);
    EXPECT_EQ(ScriptingApplication::nextExportFilePath(folder.path(), name),
              folder.path() + u"/Tarnwick 2024-05-31.txt"_s);
    // Each file created takes the name just proposed, so the number goes from none to 1 and then
    // 2, placed before the suffix.
    writeFile(folder.path() + u"/"_s + name, "");
    EXPECT_EQ(ScriptingApplication::nextExportFilePath(folder.path(), name),
              folder.path() + u"/Tarnwick 2024-05-31-1.txt"_s);
    writeFile(folder.path() + u"/Tarnwick 2024-05-31-1.txt"_s, "");
    EXPECT_EQ(ScriptingApplication::nextExportFilePath(folder.path(), name),
              folder.path() + u"/Tarnwick 2024-05-31-2.txt"_s);
    // Asking for a free path does not set it as the export file name.
    EXPECT_EQ(ScriptingApplication::exportFileName(), u""_s);
}

} // namespace
} // namespace tarnwick
