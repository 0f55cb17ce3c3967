#pragma once

#include <phonlink/connectionmanager.h>

#include <QString>

namespace tarnwick {

/// What the preferences need to know of the phone server to tell its trouble.
struct PhoneServerState {
    bool isListening = false;
    /// The port bound while listening, else the one asked for.
    quint16 port = 0;
    QString listenError;
    phonlink::ConnectionManager::Announcement announcement =
        phonlink::ConnectionManager::Announcement::Off;
    int announcementError = 0;

    static PhoneServerState of(const phonlink::ConnectionManager &server);

    friend bool operator==(const PhoneServerState &, const PhoneServerState &) = default;
};

/// The server's trouble in the user's words, when the user should know it (the port cannot be
/// used, or phones cannot find the service); empty while all is well or the server is off by
/// choice.
QString describePhoneServerProblem(const PhoneServerState &state);

} // namespace tarnwick
