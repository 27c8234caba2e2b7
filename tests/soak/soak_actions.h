// The soak's actions: commands with edge-value parameters, window messages to the plug-in's
// windows and the host's, changes of the doubles' script (refusals, odd values, faults at the
// sites the plug-in guards, messages from the navigator), the doubles' hook, pumping.
#pragma once

#include "soak_random.h"

// One action drawn from r. Nested actions (inside a notification, a library call or a modal
// loop) draw from a smaller set: no waiting, no pumping of their own.
void runAction(SoakRandom& r, bool nested);

// The script the soak starts from: the doubles' defaults, "refused.mpg" refused by the engine.
void prepareScript();
