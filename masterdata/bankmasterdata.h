#pragma once

#include "externaldataentitydefault.h"
#include "externaldatastore.h"

#include <platform/result.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarnwick {

/// Reads the bank master data "bcbankenstamm": Windows-1252 text, one fixed-width record of 298
/// characters per line.
class BankMasterDataFileSerializer {
public:
    struct Model {
        std::optional<std::int32_t> bcNo;
        std::optional<std::int32_t> newBCNo;
        std::optional<std::int32_t> headIID;
        std::int32_t branchID = 0;
        std::int32_t language = 0;
        QString shortName;
        QString bank;
        QString address;
        QString postalAddress;
        QString zipCode;
        QString place;
        QString countryCode;
        QString swift;
        QString postNumber;

        friend bool operator==(const Model &, const Model &) = default;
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
