// The phone link's stream, cut as the server cuts it: a four-digit length field, then a body of
// that many bytes, "header|payload" in UTF-8. A body that decodes must frame back to itself.
#include "fuzzapplication.h"

#include <phonlink/connectionmanager.h>

using phonlink::ConnectionManager;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    tarnwick::fuzz::ensureApplication();
    const QByteArray stream = tarnwick::fuzz::bytes(data, size);
    qsizetype position = 0;
    while (position + 4 <= stream.size()) {
        const QByteArray field = stream.mid(position, 4);
        const std::optional<int> length = ConnectionManager::getMessageLength(field);
        if (!length || *length < 1 || *length > ConnectionManager::maximumBodyLength)
            break;
        position += 4;
        if (position + *length > stream.size())
            break;
        const QByteArray body = stream.mid(position, *length);
        position += *length;
        const std::optional<QString> message = ConnectionManager::decodeMessage(body);
        if (!message)
            continue;
        const qsizetype bar = message->indexOf(u'|');
        if (bar < 0)
            continue;
        const auto framed =
            ConnectionManager::createMessage(message->mid(bar + 1), message->left(bar));
        if (!framed || *framed != field + body)
            __builtin_trap();
    }
    return 0;
}
