#include <ui/baseformatter.h>
#include <ui/fieldbinding.h>
#include <ui/formattervalidator.h>

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// A view model that announces its text by a Qt signal and counts what is written to it.
class NameModel final : public QObject {
    Q_OBJECT

public:
    QString name() const { return m_name; }
    void setName(const QString &name)
    {
        m_name = name;
        ++writes;
        Q_EMIT nameChanged();
    }

    int writes = 0;

Q_SIGNALS:
    void nameChanged();

private:
    QString m_name;
};

void leave(QLineEdit &field)
{
    Q_EMIT field.editingFinished();
}

TEST(FieldBinding, ATextOfAQObjectModelIsWrittenOnlyWhenTheUserChangedIt)
{
    NameModel model;
    model.setName(u"Lohnkonto"_s);
    model.writes = 0;
    QLineEdit field;
    FormatterValidator::attach(
        &field, std::make_unique<BaseFormatter>(10, true, BaseFormatter::CaseSensitive::none));
    FieldBinding::bindText(&field, &model, &NameModel::name, &NameModel::setName,
                           &NameModel::nameChanged);
    EXPECT_EQ(field.text(), u"Lohnkonto"_s);

    // Left untouched, or edited back to what it was: nothing is written, no step to undo.
    leave(field);
    field.setCursorPosition(int(field.text().size()));
    QTest::keyClick(&field, Qt::Key_X);
    QTest::keyClick(&field, Qt::Key_Backspace);
    leave(field);
    EXPECT_EQ(model.writes, 0);

    // What the user typed reaches the model once, as the formatter reads it.
    field.selectAll();
    QTest::keyClicks(&field, u" Spesen "_s);
    leave(field);
    EXPECT_EQ(model.name(), u"Spesen"_s);
    EXPECT_EQ(model.writes, 1);

    // The model's own changes show in the field.
    model.setName(u"Miete"_s);
    EXPECT_EQ(field.text(), u"Miete"_s);
}

} // namespace
} // namespace tarnwick

#include "fieldbinding_test.moc"
