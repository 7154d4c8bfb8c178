#pragma once

namespace kel {

// Logs the session out on the lobby server and shows the login screen whatever the server answers. The
// request belongs to `owner` (dropped when the owner cancels its requests).
void postLogout(void* owner);

}  // namespace kel
