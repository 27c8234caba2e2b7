// Saving the frame on screen as a BMP file.
#pragma once

// 1 once the file was created and both writes were issued, else 0.
int saveSnapshot(const char* path);
