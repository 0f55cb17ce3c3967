#include <ui/documentwindow.h>
#include <ui/windowdocument.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// A document that only has a file and can close.
class FileOnlyDocument final : public WindowDocument {
public:
    explicit FileOnlyDocument(QString path)
        : m_path(std::move(path))
    {}

    void close()
    {
        m_closed = true;
        Q_EMIT closed();
    }

    QString filePath() const override { return m_path; }
    bool isClosed() const override { return m_closed; }
    platform::ObjectContext *managedObjectContext() const override { return nullptr; }
    bool saveChanges() override { return true; }
    QList<DocumentWindowController *> windowControllers() const override { return {}; }
    void addWindowController(DocumentWindowController *window) override
    {
        window->setDocument(this);
    }
    void showPayments() override {}
    void showPaymentInstructions() override {}
    DocumentWindowController *showNewPaymentWindow() override { return nullptr; }
    DocumentWindowController *showPaymentDetails(Payment *) override { return nullptr; }
    DocumentWindowController *showNewPayment(const QRBill &) override { return nullptr; }

private:
    QString m_path;
    bool m_closed = false;
};

TEST(DocumentWindow, TitleIsPrefixDashAndNameWithoutItsLastExtension)
{
    EXPECT_EQ(documentWindowTitle(u"Zahlungen"_s, u"/data/Payments 2024.tarnwick"_s),
              u"Zahlungen \u2013 Payments 2024"_s);
    EXPECT_EQ(documentWindowTitle(u"Vorlagen"_s, u"/data/a.b.tarnwick"_s),
              u"Vorlagen \u2013 a.b"_s);
}

TEST(DocumentWindow, IsTitledAfterItsDocumentLeadsItsWidgetsThereAndClosesWithIt)
{
    FileOnlyDocument document(u"/data/Konto.tarnwick"_s);
    QPointer<DocumentWindowController> window(new DocumentWindowController(u"Zahlungen"_s));
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *field = new QLineEdit;
    window->setContentViewController(field);
    EXPECT_EQ(window->windowTitle(), u"Zahlungen"_s);
    EXPECT_EQ(documentOfWindow(field), nullptr);

    window->setDocument(&document);
    window->show();
    EXPECT_EQ(window->windowTitle(), u"Zahlungen \u2013 Konto"_s);
    EXPECT_EQ(documentOfWindow(field), &document);
    QWidget other;
    EXPECT_EQ(documentOfWindow(&other), nullptr);
    EXPECT_EQ(documentOfWindow(nullptr), nullptr);

    document.close();
    EXPECT_FALSE(window && window->isVisible());
}

TEST(DocumentWindow, LetsGoOfAFormerDocument)
{
    FileOnlyDocument former(u"/data/Alt.tarnwick"_s);
    FileOnlyDocument current(u"/data/Neu.tarnwick"_s);
    DocumentWindowController window(former, u"Vorlagen"_s);
    window.setDocument(&current);
    window.show();
    EXPECT_EQ(window.windowTitle(), u"Vorlagen \u2013 Neu"_s);
    former.close();
    EXPECT_TRUE(window.isVisible()) << "closed with a document it no longer belongs to";
    current.close();
    EXPECT_FALSE(window.isVisible());
}

TEST(DocumentWindow, OpensAsLargeAsItsContentAsksAndNoLargerThanTheScreen)
{
    // A form with its buttons at the bottom, first smaller and then taller than the screen.
    for (const int height : {420, 3000}) {
        DocumentWindowController window(u"Konto"_s);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *form = new QWidget;
        form->setMinimumSize(400, height);
        layout->addWidget(form);
        auto *button = new QPushButton(u"Weiter"_s);
        layout->addWidget(button);
        window.setContentViewController(content);
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect available = window.screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window.frameGeometry())) << height;
        if (height < available.height() / 2)
            EXPECT_EQ(button->visibleRegion(), QRegion(button->rect())) << height;
        else
            EXPECT_GT(window.height(), available.height() / 2) << height;
    }
}

} // namespace
} // namespace tarnwick
