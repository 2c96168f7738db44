#pragma once
// The engine's layers are built apart (renderer, window, utilities) and meet through a few hooks;
// the program connects them once at start-up, before the window exists.
void connectEngineLayers();
