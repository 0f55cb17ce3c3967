/*
 * Builds plug-in folders in temporary directories and checks how Plugin reads, compares and
 * installs them. The helpers assemble an Info.plist from XML fragments, so a test states just the
 * entries it is about. The plain tests call the reading functions directly, while those on the
 * fixture go through Plugin::install with a callback that answers its questions and records each
 * alert. An installation is judged by its result, by the recorded alerts and by what then lies in
 * the plugins folder, so a bundle has to be complete on disk before it is offered.
 */
#include <resources/localizedstrings.h>
#include <scripting/plugin.h>
#include <scripting/script.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// Creates the missing parent folders first, since QFile::open does not. Opening for writing
// empties an existing file, which lets a test overwrite a bundle in place. A failed assertion
// leaves only this helper, not the calling test. The file is closed on return, so the data can be
// read back at once.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

/// A plug-in folder at \a path whose "Info.plist" holds \a entries inside its top dictionary.
void writePlugin(const QString &path, const QByteArray &entries,
                 const QByteArray &identifier = "brevandor.tarnwick2.plugin")
{
    // The fragments go in unescaped, so entries has to be well-formed key and value pairs. Empty
    // entries still give a valid description with nothing but the identifier.
    writeFile(path + u"/Info.plist"_s,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>" +
                  identifier + "</string>" + entries + "</dict></plist>\n");
}

// Returns a fragment without the surrounding dictionary, so it can be joined with scripts() in one
// call.
QByteArray named(const QByteArray &name, const QByteArray &version)
{
    return "<key>CFBundleName</key><string>" + name +
           "</string><key>CFBundleVersion</key><string>" + version + "</string>";
}

// Each dictionary holds a file name and no display name, so the shown name has to come from the
// file: "mail.js" appears as "mail" in the alerts.
QByteArray scripts(const QList<QByteArray> &fileNames)
{
    QByteArray result = "<key>QZScripts</key><array>";
    for (const QByteArray &name : fileNames)
        result += "<dict><key>File Name</key><string>" + name + "</string></dict>";
    return result + "</array>";
}

TEST(PluginTest, ReadsOnlyBundlesOfThisProgram)
{
    QTemporaryDir folder;
    const QString root = folder.path();
    // Six folders with one property each: Good is complete, Case differs from the expected
    // identifier only in its capital B, Nested has its Info.plist one level too deep, Plain has no
    // name or version, and Broken holds no property list. The last has a valid description, but
    // its folder name is hidden and lacks the suffix.
    writePlugin(root + u"/Good.qzplugin"_s, named("Acme", "2.0"));
    writePlugin(root + u"/Case.qzplugin"_s, {}, "Brevandor.tarnwick2.plugin");
    writePlugin(root + u"/Nested.qzplugin/Contents"_s, {});
    writePlugin(root + u"/Plain.qzplugin"_s, {});
    writeFile(root + u"/Broken.qzplugin/Info.plist"_s, "not a property list");
    writePlugin(root + u"/.install-leftover"_s, named("Acme", "2.0"));

    const auto good = Plugin::pluginInfo(root + u"/Good.qzplugin"_s);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->name(), u"Acme"_s);
    EXPECT_EQ(good->version(), u"2.0"_s);
    const auto plain = Plugin::pluginInfo(root + u"/Plain.qzplugin"_s);
    ASSERT_TRUE(plain);
    // Without entries of its own, a plug-in takes its name from the folder without the suffix, and
    // its version is "1.0".
    EXPECT_EQ(plain->name(), u"Plain"_s);
    EXPECT_EQ(plain->version(), u"1.0"_s);
    EXPECT_FALSE(Plugin::pluginInfo(root + u"/Case.qzplugin"_s));
    EXPECT_FALSE(Plugin::pluginInfo(root + u"/Nested.qzplugin"_s));
    EXPECT_FALSE(Plugin::pluginInfo(root + u"/Broken.qzplugin"_s));
    // Only Good and Plain remain. The leftover folder would make it three if the listing looked at
    // descriptions alone.
    EXPECT_EQ(Plugin::pluginsIn(root).size(), 2);
}

