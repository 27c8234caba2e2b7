// Start-up and teardown of the player.
#pragma once

#include <windows.h>

#include <stdint.h>

// 0 on success, 1 on failure. A failure undoes nothing.
int startPlayer(HWND host, intptr_t barReserve, UINT notifyMessage);
void stopPlayer();
