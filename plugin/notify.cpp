/*
 * Sends or posts player.notifyMessage; a send counts as host code, so guards pass its handler's
 * faults on.
 */
#include "plugin/notify.h"

#include "plugin/PlayerState.h"
#include "plugin/guard.h"

void notifyHost(WPARAM code, LPARAM value, bool synchronous) {
    if (synchronous) {
        HostCodeRuns hostHandles;
        SendMessageA(player.hostWindow, player.notifyMessage, code, value);
    } else {
        PostMessageA(player.hostWindow, player.notifyMessage, code, value);
    }
}
