/*
 * Looks for texts left in English when the program runs in German. One test takes the texts that
 * only the English table has, builds and shows window after window, and compares them with what
 * its widgets display. The other reads Qt's file and print dialogs, whose words come from Qt's own
 * translation. Both collect texts with readableTexts(), and the comparison is of whole strings, so
 * an English word inside a longer text is not found.
 */
#include <app/appscenes.h>
#include <app/htmlviewcontroller.h>
#include <app/welcomewindow.h>
#include <importwizard/loadoldscenes.h>
#include <phonlink/pairingcontroller.h>
#include <platform/userdefaults.h>
#include <preferences/approvaldialog.h>
#include <preferences/pairingpanel.h>
#include <preferences/preferenceswindow.h>
#include <resources/qttranslations.h>
#include <ui/storyboardscene.h>
#include <updates/updatescoordinator.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSet>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

// Reads one language's table from the resources. A file that can't be opened is reported but
// yields an empty object, so callers go on.
QJsonObject stringsTable(const char *language)
{
    QFile file(u":/strings/Localizable.%1.json"_s.arg(QLatin1StringView(language)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << language;
    return QJsonDocument::fromJson(file.readAll()).object();
}

/// The English texts of the table that German says otherwise, as a window would show them.
QSet<QString> englishOnlyTexts()
{
    const QJsonObject english = stringsTable("en");
    const QJsonObject german = stringsTable("de");
    QSet<QString> germanTexts;
    // The German values are gathered without their keys: an English text is left out as soon as it
    // is the German text of any entry, not just of its own.
    for (const QJsonValue &text : german)
        germanTexts.insert(text.toString());
    QSet<QString> texts;
    for (const QJsonValue &value : english) {
        const QString text = value.toString();
        // German that takes the English word ("Export") is German; texts with arguments never
        // show as they stand.
        if (germanTexts.contains(text) || text.contains(u'%'))
            continue;
        texts.insert(text);
    }
    return texts;
}

QString withoutMnemonic(QString text)
{
    // Removes an ampersand unless another follows it. "&Datei" becomes "Datei"; in "A && B" the
    // first one stays and the second goes, which leaves "A & B", as Qt shows it.
    return text.remove(QRegularExpression(u"&(?!&)"_s));
}

/// Every text a user can read in \a window and its children: titles, labels, buttons, group
/// titles, tabs, list entries and placeholders.
QStringList readableTexts(QWidget &window)
{
    QStringList texts{window.windowTitle()};
    QList<QWidget *> widgets = window.findChildren<QWidget *>();
    // findChildren() goes through all levels below the window but leaves out the window itself.
    widgets.prepend(&window);
    for (QWidget *widget : std::as_const(widgets)) {
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            QTextDocument document;
            document.setHtml(label->text());
            // A label may hold rich text, so it is added as written and as plain text:
            // "<b>Save</b>" gives that string and also "Save", and either can match the table.
            texts << label->text() << document.toPlainText();
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            texts << withoutMnemonic(button->text());
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            texts << group->title();
        } else if (auto *field = qobject_cast<QLineEdit *>(widget)) {
            texts << field->placeholderText();
        } else if (auto *box = qobject_cast<QComboBox *>(widget)) {
            for (int index = 0; index < box->count(); ++index)
                texts << box->itemText(index);
        } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            for (int index = 0; index < tabs->count(); ++index)
                texts << withoutMnemonic(tabs->tabText(index));
        }
        // Outside the chain above, so the tool tip is read for widgets of every class, including
        // those with no branch.
        texts << widget->toolTip();
    }
    // Widgets without a title, text or tool tip leave empty strings behind, which say nothing
    // about the language.
    texts.removeAll(QString());
    return texts;
}

class GermanWindows : public ::testing::Test {
protected:
    // Runs once before the tests of the suite; windows() leaves out scenes that have no factory by
    // then.
    static void SetUpTestSuite()
    {
        registerAppScenes();
        registerUpdateScenes();
        registerLoadOldScenes();
    }