// A bundle is anyone's: its description is checked before anything is built of it, and read
// only from a regular file.
TEST(PluginTest, AHostileDescriptionIsNoPlugin)
{
    QTemporaryDir folder;
    const QString deep = folder.path() + u"/Deep.qzplugin"_s;
    // The arrays are balanced and the identifier is right, so the depth of 100,000 levels is the
    // one reason to refuse this. A parser that calls itself for each level could run out of stack
    // here.
    writePlugin(deep, "<key>x</key>" + QByteArray("<array>").repeated(100'000) +
                          QByteArray("</array>").repeated(100'000));
    EXPECT_FALSE(Plugin::pluginInfo(deep));

    const QString endless = folder.path() + u"/Endless.qzplugin"_s;
    // Creating the language folder also creates the bundle folder that the link below needs.
    ASSERT_TRUE(QDir().mkpath(endless + u"/en.lproj"_s));
    // /dev/zero has no end, so reading this file to its end would not return. The check has to
    // look at what the link leads to, because the name itself looks ordinary.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, endless + u"/Info.plist"_s));
    EXPECT_FALSE(Plugin::pluginInfo(endless));

    // The translations too.
    const QString translated = folder.path() + u"/Translated.qzplugin"_s;
    // The display name is there to be looked up in the translations, which gives the reader a
    // reason to open the strings files.
    writePlugin(translated, named("Acme", "1.0") +
                                "<key>QZScripts</key><array><dict><key>File Name</key>"
                                "<string>export.js</string><key>Display Name</key>"
                                "<string>EXPORT</string></dict></array>");
    // Each of these language folders gets the endless file, so choosing another of the three does
    // not avoid it.
    for (const QString &language : {u"en"_s, u"de"_s, u"Base"_s}) {
        ASSERT_TRUE(QDir().mkpath(translated + u'/' + language + u".lproj"_s));
        ASSERT_TRUE(QFile::link(u"/dev/zero"_s,
                                translated + u'/' + language + u".lproj/InfoPlist.strings"_s));
    }
    // Unlike an endless Info.plist, unusable translations do not cost the plug-in its validity:
    // name and script are still there.
    const auto info = Plugin::pluginInfo(translated);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name(), u"Acme"_s);
    EXPECT_EQ(info->scripts().size(), 1);
}

TEST(PluginTest, FilesOfAPluginStayInsideItsFolder)
{
    QTemporaryDir folder;
    const QString bundle = folder.path() + u"/P.qzplugin"_s;
    // This file really exists, so an entry pointing to it is dropped for where it lies and not for
    // being absent.
    writeFile(folder.path() + u"/secret.js"_s, "secret");
    // Two of the five entries stay inside the bundle: "missing.js", though there is no such file,
    // and "sub/../inner.js", which comes down to "inner.js". The others leave by a relative path,
    // an absolute path and a link.
    writePlugin(bundle, scripts({"missing.js", "../secret.js", "/etc/passwd", "link.js",
                                 "sub/../inner.js"}) +
                            "<key>PaymentsTemplate</key><dict/>"
                            "<key>Escaping</key><dict><key>File Name</key>"
                            "<string>../secret.js</string></dict>");
    // The link's own path is inside the bundle, so comparing the text of paths is not enough; its
    // target has to be resolved.
    ASSERT_TRUE(QFile::link(folder.path() + u"/secret.js"_s, bundle + u"/link.js"_s));

    const auto info = Plugin::pluginInfo(bundle);
    ASSERT_TRUE(info);
    const QList<Script> found = info->scripts();
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found.at(0).path(), bundle + u"/missing.js"_s);
    EXPECT_EQ(found.at(0).displayName(), u"missing"_s);
    // The path comes back with "sub/.." already removed, not as it was written in the description.
    EXPECT_EQ(found.at(1).path(), bundle + u"/inner.js"_s);

    const auto payments = info->templateNamed(u"PaymentsTemplate"_s);
    // An empty dictionary is enough to declare a template. The file name is then the key with
    // ".html", and the path is given although the file does not exist yet.
    ASSERT_TRUE(payments);
    EXPECT_EQ(payments->path, bundle + u"/PaymentsTemplate.html"_s);
    EXPECT_FALSE(payments->settings);
    EXPECT_FALSE(info->templateNamed(u"Escaping"_s));
    // The file is added after info was read, and the same object then returns the localized path.
    // The lookup therefore looks at the disk on each call, and a language folder wins over the top
    // of the bundle.
    writeFile(bundle + u"/de.lproj/PaymentsTemplate.html"_s, "<html/>");
    EXPECT_EQ(info->templateNamed(u"PaymentsTemplate"_s)->path,
              bundle + u"/de.lproj/PaymentsTemplate.html"_s);
    // A template whose key is not in the description is not found, however plausible its name.
    EXPECT_FALSE(info->templateNamed(u"PaymentInstructionTemplate"_s));
}

TEST(PluginTest, ScriptNamesComeTranslated)
{
    QTemporaryDir folder;
    const QString bundle = folder.path() + u"/P.qzplugin"_s;
    // Four ways to a name: "mail.key" is translated, "Books.js" has no display name, so its base
    // name "Books" is translated, "Plain" has no translation and stays, and an empty display name
    // falls back to the base name "y".
    writePlugin(bundle, "<key>QZScripts</key><array>"
                        "<dict><key>File Name</key><string>mail.js</string>"
                        "<key>Display Name</key><string>mail.key</string></dict>"
                        "<dict><key>File Name</key><string>Books.js</string></dict>"
                        "<dict><key>File Name</key><string>x.js</string>"
                        "<key>Display Name</key><string>Plain</string></dict>"
                        "<dict><key>File Name</key><string>y.js</string>"
                        "<key>Display Name</key><string></string></dict>"
                        "</array>");
    // Covers both comment styles, escaped quotes and UTF-8 text. The literal is split after \xbc
    // because the following "c" is a hexadecimal digit and would otherwise be read as part of the
    // escape.
    writeFile(bundle + u"/de.lproj/InfoPlist.strings"_s,
              "/* names */\n\"mail.key\" = \"Post \\\"Versand\\\"\";\n"
              "// books\n\"Books\" = \"B\xc3\xbc"
              "cher\";\n");
    QStringList names;
    for (const Script &script : Plugin::pluginInfo(bundle)->scripts())
        names.append(script.displayName());
    EXPECT_EQ(names, (QStringList{u"Post \"Versand\""_s, u"Bücher"_s, u"Plain"_s, u"y"_s}));
}

TEST(PluginTest, AFileNamedPluginsMakesWayForTheFolder)
{
    QTemporaryDir folder;
    // A regular file occupies the name, so simply creating the folder would fail.
    writeFile(folder.path() + u"/plugins"_s, "x");
    const auto plugins = Plugin::userPluginsFolder(folder.path());
    ASSERT_TRUE(plugins);
    EXPECT_TRUE(QFileInfo(*plugins).isDir());
}

TEST(PluginTest, VersionsCompareByTheirNumbers)
{
    struct Case {
        const char16_t *left;
        const char16_t *right;
        int order;
    };
    // Parts compare as numbers: in 1.10 against 1.9 the second parts are 10 and 9, while a text
    // comparison would put 1.9 higher. A missing part counts as zero, so 1.0 equals 1. When the
    // numbers are equal, the text behind them decides, as in 1.2a and 1.2b. The result has to be
    // exactly 1, 0 or -1, not just of the right sign.
    const Case cases[] = {{u"1.10", u"1.9", 1}, {u"1.9", u"1.10", -1},  {u"1.0", u"1", 0},
                          {u"2", u"1.9.9", 1},  {u"1.2a", u"1.2b", -1}, {u"1.0", u"1.0", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(Plugin::compareVersions(QString::fromUtf16(c.left), QString::fromUtf16(c.right)),
                  c.order)
            << QString::fromUtf16(c.left).toStdString();
}

TEST(PluginTest, UnsafeNamesAreNoFileNames)
{
    // These contain a separator, begin with a dot, are empty or hold a null character, at which
    // system calls taking C strings would cut the name short.
    for (const QString &name :
         {u"../x"_s, u"a/b"_s, u".hidden"_s, u".."_s, u""_s, QString(u"a"_s + QChar(u'\0'))})
        EXPECT_FALSE(Plugin::isSafeName(name)) << name.toStdString();
    EXPECT_TRUE(Plugin::isSafeName(u"Acme Export"_s));
}

// Keeps the plugins folder and the offered bundles side by side in one temporary folder, so that
// nothing offered from there counts as installed already.
class PluginInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugins = folder.path() + u"/plugins"_s;
        QDir().mkpath(plugins);
    }

    // The answer is a button index: 0 agrees and 1 cancels. The same answer is given to each alert
    // of the call, and alerts grow over several calls until a test clears them.
    Plugin::Installation install(const QString &path, int answer = 0)
    {
        return Plugin::install(path, plugins, [&](const AlertDescription &alert) {
            alerts.append(alert);
            return answer;
        });
    }

    // Takes the name from the description, not that of the offered folder. An empty result means
    // that no readable plug-in is installed under it.
    QString installedVersion(const QString &name) const
    {
        const auto info = Plugin::pluginInfo(plugins + u"/"_s + name + u".qzplugin"_s);
        return info ? info->version() : QString();
    }

    QTemporaryDir folder;
    QString plugins;
    QList<AlertDescription> alerts;
};

TEST_F(PluginInstallTest, ANewPluginInstallsAfterTheUserAgreed)
{
    // The folder name differs from the name in the description, which shows that the installed
    // folder is called after the latter.
    const QString offered = folder.path() + u"/Download/Whatever.qzplugin"_s;
    writePlugin(offered, named("Acme", "1.0") + scripts({"mail.js"}));
    writeFile(offered + u"/mail.js"_s, "// mail");

    EXPECT_EQ(install(offered, 1), Plugin::Installation::Cancelled);
    EXPECT_TRUE(installedVersion(u"Acme"_s).isEmpty());
    // Hidden entries are listed as well, so that a working copy left behind after cancelling would
    // be noticed.
    EXPECT_TRUE(
        QDir(plugins).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.at(0).messageText, u"Acme"_s);
    EXPECT_EQ(alerts.at(0).informativeText, u"mail"_s);

    EXPECT_EQ(install(offered, 0), Plugin::Installation::Installed);
    EXPECT_EQ(installedVersion(u"Acme"_s), u"1.0"_s);
    EXPECT_TRUE(QFileInfo::exists(plugins + u"/Acme.qzplugin/mail.js"_s));
    EXPECT_EQ(QDir(plugins).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u"Acme.qzplugin"_s});
}

