#pragma once
// Routes fatalError's message box to the desktop. The start-up calls this first thing, so that
// every fatal error after it is shown as well as written to stderr.
void installFatalMessageBox();
