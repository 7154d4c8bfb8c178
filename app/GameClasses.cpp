/*
 * Registers the lobby's classes first, then the table's.
 */
#include "app/GameClasses.h"

#include "lobby/LobbyClasses.h"
#include "table/TableClasses.h"

void registerGameClasses() {
    kel::registerLobbyClasses();
    table::registerTableClasses();
}
