#include <importwizard/formeredition/qz1router.h>
#include <importwizard/importrouter.h>
#include <importwizard/loadoldbackbutton.h>
#include <importwizard/loadoldchoosesourceviewcontroller.h>
#include <importwizard/loadoldfilesviewcontroller.h>
#include <importwizard/loadoldfilesviewcontrollerdelegate.h>
#include <importwizard/loadoldfileswindowsviewcontroller.h>
#include <importwizard/loadoldinstructionsviewcontroller.h>
#include <importwizard/loadoldnavigationviewcontroller.h>
#include <importwizard/loadoldroutes.h>
#include <importwizard/loadoldscenes.h>
#include <importwizard/loadoldwindowsrouter.h>
#include <importwizard/loadoldwizard.h>
#include <importwizard/zrb/zrbrouter.h>
#include <model/documentfiletypes.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/errortextfield.h>
#include <ui/packagefiledialog.h>
#include <ui/storyboardscene.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

const QString dash = u" \u2013 "_s;

void settle(NavigationViewController &navigation)
{
    QSignalSpy finished(&navigation, &NavigationViewController::transitionFinished);
    while (navigation.isTransitioning()) {
        if (!finished.wait(5000))
            return;
    }
}

template<class T>
T *top(const NavigationViewController &navigation)
{
    return qobject_cast<T *>(navigation.topController());
}

struct WizardWindow {
    WizardWindow()
    {
        registerLoadOldScenes();
        wizard = makeImportWizard();
        wizard->setTransitionDuration(0);
        wizard->show();
        source = top<LoadOldChooseSourceViewController>(*wizard);
    }

    void click(QAbstractButton *button)
    {
        // A click on the button's own area: a radio button takes clicks on its label only.
        button->click();
        settle(*wizard);
    }

    std::unique_ptr<LoadOldNavigationViewController> wizard;
    LoadOldChooseSourceViewController *source = nullptr;
};

TEST(LoadOldWizard, PreselectsTheFormerEditionAndGoesStraightToItsFileStep)
{
    WizardWindow window;
    ASSERT_NE(window.source, nullptr);
    EXPECT_TRUE(window.source->qzButton()->isChecked());
    EXPECT_EQ(window.wizard->windowTitle(), LocalizedStrings::loadOldSourceSelectionWindowTitle());
    EXPECT_EQ(window.source->label()->text(), LocalizedStrings::loadOldSourceSelectionTitle());
    EXPECT_EQ(window.wizard->backButton()->text(), LocalizedStrings::generalButtonBack());
    EXPECT_TRUE(window.wizard->backButton()->isHidden());

    window.click(window.source->continueButton());
    auto *files = top<LoadOldFilesViewController>(*window.wizard);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->delegate(), dynamic_cast<QZ1Router *>(window.source->router()));
    EXPECT_EQ(files->titleLabel()->text(), LocalizedStrings::loadOldConvertTitle());
    EXPECT_EQ(files->oldFileTitleField()->text(), LocalizedStrings::loadOldConvertOldFile());
    EXPECT_EQ(files->newFileTitleField()->text(), LocalizedStrings::loadOldConvertNewFile());
    EXPECT_EQ(files->settings().kind, LoadOldFilesViewController::Settings::Kind::file);
    EXPECT_EQ(files->settings().extensions, QStringList{u"tarnwick"_s});
    EXPECT_EQ(window.wizard->windowTitle(), LocalizedStrings::loadOldWindowTitleQz() + dash +
                                                LocalizedStrings::loadOldSelectFileWindowTitle());
    EXPECT_FALSE(window.wizard->backButton()->isHidden());
    EXPECT_EQ(window.wizard->backButtonAlpha(), 1.0);
    // The back button follows the screen's last control in the keyboard loop.
    EXPECT_EQ(files->continueButton()->nextInFocusChain(), window.wizard->backButton());

    window.click(window.wizard->backButton());
    EXPECT_EQ(window.wizard->topController(), window.source);
    EXPECT_TRUE(window.wizard->backButton()->isHidden());
    EXPECT_EQ(window.wizard->windowTitle(), LocalizedStrings::loadOldSourceSelectionWindowTitle());
}

