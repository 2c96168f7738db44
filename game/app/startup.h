#pragma once
// The program's entry, start-up, main loop and exit. The caller has made the program's own
// folder the current one, so that the data paths (image/, sound/, data/) hold.

int gameMain(int argc, char** argv);

// The start-up log, beside the other application data; a fault's last word goes there too.
constexpr const char* START_LOG_NAME = "log_initGame.txt";
void logInit(const char* text);

// Starts the Steam client; ends the program with the client's reason when it cannot.
void startSteam();

// Creates the window at the zoom that fits the desktop, then starts the audio engine.
void initWindowAndSound();

// The largest zoom from start down to 1 whose window fits a work area of the given height.
int fitZoom(int start, int frameHeight, int captionHeight, int workAreaHeight);

// Reads the image banks and keeps the shipped tileset picture in undo slot 0, which the tileset
// editor starts from and clearing returns to.
void loadGameImages();

// One turn of the main loop.
void mainLoopTurn();

// Opens the web address a page asked for, if any, and forgets it; 1 when a browser was started.
int openPendingUrl();