    /// Every window the program builds on its own, each made new.
    static QList<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> windows()
    {
        QList<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> made;
        for (const SceneDescription &scene : StoryboardScene::allScenes()) {
            if (StoryboardScene::scenesWithoutFactory().contains(scene))
                continue;
            // The factory holds its own copy of the scene, since it is called after the loop has
            // ended.
            made.append(
                {scene.storyboard + u'/' + scene.identifier, [scene] {
                     std::unique_ptr<QObject> object =
                         scene.identifier.isEmpty()
                             ? std::unique_ptr<QObject>(
                                   StoryboardScene::instantiateInitialController(
                                       InitialSceneReference<QObject>{scene.storyboard,
                                                                      u"QObject"_s}))
                             : std::unique_ptr<QObject>(
                                   StoryboardScene::instantiateController(SceneReference<QObject>{
                                       scene.storyboard, scene.identifier, u"QObject"_s}));
                     if (auto *widget = qobject_cast<QWidget *>(object.get())) {
                         // The widget pointer takes over; without the release the object would be
                         // deleted twice.
                         object.release();
                         return std::unique_ptr<QWidget>(widget);
                     }
                     // The controller built is no widget and is deleted here. The entry remains,
                     // and the test passes over the null it returns.
                     return std::unique_ptr<QWidget>();
                 }});
        }
        made.append({u"preferences"_s, [] {
                         return std::unique_ptr<QWidget>(
                             std::make_unique<PreferencesWindowController>(PreferencesServices{}));
                     }});
        // The phone link's questions: pairing, and whether an unpaired phone may create payments.
        made.append({u"pairing"_s, [] {
                         auto *controller = new phonlink::PairingController();
                         auto panel = std::make_unique<PairingPanel>(*controller);
                         // The panel works on a reference to the controller, which therefore has
                         // to be made first and live as long. As a child it is deleted by the
                         // panel's QObject base, after the panel's own part is gone.
                         controller->setParent(panel.get());
                         return std::unique_ptr<QWidget>(std::move(panel));
                     }});
        made.append({u"approval"_s, [] {
                         return std::unique_ptr<QWidget>(createApprovalDialog(u"192.168.1.20"_s));
                     }});
        made.append(
            {u"about"_s, [] { return std::unique_ptr<QWidget>(std::make_unique<AboutWindow>()); }});
        made.append({u"welcome"_s, [] {
                         return std::unique_ptr<QWidget>(std::make_unique<WelcomeWindow>(
                             platform::UserDefaults::standard(), WelcomeWindow::Services{}));
                     }});
        return made;
    }
};

TEST_F(GermanWindows, NoWindowShowsAnEnglishTextOfOurs)
{
    // Held until the test ends, because a translator that is destroyed no longer translates.
    const std::unique_ptr<QTranslator> qt = installQtTranslations({u"de-CH"_s});
    ASSERT_NE(qt, nullptr);
    const QSet<QString> english = englishOnlyTexts();
    // With an empty set no text could match and the test would pass without checking anything.
    ASSERT_FALSE(english.isEmpty());
    const auto windowsToWalk = windows();
    // Guards against a walk over a nearly empty list, as would happen if the scenes were not
    // registered.
    EXPECT_GT(windowsToWalk.size(), 20);
    for (const auto &[name, make] : windowsToWalk) {
        // Adds the window's name to each failure in this round, since the text alone doesn't tell
        // where it was found.
        SCOPED_TRACE(name.toStdString());
        const std::unique_ptr<QWidget> window = make();
        if (!window)
            continue;
        // Shown and given its events before reading, so that texts set only on showing are there
        // too.
        window->show();
        QCoreApplication::processEvents();
        for (const QString &text : readableTexts(*window))
            EXPECT_FALSE(english.contains(text)) << text.toStdString();
        window->close();
    }
    // Delivers deletions that closing the windows may have queued, so they don't run into the next
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(GermanWindows, QtsOwnFileAndPrintDialogsSpeakGerman)
{
    const std::unique_ptr<QTranslator> qt = installQtTranslations({u"de-CH"_s});
    ASSERT_NE(qt, nullptr);
    QFileDialog files(nullptr, u"Zahlungen importieren"_s);
    // A native dialog belongs to the platform and has no Qt widgets to read, so Qt's own version
    // is required.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList fileTexts = readableTexts(files);
    // On failure the texts found are printed, which shows what the button says instead. The
    // mnemonic is already removed, so the plain word matches.
    EXPECT_TRUE(fileTexts.contains(u"Abbrechen"_s)) << fileTexts.join(u" | "_s).toStdString();
    EXPECT_FALSE(fileTexts.contains(u"Cancel"_s));

    QPrinter printer;
    // The dialog is only constructed, not run: its widgets already carry their texts, and nothing
    // is printed.
    QPrintDialog print(&printer);
    const QStringList printTexts = readableTexts(print);
    EXPECT_TRUE(printTexts.contains(u"Drucken"_s)) << printTexts.join(u" | "_s).toStdString();
    EXPECT_FALSE(printTexts.contains(u"Print"_s));
}

} // namespace
} // namespace tarnwick
