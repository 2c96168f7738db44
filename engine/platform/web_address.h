#pragma once
// Opening a web address in the user's browser (the speedrun table's video links).

// Only http:// and https:// addresses are opened; returns 0 when refused or when nothing opened.
int openWebAddress(const char* url);
