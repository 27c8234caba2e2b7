#include "video/layout.h"
