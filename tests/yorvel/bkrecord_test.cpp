#include <support/qstringprinter.h>

#include <yorvel/bkrecord.h>
#include <yorvel/bksequence.h>
#include <yorvel/qzdocument.h>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;

TEST(BKRecord, ANewRecordIsActiveWithoutKeyDatesOrUsers)
{
    const BKRecord record;
    EXPECT_TRUE(record.active());
    EXPECT_FALSE(record.key());
    EXPECT_FALSE(record.creationDate());
    EXPECT_FALSE(record.creationUser());
    EXPECT_EQ(record.document(), nullptr);
    EXPECT_EQ(record.errorText(), u""_s);
}

TEST(BKRecord, ACopyTakesEverythingButTheErrorText)
{
    QZDocument document;
    BKRecord record;
    record.setKey(12);
    record.setActive(false);
    record.setCreationUser(u"anna"_s);
    record.setModificationDate(QDateTime(QDate(2020, 5, 4), QTime(3, 2), Qt::UTC));
    record.setDocument(&document);
    record.setErrorText(u"\n  Title missing.\t\n"_s);
    EXPECT_EQ(record.errorDescription(), u"Title missing."_s);

    const auto copy = record.copy();
    EXPECT_EQ(copy->key(), 12);
    EXPECT_FALSE(copy->active());
    EXPECT_EQ(copy->creationUser(), u"anna"_s);
    EXPECT_FALSE(copy->modificationUser());
    EXPECT_EQ(copy->modificationDate(), record.modificationDate());
    EXPECT_EQ(copy->document(), &document);
    EXPECT_EQ(copy->errorText(), u""_s);
    EXPECT_EQ(copy->className(), u"BKRecord"_s);
}

TEST(BKRecord, ConditionsAndTheBaseValidation)
{
    BKRecord record;
    EXPECT_TRUE(BKRecord::compareActive(record, 1));
    EXPECT_FALSE(BKRecord::compareActive(record, 0));
    EXPECT_FALSE(BKRecord::compareActive(record, 2));
    record.setActive(false);
    EXPECT_TRUE(BKRecord::compareActive(record, 0));

    const auto valid = record.isValid();
    ASSERT_FALSE(valid.has_value());
    EXPECT_EQ(describe(valid.error()), u"-isValid not implemented."_s);
}

TEST(BKRecord, DescriptionsListEachProperty)
{
    BKRecord record;
    record.setKey(3);
    EXPECT_EQ(record.description().section(u'\n', 1),
              u"   \tkey:3\n   \tactive:1\n   \tcreationDate:(null)\n   \tcreationUser:(null)\n"
              u"   \tmodificationDate:(null)\n   \tmodificationUser:(null)\n"_s);
    EXPECT_EQ(BKSequence().description().section(u'\n', 1),
              u"   \tminValue:0\n   \tmaxValue:9223372036854775807\n   \tcurrentValue:0\n"
              u"   \twrap:0\n"_s);
}
