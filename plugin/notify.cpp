#include "plugin/notify.h"

#include "plugin/PlayerState.h"

void notifyHost(WPARAM code, LPARAM value, bool synchronous) {
    if (synchronous) {
        SendMessageA(player.hostWindow, player.notifyMessage, code, value);
    } else {
        PostMessageA(player.hostWindow, player.notifyMessage, code, value);
    }
}
