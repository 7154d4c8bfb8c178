#pragma once

namespace kel {

// Logs the session out on the lobby server, forgets the client's cookies and shows the login screen,
// whatever the server answers. The
// request belongs to no screen: closing the screen that asked does not stop the way to the login screen.
void postLogout();

}  // namespace kel