TEST(LoadOldWizard, ZRBAndWindowsShowTheirInstructionsBeforeTheirFileStep)
{
    const struct {
        const char *source;
        QString instructionsTitle;
        QString filesTitle;
        QString prefix;
        bool windowsScreen;
    } cases[] = {
        {"zrb", LocalizedStrings::loadOldZrbInstructionsTitle(),
         LocalizedStrings::loadOldZrbSelectFileTitle(), LocalizedStrings::loadOldWindowTitleZrb(),
         false},
        {"windows", LocalizedStrings::loadOldWindowsVersionInstructionsTitle(),
         LocalizedStrings::loadOldWindowsVersionSelectFileTitle(),
         LocalizedStrings::loadOldWindowTitleWin(), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        WizardWindow window;
        const bool zrb = QByteArray(c.source) == "zrb";
        window.click(zrb ? window.source->zrbButton() : window.source->windowsButton());
        window.click(window.source->continueButton());
        auto *instructions = top<LoadOldInstructionsViewController>(*window.wizard);
        ASSERT_NE(instructions, nullptr);
        EXPECT_EQ(instructions->titleLabel()->text(), c.instructionsTitle);
        EXPECT_TRUE(window.wizard->windowTitle().startsWith(c.prefix + dash));

        window.click(instructions->continueButton());
        auto *files = top<LoadOldFilesViewController>(*window.wizard);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->titleLabel()->text(), c.filesTitle);
        EXPECT_EQ(qobject_cast<LoadOldFilesWindowsViewController *>(files) != nullptr,
                  c.windowsScreen);
        if (zrb) {
            EXPECT_EQ(files->settings().kind,
                      LoadOldFilesViewController::Settings::Kind::directory);
            EXPECT_EQ(files->delegate(), dynamic_cast<ZRBRouter *>(window.source->router()));
        } else {
            EXPECT_EQ(files->settings().extensions, QStringList{u"qzwin"_s});
            EXPECT_EQ(files->delegate(),
                      dynamic_cast<LoadOldWindowsRouter *>(window.source->router()));
        }
        EXPECT_EQ(window.wizard->controllers().size(), 3);
    }
}

TEST(LoadOldWizard, ContinuingAgainReplacesTheEarlierRouter)
{
    WizardWindow window;
    window.click(window.source->continueButton());
    window.click(window.wizard->backButton());
    window.click(window.source->zrbButton());
    window.click(window.source->continueButton());
    EXPECT_NE(dynamic_cast<ZRBRouter *>(window.source->router()), nullptr);
    EXPECT_EQ(window.wizard->controllers().size(), 2);
}

class RefusingScreen final : public LoadOldBaseViewController {
public:
    bool shouldGoBack() override
    {
        ++asked;
        return false;
    }
    int asked = 0;
};

TEST(LoadOldWizard, BackButtonAsksTheScreenFirst)
{
    WizardWindow window;
    auto screen = std::make_unique<RefusingScreen>();
    RefusingScreen *refusing = screen.get();
    window.wizard->push(std::move(screen), NavigationViewController::WindowResize::ToFit,
                        NavigationViewController::Animation::Animated);
    settle(*window.wizard);
    window.click(window.wizard->backButton());
    EXPECT_EQ(refusing->asked, 1);
    EXPECT_EQ(window.wizard->topController(), refusing);
}

TEST(LoadOldWizard, ScreenAskedForDuringATransitionReplacesTheTopOnceItIsOver)
{
    WizardWindow window;
    ImportRouter router(window.wizard.get());
    router.show(std::make_unique<RefusingScreen>(), Replacing::No);
    ASSERT_TRUE(window.wizard->isTransitioning());
    auto screen = std::make_unique<RefusingScreen>();
    RefusingScreen *replacement = screen.get();
    showReplacingTop(router, std::move(screen));
    settle(*window.wizard);
    settle(*window.wizard);
    EXPECT_EQ(window.wizard->topController(), replacement);
    EXPECT_EQ(window.wizard->controllers().size(), 2);
}

// The router's side of the file step.
class FakeFilesDelegate final : public LoadOldFilesViewControllerDelegate {
public:
    std::optional<QString> validateOldFile(const QUrl &url) override
    {
        validated.append(url);
        return rejection;
    }
    void loadOldFilesViewController(LoadOldFilesViewController *, const QUrl &oldFile,
                                    const QUrl &newFile) override
    {
        chosen.append({oldFile, newFile});
    }

    std::optional<QString> rejection;
    QList<QUrl> validated;
    QList<std::pair<QUrl, QUrl>> chosen;
};

class FakePanels final : public LoadOldFilesViewController::FilePanels {
public:
    void chooseOldFile(QWidget *, const LoadOldFilesViewController::Settings &settings,
                       Chosen chosen) override
    {
        offered.append(settings);
        if (answer)
            chosen(*answer);
    }
    void chooseNewFile(QWidget *, Chosen chosen) override
    {
        if (answer)
            chosen(*answer);
    }

