#include "video/segment_labels.h"
