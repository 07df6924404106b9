#pragma once

#include <QString>

#include "database/ServerLogin.h"

class DatabaseError;

// Why an attachment failed, as far as the user can act on it.
enum class ConnectFailure {
    Other,
    Unreachable,      // no such host, nothing listening, or no answer within the time limit
    LoginRefused,     // unknown user or wrong password
    DatabaseNotFound, // no such file or alias, or the file cannot be opened
    WireCryptRequired // the server insists on an encrypted wire the client does not offer
};

ConnectFailure connectFailure(const DatabaseError &error);

// One Czech sentence for the failure at the address; timeout: the seconds the server had.
QString connectFailureText(ConnectFailure failure, const DatabaseAddress &address,
                           int timeout = ServerLogin::kConnectTimeout);

// The user's text of a failed attachment: the Czech sentence, then the engine's own text.
QString connectErrorMessage(const DatabaseError &error, const DatabaseAddress &address,
                            int timeout = ServerLogin::kConnectTimeout);