    std::optional<QString> answer;
    QList<LoadOldFilesViewController::Settings> offered;
};

// A file step shown in the wizard's frame, with a fake router and panels.
struct FileStep {
    enum class Panels { fake, real };
    explicit FileStep(bool windows = false, Panels panelsUsed = Panels::fake)
    {
        registerLoadOldScenes();
        std::unique_ptr<LoadOldFilesViewController> made;
        if (windows)
            made = StoryboardScene::instantiateController(
                StoryboardScene::LoadOld::oldChooseFilesWin());
        else
            made =
                StoryboardScene::instantiateController(StoryboardScene::LoadOld::oldChooseFiles());
        screen = made.get();
        screen->setDelegate(&delegate);
        if (panelsUsed == Panels::fake)
            screen->setFilePanels(panels);
        screen->setDefaults(&defaults);
        navigation.setTransitionDuration(0);
        navigation.setRootController(std::move(made));
        navigation.show();
    }

    void type(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }

    QMessageBox *sheet() const
    {
        return navigation.findChild<QMessageBox *>(u"fieldsErrorSheet"_s);
    }

    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.filePath(u"defaults.ini"_s)};
    FakeFilesDelegate delegate;
    std::shared_ptr<FakePanels> panels = std::make_shared<FakePanels>();
    LoadOldNavigationViewController navigation;
    LoadOldFilesViewController *screen = nullptr;
};

TEST(LoadOldFilesViewController, ContinueNeedsBothPathsAndOnWindowsThePassword)
{
    FileStep step(true);
    auto *windows = qobject_cast<LoadOldFilesWindowsViewController *>(step.screen);
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(windows->passwordTitleField()->text(),
              LocalizedStrings::loadOldWindowsVersionSelectFilePassword());
    QPushButton *continueButton = step.screen->continueButton();
    EXPECT_EQ(continueButton->text(), LocalizedStrings::generalButtonContinue());
    EXPECT_FALSE(continueButton->isEnabled());

    // Blanks count as a path here; the checks judge them later.
    step.type(step.screen->oldFileField(), u" "_s);
    step.type(step.screen->newFileField(), u"/tmp/new.tarnwick2"_s);
    EXPECT_FALSE(continueButton->isEnabled());
    step.type(windows->passwordField(), u"secret"_s);
    EXPECT_TRUE(continueButton->isEnabled());
    for (QLineEdit *field :
         {static_cast<QLineEdit *>(step.screen->oldFileField()),
          static_cast<QLineEdit *>(step.screen->newFileField()), windows->passwordField()}) {
        const QString kept = field->text();
        step.type(field, QString());
        EXPECT_FALSE(continueButton->isEnabled());
        step.type(field, kept);
        EXPECT_TRUE(continueButton->isEnabled());
    }
}

TEST(LoadOldFilesViewController, HandsBothPathsToItsRouter)
{
    FileStep step;
    const QString oldPath = step.folder.filePath(u"Alt.tarnwick"_s);
    const QString newPath = step.folder.filePath(u"Neu.tarnwick2"_s);
    step.type(step.screen->oldFileField(), oldPath);
    step.type(step.screen->newFileField(), newPath);
    QTest::mouseClick(step.screen->continueButton(), Qt::LeftButton);

    EXPECT_EQ(step.delegate.validated, QList<QUrl>{QUrl::fromLocalFile(oldPath)});
    ASSERT_EQ(step.delegate.chosen.size(), 1);
    EXPECT_EQ(step.delegate.chosen.first().first, QUrl::fromLocalFile(oldPath));
    EXPECT_EQ(step.delegate.chosen.first().second, QUrl::fromLocalFile(newPath));
    EXPECT_FALSE(step.screen->continueButton()->isEnabled());
    EXPECT_EQ(step.sheet(), nullptr);
}

