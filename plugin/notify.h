// Notifications to the host: one window message (chosen at start-up), the event code in wParam
// and a value in lParam.
#pragma once

#include <windows.h>

// Sent codes run the host's handler before this returns (the host may call back in); posted
// codes are queued. Undeliverable notifications are lost.
void notifyHost(WPARAM code, LPARAM value, bool synchronous);
