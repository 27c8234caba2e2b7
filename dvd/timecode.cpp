#include "dvd/timecode.h"
