// Labels of the playlist entries in the context menu's segment submenu.
#pragma once

#include <stddef.h>

// Whether entry gets an item, and its label (possibly empty) in out:
//  - with "&path=" (exact case): the value after the first "&path=" up to the next '&' (at most
//    259 characters), then its part after the last '\', or after the last '/' when it has no
//    '\'; with neither the item gets an empty label;
//  - otherwise, with a '\': the part after the last '\';
//  - otherwise: no item.
// '\' and '/' are characters of code page 936 (playlist/cp936.h): the second byte of 運 (DF 5C)
// is no '\'.
bool segmentLabel(const char* entry, char* out, size_t outSize);
