// Keyed archives as a former-edition package's members hold them: the first byte picks the
// member, and so the classes the reader may make; the rest is the archive.
#include "fuzzapplication.h"

#include <yorvel/archivedclasses.h>
#include <yorvel/bktable.h>

#include <array>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarnwick::fuzz::ensureApplication();
    if (size < 1)
        return 0;
    static const std::array members = {u"debitAccounts.data"_s, u"recipients.data"_s,
                                       u"payments.data"_s, u"payInstructions.data"_s};
    const QString &member = members[data[0] % members.size()];
    yorvel::BKTable table(member);
    const auto decoded = table.unarchiveData(tarnwick::fuzz::bytes(data + 1, size - 1),
                                             yorvel::packageMemberClasses(member));
    // What was read must write back and read again.
    if (decoded) {
        const QByteArray again = table.archivedData(yorvel::packageMemberClasses(member));
        yorvel::BKTable copy(member);
        if (!copy.unarchiveData(again, yorvel::packageMemberClasses(member)))
            __builtin_trap();
    }
    return 0;
}
