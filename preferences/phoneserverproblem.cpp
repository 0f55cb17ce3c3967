#include "phoneserverproblem.h"

#include <resources/localizedstrings.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

PhoneServerState PhoneServerState::of(const phonlink::ConnectionManager &server)
{
    const bool listening = server.isListening();
    return {listening, listening ? server.serverPort() : server.port(), server.listenError(),
            server.announcement(), server.announcementError()};
}

QString describePhoneServerProblem(const PhoneServerState &state)
{
    using Announcement = phonlink::ConnectionManager::Announcement;
    const QString port = QString::number(state.port);
    if (!state.isListening) {
        if (state.listenError.isEmpty())
            return {};
        return LocalizedStrings::formatTwoValues(u"phonlink.status.port_unusable"_s, port,
                                                 state.listenError);
    }
    switch (state.announcement) {
    case Announcement::Off:
    case Announcement::Announcing:
    case Announcement::Announced:
        return {};
    case Announcement::NoDaemon:
        return LocalizedStrings::formatValue(u"phonlink.status.no_daemon"_s, port);
    case Announcement::Failed:
        return LocalizedStrings::formatTwoValues(u"phonlink.status.not_announced"_s, port,
                                                 QString::number(state.announcementError));
    }
    return {};
}

} // namespace tarnwick
