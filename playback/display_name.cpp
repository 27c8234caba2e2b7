#include "playback/display_name.h"
