#include "playlist/Playlist.h"
