#include "playback/levels.h"
