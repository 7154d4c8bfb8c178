#pragma once

namespace table {

// Registers the table's controllers under the names layouts give them ("Component"), and installs
// table::openTable as the lobby's way to a table (kel::setTableOpener). The application calls it once at
// start-up (app/GameClasses.h); calling it again changes nothing.
void registerTableClasses();

}  // namespace table
