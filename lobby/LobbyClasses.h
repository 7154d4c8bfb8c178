#pragma once

namespace kel {

// Registers the lobby's controllers under the names layouts give them ("Component"). The application
// calls it once at start-up (app/GameClasses.h); calling it again changes nothing.
void registerLobbyClasses();

}  // namespace kel