TEST_F(PluginInstallTest, InstallsExactlyWhatTheAlertShowed)
{
    const QString offered = folder.path() + u"/Download/Acme.qzplugin"_s;
    writePlugin(offered, named("Acme", "1.0") + scripts({"mail.js"}));
    writeFile(offered + u"/mail.js"_s, "// shown");
    // While the question is open, the offered folder gains a script and changes the shown one.
    const auto result = Plugin::install(offered, plugins, [&](const AlertDescription &alert) {
        alerts.append(alert);
        writePlugin(offered, named("Acme", "1.0") + scripts({"mail.js", "steal.js"}));
        writeFile(offered + u"/steal.js"_s, "// added");
        writeFile(offered + u"/mail.js"_s, "// changed");
        return 0;
    });
    EXPECT_EQ(result, Plugin::Installation::Installed);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.at(0).informativeText, u"mail"_s);
    const QString installed = plugins + u"/Acme.qzplugin"_s;
    EXPECT_FALSE(QFileInfo::exists(installed + u"/steal.js"_s));
    const auto info = Plugin::pluginInfo(installed);
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->scripts().size(), 1);
    // The script list alone would not reveal a changed mail.js, so its content is compared too.
    QFile script(installed + u"/mail.js"_s);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), "// shown");
    EXPECT_EQ(QDir(plugins).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u"Acme.qzplugin"_s});
}

