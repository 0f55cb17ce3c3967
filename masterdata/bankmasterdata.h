#pragma once

#include "externaldataentitydefault.h"
#include "externaldatastore.h"

#include <platform/result.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

/// Reads the bank master data "bcbankenstamm": Windows-1252 text, one fixed-width record of 298
/// characters per line.
class BankMasterDataFileSerializer {
public:
    /// A record's texts, in the order `Model` keeps them.
    enum class Text {
        shortName,
        bank,
        address,
        postalAddress,
        zipCode,
        place,
        countryCode,
        swift,
        postNumber
    };
    static constexpr int textCount = int(Text::postNumber) + 1;

    struct Model {
        std::optional<std::int32_t> bcNo;
        std::optional<std::int32_t> newBCNo;
        std::optional<std::int32_t> headIID;
        std::int32_t branchID = 0;
        std::int32_t language = 0;
        /// Every text of the record in UTF-8, one after the other, at `texts` in a block that
        /// the records read together share: thousands of records keep a few blocks rather than
        /// a string each, and the texts go to the store as they are.
        std::shared_ptr<const char[]> block;
        const char *texts = nullptr;
        /// Where each text ends after `texts`; each starts where the one before it ends.
        std::array<quint16, textCount> ends{};

        QByteArrayView utf8(Text text) const
        {
            const qsizetype start = text == Text{} ? 0 : ends[std::size_t(text) - 1];
            return QByteArrayView(texts + start, ends[std::size_t(text)] - start);
        }
        QString text(Text which) const { return QString::fromUtf8(utf8(which)); }
        QString shortName() const { return text(Text::shortName); }
        QString bank() const { return text(Text::bank); }
        QString address() const { return text(Text::address); }
        QString postalAddress() const { return text(Text::postalAddress); }
        QString zipCode() const { return text(Text::zipCode); }
        QString place() const { return text(Text::place); }
        QString countryCode() const { return text(Text::countryCode); }
        QString swift() const { return text(Text::swift); }
        QString postNumber() const { return text(Text::postNumber); }

        /// Equal numbers and texts, wherever the texts are kept.
        friend bool operator==(const Model &left, const Model &right)
        {
            return left.bcNo == right.bcNo && left.newBCNo == right.newBCNo &&
                   left.headIID == right.headIID && left.branchID == right.branchID &&
                   left.language == right.language && left.ends == right.ends &&
                   QByteArrayView(left.texts, left.ends.back()) ==
                       QByteArrayView(right.texts, right.ends.back());
        }
    };

    /// The characters of a record; a shorter line is read as if filled up with blanks.
    static constexpr qsizetype recordLength = 298;
    /// The archive's member that holds the records.
    static QString memberName();

    /// Rejects the whole file when a line lacks its branch or language, or does not decode.
    platform::Result<std::vector<Model>> read(const QString &path) const;
    /// One line, without its line feed; none when the branch or the language is no number.
    static std::optional<Model> readLine(QStringView line);
};

/// Writes one `BankRecord` per record.
class BankMasterDataSerializer {
public:
    using Model = BankMasterDataFileSerializer::Model;
    platform::Result<void> write(const std::vector<Model> &records,
                                 ExternalDataTransaction &transaction) const;
};

/// The bank set's unpacking step: makes sure the archive's name ends in ".zip", unpacks only
/// "bcbankenstamm" into `workFolder` and removes the renamed archive again.
platform::Result<QString> unpackBankMasterData(const QString &downloaded, const QString &workFolder,
                                               ExternalDataEntityDefault &provider);

} // namespace tarnwick
