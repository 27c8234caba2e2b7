// DVD mode: the disc plays through the DVD navigator in the video window.
#pragma once

#include <stdint.h>

// 1 when DVD mode was entered, else 0.
int openDvd(const char* path);
void closeDvd();
void onDvdTitleChange();
void onDvdEnd();

// Transport of DVD mode. Play and pause are reached only with dvd and dvdOpen set; the others
// whenever dvd is set.
int dvdPlay();
void dvdPause();
void dvdSeek(uint32_t seconds);
// Writes the seconds of the current time code.
void dvdPositionSeconds(uint32_t* seconds);

// Menu commands; each does nothing outside DVD mode.
void runDvdMenuCommand(uint32_t command);
void dvdPlayTitle(int32_t index);
void dvdPlayChapter(int32_t index);
void dvdSelectSubtitle(int32_t index);
void dvdSelectAudio(int32_t index);
