#include "importerror.h"

#include <platform/store/storeerror.h>
#include <resources/localizedstrings.h>

namespace tarnwick {

ImportError ImportError::fromStoreError(const platform::StoreError &error)
{
    using Code = platform::StoreError::Code;
    switch (error.code) {
    case Code::SaveFailed:
    case Code::MigrationFailed:
    case Code::FileOperationFailed:
        return {LocalizedStrings::errorsErrorWriteDb(), error.detail};
    case Code::OpenFailed:
    case Code::IncompatibleModel:
    case Code::MissingMappingModel:
    case Code::FetchFailed:
    case Code::UnknownEntity:
    case Code::UnknownKey:
    case Code::InvalidPredicate:
    case Code::WrongThread:
    case Code::ValidationFailed:
    case Code::ForeignSchema:
    case Code::TextTooLong:
    case Code::Locked:
        break;
    }
    return {LocalizedStrings::errorsSqliteTitle(), LocalizedStrings::errorsSqliteDescription()};
}

} // namespace tarnwick