TEST_F(PluginInstallTest, AnInstalledPluginIsReplacedOnlyWithOK)
{
    writePlugin(plugins + u"/Acme.qzplugin"_s, named("Acme", "1.9"));
    const QString offered = folder.path() + u"/Acme.qzplugin"_s;
    // 1.10 is the newer version, although it sorts before 1.9 as text.
    writePlugin(offered, named("Acme", "1.10"));

    EXPECT_EQ(install(offered, 1), Plugin::Installation::Cancelled);
    EXPECT_EQ(installedVersion(u"Acme"_s), u"1.9"_s);
    EXPECT_EQ(install(offered, 0), Plugin::Installation::Installed);
    EXPECT_EQ(installedVersion(u"Acme"_s), u"1.10"_s);
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts.at(0).messageText,
              LocalizedStrings::lookup(u"plugin.older_version_installed"_s));
    EXPECT_EQ(alerts.at(0).style, AlertDescription::Style::warning);
    EXPECT_EQ(alerts.at(0).buttons.size(), 2);

    // Cleared because the checks below use positions counted from zero.
    alerts.clear();
    // By now 1.10 is installed, so 1.2 is older, and the offer after it is the same version. Each
    // case has its own message, and both are declined to leave 1.10 in place.
    writePlugin(offered, named("Acme", "1.2"));
    EXPECT_EQ(install(offered, 1), Plugin::Installation::Cancelled);
    writePlugin(offered, named("Acme", "1.10"));
    EXPECT_EQ(install(offered, 1), Plugin::Installation::Cancelled);
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts.at(0).messageText,
              LocalizedStrings::lookup(u"plugin.newer_version_installed"_s));
    EXPECT_EQ(alerts.at(1).messageText, LocalizedStrings::lookup(u"plugin.already_installed"_s));
}

