#include "playback/bmp_file.h"
