#include "preferencesexportviewcontroller.h"

#include "exportsettings.h"
#include "templatetokenfield.h"

#include <platform/userdefaults.h>
#include <ui/localizedstrings.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr int chooseFolderTag = -1;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

QList<WildcardToken> supportedTokens()
{
    return {WildcardToken::day(), WildcardToken::month(), WildcardToken::year()};
}

void addHeading(QComboBox *popup, const QString &title)
{
    popup->addItem(title);
    if (auto *model = qobject_cast<QStandardItemModel *>(popup->model()))
        model->item(popup->count() - 1)->setEnabled(false);
}

QIcon smallIcon(const QString &path)
{
    return QFileIconProvider().icon(QFileInfo(path));
}

/// The folder's name as a file manager shows it; "/" for the root.
QString displayName(const QString &path)
{
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    return name.isEmpty() ? QDir::toNativeSeparators(path) : name;
}

} // namespace

PreferencesExportViewController::PreferencesExportViewController(
    const PreferencesServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    createControls();
    reloadScriptMenu();
    m_checkbox->setChecked(displayOpenDialogBeforeExporting());
    m_storagePath = scriptExportDirectory();
    reloadStorageMenu();
    m_templateField->setSupportedTokens(supportedTokens());
    m_templateField->setPieces(
        TemplateTokenField::tokens(scriptExportTemplate(), m_templateField->supportedTokens()));

    connect(m_checkbox, &QCheckBox::clicked, this,
            [](bool on) { defaults().setValue(exportKeys::displayOpenDialogBeforeExporting, on); });
    connect(m_scriptButton, &QComboBox::activated, this,
            &PreferencesExportViewController::scriptAction);
    connect(m_storageButton, &QComboBox::activated, this,
            &PreferencesExportViewController::storageAction);
    connect(m_templateField, &TemplateTokenField::tokenInserted, this,
            &PreferencesExportViewController::storeTemplate);
    connect(m_templateField, &TemplateTokenField::editingFinished, this,
            &PreferencesExportViewController::storeTemplate);
}

void PreferencesExportViewController::createControls()
{
    m_checkbox = new QCheckBox(LocalizedStrings::preferencesExportCheckbox(), this);
    m_scriptButton = new QComboBox(this);
    m_storageButton = new QComboBox(this);
    m_templateField = new TemplateTokenField(this);
    m_templateButton = new QToolButton(this);
    m_templateButton->setArrowType(Qt::DownArrow);
    m_templateButton->setPopupMode(QToolButton::InstantPopup);
    auto *tokensMenu = new QMenu(m_templateButton);
    for (const WildcardToken &token : supportedTokens()) {
        tokensMenu->addAction(token.title, this, [this, token] { m_templateField->insert(token); });
    }
    m_templateButton->setMenu(tokensMenu);

    auto *layout = new QGridLayout(this);
    int row = 0;
    layout->addWidget(new QLabel(LocalizedStrings::preferencesExportAccountingApplication(), this),
                      row, 0, Qt::AlignRight);
    layout->addWidget(m_scriptButton, row++, 1);
    layout->addWidget(new QLabel(LocalizedStrings::preferencesExportStorageLocation(), this), row,
                      0, Qt::AlignRight);
    layout->addWidget(m_storageButton, row++, 1);
    layout->addWidget(new QLabel(LocalizedStrings::preferencesExportFileName(), this), row, 0,
                      Qt::AlignRight);
    auto *templateRow = new QHBoxLayout;
    templateRow->addWidget(m_templateField, 1);
    templateRow->addWidget(m_templateButton);
    layout->addLayout(templateRow, row++, 1);
    layout->addWidget(m_checkbox, row++, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(row, 1);
}

void PreferencesExportViewController::reloadScriptMenu()
{
    m_scriptButton->clear();
    const QList<Script> builtIn = m_services.listBuiltInScripts();
    const QList<Script> user = m_services.listUserScripts();
    const std::optional<QString> stored = scriptPath(builtIn);
    int selected = -1;
    const auto addScripts = [this, &stored, &selected](const QList<Script> &scripts) {
        for (const Script &script : scripts) {
            m_scriptButton->addItem(script.displayName(), script.path());
            if (stored == script.path())
                selected = m_scriptButton->count() - 1;
        }
    };
    addHeading(m_scriptButton, LocalizedStrings::preferencesExportBundleScripts());
    addScripts(builtIn);
    if (!user.isEmpty()) {
        m_scriptButton->insertSeparator(m_scriptButton->count());
        addHeading(m_scriptButton, LocalizedStrings::preferencesExportUserScripts());
        addScripts(user);
    }
    // Without a match the first built-in script shows; with no script at all, nothing.
    if (selected < 0 && !builtIn.isEmpty())
        selected = 1;
    m_scriptButton->setCurrentIndex(selected);
}

void PreferencesExportViewController::scriptAction()
{
    const QVariant path = m_scriptButton->currentData();
    if (path.typeId() == QMetaType::QString && !path.toString().isEmpty())
        defaults().setValue(exportKeys::scriptPath, path.toString());
    else
        defaults().remove(exportKeys::scriptPath);
}

void PreferencesExportViewController::reloadStorageMenu()
{
    m_storageButton->clear();
    m_storageButton->addItem(smallIcon(m_storagePath), displayName(m_storagePath));
    m_storageButton->setItemData(0, m_storagePath, Qt::ToolTipRole);
    m_storageButton->insertSeparator(1);
    m_storageButton->addItem(LocalizedStrings::preferencesGeneralPenChoose(), chooseFolderTag);
    m_storageButton->setCurrentIndex(0);
}

void PreferencesExportViewController::storageAction(int index)
{
    // Choosing the folder shown again changes nothing.
    if (m_storageButton->itemData(index) != QVariant(chooseFolderTag))
        return;
    std::optional<QString> folder;
    if (m_services.chooseFolder)
        folder = m_services.chooseFolder(window(), m_storagePath);
    if (folder) {
        m_storagePath = *folder;
        defaults().setValue(exportKeys::scriptExportDirectory, *folder);
    }
    // A cancelled choice shows the folder as it was.
    reloadStorageMenu();
}

void PreferencesExportViewController::storeTemplate()
{
    defaults().setValue(exportKeys::scriptExportTemplate, m_templateField->templateText());
}

void PreferencesExportViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the window while the template is being edited ends that editing.
    if (m_templateField->hasFocus())
        storeTemplate();
}

} // namespace tarnwick