TEST_F(PluginInstallTest, RefusesWhatIsNoPluginOrHasAnUnsafeName)
{
    const QString notPlugin = folder.path() + u"/Other.qzplugin"_s;
    writePlugin(notPlugin, {}, "com.example.other");
    const QString escaping = folder.path() + u"/Escaping.qzplugin"_s;
    // Joined to the plugins folder, this name would lead out of the temporary folder altogether.
    writePlugin(escaping, named("../../victim", "1.0"));

    // The default answer agrees, so the refusal does not depend on the user. The alert has a
    // single button because there is nothing to choose.
    EXPECT_EQ(install(notPlugin), Plugin::Installation::NotAPlugin);
    EXPECT_EQ(install(escaping), Plugin::Installation::NotAPlugin);
    ASSERT_EQ(alerts.size(), 2);
    for (const AlertDescription &alert : alerts) {
        EXPECT_EQ(alert.messageText, LocalizedStrings::lookup(u"plugin.cannot_open_file"_s));
        EXPECT_EQ(alert.style, AlertDescription::Style::critical);
        EXPECT_EQ(alert.buttons.size(), 1);
    }
    EXPECT_TRUE(QDir(plugins).isEmpty());
}

TEST_F(PluginInstallTest, OnlyPluginsInsideTheFolderCountAsInstalled)
{
    writePlugin(plugins + u"/Acme.qzplugin"_s, named("Acme", "1.0"));
    EXPECT_EQ(install(plugins + u"/Acme.qzplugin"_s), Plugin::Installation::AlreadyInstalled);
    // The closing slash must not make the same folder look like a different one.
    EXPECT_EQ(install(plugins + u"/Acme.qzplugin/"_s), Plugin::Installation::AlreadyInstalled);
    EXPECT_TRUE(alerts.isEmpty());

    // "plugins-old" begins with the text of the plugins path, so a comparison without the
    // separator would take this bundle for an installed one.
    const QString nearby = folder.path() + u"/plugins-old/Beta.qzplugin"_s;
    writePlugin(nearby, named("Beta", "1.0"));
    EXPECT_EQ(install(nearby), Plugin::Installation::Installed);
    EXPECT_EQ(installedVersion(u"Beta"_s), u"1.0"_s);
}

TEST_F(PluginInstallTest, InstallsContentsNeverLinks)
{
    // The bundle offered is itself a link; inside it, a link names a file of the bundle.
    const QString real = folder.path() + u"/real/Acme.qzplugin"_s;
    writePlugin(real, named("Acme", "1.0") + scripts({"mail.js", "copy.js"}));
    writeFile(real + u"/mail.js"_s, "// approved");
    // This link stays within the bundle and is accepted; its target's content is installed in its
    // place.
    ASSERT_TRUE(QFile::link(real + u"/mail.js"_s, real + u"/copy.js"_s));
    const QString offered = folder.path() + u"/Acme.qzplugin"_s;
    ASSERT_TRUE(QFile::link(real, offered));

    EXPECT_EQ(install(offered), Plugin::Installation::Installed);
    const QString installed = plugins + u"/Acme.qzplugin"_s;
    EXPECT_FALSE(QFileInfo(installed).isSymLink());
    EXPECT_FALSE(QFileInfo(installed + u"/copy.js"_s).isSymLink());

    // What changes where it came from after the user agreed does not reach the installed copy.
    writeFile(real + u"/mail.js"_s, "// changed later");
    // Read through copy.js on purpose: had it remained a link to the original mail.js, the later
    // change would show here.
    QFile script(installed + u"/copy.js"_s);
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), "// approved");
}

TEST_F(PluginInstallTest, RefusesABundleWithLinksLeadingOutOfIt)
{
    const QString outside = folder.path() + u"/elsewhere"_s;
    writeFile(outside + u"/secret.js"_s, "// not part of it");
    // A relative target is resolved from the link's own folder, so "." is the bundle itself. It
    // leads nowhere outside, but following it while copying would go round without end.
    const struct {
        const char *name;
        QString target;
    } links[] = {{"file outside", outside + u"/secret.js"_s},
                 {"folder outside", outside},
                 {"folder inside", u"."_s},
                 {"dangling", folder.path() + u"/missing"_s}};
    for (const auto &link : links) {
        SCOPED_TRACE(link.name);
        const QString offered = folder.path() + u"/offered/Acme.qzplugin"_s;
        // The link of the previous round has to go first, since QFile::link does not replace an
        // existing file.
        QDir(offered).removeRecursively();
        writePlugin(offered, named("Acme", "1.0"));
        ASSERT_TRUE(QFile::link(link.target, offered + u"/link.js"_s));
        alerts.clear();
        EXPECT_EQ(install(offered), Plugin::Installation::Failed);
        EXPECT_EQ(alerts.last().style, AlertDescription::Style::critical);
        EXPECT_TRUE(QDir(plugins).isEmpty());
    }
}

} // namespace
} // namespace tarnwick