TEST(LoadOldFilesViewController, AsksBeforeATypedPathReplacesAnExistingFile)
{
    FileStep step;
    const QString existing = step.folder.filePath(u"Alt.tarnwick2"_s);
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList asked;
    bool replace = false;
    step.screen->setReplaceQuestion([&](QWidget *, const QString &path) {
        asked.append(path);
        return replace;
    });
    step.type(step.screen->oldFileField(), u"/data/Alt.tarnwick"_s);
    step.type(step.screen->newFileField(), existing);
    QTest::mouseClick(step.screen->continueButton(), Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{existing});
    EXPECT_TRUE(step.delegate.chosen.isEmpty());
    EXPECT_TRUE(step.screen->continueButton()->isEnabled());

    replace = true;
    QTest::mouseClick(step.screen->continueButton(), Qt::LeftButton);
    EXPECT_EQ(step.delegate.chosen.size(), 1);

    // The save panel asked itself.
    step.panels->answer = existing;
    QTest::mouseClick(step.screen->newFileButton(), Qt::LeftButton);
    QTest::mouseClick(step.screen->continueButton(), Qt::LeftButton);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(step.delegate.chosen.size(), 2);
}

TEST(LoadOldFilesViewController, MarksBothFieldsInOnePressAndClearsMendedMarks)
{
    FileStep step;
    step.delegate.rejection = u"No such document"_s;
    step.type(step.screen->oldFileField(), u"/nowhere/Alt.tarnwick"_s);
    step.type(step.screen->newFileField(), u"/nowhere/at/all/Neu.tarnwick2"_s);
    QTest::mouseClick(step.screen->continueButton(), Qt::LeftButton);

    ASSERT_TRUE(step.screen->oldFileField()->hint());
    EXPECT_EQ(step.screen->oldFileField()->hint()->text, u"No such document"_s);
    ASSERT_TRUE(step.screen->newFileField()->hint());
    EXPECT_EQ(step.screen->newFileField()->hint()->text,
              LocalizedStrings::loadOldConvertErrorNewFile());
    EXPECT_TRUE(step.delegate.chosen.isEmpty());
    EXPECT_TRUE(step.screen->continueButton()->isEnabled());
    QMessageBox *sheet = step.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // The user asks not to see the sheet again.
    sheet->checkBox()->setChecked(true);
    sheet->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(step.defaults.value<bool>(u"dont_show_error_sheet"_s), true);

    step.delegate.rejection.reset();
    step.type(step.screen->newFileField(), u"relative.tarnwick2"_s);
    QTest::mouseClick(step.screen->continueButton(), Qt::LeftButton);
    EXPECT_FALSE(step.screen->oldFileField()->hint());
    EXPECT_TRUE(step.screen->newFileField()->hint());
    EXPECT_EQ(step.sheet(), nullptr);
    EXPECT_TRUE(step.delegate.chosen.isEmpty());
}

TEST(LoadOldFilesViewController, PanelsFillTheFieldsAndCancellingKeepsThem)
{
    FileStep step;
    step.screen->setSettings(LoadOldFilesViewController::Settings::file({u"qzwin"_s}));
    step.panels->answer = u"/data/Alt.qzwin"_s;
    QTest::mouseClick(step.screen->oldFileButton(), Qt::LeftButton);
    step.panels->answer = u"/data/Neu.tarnwick2"_s;
    QTest::mouseClick(step.screen->newFileButton(), Qt::LeftButton);
    EXPECT_EQ(step.screen->oldFileField()->text(), u"/data/Alt.qzwin"_s);
    EXPECT_EQ(step.screen->newFileField()->text(), u"/data/Neu.tarnwick2"_s);
    ASSERT_EQ(step.panels->offered.size(), 1);
    EXPECT_EQ(step.panels->offered.first().extensions, QStringList{u"qzwin"_s});
    EXPECT_TRUE(step.screen->continueButton()->isEnabled());

    step.panels->answer.reset();
    QTest::mouseClick(step.screen->oldFileButton(), Qt::LeftButton);
    EXPECT_EQ(step.screen->oldFileField()->text(), u"/data/Alt.qzwin"_s);
}

TEST(LoadOldFilesViewController, TheFormerEditionsDocumentFolderIsChosenInThePanelAsOneItem)
{
    FileStep step(false, FileStep::Panels::real);
    const QString extension = DocumentFileTypes::formerEditionExtension();
    step.screen->setSettings(LoadOldFilesViewController::Settings::file({extension}));
    const QString document = step.folder.filePath(u"Zahlungen."_s + extension);
    ASSERT_TRUE(QDir().mkpath(document + u"/Contents"_s));
    QTest::mouseClick(step.screen->oldFileButton(), Qt::LeftButton);
    auto *panel = step.navigation.window()->findChild<PackageFileDialog *>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    panel->setDirectory(step.folder.path());
    auto *name = panel->findChild<QLineEdit *>(u"fileNameEdit"_s);
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, u"Zahlungen."_s + extension);
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(step.screen->oldFileField()->text(), document);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }));
}

} // namespace
} // namespace tarnwick::test
